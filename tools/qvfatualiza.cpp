// "Atualiza&r" of the dictionary editor: the columns of the physical table that the open
// definition lacks become new column rows (tools/qvuatualiza.h). On Oracle one INSERT adds
// them to OX_LAY and the column list is read again; on the other servers they are appended
// to the column set and reach the database when OK saves.
#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "tools/qvccomuns.h"
#include "tools/qvfconfi.h"
#include "tools/qvuatualiza.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>

namespace {
// Shorthand for a warning box titled "Aviso", used for each refusal below.
void aviso(const QString &texto) { MostraMensagem(texto, QStringLiteral("Aviso"), TTipoMensagem::Aviso); }
} // namespace

// Checks come first, and each refusal only shows a box and returns; errors thrown by the catalogue
// helpers or by the Oracle statement all end in the single error box at the bottom.
void TfrmQuorviaConfig::btAtualizarClick()
{
    const TCodigoDialeto dialeto = m_sessao.Dialeto();
    const bool oracle = dialeto == TCodigoDialeto::Oracle;
    const QString path = edPATH->text().trimmed();
    if (path.isEmpty()) {
        aviso(QStringLiteral("Informe um nome físico para a consulta."));
        // The physical name is typed on the Dados page, so that page is brought forward.
        PageControl->setCurrentWidget(tsDados);
        return;
    }
    const QString salve = QStringLiteral("Para que esta função seja habilitada, salve a tabela e chame-a novamente.");
    // Outside Oracle the new rows join qrLay's pending changes, so the set must hold none when
    // this starts.
    if (!oracle && m_dados.qrLay.hasPendingUpdates()) {
        aviso(salve);
        return;
    }
    if (oracle) {
        // On Oracle a definition not yet saved is refused as well.
        if (m_novaTabela) {
            aviso(salve);
            return;
        }
        // The column set is reread from OX_LAY after the insert, which drops whatever was typed,
        // hence the question.
        if (m_dados.qrLay.hasPendingUpdates()) {
            if (PerguntaSimNao(this, QStringLiteral("Todos os dados digitados da opção \"colunas\" serão perdidos, "
                                                    "deseja continuar?")) != QMessageBox::Yes)
                return;
        }
    }
    QSqlDatabase db = m_dados.Conexao();
    const QString prefixo = m_sessao.Schema();
    const QString codigo = m_dados.CodigoAberto().trimmed();
    try {
        // New rows are numbered after the highest sequence: with 40 there and three new columns,
        // they get 50, 60 and 70.
        const int maior = MaiorSequencia(db, prefixo, codigo);
        QString grupo = QStringLiteral("--");
        // The first group's code is used, with a blank code turned into "--" on the row itself;
        // with no group rows, "--" stays.
        if (!m_dados.qrGRU.isEmpty()) {
            if (m_dados.qrGRU.text(0, QStringLiteral("CODGRU")).trimmed().isEmpty())
                m_dados.qrGRU.setValue(0, QStringLiteral("CODGRU"), QStringLiteral("--"));
            grupo = m_dados.qrGRU.text(0, QStringLiteral("CODGRU")).trimmed();
        }
        if (oracle || dialeto == TCodigoDialeto::PostgreSQL) {
            if (edOwner->text().trimmed().isEmpty()) {
                const QStringList donos = DonosTabela(db, path);
                // The code cannot choose between several owners, so the user is sent to the
                // Relacionamentos page; no owner leaves the field blank, since value(0) on an
                // empty list gives an empty string.
                if (donos.size() > 1) {
                    PageControl->setCurrentWidget(tsRelacionamentos);
                    aviso(QStringLiteral("Existe mais de um owner. Informe o owner correto na página relacionamentos."));
                    return;
                }
                edOwner->setText(donos.value(0));
            }
            PageControl->setCurrentWidget(tsColunas);
        }
        const QString dono = edOwner->text().trimmed();
        if (oracle) {
            // A highest sequence of zero goes to the statement builder as an empty string.
            const QString sql = SqlAtualizaOracle(prefixo, codigo, grupo, maior ? QString::number(maior) : QString(),
                                                  path, dono);
            GravaLog(sql);
            QSqlQuery q(db);
            if (!q.exec(sql))
                throw ombrix::Erro(q.lastError().text());
            // Rereads the column rows by the upper-cased code in edCodTab, so the inserted rows
            // appear.
            m_dados.qrLay.open(db, QStringLiteral("SELECT * FROM ") + prefixo + QStringLiteral("OX_LAY WHERE CODTAB = ?"),
                               {edCodTab->text().toUpper().trimmed()});
            return;
        }
        // Firebird, SQL Server and MySQL put the new columns in group "--".
        const QString grupoNovas = dialeto == TCodigoDialeto::PostgreSQL ? grupo : QStringLiteral("--");
        const QList<TColunaCatalogo> novas = ColunasNovas(db, dialeto, prefixo, codigo, path, dono);
        int k = 0;
        for (const TColunaCatalogo &c : novas) {
            const int pos = m_dados.qrLay.append();
            m_dados.qrLay.setValue(pos, QStringLiteral("CODTAB"), codigo);
            m_dados.qrLay.setValue(pos, QStringLiteral("CODGRU"), grupoNovas);
            // k is incremented before use, so the first new column gets maior + 10.
            m_dados.qrLay.setValue(pos, QStringLiteral("SEQUEN"), maior + 10 * ++k);
            m_dados.qrLay.setValue(pos, QStringLiteral("NOMCPO"), c.Nomcpo);
            m_dados.qrLay.setValue(pos, QStringLiteral("EXPRES"), c.Expres);
            m_dados.qrLay.setValue(pos, QStringLiteral("TIPCPO"), c.Tipcpo);
            m_dados.qrLay.setValue(pos, QStringLiteral("TAMCPO"), c.Tamcpo);
            m_dados.qrLay.setValue(pos, QStringLiteral("NUMDEC"), c.Numdec);
            // A new column starts without personal-data control; the administrator
            // classifies it ("Dado Pessoal", "Dado Sensível") where it holds such data.
            m_dados.qrLay.setValue(pos, QStringLiteral("TIP_LGPD"), QStringLiteral("D"));
        }
    } catch (const ombrix::Erro &e) {
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
    }
}
