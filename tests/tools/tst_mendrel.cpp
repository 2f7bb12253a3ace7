// Mendrel's main window on PostgreSQL, offscreen, every box answered by the responder:
// opening, a new definition saved through the checks, a hostile base filter refused, undo, the column page's rules,
// duplication and deletion.
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tests/tools/hostis.h"
#include "tools/qvdconfi.h"
#include "tools/qvfconfi.h"
#include "tools/qvcregistro.h"
#include "tools/qvfdialogos.h"
#include "tools/qvusenha.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;

class TstMendrel : public QObject
{
    Q_OBJECT
    std::unique_ptr<ombrix::test::Rascunho> m_rascunho;  // the dictionary this test changes
    std::unique_ptr<TSessaoFerramenta> m_sessao;
    std::unique_ptr<TdmQVConfig> m_dados;
    std::unique_ptr<TfrmQuorviaConfig> m_form;

    TdmQVConfig::Rows &lay() { return m_dados->qrLay; }
    void linha(int pos) { m_form->gridLay->setCurrentIndex(lay().index(pos, lay().fieldIndex(QStringLiteral("NOMUSU")))); }
    void apaga(const QString &c)
    {
        try {
            m_dados->ExcluiTabela(c);
        } catch (const ombrix::Erro &) {
        }
    }
    // A new definition TZ3 with one column in group "01".
    void novaTabela(ombrix::TestResponder &r)
    {
        r.textAnswers << QStringLiteral("tz3");
        m_form->btNovoClick();
        QVERIFY(m_form->Editando());
        QVERIFY(m_form->NovaTabela());
        QVERIFY(!m_form->btExcluir->isEnabled());
        QCOMPARE(m_dados->qrGRU.count(), 3);
        const int p = lay().append();
        for (auto [c, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"CODGRU", "01"}, {"SEQUEN", 10}, {"NOMCPO", "C1"}, {"NOMUSU", "Um"}, {"TIPCPO", "N"}, {"TAMCPO", 9}})
            lay().setValue(p, QLatin1String(c), v);
    }

