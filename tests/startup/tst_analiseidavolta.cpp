// An analysis saved and opened again is the same analysis, on PostgreSQL: every sample
// analysis of the library and a table of crafted ones (filters of every kind, periods,
// order, synthesis with counters, ABC choices, configuration, print options, Wizard
// target, rules) are opened, run, saved as a new file, opened again and run again; the
// two saved documents are equal apart from the saving stamps, the crafted sections come
// back as written, and both runs give the same rows. A file that cannot be read leaves
// the open analysis as it was; a new query keeps nothing of the analysis run before it.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "core/qvuultimasql.h"
#include "cube/qvfdimen.h"
#include "cube/qvfpaginadecisor.h"
#include "editions/workstation/analise.h"
#include "editions/workstation/cubo.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_grava.h"
#include "output/qvfimpr.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "query/qvuassistente.h"
#include "query/qvucamposexpr.h"
#include "query/qvuordem.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using ombrix::test::Server;

namespace {

// Every crafted file passes through this shared wrapper, so the analyses built below differ only
// in the sections they pass in.
QByteArray analise(const QString &Corpo) { return ombrix::test::analiseXml(Corpo); }

// Filters are pasted in verbatim after the name, and SOFILTRO is written only when SoFiltro is
// true. For example, coluna("UF", filtro(1, "P")) gives
// <COLUNA><NOME>UF</NOME><FILTROSQL>…</FILTROSQL></COLUNA>.
QString coluna(const QString &Nome, const QString &Filtros = {}, bool SoFiltro = false)
{
    return QStringLiteral("<COLUNA><NOME>") + Nome + QStringLiteral("</NOME>") + Filtros
           + (SoFiltro ? QStringLiteral("<SOFILTRO>S</SOFILTRO>") : QString()) + QStringLiteral("</COLUNA>");
}
// The "-" default leaves out ATE entirely, while an empty Ate still writes <ATE></ATE>, as the
// period row does with filtro(20, QString(), QString()). For example, filtro(3, "100", "5000")
// gives <FILTROSQL><FILTRO>3</FILTRO><DE>100</DE><ATE>5000</ATE></FILTROSQL>.
QString filtro(int Operador, const QString &De, const QString &Ate = QStringLiteral("-"))
{
    return QStringLiteral("<FILTROSQL><FILTRO>%1</FILTRO><DE>%2</DE>").arg(Operador).arg(De)
           + (Ate == QLatin1String("-") ? QString() : QStringLiteral("<ATE>") + Ate + QStringLiteral("</ATE>"))
           + QStringLiteral("</FILTROSQL>");
}
// BUSCAUNICA is always N, and the column elements are joined in the order given, with no
// separator.
QString tabela(const QString &Nome, const QStringList &Colunas)
{
    return QStringLiteral("<TABELA><NOME>") + Nome + QStringLiteral("</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>")
           + Colunas.join(QString()) + QStringLiteral("</COLUNAS></TABELA>");
}
// POSICAO counts from 1 in list order, and one shared Direcao is written into every column, but
// only for the ORDEM section. For example, lista("ORDEM", {"PED.VALTOT"}, "DESC") gives a single
// COLUNA with POSICAO 1 and DIRECAO DESC.
QString lista(const QString &Secao, const QStringList &Nomes, const QString &Direcao = {})
{
    QString r = QStringLiteral("<COLUNAS>");
    for (int i = 0; i < Nomes.size(); ++i)
        r += QStringLiteral("<COLUNA><NOME>%1</NOME><POSICAO>%2</POSICAO>").arg(Nomes[i]).arg(i + 1)
             + (Secao == QLatin1String("ORDEM") ? QStringLiteral("<DIRECAO>") + Direcao + QStringLiteral("</DIRECAO>")
                                                 : QString())
             + QStringLiteral("</COLUNA>");
    return r + QStringLiteral("</COLUNAS>");
}

// This print section is shared by several rows and checked field by field in opcoesAplicadas. The
// padded "  2" must read back as 2 columns, and CORQUEBRA 255 must come back as QColor(255, 0, 0).
// The empty OPCOESEXPORTACAO matches secoes clearing Exportacao.
const QString kImpressao = QStringLiteral(
    "<IMPRESSAO><ORIENTACAO>1</ORIENTACAO><QTDCOLUNA>  2</QTDCOLUNA><FOLHA>Letter</FOLHA>"
    "<POSICAOTITULO>1</POSICAOTITULO><POSICAOTOTAL>1</POSICAOTOTAL><TOTALIZARATE>0</TOTALIZARATE>"
    "<MOSTRARPERCENTUAL>N</MOSTRARPERCENTUAL><CORQUEBRA>255</CORQUEBRA><HIDEFUNCOESCAB>S</HIDEFUNCOESCAB>"
    "<FONTE><NOME>Courier New</NOME><TAMANHO>11</TAMANHO><NEGRITO>S</NEGRITO><ITALICO>N</ITALICO>"
    "<SUBLINHADO>N</SUBLINHADO><TACHADO>N</TACHADO><COR>128</COR></FONTE><OPCOESEXPORTACAO/></IMPRESSAO>");

// What the crafted sections must give back: the query's filters, lists and choices,
// without the saving stamps and the column properties a run adds.
TDocumentoAnalise secoes(const TDocumentoAnalise &D)
{
    // The copy starts from a default document, so the header, the cube and the query properties
    // other than Wizard stay default on both sides and never take part in the comparison.
    TDocumentoAnalise s;
    s.Consulta.Wizard = D.Consulta.Wizard;
    s.Configuracao = D.Configuracao;
    s.Impressao = D.Impressao;
    // Export options and chart settings are cleared on both sides, so whatever a run or a save
    // adds to them cannot fail the test.
    s.Impressao.Exportacao.clear();
    s.Ordem = D.Ordem;
    s.Sinteze = D.Sinteze;
    s.Contadores = D.Contadores;
    s.Abc = D.Abc;
    s.Abc.GraficoSerie.reset();
    s.Abc.GraficoGeral.reset();
    s.Abc.TemGrafico = false;
    s.Regras = D.Regras;
    // VIRTUAL and _CON are skipped. Only the tables a file names for the query are compared, and
    // _CON comes back through Contadores instead.
    for (const TTabelaAnalise &t : D.Tabelas) {
        if (t.Nome == QLatin1String("VIRTUAL") || t.Nome == QLatin1String("_CON"))
            continue;
        TTabelaAnalise &n = s.TabelaOuNova(t.Nome);
        // The writer keeps the order of the dictionary's fields, a file may have another.
        QList<TColunaAnalise> colunas = t.Colunas;
        // Sorting a copy by name makes the comparison independent of column order, so a file that
        // lists fields differently from the writer still matches.
        std::sort(colunas.begin(), colunas.end(), [](const auto &a, const auto &b) { return a.Nome < b.Nome; });
        for (const TColunaAnalise &c : colunas) {
            // The counters' columns come with a run that groups.
            if (c.Nome == QLatin1String("BI_CONTADOR"))
                continue;
            // Only the name, filters, parameters and SoFiltro are copied; the properties a run
            // attaches stay default in k.
            TColunaAnalise k;
            k.Nome = c.Nome;
            k.Filtros = c.Filtros;
            k.Parametros = c.Parametros;
            k.SoFiltro = c.SoFiltro;
            n.Colunas << k;
        }
    }
    return s;
}

// The document as written, without the saving stamps.
QString semCarimbo(TDocumentoAnalise D)
{
    // D is taken by value, so clearing the date and user here never touches the caller's document.
    // Two saves made at different moments then give the same text.
    D.Cabecalho.Data.clear();
    D.Cabecalho.Usuario.clear();
    return QString::fromLatin1(EscrevaAnaliseXml(D));
}

// The first line where two texts differ, with the lines around it, for the failure message.
QString diferenca(const QString &A, const QString &B)
{
    const QStringList a = A.split(u'\n'), b = B.split(u'\n');
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("linha %1:\n  obtido:   %2\n  esperado: %3")
                .arg(i + 1)
                .arg(a.mid(std::max(0, i - 2), 5).join(QStringLiteral(" / ")))
                .arg(b.mid(std::max(0, i - 2), 5).join(QStringLiteral(" / ")));
    return {};
}

} // namespace

