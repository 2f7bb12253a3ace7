// The customer-service export from the grid page of the workstation, on each test server:
// a query of the sample company is run as a user runs it, the "SAC" command of the grid
// page opens the key dialog, and "Aplica" writes one message per result row into OY_SAC
// (OK only keeps the keys and the subject).
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/sac.h"
#include "output/qvfexpsa.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuexpsac.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;

namespace {
// Runs Acao on the key dialog once it is shown.
void noDialogo(std::function<void(TfrmHalvet &)> Acao)
{
    // Clicking the SAC command blocks inside the modal dialog's own event loop, so the action has
    // to be queued before the click: this zero-delay timer fires inside that loop, and if no modal
    // widget is active yet it re-queues itself each turn until the dialog is shown.
    QTimer::singleShot(0, [Acao] {
        auto *d = qobject_cast<TfrmHalvet *>(QApplication::activeModalWidget());
        if (!d) {
            noDialogo(Acao);
            return;
        }
        Acao(*d);
    });
}

// The selection is cleared before each title so that only that item moves to the destination list;
// the keys therefore end up in the order of Titulos. A title not in the list fails the test and
// leaves this helper early.
void escolheChaves(TfrmHalvet &d, const QStringList &Titulos)
{
    for (const QString &t : Titulos) {
        d.SrcList->clearSelection();
        const auto achados = d.SrcList->findItems(t, Qt::MatchExactly);
        QVERIFY2(!achados.isEmpty(), qPrintable(t));
        achados.first()->setSelected(true);
        d.IncludeBtn->click();
    }
}

// Each row becomes "FILCLI|CODCLI|TITULO|DESMSG". The list is sorted so that the checks do not
// depend on the order in which the database returns rows.
QStringList linhasSAC(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT FILCLI, CODCLI, TITULO, DESMSG FROM OY_SAC"));
    QStringList l;
    while (q.next())
        l << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(
                 QLatin1Char('|'));
    l.sort();
    return l;
}
} // namespace

class TstSac : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        ombrix::test::iniciaEstacao(m_home);
    }

    void exportaDaGrade_data() { ombrix::test::umaLinhaPorServidor(); }
    void exportaDaGrade()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        TExtensoesForm extensoes = estacao.Extensoes;
        // The SAC command is added to the extensions before the form is built from them; pmSAC is
        // looked up on the grid page right after construction.
        AcrescenteExportacaoSAC(extensoes, estacao.Analises);
        TfrmLogoAppForm form(nullptr, &dm, extensoes);
        auto *grade = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(grade);
        auto *sac = grade->findChild<QToolButton *>(QStringLiteral("pmSAC"));
        QVERIFY(sac);
        QCOMPARE(sac->toolTip(), QStringLiteral("Exportar para SAC"));

        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        ombrix::test::consultaAteGrade(form, estacao.analise(form), QStringLiteral("Clientes (CLIENTES)"), {"NOMCLI", "CIDADE", "UF"});
        // consultaAteGrade reports its failures inside itself, so the test stops here rather than
        // going on with no result.
        if (QTest::currentTestFailed())
            return;
        const int linhas = estacao.analise(form).Resultado.qr_SQLGrid->recordCount();
        QVERIFY(linhas > 0);

        QSqlDatabase db = form.Sessao().Conexao();
        // The table is emptied so that the counts below see only what this run writes.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM OY_SAC")));
        // The dialog's subject starts from this title, and the cleared keys leave its destination
        // list empty.
        estacao.analise(form).Resultado.Propriedades.Consulta.TITULO = QStringLiteral("Clientes por cidade");
        estacao.analise(form).ChavesSAC.clear();

        // OK with two keys: kept, nothing written.
        QStringList titulos;
        noDialogo([&](TfrmHalvet &d) {
            for (int k = 0; k < d.SrcList->count(); ++k)
                titulos << d.SrcList->item(k)->text();
            QCOMPARE(d.EdAssunto->text(), QStringLiteral("Clientes por cidade"));
            escolheChaves(d, {QStringLiteral("UF"), QStringLiteral("Cidade")});
            d.EdAssunto->setText(QStringLiteral("Atendimento"));
            d.btOK->click();
        });
        sac->click();
        // The three columns of the query (NOMCLI, CIDADE, UF) are the three titles that can be
        // chosen.
        QCOMPARE(titulos.size(), 3);
        QVERIFY(linhasSAC(db).isEmpty());
        QCOMPARE(estacao.analise(form).Resultado.Propriedades.Consulta.TITULO, QStringLiteral("Atendimento"));
        // With OK the chosen keys are kept joined by ';': two keys split into 2 parts.
        QCOMPARE(estacao.analise(form).ChavesSAC.split(QLatin1Char(';')).size(), 2);

        // The kept keys come back in their order; "Aplica" writes one message per row.
        QStringList chavesMostradas;
        noDialogo([&](TfrmHalvet &d) {
            for (int k = 0; k < d.DstList->count(); ++k)
                chavesMostradas << d.DstList->item(k)->text();
            d.btAplica->click();
        });
        sac->click();
        QCOMPARE(chavesMostradas, (QStringList{QStringLiteral("UF"), QStringLiteral("Cidade")}));
        const QStringList escritas = linhasSAC(db);
        // One message is written for each row of the result.
        QCOMPARE(escritas.size(), linhas);
        const QStringList primeira = escritas.first().split(QLatin1Char('|'));
        QCOMPARE(primeira.at(0).size(), 2);  // the state as branch
        QCOMPARE(primeira.at(2), QStringLiteral("Atendimento"));
        // Each key gives a line of the message; with two keys there are two CRLF breaks.
        QCOMPARE(primeira.at(3).count(QStringLiteral("\r\n")), 2);
        // The message holds the "Cidade" key with its value, and that value is the row's CODCLI.
        QVERIFY(primeira.at(3).contains(QStringLiteral("Cidade -> ") + primeira.at(1)));
        QVERIFY(std::any_of(resposta.messages.cbegin(), resposta.messages.cend(),
                            [](const auto &m) { return m.text == QStringLiteral("Exportação concluída com êxito!"); }));
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM OY_SAC"));
        // A new query starts without keys.
        QTest::mouseClick(ombrix::test::componente<QToolButton>(form, "TbIniciar"), Qt::LeftButton);
        QTest::mouseClick(ombrix::test::componente<QToolButton>(form, "tbNovo"), Qt::LeftButton);
        QVERIFY(estacao.analise(form).ChavesSAC.isEmpty());
        // The session is closed so that the next server's row starts from a fresh connection.
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstSac)
#include "tst_sac.moc"
