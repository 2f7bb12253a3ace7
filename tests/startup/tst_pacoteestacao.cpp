// Viewer data packages in the workstation: a result run on PostgreSQL is saved through the
// save menu's "Ombrix Selvane", and the package opened later, with no connection, shows the
// same rows, captions and totals on the grid page, with the saved properties and rule, the
// company name of the report, the print dialog's total levels and the chart beside the grid.
#include "editions/workstation/analise.h"
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "core/qvusessao.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/relatorio.h"
#include "formats/qvfpaginas_formatos.h"
#include "cube/qvfgraficoabc.h"
#include "output/qvfgrid.h"
#include "output/qvfimpr.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuexportagrade.h"
#include "output/qvuregras.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;

namespace {
// What the grid page shows: per model column its caption and footer total, then every cell.
QStringList tela(TfrmLogoAppForm &Form)
{
    // The grid page is found by dynamic_cast, so a form without that page, or a page that has no
    // model yet, yields an empty list; that empty snapshot can never equal one taken from a grid
    // that showed rows.
    auto *g = dynamic_cast<TPaginaGrid *>(Form.Pagina(TIdPagina::pgGrid));
    if (!g || !g->Modelo())
        return {};
    QStringList r;
    const auto *m = g->Modelo();
    // Header entries come first, one per column as "caption | footer text", and then every cell
    // row by row. Two snapshots are therefore equal only when captions, footers and cell texts all
    // match in the same order. For example, 2 columns and 3 rows give 2 + 6 = 8 entries.
    for (int c = 0; c < m->columnCount(); ++c)
        r << m->headerData(c, Qt::Horizontal).toString() + QStringLiteral(" | ") + ombrix::test::componente<TGrid>(*g, "Grid")->TextoRodape(c);
    for (int l = 0; l < m->rowCount(); ++l)
        for (int c = 0; c < m->columnCount(); ++c)
            r << m->data(m->index(l, c)).toString();
    return r;
}
// The total of a column over the records shown.
double soma(const ombrix::dataset::Dataset &Dados, int Campo)
{
    double t = 0;
    // Walks the visible positions 0..recordCount()-1 and maps each one through rowAt, so the total
    // covers only the records the dataset currently shows.
    for (int p = 0; p < Dados.recordCount(); ++p)
        t += Dados.asFloat(Dados.rowAt(p), Campo);
    return t;
}
// Returns null when the grid page is missing or its ABC chart is hidden. Otherwise it searches the
// chart panel for the child with that object name, and that search can still come back null.
TfrmGraficoABC *grafico(TfrmLogoAppForm &Form)
{
    auto *g = dynamic_cast<TPaginaGrid *>(Form.Pagina(TIdPagina::pgGrid));
    if (!g || !g->GraficoABCVisivel())
        return nullptr;
    return g->PainelGraficoABC()->findChild<TfrmGraficoABC *>(QStringLiteral("frmGraficoABC1"));
}
} // namespace