// Every slot logs a station in afresh. m_home is the station's home, handed over once in
// initTestCase, and m_dados receives every file written or saved. Both folders are temporary and
// go away with the object.
class TstAnaliseIdaVolta : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;

    // "Avançar" on the run page, answering "Sim" to a question of running without a filter;
    // the rows of the grid, each a line of its texts.
    QStringList execute(TfrmLogoAppForm &Form, ombrix::TestResponder &Resposta)
    {
        // A single Yes is queued for the question about running without a filter. The answers are
        // cleared afterwards so a later click cannot consume it.
        Resposta.messageAnswers = {QMessageBox::Yes};
        // QVERIFY returns from the function it sits in, and execute returns a QStringList, so the
        // checks are wrapped in a lambda. A failure leaves only the lambda, and callers test
        // QTest::currentTestFailed() right after.
        [&] {
            QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(Form, "tbAvancar")));
            // The failure text joins the last message shown with the last SQL sent, so a refused
            // run says why.
            QVERIFY2(Form.PaginaAtual() == TIdPagina::pgGrid,
                     qPrintable(ombrix::test::ultimaMensagem(Resposta) + QStringLiteral("\n") + UltimaSQL::Texto()));
        }();
        Resposta.messageAnswers.clear();
        Resposta.messages.clear();
        QStringList linhas;
        // Each row's field texts are joined with '|', so comparing two runs compares one string
        // per row, in row order.
        const ombrix::dataset::DatasetRows r(*Form.ResultadoAberto()->qr_SQLGrid);
        for (qint64 i = 0; i < r.rowCount(); ++i) {
            QStringList l;
            for (int c = 0; c < r.fieldCount(); ++c)
                l << r.text(i, c);
            linhas << l.join(u'|');
        }
        return linhas;
    }
    // The save button, answering the save dialog with Caminho.
    void salve(TfrmLogoAppForm &Form, ombrix::TestResponder &Resposta, const QString &Caminho)
    {
        // The queued path is what the save dialog receives.
        Resposta.fileAnswers = {Caminho};
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(Form, "tbSalvar")));
        // The confirmation must name exactly that path. It is cleared so the next check of the
        // last message does not see it.
        QCOMPARE(ombrix::test::ultimaMensagem(Resposta), QStringLiteral("Arquivo Gerado: ") + Caminho);
        Resposta.messages.clear();
        // A finished save must leave no pending format change; otherwise leaving the page would
        // raise a question nobody answers.
        QVERIFY(!Form.Alteracoes().FormatoAlterado());
    }
    // A crafted analysis written to the test's folder; its path.
    QString grave(const QString &Nome, const QByteArray &Conteudo)
    {
        // A failed write only warns, and the path is returned anyway, so the problem shows up
        // later when the file is opened.
        const QString caminho = m_dados.filePath(Nome + QStringLiteral(".QVF"));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(Conteudo) != Conteudo.size())
            qWarning() << "não gravou" << caminho;
        return caminho;
    }
    void volteABiblioteca(TfrmLogoAppForm &Form)
    {
        // The library page must be current before abreDaBiblioteca opens the next file.
        QVERIFY(Form.MudaPagina(TIdPagina::pgAbreFormato));
    }

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void idaEVolta_data()
    {
        // A sample row gives arquivo and leaves conteudo empty. A crafted row does the reverse,
        // and idaEVolta writes its file first.
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QByteArray>("conteudo");
        for (const char *nome : {"Clientes por UF", "Pedidos de venda", "Produtos e preços"})
            QTest::newRow(nome) << ombrix::test::analiseExemplo(QString::fromUtf8(nome)) << QByteArray();

        // Customers are filtered on UF, and on SITUAC with operator 7 and "1,3". SITUAC is filter
        // only, so it narrows the rows without being shown.
        const QString cli = tabela(QStringLiteral("CLI"),
                                   {coluna(QStringLiteral("NOMCLI")), coluna(QStringLiteral("UF"), filtro(1, QStringLiteral("P"))),
                                    // several statuses chosen ("Múltipla Inclusão")
                                    coluna(QStringLiteral("SITUAC"), filtro(7, QStringLiteral("1,3")), true)});
        // Orders are limited to DATPED from 2020 to 2030 and to VALTOT between 100 and 5000.
        const QString ped = tabela(QStringLiteral("PED"),
                                   {coluna(QStringLiteral("NUMPED")),
                                    coluna(QStringLiteral("DATPED"), filtro(1, QStringLiteral("01/01/2020"), QStringLiteral("31/12/2030"))),
                                    coluna(QStringLiteral("VALTOT"), filtro(3, QStringLiteral("100"), QStringLiteral("5000")))});
        // This row covers the Wizard target "Consulta", configuration flags, the shared print
        // options, two filtered tables, one rule on PED.VALTOT, descending order on PED.VALTOT,
        // and ABC ranges 70/20/10.
        QTest::newRow("filtros, ordem, impressão, wizard")
            << QString()
            << analise(QStringLiteral("<PROPCONSULTA><TITULO>Pedidos filtrados</TITULO><BLOQUEARCARTESIANO>S</BLOQUEARCARTESIANO>"
                                      "<WIZARD>Consulta</WIZARD></PROPCONSULTA>"
                                      "<CONFIGURACAO><MOSTRARPROPORCAO>1</MOSTRARPROPORCAO><PLANOPORREGRA>S</PLANOPORREGRA>"
                                      "<EXPORTA_CAB>S</EXPORTA_CAB><EXPORTA_NRO>N</EXPORTA_NRO></CONFIGURACAO>")
                       + kImpressao + QStringLiteral("<TABELAS>") + cli + ped
                       + QStringLiteral("</TABELAS><REGRAS><REGRA><REGRA_COLUNA>PED.VALTOT</REGRA_COLUNA>"
                                        "<REGRA_OPERADOR>&gt;</REGRA_OPERADOR><REGRA_VAL_COL>V</REGRA_VAL_COL>"
                                        "<REGRA_VC_VALOR>1000</REGRA_VC_VALOR><REGRA_VC_COLUNA/>"
                                        "<ACAO_COLUNA>PED.VALTOT</ACAO_COLUNA><ACAO_CORFON>255</ACAO_CORFON>"
                                        "<ACAO_ITALICO>F</ACAO_ITALICO><ACAO_NEGRITO>T</ACAO_NEGRITO>"
                                        "<ACAO_TACHADO>F</ACAO_TACHADO></REGRA></REGRAS><ORDEM>")
                       + lista(QStringLiteral("ORDEM"), {QStringLiteral("PED.VALTOT")}, QStringLiteral("DESC"))
                       + QStringLiteral("</ORDEM><ABC><FAIXA><A>70</A><B>20</B><C>10</C></FAIXA><FILTRO><A>S</A><B>S</B>"
                                        "<C>S</C></FILTRO><ORDENARPORABC>N</ORDENARPORABC></ABC>"));

        const QString cliSintese = tabela(QStringLiteral("CLI"), {coluna(QStringLiteral("UF"))});
        // The DATPED period filter has empty DE and ATE, so the saved file must carry the period
        // itself rather than dates fixed at run time.
        const QString pedSintese = tabela(
            QStringLiteral("PED"),
            {coluna(QStringLiteral("VALTOT")),
             // a period: the orders of the last year, whatever the day of the run
             coluna(QStringLiteral("DATPED"), filtro(20, QString(), QString()), true)});
        // The counters name _CON and PED. secoes drops the _CON table and the BI_CONTADOR columns,
        // but Contadores itself is still compared.
        QTest::newRow("síntese, contadores, período")
            << QString()
            << analise(QStringLiteral("<PROPCONSULTA><TITULO>Vendas por UF</TITULO><WIZARD>Cubo</WIZARD></PROPCONSULTA>"
                                      "<CONFIGURACAO><MOSTRARPROPORCAO>0</MOSTRARPROPORCAO><PLANOPORREGRA>N</PLANOPORREGRA>"
                                      "<EXPORTA_CAB>S</EXPORTA_CAB><EXPORTA_NRO>S</EXPORTA_NRO></CONFIGURACAO>")
                       + kImpressao + QStringLiteral("<TABELAS>") + cliSintese + pedSintese
                       + QStringLiteral("</TABELAS><REGRAS/><SINTEZE><CONTADORES><CONTADOR><TABELA>_CON</TABELA>"
                                        "</CONTADOR><CONTADOR><TABELA>PED</TABELA></CONTADOR></CONTADORES>")
                       + lista(QStringLiteral("SINTEZE"), {QStringLiteral("CLI.UF")})
                       + QStringLiteral("</SINTEZE><ABC><FAIXA><A>70</A><B>20</B><C>10</C></FAIXA><FILTRO><A>S</A><B>S</B>"
                                        "<C>S</C></FILTRO><ORDENARPORABC>N</ORDENARPORABC></ABC>"));

        // The ABC ranges use decimal commas (60, 25,5 and 14,5, summing to 100), leave C out of
        // the filter, order by ABC, summarise PED.VALTOT, group by CLI.UF and add a ranking.
        QTest::newRow("abc com ranking")
            << QString()
            << analise(QStringLiteral("<PROPCONSULTA><TITULO>Curva ABC por UF</TITULO><WIZARD/></PROPCONSULTA>"
                                      "<CONFIGURACAO><MOSTRARPROPORCAO>1</MOSTRARPROPORCAO><PLANOPORREGRA>N</PLANOPORREGRA>"
                                      "<EXPORTA_CAB>N</EXPORTA_CAB><EXPORTA_NRO>S</EXPORTA_NRO></CONFIGURACAO>")
                       + kImpressao + QStringLiteral("<TABELAS>") + cliSintese
                       + tabela(QStringLiteral("PED"), {coluna(QStringLiteral("VALTOT"))})
                       // an ABC classification groups by its columns
                       + QStringLiteral("</TABELAS><REGRAS/><SINTEZE><CONTADORES/>")
                       + lista(QStringLiteral("SINTEZE"), {QStringLiteral("CLI.UF")})
                       + QStringLiteral("</SINTEZE><ABC><FAIXA><A>60</A><B>25,5</B><C>14,5</C></FAIXA>"
                                        "<FILTRO><A>S</A><B>S</B><C>N</C></FILTRO><ORDENARPORABC>S</ORDENARPORABC>"
                                        "<SUMARIO><COLUNA>PED.VALTOT</COLUNA></SUMARIO>")
                       + lista(QStringLiteral("ABC"), {QStringLiteral("CLI.UF")})
                       + QStringLiteral("<RANKING><COMBO>1</COMBO><RANKING>5</RANKING></RANKING></ABC>"));
    }

    // open -> run -> save as -> reopen -> run -> save as: the same document, the same rows.
    void idaEVolta()
    {
        QFETCH(QString, arquivo);
        QFETCH(QByteArray, conteudo);
        // Only PostgreSQL runs this round trip, and the macro skips the row when that server
        // cannot be used.
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        // The data tag becomes the file name base, with commas turned into spaces. For example,
        // "síntese, contadores, período" gives "síntese  contadores  período".
        const QString nome = QString::fromLatin1(QTest::currentDataTag()).replace(u',', u' ');
        if (arquivo.isEmpty())
            arquivo = grave(nome, conteudo);
        // The original is read before anything opens it, so it is the reference for the crafted
        // sections.
        const TDocumentoAnalise original = ombrix::test::leiaAnalise(arquivo);

        ombrix::test::abreDaBiblioteca(form, resposta, arquivo);
        // The helpers report failures with QVERIFY, which returns only from the helper. This check
        // stops the slot at the first failure, so later steps never run on a broken state.
        if (QTest::currentTestFailed())
            return;
        const QStringList primeira = execute(form, resposta);
        if (QTest::currentTestFailed())
            return;
        const QString a = m_dados.filePath(nome + QStringLiteral(" A.QVF"));
        salve(form, resposta, a);
        if (QTest::currentTestFailed())
            return;

        // The second leg opens A, the writer's own output, so what is tested is what a save
        // produces, not the hand-written file.
        volteABiblioteca(form);
        ombrix::test::abreDaBiblioteca(form, resposta, a);
        if (QTest::currentTestFailed())
            return;
        const QStringList segunda = execute(form, resposta);
        if (QTest::currentTestFailed())
            return;
        const QString b = m_dados.filePath(nome + QStringLiteral(" B.QVF"));
        salve(form, resposta, b);
        if (QTest::currentTestFailed())
            return;

        const TDocumentoAnalise docA = ombrix::test::leiaAnalise(a), docB = ombrix::test::leiaAnalise(b);
        // B must equal A apart from the stamps, so a second save of a reopened analysis changes
        // nothing. On failure the message shows the first differing line.
        QVERIFY2(semCarimbo(docB) == semCarimbo(docA), qPrintable(diferenca(semCarimbo(docB), semCarimbo(docA))));
        // A's crafted sections must match the original's, compared as text through
        // DescrevaAnalise, so the writer loses no filter, list or choice.
        const QString obtido = DescrevaAnalise(secoes(docA)), esperado = DescrevaAnalise(secoes(original));
        QVERIFY2(obtido == esperado, qPrintable(diferenca(obtido, esperado)));
        // Both runs must give the same rows in the same order.
        QCOMPARE(segunda, primeira);
        // Crafted rows must show data, since an empty grid would match trivially. Library samples
        // are exempt from this.
        if (!conteudo.isEmpty())
            QVERIFY2(!primeira.isEmpty(), "a crafted analysis that shows no row proves little");
    }

    // A new analysis whose columns were dressed from the grid's defaults (the "P" button
    // does so before the properties window opens) keeps the money mask when it is saved
    // and opened again: the file holds the dictionary's decimals, the grid shows them.
    void mascaraAposPropriedades_data()
    {
        // One row is made per server, stored as int and cast back to Server in the slot.
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void mascaraAposPropriedades()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        const QString nome = QStringLiteral("Mascara ") + ombrix::test::serverName(s);
        // The file has a VALTOT filter from 5000 to 50000 and no saved column properties, so any
        // mask must come from the grid.
        const QString arquivo = grave(
            nome, analise(QStringLiteral("<TABELAS>")
                          + tabela(QStringLiteral("PED"), {coluna(QStringLiteral("NUMPED")),
                                                           coluna(QStringLiteral("VALTOT"), filtro(3, QStringLiteral("5000"),
                                                                                                   QStringLiteral("50000")))})
                          + QStringLiteral("</TABELAS><REGRAS/>")));
        ombrix::test::abreDaBiblioteca(form, resposta, arquivo);
        if (QTest::currentTestFailed())
            return;
        execute(form, resposta);
        if (QTest::currentTestFailed())
            return;
        auto *grade = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(grade);
        // This is called directly, as the "P" button does, so VALTOT's properties are filled from
        // the grid before the save.
        grade->AtualizarPropriedadeConsultaMemoria();
        const QString salvo = m_dados.filePath(nome + QStringLiteral(" salvo.QVF"));
        salve(form, resposta, salvo);
        if (QTest::currentTestFailed())
            return;
        const TDocumentoAnalise doc = ombrix::test::leiaAnalise(salvo);
        // The saved PED table must hold VALTOT with properties and NumDec "2"; achou also fails
        // the test if the column is absent.
        const TTabelaAnalise *ped = doc.Tabela(QStringLiteral("PED"));
        QVERIFY(ped);
        bool achou = false;
        for (const TColunaAnalise &c : ped->Colunas)
            if (c.Nome == QLatin1String("VALTOT")) {
                achou = true;
                QVERIFY(c.Propriedades);
                QCOMPARE(c.Propriedades->NumDec, QStringLiteral("2"));
            }
        QVERIFY(achou);

        volteABiblioteca(form);
        ombrix::test::abreDaBiblioteca(form, resposta, salvo);
        if (QTest::currentTestFailed())
            return;
        const QStringList linhas = execute(form, resposta);
        if (QTest::currentTestFailed())
            return;
        // Every order value shown with its thousands and its two decimals ("9.933,92").
        static const QRegularExpression dinheiro(QStringLiteral("^\\d{1,3}(\\.\\d{3})+,\\d{2}$"));
        QVERIFY(!linhas.isEmpty());
        const ombrix::dataset::Dataset &d = *form.ResultadoAberto()->qr_SQLGrid;
        int valor = -1;
        // The value column is chosen by a label containing "Valor"; when several match, the last
        // one wins.
        for (int c = 0; c < d.fieldCount(); ++c)
            if (d.field(c).label().contains(QStringLiteral("Valor")))
                valor = c;
        QVERIFY(valor >= 0);
        // displayText is the grid's formatted text, so the check is on the mask shown, not on the
        // stored number.
        for (int r = 0; r < d.recordCount(); ++r)
            QVERIFY2(dinheiro.match(d.displayText(d.rowAt(r), valor)).hasMatch(), qPrintable(d.displayText(d.rowAt(r), valor)));
    }

    // Opened to edit: the query start page, the saved fields ticked and the filter rows as
    // they will run; walked on, the run gives the rows of the saved filters. A double click
    // in the library then runs an analysis again.
    void edicao()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        const QString arquivo = grave(QStringLiteral("Edicao"), analise(QStringLiteral("<PROPCONSULTA><TITULO>Pedidos</TITULO></PROPCONSULTA><TABELAS>")
                        + tabela(QStringLiteral("PED"),
                                 {coluna(QStringLiteral("NUMPED")), coluna(QStringLiteral("STATUS")),
                                  coluna(QStringLiteral("VALTOT"), filtro(3, QStringLiteral("1000"), QStringLiteral("5000")))})
                        + QStringLiteral("</TABELAS>")));
        // The library page and the analysis's assistant are both needed: the first to open the
        // file, the second to inspect what it loaded.
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        auto *a = estacao.analise(form).Assistente;
        QVERIFY(biblioteca && a);
        // With Situacao set to 1, LeFormato must leave the form on pgExistente, the query start
        // page, rather than running.
        form.Assistente.Situacao = 1;
        biblioteca->LeFormato(arquivo, QStringLiteral("Edicao"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        QCOMPARE(a->Modelo.CodigosFontes(), QStringList{QStringLiteral("PED")});
        QStringList marcados;
        // The ticked fields of the first source must be the three saved ones, in the file's order.
        for (const TItemCampo &c : a->Modelo.Fontes()[0].Campos)
            if (c.Checked)
                marcados << c.NomCpo;
        QCOMPARE(marcados, (QStringList{QStringLiteral("NUMPED"), QStringLiteral("STATUS"), QStringLiteral("VALTOT")}));
        // The VALTOT filter row must keep operator 3 and its bounds as written, 1000 and 5000.
        const TLinhaFiltro *valor = nullptr;
        for (const TLinhaFiltro &l : a->Modelo.Fontes()[0].Filtros)
            if (l.NomCpo == QLatin1String("VALTOT"))
                valor = &l;
        QVERIFY(valor);
        QCOMPARE(valor->Operador, 3);
        QCOMPARE(valor->ValorDe.toString(), QStringLiteral("1000"));
        QCOMPARE(valor->ValorAte.toString(), QStringLiteral("5000"));

        // Two Yes answers are queued for questions met on the way. At most 8 Avançar clicks are
        // made, so a page that never reaches the grid ends the loop instead of hanging.
        resposta.messageAnswers = {QMessageBox::Yes, QMessageBox::Yes};
        for (int n = 0; n < 8 && form.PaginaAtual() != TIdPagina::pgGrid; ++n)
            QVERIFY2(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")), qPrintable(ombrix::test::ultimaMensagem(resposta)));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        resposta.messageAnswers.clear();
        const ombrix::dataset::DatasetRows linhas(*estacao.analise(form).Resultado.qr_SQLGrid);
        QVERIFY(linhas.rowCount() > 0);
        // The grid field is found through the column's properties (FIELDNAME of PED.VALTOT), and
        // every value must lie in 1000..5000 inclusive, proving the saved filter ran.
        const TPropriedadesColuna *p = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("PED.VALTOT"));
        QVERIFY(p);
        const int campo = linhas.fieldIndex(p->FIELDNAME);
        QVERIFY(campo >= 0);
        for (qint64 i = 0; i < linhas.rowCount(); ++i) {
            const double v = linhas.value(i, campo).toDouble();
            QVERIFY2(v >= 1000 && v <= 5000, qPrintable(linhas.text(i, campo)));
        }

        // The library's double click runs.
        QVERIFY(form.MudaPagina(TIdPagina::pgAbreFormato));
        // A library item is made by hand with the path in its third column and selected. The
        // double-click handler is then called directly and must go to pgExecutaFormato.
        auto *item = new QTreeWidgetItem(ombrix::test::componente<QTreeWidget>(*biblioteca, "lt_Arquivos"), {QStringLiteral("Edicao"), QString(), arquivo});
        ombrix::test::componente<QTreeWidget>(*biblioteca, "lt_Arquivos")->setCurrentItem(item);
        item->setSelected(true);
        biblioteca->lt_ArquivosDblClick();
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExecutaFormato);
    }

    // The cube page keeps its dimensions and named views across "Voltar" and "Avançar".
    void cuboMantido()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        ombrix::test::consultaAteGrade(form, estacao.analise(form), QStringLiteral("Clientes (CLIENTES)"), {"NOMCLI", "UF", "LIMCRE"});
        if (QTest::currentTestFailed())
            return;
        // "Avançar" on the grid: the dimensions dialog, confirmed (the state on rows when asked).
        auto cubo = [&](bool PoeUfNasLinhas) -> TPaginaDecisor * {
            bool viu = false;
            QTimer::singleShot(0, this, [&] {
                auto *d = form.findChild<TfrmDimensoesCUBO *>();
                if (!d)
                    return;
                viu = true;
                QTableWidget *g = d->gd_Dimensao;
                // Only when asked, the combo in column 3 of each dimension row is set to index 2
                // for the row whose column 1 mentions UF, and to 0 for the others.
                for (int r = 0; PoeUfNasLinhas && r < g->rowCount(); ++r)
                    qobject_cast<QComboBox *>(g->cellWidget(r, 3))
                        ->setCurrentIndex(g->item(r, 1)->text().contains(QStringLiteral("UF")) ? 2 : 0);
                QTest::mouseClick(d->btOk, Qt::LeftButton);
            });
            QTest::mouseClick(ombrix::test::componente<QToolButton>(form, "tbAvancar"), Qt::LeftButton);
            // nullptr means either the dialog never showed or the page is not the decisor; callers
            // report the last message in that case.
            if (!viu || form.PaginaAtual() != TIdPagina::pgDecisor)
                return nullptr;
            return dynamic_cast<TPaginaDecisor *>(form.Pagina(TIdPagina::pgDecisor));
        };
        TPaginaDecisor *p = cubo(true);
        QVERIFY2(p, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        // The first pass must give one row dimension. Saving the view "Por UF" must mark the cube
        // as changed.
        QCOMPARE(p->Modelo().RowDims().size(), size_t(1));
        QVERIFY(p->SalvaVisao(QStringLiteral("Por UF")));
        QVERIFY(form.Alteracoes().CuboAlterado());
        // Going back with a changed cube asks a question, and Yes is queued for it.
        resposta.messageAnswers = {QMessageBox::Yes};
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbVoltar")));
        resposta.messageAnswers.clear();
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        // The second pass confirms the dialog untouched. The dimension, the current view "Por UF"
        // and its single pivot state must all survive the trip back and forth.
        p = cubo(false);
        QVERIFY2(p, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        QCOMPARE(p->Modelo().RowDims().size(), size_t(1));
        QCOMPARE(p->VisaoAtual(), QStringLiteral("Por UF"));
        QCOMPARE(p->Modelo().PivotStates().Count(), 1);
    }

    // The print options and the Wizard target of a file reach the screens they belong to.
    void opcoesAplicadas()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        const QString arquivo = grave(QStringLiteral("Impressao"), analise(QStringLiteral("<PROPCONSULTA><TITULO>Clientes</TITULO><WIZARD>Consulta</WIZARD></PROPCONSULTA>")
                        + kImpressao + QStringLiteral("<TABELAS>")
                        + tabela(QStringLiteral("CLI"), {coluna(QStringLiteral("NOMCLI")), coluna(QStringLiteral("UF"))})
                        + QStringLiteral("</TABELAS>")));
        ombrix::test::abreDaBiblioteca(form, resposta, arquivo);
        if (QTest::currentTestFailed())
            return;
        // The Wizard button must be enabled, and the open analysis's print options must show
        // kImpressao's values, the padded column count included.
        QVERIFY(ombrix::test::componente<QToolButton>(form, "bt_Wizard")->isEnabled());
        const TOpcoesImpressao &d = estacao.analise(form).Impressao;
        QCOMPARE(d.Orientacao, 1);
        QCOMPARE(d.Colunas, 2);
        QCOMPARE(d.PosicaoTitulo, 1);
        QCOMPARE(d.PosicaoTotal, 1);
        QCOMPARE(d.Papel, QStringLiteral("Letter"));
        QVERIFY(d.EscondeCabecalhoFuncoes);
        QCOMPARE(d.Fonte.family(), QStringLiteral("Courier New"));
        QVERIFY(d.Fonte.bold());
        QCOMPARE(d.CorQuebra, QColor(255, 0, 0));
    }

    // A rule, a virtual column and a cube view of the analysis run before are not carried
    // into a new query; a file that cannot be read leaves the open analysis as it was.
    void nadaPassaAdiante()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        // The file adds a VIRTUAL expression column doubling CLI.LIMCRE, a rule whose action
        // covers all columns, and a cube view "Por UF", so each of these can be checked as carried
        // in here and dropped later.
        const QString arquivo = grave(QStringLiteral("Completa"), analise(
            QStringLiteral("<PROPCONSULTA><TITULO>Limites</TITULO></PROPCONSULTA><TABELAS>")
            + tabela(QStringLiteral("CLI"), {coluna(QStringLiteral("NOMCLI")), coluna(QStringLiteral("UF")),
                                             coluna(QStringLiteral("LIMCRE"))})
            + QStringLiteral("<TABELA><NOME>VIRTUAL</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS><COLUNA>"
                             "<NOME>EXPSAVE1</NOME><DESCRICAO>Dobro</DESCRICAO><EXPRESSAO> \"CLI.LIMCRE\" * 2 </EXPRESSAO>"
                             "<ALINHAMENTO>D</ALINHAMENTO><DECIMAL>2</DECIMAL></COLUNA></COLUNAS></TABELA></TABELAS>"
                             "<REGRAS><REGRA><REGRA_COLUNA>CLI.LIMCRE</REGRA_COLUNA><REGRA_OPERADOR>&gt;</REGRA_OPERADOR>"
                             "<REGRA_VAL_COL>V</REGRA_VAL_COL><REGRA_VC_VALOR>1000</REGRA_VC_VALOR><REGRA_VC_COLUNA/>"
                             "<ACAO_COLUNA>Todos</ACAO_COLUNA><ACAO_CORFON>255</ACAO_CORFON><ACAO_ITALICO>F</ACAO_ITALICO>"
                             "<ACAO_NEGRITO>T</ACAO_NEGRITO><ACAO_TACHADO>F</ACAO_TACHADO></REGRA></REGRAS>"
                             "<CUBO><ORDENACAO><ID>0</ID><FUNCAO>0</FUNCAO><SUBFUNCAO>0</SUBFUNCAO><TIPO>0</TIPO>"
                             "</ORDENACAO><VISOES><VISAOSELECIONADA>Por UF</VISAOSELECIONADA><VISAO><NOME>Por UF</NOME>"
                             "<COLUNAS><COLUNA><NOME>CLI.UF</NOME><TIPO>LINHA</TIPO><VERTOTAL>S</VERTOTAL><ORDEM>0</ORDEM>"
                             "</COLUNA></COLUNAS><LARGURACOLUNAS/><DIM_COLUNAS_ABERTA/><DIM_LINHAS_ABERTA/></VISAO>"
                             "</VISOES></CUBO>")));
        ombrix::test::abreDaBiblioteca(form, resposta, arquivo);
        if (QTest::currentTestFailed())
            return;
        execute(form, resposta);
        if (QTest::currentTestFailed())
            return;
        // After the run, the rule, the virtual column, the view and the document read from the
        // file must all be present. This makes their absence later meaningful.
        QCOMPARE(estacao.analise(form).Regras.Count(), 1);
        QCOMPARE(estacao.analise(form).ColunasVirtuais().Quantidade(), 1);
        QVERIFY(!estacao.analise(form).Cubo.Campos.Visoes.empty());
        QVERIFY(estacao.analise(form).Documento.has_value());

        // "Ombrix BI Formato (Posição Wizard)" on the grid: saved with the grid as the target.
        const QString wizard = m_dados.filePath(QStringLiteral("Wizard.QVF"));
        // The Wizard save goes through the file dialog like a normal save. Reading it back must
        // give "Consulta" as the target.
        resposta.fileAnswers = {wizard};
        QVERIFY(ombrix::test::componente<QAction>(form, "pmWizard"));
        ombrix::test::componente<QAction>(form, "pmWizard")->trigger();
        QCOMPARE(ombrix::test::ultimaMensagem(resposta), QStringLiteral("Arquivo Gerado: ") + wizard);
        resposta.messages.clear();
        QCOMPARE(ombrix::test::leiaAnalise(wizard).Consulta.Wizard, QStringLiteral("Consulta"));

        // A file the reader refuses: its message, and the analysis stays open as it was.
        volteABiblioteca(form);
        // The damaged file has a valid header but ends inside an unclosed TABELA.
        const QString ruim = grave(QStringLiteral("Danificada"), "<?xml version=\"1.0\"?><OMBRIXBI><CABECALHO><VERSAO>4</VERSAO></CABECALHO><TABELAS><TABELA>");
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        QVERIFY(biblioteca);
        // Situacao is set to 2 before LeFormato. The reader must then show exactly one message,
        // starting with "Não foi possível abrir o arquivo:".
        form.Assistente.Situacao = 2;
        biblioteca->LeFormato(ruim, QStringLiteral("Danificada"));
        QCOMPARE(resposta.messages.size(), 1);
        QVERIFY2(resposta.messages[0].text.startsWith(QStringLiteral("Não foi possível abrir o arquivo:")),
                 qPrintable(resposta.messages[0].text));
        resposta.messages.clear();
        // The path stays that of the Wizard save, the last one made, and the rule and the CLI
        // source remain: the failed read changed nothing.
        QCOMPARE(estacao.analise(form).Caminho, wizard);
        QCOMPARE(estacao.analise(form).Regras.Count(), 1);
        auto *a = estacao.analise(form).Assistente;
        QVERIFY(a);
        QCOMPARE(a->Modelo.CodigosFontes(), QStringList{QStringLiteral("CLI")});

        // A new query of customers: none of it.
        ombrix::test::consultaAteGrade(form, estacao.analise(form), QStringLiteral("Clientes (CLIENTES)"), {"NOMCLI", "DATCAD", "UF", "LIMCRE"});
        if (QTest::currentTestFailed())
            return;
        // Rules, virtual columns, cube views, the document and the path are all empty, so nothing
        // of the earlier analysis reaches the new query.
        QCOMPARE(estacao.analise(form).Regras.Count(), 0);
        QCOMPARE(estacao.analise(form).ColunasVirtuais().Quantidade(), 0);
        QVERIFY(estacao.analise(form).Cubo.Campos.Visoes.empty());
        QVERIFY(!estacao.analise(form).Documento.has_value());
        QVERIFY(estacao.analise(form).Caminho.isEmpty());
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output must be included here for
// its slots to register.
QTEST_MAIN(TstAnaliseIdaVolta)
#include "tst_analiseidavolta.moc"