private slots:
    void initTestCase()
    {
        OMBRIX_SERVER_OR_SKIP(Server::PostgreSQL);
        m_rascunho = std::make_unique<ombrix::test::Rascunho>(Server::PostgreSQL, QStringLiteral("mendrel"));
        QVERIFY2(m_rascunho->Aberto() && m_rascunho->CarregaDicionario(), qPrintable(m_rascunho->Erro));
        m_sessao = std::make_unique<TSessaoFerramenta>(QStringLiteral("t_mendrel"));
        m_sessao->SetValores(m_rascunho->Prefixo, true);
        QCOMPARE(m_sessao->Entra(m_rascunho->Entrada()), TResultadoSenha::Ok);
        m_dados = std::make_unique<TdmQVConfig>(*m_sessao);
        m_form = std::make_unique<TfrmQuorviaConfig>(*m_sessao, *m_dados, QString());
        m_form->show();
        apaga(QStringLiteral("TZ3"));
        apaga(QStringLiteral("TZ4"));
    }
    void cleanupTestCase()
    {
        if (!m_dados)
            return;
        apaga(QStringLiteral("TZ3"));
        apaga(QStringLiteral("TZ4"));
        ombrix::TestResponder r;
        m_form.reset();
        m_dados.reset();
        m_sessao.reset();
        m_rascunho.reset();
    }

    // Opening by code, undo without changes asks nothing; with a change it asks.
    void abreDesfaz()
    {
        ombrix::TestResponder r;
        QVERIFY(!m_form->PanelGeral->isEnabled());
        m_form->edCodTab->setText(QStringLiteral("cli"));
        m_form->AbreTabela();
        QVERIFY(m_form->Editando());
        QVERIFY(m_form->PanelGeral->isEnabled());
        QCOMPARE(m_form->edCodTab->text(), QStringLiteral("CLI"));
        QVERIFY(lay().count() > 3);
        QCOMPARE(m_form->edNOMTAB->text(), QStringLiteral("Clientes"));
        m_form->btDesfazClick();
        QVERIFY(r.messages.isEmpty());
        QVERIFY(!m_form->Editando());

        m_form->AbreTabela();
        QTest::keyClicks(m_form->edNOMTAB, QStringLiteral("x"));
        r.messageAnswers << QMessageBox::No << QMessageBox::Yes;
        m_form->btDesfazClick();
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].text, QStringLiteral("Foram alterados dados no metadados!  \r\nDeseja abandonar as alterações? "));
        QCOMPARE(r.messages[0].title, QStringLiteral("Abandono de alteração"));
        QVERIFY(m_form->Editando());
        m_form->btDesfazClick();
        QVERIFY(!m_form->Editando());
        QVERIFY(m_form->edCodTab->isEnabled());
    }

    // A base filter that would end the statement and run one of its own: OK shows the
    // refusal naming table and column, keeps the form open, and writes nothing.
    void filtroHostil()
    {
        ombrix::TestResponder r;
        const QString p = m_rascunho->Prefixo;
        QSqlDatabase db = m_rascunho->Db;
        const QStringList arqAntes = ombrix::test::todasAsLinhas(db, p + QStringLiteral("OX_ARQ")),
                          usuAntes = ombrix::test::usuarios(db, p);
        m_form->edCodTab->setText(QStringLiteral("CLI"));
        m_form->AbreTabela();
        QVERIFY(m_form->Editando());
        m_form->mmFILBAS->setFocus();
        m_form->mmFILBAS->selectAll();
        QTest::keyClicks(m_form->mmFILBAS, ombrix::test::hostis(p).first().texto);
        m_form->btOKClick();
        QCOMPARE(r.messages.size(), 1);
        QVERIFY2(r.messages[0].text.contains(QStringLiteral("OX_ARQ.FILBAS (tabela CLI): um separador de comandos (;)")),
                 qPrintable(r.messages[0].text));
        QCOMPARE(r.messages[0].title, QStringLiteral("Erro"));
        QVERIFY(m_form->Editando());
        QCOMPARE(ombrix::test::todasAsLinhas(db, p + QStringLiteral("OX_ARQ")), arqAntes);
        QCOMPARE(ombrix::test::usuarios(db, p), usuAntes);
        r.messageAnswers << QMessageBox::Yes;
        m_form->btDesfazClick();
        QVERIFY(!m_form->Editando());
    }

    // A new definition: refused by the checks (no personal-data class), kept open, then
    // saved; without groups it is refused with the group message.
    void novaSalva()
    {
        ombrix::TestResponder r;
        // An SQL reserved word would break every statement that uses the code as alias.
        r.textAnswers << QStringLiteral("for");
        m_form->btNovoClick();
        QCOMPARE(r.messages.size(), 1);
        QVERIFY(r.messages.takeFirst().text.contains(QStringLiteral("palavra reservada")));
        QVERIFY(!m_form->Editando());
        novaTabela(r);
        // A new table travels with the export unless "Exportar" is cleared.
        QVERIFY(m_form->ckEXPQUO->isChecked());
        m_form->btOKClick();
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].title, QStringLiteral("Erro"));
        QVERIFY(r.messages[0].text.contains(QStringLiteral("Campo [C1] Coluna Tipo Dados LGPD não preenchida. Verifique!")));
        QVERIFY(m_form->Editando());
        lay().setValue(0, QStringLiteral("TIP_LGPD"), QStringLiteral("D"));
        // A long list of problems is shown whole, its last line included.
        for (int i = 2; i <= 40; ++i) {
            const int p = lay().append();
            for (auto [c, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"CODGRU", "01"}, {"SEQUEN", 10 * i}, {"NOMCPO", QStringLiteral("C%1").arg(i)}, {"TIPCPO", "A"}})
                lay().setValue(p, QLatin1String(c), v);
        }
        m_form->btOKClick();
        QCOMPARE(r.messages.size(), 2);
        QVERIFY(r.messages[1].text.size() > 2000);
        QVERIFY(r.messages[1].text.contains(QStringLiteral("Campo [C40] Coluna Tipo Dados LGPD não preenchida. Verifique!")));
        r.messages.removeLast();
        while (lay().count() > 1)
            lay().remove(lay().count() - 1);
        r.messageAnswers << QMessageBox::No;
        m_form->btOKClick();
        QCOMPARE(r.messages.size(), 2);
        QCOMPARE(r.messages[1].text, QStringLiteral("Os dados foram gravados corretamente. Deseja continuar editando?"));
        QVERIFY(!m_form->Editando());
        QCOMPARE(m_form->edCodTab->text(), QStringLiteral("TZ3"));
        QSqlQuery q(m_dados->Conexao());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + m_rascunho->Prefixo + QStringLiteral("OX_GRU WHERE CODTAB = 'TZ3'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        const auto expquo = [&] {
            QSqlQuery e(m_dados->Conexao());
            return e.exec(QStringLiteral("SELECT EXPQUO FROM ") + m_rascunho->Prefixo + QStringLiteral("OX_ARQ WHERE CODTAB = 'TZ3'")) &&
                           e.next()
                       ? e.value(0).toString()
                       : QStringLiteral("?");
        };
        QCOMPARE(expquo(), QStringLiteral("T"));
        m_form->AbreTabela();
        QVERIFY(m_form->ckEXPQUO->isChecked());
        m_form->ckEXPQUO->click();
        r.messageAnswers << QMessageBox::No;
        m_form->btOKClick();
        QCOMPARE(expquo(), QStringLiteral("F"));
        QVERIFY(!m_form->Editando());

        m_form->AbreTabela();
        while (m_dados->qrGRU.count() > 0)
            m_dados->qrGRU.remove(0);
        m_form->btOKClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("A tabela de grupos precisa de ao menos uma linha para ser salva"));
        QVERIFY(m_form->Editando());
        r.messageAnswers << QMessageBox::Yes;
        m_form->btDesfazClick();
    }

    // Atualizar: the physical table's columns missing from the definition are appended to
    // the column set after the existing ones, in the first group; with pending column
    // changes it asks for a save first.
    void atualizar()
    {
        ombrix::TestResponder r;
        QSqlQuery q(m_dados->Conexao());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE ombrix.tz_atualiza (c1 INTEGER, valor NUMERIC(9,3), nome VARCHAR(20))")));
        m_form->edCodTab->setText(QStringLiteral("TZ3"));
        m_form->AbreTabela();
        QVERIFY(m_form->btAtualizar->isVisible() && m_form->btAtualizar->isEnabled());
        m_form->edPATH->clear();
        m_dados->qrArq.setValue(0, QStringLiteral("PATH"), QVariant());
        m_form->btAtualizarClick();
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].text, QStringLiteral("Informe um nome físico para a consulta."));
        QCOMPARE(m_form->PageControl->currentWidget(), m_form->tsDados);

        QTest::keyClicks(m_form->edPATH, QStringLiteral("tz_atualiza"));
        QCOMPARE(m_dados->qrArq.text(0, QStringLiteral("PATH")), QStringLiteral("TZ_ATUALIZA"));
        const int antes = lay().count();
        QCOMPARE(antes, 1);
        const QString grupo = m_dados->qrGRU.text(0, QStringLiteral("CODGRU")).trimmed();
        m_form->btAtualizarClick();
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(m_form->PageControl->currentWidget(), m_form->tsColunas);
        QCOMPARE(lay().count(), 3);
        const QStringList campos{"CODTAB", "CODGRU", "SEQUEN", "NOMCPO", "EXPRES", "TIPCPO", "TAMCPO", "NUMDEC"};
        const auto linhaDe = [&](int pos) {
            QStringList l;
            for (const QString &c : campos)
                l << lay().text(pos, c).trimmed();
            return l.join(QLatin1Char('|'));
        };
        QCOMPARE(linhaDe(1), QStringLiteral("TZ3|%1|20|VALOR|VALOR|F|9|3").arg(grupo));
        QCOMPARE(linhaDe(2), QStringLiteral("TZ3|%1|30|NOME|NOME|A|20|0").arg(grupo));
        // New columns start without personal-data control, which the checks accept.
        QCOMPARE(lay().text(1, QStringLiteral("TIP_LGPD")), QStringLiteral("D"));
        QCOMPARE(lay().text(2, QStringLiteral("TIP_LGPD")), QStringLiteral("D"));

        m_form->btAtualizarClick();
        QCOMPARE(r.messages.size(), 2);
        QCOMPARE(r.messages[1].text,
                 QStringLiteral("Para que esta função seja habilitada, salve a tabela e chame-a novamente."));
        QCOMPARE(lay().count(), 3);
        r.messageAnswers << QMessageBox::Yes;
        m_form->btDesfazClick();
        QVERIFY(q.exec(QStringLiteral("DROP TABLE ombrix.tz_atualiza")));
    }

    // The column page: field rules, the domain grid by type and size, the filter
    // suggestion and the group that a column still uses.
    void paginaColunas()
    {
        ombrix::TestResponder r;
        m_form->edCodTab->setText(QStringLiteral("TZ3"));
        m_form->AbreTabela();
        m_form->PageControl->setCurrentWidget(m_form->tsColunas);
        linha(0);
        lay().setValue(0, QStringLiteral("TOTALIZADO"), QStringLiteral("T"));
        lay().setValue(0, QStringLiteral("TIPCPO"), QStringLiteral("A"));
        QCOMPARE(lay().text(0, QStringLiteral("TOTALIZADO")), QStringLiteral("F"));
        QVERIFY(lay().isReadOnly(QStringLiteral("TOTALIZADO")));
        lay().setValue(0, QStringLiteral("TIPCPO"), QStringLiteral("N"));
        QVERIFY(!lay().isReadOnly(QStringLiteral("TOTALIZADO")));

        struct Caso {
            const char *tipo;
            int tamanho, decimais;
            QTableView *grade;
        };
        for (const Caso &c : {Caso{"A", 1, 0, m_form->gridDomChr}, Caso{"A", 5, 0, m_form->gridDomStr},
                              Caso{"N", 9, 0, m_form->gridDomInt}, Caso{"F", 9, 2, nullptr}}) {
            lay().setValue(0, QStringLiteral("TIPCPO"), QLatin1String(c.tipo));
            lay().setValue(0, QStringLiteral("TAMCPO"), c.tamanho);
            lay().setValue(0, QStringLiteral("NUMDEC"), c.decimais);
            lay().setValue(0, QStringLiteral("TIPFIL"), QStringLiteral("D"));
            m_form->gridLayRowChanged();
            QCOMPARE(m_form->pcDominios->currentWidget(), m_form->tsDominio);
            for (QTableView *g : {m_form->gridDomInt, m_form->gridDomChr, m_form->gridDomStr})
                QCOMPARE(g->isVisibleTo(m_form->tsDominio), g == c.grade);
        }
        QCOMPARE(lay().text(0, QStringLiteral("OUJOIN")), QStringLiteral("T"));

        for (auto [tipo, dado, filtro] : std::initializer_list<std::tuple<const char *, const char *, const char *>>{
                 {"M", "A", "A"}, {"@", "@", "I"}, {"D", "D", "I"}, {"G", "", "I"}}) {
            lay().setValue(0, QStringLiteral("TIPCPO"), QLatin1String(tipo));
            QTest::keyClick(m_form.get(), Qt::Key_F5);
            QCOMPARE(lay().text(0, QStringLiteral("TIPDAD")), QLatin1String(dado));
            QCOMPARE(lay().text(0, QStringLiteral("TIPFIL")), QLatin1String(filtro));
        }

        const int g01 = [&] {
            for (int i = 0; i < m_dados->qrGRU.count(); ++i)
                if (m_dados->qrGRU.text(i, QStringLiteral("CODGRU")) == QLatin1String("01"))
                    return i;
            return -1;
        }();
        m_form->gridGru->setCurrentIndex(m_dados->qrGRU.index(g01, 0));
        m_form->btExcluiGrupoClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Não é possível excluir o grupo \"01\" enquanto ainda houverem "
                                                        "registros dele na opção \"colunas\"."));
        QCOMPARE(m_dados->qrGRU.count(), 3);

        // Copying CLI's person-type column onto C1 keeps C1's caption and brings the
        // domain values under C1's name.
        TfrmCopia copia(
            *m_dados, [this] { return m_form->LinhaLay(); }, [this] { m_form->gridLayRowChanged(); });
        copia.edCodTab->setText(QStringLiteral("cli"));
        copia.CarregaTabela();
        auto *pesquisa = static_cast<TdmQVConfig::Rows *>(copia.gridPesquisa->model());
        int tippes = -1;
        for (int i = 0; i < pesquisa->count(); ++i)
            if (pesquisa->text(i, QStringLiteral("NOMCPO")).trimmed() == QLatin1String("TIPPES"))
                tippes = i;
        QVERIFY(tippes >= 0);
        copia.CopiaLinha(tippes);
        QCOMPARE(lay().text(0, QStringLiteral("NOMUSU")), QStringLiteral("Um"));
        QCOMPARE(lay().text(0, QStringLiteral("TIPFIL")).trimmed(), QStringLiteral("D"));
        QVERIFY(m_dados->qrDom.count() >= 2);
        for (int i = 0; i < m_dados->qrDom.count(); ++i)
            QCOMPARE(m_dados->qrDom.text(i, QStringLiteral("NOMCPO")), QStringLiteral("C1"));
        QVERIFY(m_form->gridDomChr->isVisibleTo(m_form->tsDominio));

        // F8 removes the column and its domain values.
        r.messageAnswers << QMessageBox::Yes;
        m_form->btExcluiGradeClick();
        QCOMPARE(lay().count(), 0);
        QCOMPARE(m_dados->qrDom.count(), 0);

        // Insert adds a group row for the open table.
        QTest::keyClick(m_form->gridGru, Qt::Key_Insert);
        QCOMPARE(m_dados->qrGRU.count(), 4);
        QCOMPARE(m_dados->qrGRU.text(3, QStringLiteral("CODTAB")), QStringLiteral("TZ3"));
        r.messageAnswers << QMessageBox::Yes;
        m_form->btDesfazClick();
        QVERIFY(!m_form->Editando());
    }

    // The catalogue's foreign keys of the open table's physical table.
    void relacionamentos()
    {
        ombrix::TestResponder r;
        m_form->Owner();
        QVERIFY(!m_form->edOwner->text().isEmpty());
        m_form->edCodTab->setText(QStringLiteral("CLI"));
        m_form->AbreTabela();
        m_form->PageControl->setCurrentWidget(m_form->tsRelacionamentos);
        QVERIFY2(r.messages.isEmpty(), qPrintable(r.messages.value(0).text));
        QCOMPARE(m_form->edNomeTabela->text(), QStringLiteral("CLIENTES"));
        QCOMPARE(m_form->lbPais->text(), QStringLiteral("Tabelas pais de CLIENTES"));
        QAbstractItemModel *pais = m_form->gridPais->model();
        QStringList pares;
        for (int i = 0; i < pais->rowCount(); ++i)
            pares << pais->index(i, 0).data().toString().trimmed() + QLatin1Char('>') + pais->index(i, 1).data().toString().trimmed();
        QVERIFY2(pares.contains(QStringLiteral("FILIAIS.CODFIL>CLIENTES.CODFIL")), qPrintable(pares.join(QLatin1Char(' '))));
        QVERIFY(m_form->gridFilhas->model()->rowCount() > 0);
        m_form->btDesfazClick();
    }

    // The table search lists every definition once; the column search takes one field.
    void buscas()
    {
        ombrix::TestResponder r;
        TfrmAchaTabela acha(*m_dados);
        acha.btPesquisarClick();
        QSqlQuery q(m_dados->Conexao());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + m_rascunho->Prefixo + QStringLiteral("OX_ARQ")) && q.next());
        QCOMPARE(acha.GridPesquisa->model()->rowCount(), q.value(0).toInt());
        QVERIFY(acha.btOk->isEnabled());
        acha.edNomusu->setText(QStringLiteral("limite de crédito"));
        acha.btPesquisarClick();
        QCOMPARE(acha.GridPesquisa->model()->rowCount(), 1);
        QCOMPARE(acha.GridPesquisa->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("CLI"));
        QVERIFY(acha.BuscaPorColuna());
        acha.edNomusu->clear();
        acha.edExpressao->setText(QStringLiteral("QQQ"));
        acha.btPesquisarClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Nenhum item encontrado"));
        QVERIFY(!acha.btOk->isEnabled());

        m_form->edCodTab->setText(QStringLiteral("CLI"));
        m_form->AbreTabela();
        TfrmBuscaColuna busca(*m_dados, m_form->gridLay);
        busca.btOkClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Nenhum campo foi informado"));
        busca.edNOMUSU->setText(QStringLiteral("a"));
        busca.edNOMCPO->setText(QStringLiteral("B"));
        busca.btOkClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Há mais de um Campo informado. Informe apenas um Campo"));
        busca.edNOMUSU->clear();
        busca.edNOMCPO->setText(QStringLiteral("cida"));
        const int antes = int(r.messages.size());
        busca.btOkClick();
        QCOMPARE(r.messages.size(), antes);
        QVERIFY(m_dados->qrLay.text(m_form->LinhaLay(), QStringLiteral("NOMCPO")).startsWith(QStringLiteral("CIDA")));
        m_form->btDesfazClick();
    }

    // Every grid carries the record-view button; its form shows the grid's columns.
    void visaoRegistro()
    {
        ombrix::TestResponder r;
        m_form->edCodTab->setText(QStringLiteral("CLI"));
        m_form->AbreTabela();
        auto *b = m_form->gridLay->findChild<QToolButton *>(QStringLiteral("btRegistro"));
        QVERIFY(b);
        QCOMPARE(b->toolTip(), QStringLiteral("OMBRIX BI Editor"));
        linha(1);
        QDialog *d = VisaoRegistro(m_form->gridLay);
        QCOMPARE(d->objectName(), QStringLiteral("RecView_gridLay"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Ombrix BI (Editor)"));
        const auto campos = d->findChildren<QLineEdit *>();
        QCOMPARE(campos.size(), 13);
        QCOMPARE(campos.at(2)->text(), lay().text(1, QStringLiteral("NOMUSU")));
        delete d;
        m_form->btDesfazClick();
    }

    // Trocar Base asks, writes the login fields back (never a schema or password) and logs
    // in again; a cancelled login closes the window.
    void trocaBase()
    {
        ombrix::TestResponder r;
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Mendrel.Ini"));
        TfrmQuorviaConfig f(*m_sessao, *m_dados, ini);
        f.CamposLogin = [](QString &fonte, QString &usuario, QString &servidor) {
            fonte = QStringLiteral("PostgreSQL");
            usuario = QStringLiteral("OMBRIX");
            servidor = QStringLiteral("h:1/x");
        };
        int logins = 0;
        f.Login = [&] { return ++logins > 0; };
        f.show();
        r.messageAnswers << QMessageBox::No;
        f.btTrocaBaseClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Confirma a Troca de Base?"));
        QCOMPARE(r.messages.last().title, QStringLiteral("Troca de base"));
        QCOMPARE(logins, 0);
        r.messageAnswers << QMessageBox::Yes;
        f.btTrocaBaseClick();
        QCOMPARE(logins, 1);
        QVERIFY(f.isVisible());
        const TConfigFerramenta c = LeConfigFerramenta(ini);
        QCOMPARE(c.FonteDados, QStringLiteral("PostgreSQL"));
        QCOMPARE(c.Servidor, QStringLiteral("h:1/x"));
        QVERIFY(c.Schema.isEmpty());
        f.Login = [] { return false; };
        r.messageAnswers << QMessageBox::Yes;
        f.btTrocaBaseClick();
        QVERIFY(!f.isVisible());
    }

    // Duplication through the dialog's checks, then deletion of both definitions.
    void duplicaExclui()
    {
        ombrix::TestResponder r;
        TfrmDuplicar dlg(*m_dados);
        dlg.edOrigem->setText(QStringLiteral("TZ3"));
        dlg.edDestino->setText(QStringLiteral("CLI"));
        dlg.btOkClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Tabela de Destino já existe."));
        dlg.edOrigem->setText(QStringLiteral("ZZZZ"));
        dlg.btOkClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Tabela de Origem não existe."));

        m_form->ObtemTabelasDuplicacao = [] { return std::pair<QString, QString>{"TZ3", "TZ4"}; };
        m_form->btDuplicarClick();
        QCOMPARE(r.messages.last().text, QStringLiteral("Duplicação efetivada com sucesso."));
        m_form->btDuplicarClick();
        QVERIFY(r.messages.last().text.startsWith(QStringLiteral("Duplicação não efetivada. \r\n")));

        for (const char *c : {"TZ3", "TZ4"}) {
            m_form->edCodTab->setText(QLatin1String(c));
            m_form->AbreTabela();
            QVERIFY(m_form->btExcluir->isEnabled());
            r.messageAnswers << QMessageBox::Yes;
            m_form->btExcluirClick();
            QCOMPARE(r.messages.last().text, QStringLiteral("Todos os registros foram excluídos com sucesso."));
            QVERIFY(!m_form->Editando());
            // Nothing of the deleted definition stays on screen.
            QVERIFY(m_form->edNOMTAB->text().isEmpty() && m_form->edPATH->text().isEmpty());
        }
        QSqlQuery q(m_dados->Conexao());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + m_rascunho->Prefixo + QStringLiteral("OX_LAY WHERE CODTAB IN ('TZ3', 'TZ4')")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);

        // Closing asks first; No keeps the window.
        r.messageAnswers << QMessageBox::No;
        QVERIFY(!m_form->close());
        QCOMPARE(r.messages.last().text, QStringLiteral("Deseja realmente sair do Ombrix Mendrel?"));
        QVERIFY(m_form->isVisible());
    }
};

QTEST_MAIN(TstMendrel)
#include "tst_mendrel.moc"