// m_home is the workstation home handed to iniciaEstacao. m_dados holds the package files this
// test writes. Both are temporary directories, removed when the test object is destroyed.
class TstPacoteEstacao : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void gravaEAbreSemBanco()
    {
        const auto s = Server::PostgreSQL;
        // The test is skipped, not failed, when the PostgreSQL test server is not reachable.
        OMBRIX_SERVER_OR_SKIP(s);
        const QString pacote = m_dados.filePath(QStringLiteral("Clientes.QVD"));
        QStringList antes, niveis;
        QString empresa, valorGrafico;
        int registros = 0;
        double somaAntes = 0;
        {
            ombrix::TestResponder resposta;
            ombrix::test::EstacaoLogada estacao(s);
            TfrmLogoAppForm &form = estacao.Form;
            TdmLogoAppForm &dm = estacao.Modulo;
            QVERIFY(estacao.Entrou);
            // abreEExecuta verifies as it goes. A failed check inside it only returns from the
            // helper, which is why the next line tests currentTestFailed before going on.
            ombrix::test::abreEExecuta(form, resposta, ombrix::test::analiseExemplo());
            if (QTest::currentTestFailed())
                return;
            // Messages from the run are cleared, so the single message counted after the save can
            // only be the save's own.
            resposta.messages.clear();
            registros = estacao.analise(form).Resultado.qr_SQLGrid->recordCount();
            QVERIFY(registros > 0);
            antes = tela(form);
            // Column 3 is the column whose total is compared after reopening. Its field name is
            // also the value column given to the chart further down.
            somaAntes = soma(*estacao.analise(form).Resultado.qr_SQLGrid, 3);
            QVERIFY(somaAntes > 0);
            empresa = form.Sessao().NomeEmpresa();
            QVERIFY(!empresa.isEmpty());
            niveis = NiveisTotalImpressao(estacao.analise(form));
            QVERIFY(!niveis.isEmpty());
            // A chart of the summed column beside the grid.
            valorGrafico = estacao.analise(form).Resultado.qr_SQLGrid->field(3).name;
            // Puts the ABC chart beside the grid, using column 3 as its value column. After
            // reopening, the chart's value column must match valorGrafico.
            RestauraGraficoABCPacote(form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), estacao.analise(form), TGraficoABCPacote{false, valorGrafico, QStringLiteral("Limite")});
            QVERIFY(grafico(form));

            // After reopening, these options must come back as ExportaCabecalho set and
            // ExportaNumeroLinha clear.
            estacao.analise(form).OpcoesTexto = {true, false};
            // Queues the file name that the save's file prompt will receive.
            resposta.fileAnswers << pacote;
            auto *salvar = form.findChild<QAction *>(QStringLiteral("pmQVD"));
            QVERIFY(salvar);
            salvar->trigger();
            QCOMPARE(resposta.messages.size(), 1);
            // Exactly one message, naming the package path, confirms that the save ran to its end.
            QCOMPARE(resposta.messages[0].text, QStringLiteral("Arquivo Gerado: ") + pacote);
        }
        // This check comes after the block closes, so the logged-in station and its form are
        // already destroyed.
        QVERIFY(QFile::exists(pacote));
        // Every registered connection is closed and removed, taking it without opening it (the
        // false argument). The second half therefore starts with no connection at all.
        for (const QString &c : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(c, false).close();
            QSqlDatabase::removeDatabase(c);
        }

        // Opened later, without a login.
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        // A fresh module and form with no login: anything the grid shows from here on can only
        // come from the package.
        TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        QVERIFY(biblioteca);
        // Column properties, rules and text options are emptied first, so each match checked below
        // must have been read back from the package.
        estacao.analise(form).Resultado.Propriedades.Colunas.Clear();
        estacao.analise(form).Regras.Clear();
        estacao.analise(form).OpcoesTexto = {};
        form.Assistente.Situacao = 2;
        biblioteca->LeFormato(pacote, QStringLiteral("Clientes"));
        // value(0) gives an empty message when the list is empty, so the failure text is safe to
        // build even when the check passes.
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(resposta.messages.value(0).text));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        QVERIFY(dm.Cache.PacoteVisualizador);
        QCOMPARE(estacao.analise(form).Resultado.qr_SQLGrid->recordCount(), registros);
        QCOMPARE(tela(form), antes);
        QCOMPARE(soma(*estacao.analise(form).Resultado.qr_SQLGrid, 3), somaAntes);
        // The saved column property is looked up by its table-qualified column name.
        const TPropriedadesColuna *limite = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("CLI.LIMCRE"));
        QVERIFY(limite);
        QCOMPARE(limite->PP_NOMUSU, QStringLiteral("Limite de Crédito"));
        QCOMPARE(estacao.analise(form).Regras.Count(), 1);
        // The saved rule's ACAO_CORFUN value must come back unchanged.
        QCOMPARE(estacao.analise(form).Regras.Objects(0).ACAO_CORFUN, 65535);
        // The rule names the grid's columns as the grid spells them.
        QVERIFY2(estacao.analise(form).Resultado.qr_SQLGrid->fieldIndex(estacao.analise(form).Regras.Objects(0).REGRA_COLUNA) >= 0, qPrintable(estacao.analise(form).Regras.Objects(0).REGRA_COLUNA));
        // Compares the stored spelling with the name of the field that was found. This fails
        // whenever the lookup found the field under a different spelling.
        QCOMPARE(estacao.analise(form).Regras.Objects(0).REGRA_COLUNA, estacao.analise(form).Resultado.qr_SQLGrid->field(estacao.analise(form).Resultado.qr_SQLGrid->fieldIndex(estacao.analise(form).Regras.Objects(0).REGRA_COLUNA)).name);
        QVERIFY(estacao.analise(form).OpcoesTexto.ExportaCabecalho);
        QVERIFY(!estacao.analise(form).OpcoesTexto.ExportaNumeroLinha);
        QCOMPARE(form.Sessao().NomeEmpresa(), empresa);
        QCOMPARE(estacao.analise(form).Impressao.TextosNiveis(), niveis);
        TfrmGraficoABC *abc = grafico(form);
        QVERIFY(abc);
        QCOMPARE(abc->ObtemColunaValor(), valorGrafico);
        // Reading the package must leave every connection closed.
        for (const QString &c : QSqlDatabase::connectionNames())
            QVERIFY2(!QSqlDatabase::database(c, false).isOpen(), qPrintable(c));

        // A damaged package is refused with a message; the result shown stays.
        const QString ruim = m_dados.filePath(QStringLiteral("Ruim.QVD"));
        QFile f(ruim);
        // A short file that is not a valid package, used to drive the failure path of LeFormato.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("QVD\xff\x00\x00garbage", 13);
        f.close();
        biblioteca->LeFormato(ruim, QStringLiteral("Ruim"));
        // The message list was empty before this read, so a size of 1 means the damaged file
        // produced exactly one message.
        QCOMPARE(resposta.messages.size(), 1);
        // The grid still holds the records read from the good package.
        QCOMPARE(estacao.analise(form).Resultado.qr_SQLGrid->recordCount(), registros);
    }
};

// QTEST_MAIN builds a widget application, which these form tests need.
QTEST_MAIN(TstPacoteEstacao)
#include "tst_pacoteestacao.moc"
