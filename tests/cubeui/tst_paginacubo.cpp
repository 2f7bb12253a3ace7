// The cube page: a layout saved as plain lists and restored into a fresh build, the
// open-node texts, named views, masks, bad saved input, the spreadsheet export and the
// build progress with cancel.
#include "cube/qvcdialogoscubo.h"
#include "cube/qvcgradepivo.h"
#include "cube/qvegrcub.h"
#include "cube/qvfpaginadecisor.h"
#include "cube/qvfgraficocubo.h"
#include <QChart>
#include "tests/common/componentes.h"
#include "tests/cubeui/fixturecubo.h"

#include "platform/interaction.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QToolButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace ombrix::cube;
using namespace ombrix::cube::test;

namespace {

// Qualified names "VENDAS.<field>", the month's field named like a date column.
TNomesCubo nomesVendas(QStringList *Log = nullptr)
{
    TNomesCubo n;
    n.Qualificado = [](const QString &c) { return QStringLiteral("VENDAS.") + c; };
    n.Campo = [](const QString &q) {
        return q.startsWith(QLatin1String("VENDAS."), Qt::CaseInsensitive) ? q.mid(7).toUpper() : QString();
    };
    n.Mascara = [](const QString &c) { return c == QLatin1String("VALOR") ? QStringLiteral("#,##0.0") : QString(); };
    if (Log)
        n.Log = [Log](const QString &l) { *Log << l; };
    return n;
}

struct Pagina {
    MemoryRowSource fonte;
    TPaginaDecisor pagina;
    QStringList log;
    explicit Pagina(const TPreparaCubo &Entrada = {})
    {
        preencheVendas(fonte);
        pagina.PrepareConsulta(nomesVendas(&log));
        mapeiaVendas(pagina.Cubo(), fonte);
        pagina.resize(900, 600);
        pagina.PrepareGrafico(Entrada);
    }
    TGridInfo &m() { return pagina.Modelo(); }
    TLabelNode *rotulo(const QString &legenda)
    {
        std::function<TLabelNode *(const TLabelNodes &)> acha = [&](const TLabelNodes &nos) -> TLabelNode * {
            for (const auto &l : nos) {
                if (m().LabelCaption(l.get()) == legenda)
                    return l.get();
                if (TLabelNode *f = acha(l->Children))
                    return f;
            }
            return nullptr;
        };
        return acha(m().RowTree());
    }
    // The row labels (paths) and every data cell as the grid shows them.
    QStringList quadro()
    {
        QStringList out;
        for (int r = 0; r < m().RowLeafCount(); ++r) {
            QStringList partes;
            for (const TLabelNode *l = m().RowLeaf(r); l; l = l->Parent)
                partes.prepend(m().LabelCaption(l));
            QStringList valores;
            for (int c = 0; c < m().DataColumnCount(); ++c)
                valores << ombrix::test::componente<TGradePivo>(pagina, "CubeGrid")->TextoDado(r, c);
            out << partes.join("/") + " = " + valores.join(" | ");
        }
        QStringList legendas;
        for (int c = 0; c < m().DataColumnCount(); ++c)
            legendas << ombrix::test::componente<TGradePivo>(pagina, "CubeGrid")->LegendaDados(c, 0) + "." + ombrix::test::componente<TGradePivo>(pagina, "CubeGrid")->LegendaDados(c, 1) + "." +
                            ombrix::test::componente<TGradePivo>(pagina, "CubeGrid")->LegendaDados(c, 2);
        out << legendas.join(" | ");
        return out;
    }
    // Everything the page hands to a saved analysis.
    TPreparaCubo salva(const QStringList &NomesVisao = {SemVisao})
    {
        TPreparaCubo e;
        e.Versao = 4;
        TVisaoCubo v;
        pagina.SalvaDimensao(v, e.Campos.DimensoesComTotal, false);
        e.Campos.Visoes = {v};
        e.Campos.NomesVisao = NomesVisao;
        e.LinhasAbertas = pagina.ObtemLinhasAbertas();
        e.ColunasAbertas = pagina.ObtemColunasAbertas();
        e.Larguras = pagina.ObtemLargurasColunas();
        pagina.ObtemSumariosVisiveis(e.SumariosVisiveis, e.Formulas);
        return e;
    }
};

} // namespace

class TstPaginaCubo : public QObject
{
    Q_OBJECT
private slots:
    void idaEVolta();
    void textosAbertos();
    void visoesNomeadas();
    void versaoAntiga();
    void mascaras();
    void entradaRuim();
    void parteDeData();
    void exportaPlanilha();
    void progressoECancela();
    void membrosDemais();
    void sumarioDeTexto();
    void editorDeFormula();
    void menus();
    void graficoPreparado();
};

void TstPaginaCubo::idaEVolta()
{
    Pagina a;
    // A layout: products before regions on rows, Norte's products open, Leste hidden,
    // products by name descending, B grouped, the average shown beside the sum, a formula
    // with a mask, and a wider first data column.
    ombrix::test::componente<TAreasDimensoes>(a.pagina, "AreasDimensoes")->Move(a.m().DimStates().FindByName("PRODUTO")->DimIndex(), dgRow, 0);
    ombrix::test::componente<TAreasDimensoes>(a.pagina, "AreasDimensoes")->Move(a.m().DimStates().FindByName("REGIAO")->DimIndex(), dgRow, 0);
    TDimensionState *regiao = a.m().DimStates().FindByName("REGIAO");
    TDimensionState *produto = a.m().DimStates().FindByName("PRODUTO");
    produto->SetSortType(dsNameDesc);
    for (int n = 0; n < regiao->NodeCount(); ++n)
        if (regiao->NodeCaption(n) == "Leste")
            regiao->SetNodeVisible(n, false);
    regiao->ApplyMemberChange(false);
    a.m().ExpandNode(a.rotulo("Norte"), false, false);
    a.m().GroupFollowingSiblings(a.rotulo("A"), false, 0);   // B (after A, by name descending: none) stays
    TSummaryInfo *valor = a.m().SummarySettings().FindByFieldName("VALOR");
    valor->Functions[stAverage].Sub[0].Visible = true;
    a.m().SummariesChanged(false);
    TSummaryInfo *dobro = a.m().SummarySettings().AddCalculated("Dobro", "\"Valor\"*2");
    dobro->Functions[0].Sub[0].FormatString = "0.0";
    a.m().SummariesChanged(false);
    ombrix::test::componente<TGradePivo>(a.pagina, "CubeGrid")->DefineLarguraColuna(ombrix::test::componente<TGradePivo>(a.pagina, "CubeGrid")->ColunasCabecalho(), 150);
    // The masks a restore applies, applied here too.
    CarregaMascara(a.m(), a.pagina.Nomes());
    const QStringList antes = a.quadro();
    QVERIFY(antes.join("\n").contains("Norte/B"));
    QVERIFY(!antes.join("\n").contains("Leste"));
    const TPreparaCubo salvo = a.salva();
    QCOMPARE(salvo.LinhasAbertas, QString("+;000;"));
    QCOMPARE(salvo.Formulas, QStringList{"Dobro;\"Valor\"*2;0.0"});
    QVERIFY(salvo.SumariosVisiveis.contains("VENDAS.VALOR;0;0"));
    QVERIFY(salvo.SumariosVisiveis.contains("VENDAS.VALOR;2;0"));
    QCOMPARE(salvo.Campos.Visoes[0].Linhas, (QStringList{"VENDAS.REGIAO", "VENDAS.PRODUTO"}));
    QCOMPARE(salvo.Campos.Visoes[0].MembrosInvisiveis, QStringList{"Leste"});

    // A fresh build restores the same layout, values and saved lists.
    Pagina b(salvo);
    QCOMPARE(b.quadro(), antes);
    QCOMPARE(b.pagina.ObtemLargurasColunas(), salvo.Larguras);
    const TPreparaCubo denovo = b.salva();
    QCOMPARE(denovo.Campos.Visoes[0], salvo.Campos.Visoes[0]);
    QCOMPARE(denovo.Campos.DimensoesComTotal, salvo.Campos.DimensoesComTotal);
    QCOMPARE(denovo.LinhasAbertas, salvo.LinhasAbertas);
    QCOMPARE(denovo.SumariosVisiveis, salvo.SumariosVisiveis);
    QCOMPARE(denovo.Formulas, salvo.Formulas);
    QVERIFY(b.log.contains("Cubo.PrepareGrafico - Fim"));
    QVERIFY(!b.pagina.Carregando());
}

void TstPaginaCubo::textosAbertos()
{
    Pagina a;
    QCOMPARE(a.pagina.ObtemLinhasAbertas(), QString("+;"));
    QCOMPARE(a.pagina.ObtemColunasAbertas(), QString("+;"));   // nothing can open
    a.pagina.bt_ExpandeTudoClick();
    QVERIFY(!ombrix::test::componente<QToolButton>(a.pagina, "bt_ExpandeTudo")->isEnabled());
    QVERIFY(ombrix::test::componente<QToolButton>(a.pagina, "bt_RecolheTudo")->isEnabled());
    // Three open, none closed: the closed list is the shorter one.
    QCOMPARE(a.pagina.ObtemLinhasAbertas(), QString("-;"));
    a.m().CollapseNode(a.rotulo("Sul"), false);
    QCOMPARE(a.pagina.ObtemLinhasAbertas(), QString("-;001;"));
    QVERIFY(ombrix::test::componente<QToolButton>(a.pagina, "bt_ExpandeTudo")->isEnabled());
    // "-;001;" restores: all open, then Sul closed.
    TPreparaCubo e = a.salva();
    Pagina b(e);
    QVERIFY(b.rotulo("Norte")->IsExpanded());
    QVERIFY(!b.rotulo("Sul")->IsExpanded());
    QVERIFY(b.rotulo("Leste")->IsExpanded());
    a.pagina.bt_RecolheTudoClick();
    QCOMPARE(a.pagina.ObtemLinhasAbertas(), QString("+;"));
}

void TstPaginaCubo::visoesNomeadas()
{
    Pagina a;
    QVERIFY(a.pagina.SalvaVisao("Vendas"));
    QCOMPARE(a.pagina.VisaoAtual(), QString("Vendas"));
    ombrix::test::componente<TAreasDimensoes>(a.pagina, "AreasDimensoes")->Move(a.m().DimStates().FindByName("MES")->DimIndex(), dgPage, 0);
    QVERIFY(a.pagina.SalvaVisao("Sem mês"));
    const QList<QAction *> itens = ombrix::test::componente<QMenu>(a.pagina, "MenuVisoes")->actions();
    QCOMPARE(itens.first()->text(), QString("Vendas"));
    QVERIFY(itens.at(1)->isChecked());
    // Selecting a view applies it.
    a.pagina.SelecionaVisao("Vendas");
    QCOMPARE(a.m().ColumnDims().size(), size_t(1));
    // The view already current, picked again after the layout changed, is applied again.
    ombrix::test::componente<TAreasDimensoes>(a.pagina, "AreasDimensoes")->Move(a.m().DimStates().FindByName("MES")->DimIndex(), dgPage, 0);
    QCOMPARE(a.m().ColumnDims().size(), size_t(0));
    a.pagina.SelecionaVisao("Vendas");
    QCOMPARE(a.m().ColumnDims().size(), size_t(1));
    QCOMPARE(a.pagina.VisaoAtual(), QString("Vendas"));
    // Saving asks for a name without offering the current one: what is typed is the name.
    {
        ombrix::TestResponder r;
        r.textAnswers << QStringLiteral("Nova");
        QVERIFY(a.pagina.SalvaVisao());
        QCOMPARE(r.textRequests.size(), 1);
        QVERIFY(r.textRequests.first().text.isEmpty());
        QCOMPARE(a.pagina.VisaoAtual(), QString("Nova"));
        a.pagina.ExcluiVisao();
        a.pagina.SelecionaVisao("Vendas");
    }
    a.pagina.ExcluiVisao();
    QCOMPARE(a.pagina.VisaoAtual(), VisaoNenhuma);
    QCOMPARE(a.m().PivotStates().Count(), 1);

    // Two views saved and rebuilt: both states exist and the selected one is current.
    Pagina c;
    TPreparaCubo e;
    e.Versao = 4;
    TVisaoCubo v1, v2;
    v1.Linhas = {"VENDAS.REGIAO"};
    v1.Colunas = {"VENDAS.MES"};
    v2.Linhas = {"VENDAS.PRODUTO"};
    e.Campos.Visoes = {v1, v2};
    e.Campos.NomesVisao = {"Por região", "Por produto"};
    e.Campos.VisaoSelecionada = "POR PRODUTO";
    Pagina d(e);
    QCOMPARE(d.m().PivotStates().Count(), 2);
    QCOMPARE(d.pagina.VisaoAtual(), QString("Por produto"));
    QCOMPARE(d.m().RowDims().size(), size_t(1));
    QCOMPARE(d.m().DimState(d.m().RowDims()[0])->FieldName(), QString("PRODUTO"));
    QVERIFY(d.m().ColumnDims().empty());
    d.pagina.SelecionaVisao("Por região");
    QCOMPARE(d.m().DimState(d.m().ColumnDims().at(0))->FieldName(), QString("MES"));
    // Refused without a dimension inside the cube.
    ombrix::TestResponder resposta;
    for (int dim : std::vector<int>(d.m().RowDims()))
        ombrix::test::componente<TAreasDimensoes>(d.pagina, "AreasDimensoes")->Move(dim, dgPage, 0);
    for (int dim : std::vector<int>(d.m().ColumnDims()))
        ombrix::test::componente<TAreasDimensoes>(d.pagina, "AreasDimensoes")->Move(dim, dgPage, 0);
    QString aviso;
    QObject::connect(&d.pagina, &TPaginaDecisor::Aviso, &d.pagina, [&](const QString &t) { aviso = t; });
    QVERIFY(!d.pagina.SalvaVisao("Vazia"));
    QCOMPARE(aviso, QString("Para salvar uma visão é necessário ter ao menos uma dimensão posicionada dentro do Cubo."));
}

void TstPaginaCubo::versaoAntiga()
{
    TPreparaCubo e;
    e.Versao = 2;
    TVisaoCubo v;
    v.Linhas = {"VENDAS.MES"};
    e.Campos.Visoes = {v};
    e.Campos.NomesVisao = {"Antiga"};
    Pagina a(e);
    // The build's placement stays and no view is current.
    QCOMPARE(a.m().ColumnDims().size(), size_t(1));
    QCOMPARE(a.pagina.VisaoAtual(), VisaoNenhuma);
    QCOMPARE(a.m().PivotStates().Count(), 0);
}

void TstPaginaCubo::mascaras()
{
    Pagina a;
    TSummaryInfo *valor = a.m().SummarySettings().FindByFieldName("VALOR");
    // a cube without saved views shows its values with the column's mask as well
    QCOMPARE(valor->Functions[0].Sub[0].FormatString, QString("#,##0.0"));
    valor->Functions[0].Sub[0].FormatString = "0.00";
    valor->Functions[1].Sub[0].FormatString = "0";
    CarregaMascara(a.m(), a.pagina.Nomes());
    QCOMPARE(valor->Functions[0].Sub[0].FormatString, QString("#,##0.0"));
    QCOMPARE(valor->Functions[1].Sub[0].FormatString, QString("0"));
    TNomesCubo semMascara = a.pagina.Nomes();
    semMascara.Mascara = nullptr;
    valor->Functions[2].Sub[0].FormatString = "0.00";
    CarregaMascara(a.m(), semMascara);
    QCOMPARE(valor->Functions[2].Sub[0].FormatString, MascaraPadraoCubo);
}

void TstPaginaCubo::entradaRuim()
{
    // A formula that does not parse, a view naming a missing dimension and a missing
    // member, a broken open-node path and widths that are not numbers.
    TPreparaCubo e;
    e.Versao = 4;
    TVisaoCubo v;
    v.Linhas = {"VENDAS.NAOEXISTE", "VENDAS.REGIAO"};
    v.Colunas = {"VENDAS.MES"};
    v.EstadosDimensao = {"VENDAS.REGIAO;0;0;1", "VENDAS.NADA;1"};
    v.MembrosInvisiveis = {"Oeste", "Sul"};
    e.Campos.Visoes = {v};
    e.Campos.NomesVisao = {SemVisao};
    e.Formulas = {"Ruim;\"Valor\"+*;", "Bom;\"Valor\"/2;"};
    e.LinhasAbertas = "+;0x1;999;000;";
    e.ColunasAbertas = "+;";
    e.Larguras = "100;abc;90";
    Pagina a(e);
    QCOMPARE(a.m().RowDims().size(), size_t(1));
    QVERIFY(a.m().SummarySettings().FindByFieldName("Bom"));
    QVERIFY(!a.m().SummarySettings().FindByFieldName("Ruim"));
    QVERIFY(a.log.contains("Erro incluindo sumario Nome: Ruim, Formula: \"Valor\"+*"));
    QVERIFY(!a.quadro().join("\n").contains("Sul"));
    QVERIFY(a.rotulo("Norte"));
    QCOMPARE(ombrix::test::componente<TGradePivo>(a.pagina, "CubeGrid")->LarguraColuna(0), 100);
    QCOMPARE(ombrix::test::componente<TGradePivo>(a.pagina, "CubeGrid")->LarguraColuna(2), ombrix::test::componente<TGradePivo>(a.pagina, "CubeGrid")->LarguraPadrao());
    QCOMPARE(a.pagina.VisaoAtual(), VisaoNenhuma);
}

void TstPaginaCubo::parteDeData()
{
    TNomesCubo n;
    n.Campo = [](const QString &q) { return q == "TAB.COL" ? QStringLiteral("COLUNA7") : QString(); };
    QCOMPARE(CampoDaDimensaoSalva(n, "TAB.COL(MES)"), QString("MES_COL7"));
    QCOMPARE(CampoDaDimensaoSalva(n, "tab.col(dia)"), QString("DIA_COL7"));
    QCOMPARE(CampoDaDimensaoSalva(n, "TAB.COL"), QString("COLUNA7"));
}

void TstPaginaCubo::exportaPlanilha()
{
    Pagina a;
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("cubo.xls");
    {
        QFile velho(arquivo);
        QVERIFY(velho.open(QIODevice::WriteOnly));
        velho.write("antigo");
    }
    const QString erro = a.pagina.ExporteParaExcel(arquivo);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(4), QByteArray("\xD0\xCF\x11\xE0", 4));   // the file was replaced by a workbook
    f.close();
    // Read back with xlrd (the test scripts install it): labels and the grand total. A
    // workbook that xlrd cannot open is a fault of ours.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", "import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1]);s=b.sheet_by_index(0)\n"
                               "print('|'.join(str(s.cell_value(r,c)) for r in range(s.nrows) for c in range(s.ncols)))",
                         arquivo});
    QVERIFY2(py.waitForFinished(60000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0,
             qPrintable(QStringLiteral("xlrd could not read the workbook: ") + QString::fromUtf8(py.readAllStandardError())));
    const QString texto = QString::fromUtf8(py.readAllStandardOutput());
    QVERIFY2(texto.contains("Norte") && texto.contains("Total") && texto.contains("40.0"), qPrintable(texto));
    // The look of the cells read back: Arial, borders, the labels' colours (blue for a
    // label that opens, purple for a total).
    QProcess estilo;
    estilo.start("/usr/bin/python3",
                 {"-c",
                  "import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1],formatting_info=True);s=b.sheet_by_index(0)\n"
                  "for r in range(s.nrows):\n for c in range(s.ncols):\n  v=s.cell_value(r,c)\n"
                  "  if v in ('Norte','Total','Região'):\n   x=b.xf_list[s.cell_xf_index(r,c)];f=b.font_list[x.font_index]\n"
                  "   print('%s|%s|%d|%s|%d|%d|%s' % (v,f.name,f.height//20,b.colour_map.get(f.colour_index),"
                  "x.border.left_line_style,x.border.bottom_line_style,"
                  "b.colour_map.get(x.background.pattern_colour_index) if x.background.fill_pattern else None))",
                  arquivo});
    QVERIFY(estilo.waitForFinished(60000) && estilo.exitCode() == 0);
    const QStringList linhas = QString::fromUtf8(estilo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(linhas.contains("Total|Arial|10|(128, 0, 128)|1|1|(248, 244, 214)"), qPrintable(linhas.join(" / ")));
    QVERIFY2(linhas.contains("Norte|Arial|10|(0, 0, 255)|1|1|None"), qPrintable(linhas.join(" / ")));

    // The page's button: a name typed without an extension gets ".xls", and the user is told.
    ombrix::TestResponder resposta;
    resposta.fileAnswers << dir.filePath("semextensao");
    a.pagina.ExportaPlanilha();
    QVERIFY(QFile::exists(dir.filePath("semextensao.xls")));
    QVERIFY(!QFile::exists(dir.filePath("semextensao")));
    QCOMPARE(resposta.messages.size(), 1);
    QCOMPARE(resposta.messages.first().text, QStringLiteral("Arquivo Gerado: ") + dir.filePath("semextensao.xls"));
}

void TstPaginaCubo::progressoECancela()
{
    // Enough rows for several progress steps (one each 500 rows).
    MemoryRowSource fonte;
    preencheVendas(fonte);
    for (int i = 0; i < 3000; ++i)
        fonte.appendRow({QString("R%1").arg(i % 7), "A", "01", 1.0});
    TPaginaDecisor pagina;
    mapeiaVendas(pagina.Cubo(), fonte);
    TPivotCubeOptions o = pagina.Cubo().Options();
    o.ShowProgressBar = true;
    pagina.Cubo().SetOptions(o);
    pagina.Cubo().SetProgress(&pagina.Progresso());
    int passos = 0;
    QStringList textos;
    pagina.Progresso().AoPasso = [&](TProgressoCubo &p) {
        ++passos;
        QVERIFY(p.Dialogo());
        textos << p.Dialogo()->labelText();
        if (passos == 3)
            p.Cancela();
    };
    QString erro;
    try {
        pagina.PrepareGrafico({});
    } catch (const ombrix::Erro &e) {
        erro = e.mensagem();
    }
    QVERIFY2(erro.contains("Processo terminado pelo usuário"), qPrintable(erro));
    QCOMPARE(passos, 3);
    QVERIFY(textos.join("|").contains("Linhas lidas"));
    QVERIFY(!pagina.Cubo().Active());
    QVERIFY(!pagina.Carregando());
    QVERIFY(!pagina.Progresso().Dialogo());
    // The page is usable: the next build goes through.
    pagina.Progresso().AoPasso = nullptr;
    pagina.PrepareGrafico({});
    QVERIFY(pagina.Cubo().Active());
    QCOMPARE(pagina.Modelo().RowLeafCount(), 7 + 3 + 1);
}

void TstPaginaCubo::membrosDemais()
{
    // More distinct members than a dimension may hold: the cube's message, nothing built,
    // and the page goes on with the next build.
    MemoryRowSource grande;
    grande.addColumn("CODIGO", ftString);
    grande.addColumn("VALOR", ftFloat);
    const qint64 n = MaxDimensionMembers + 1;
    grande.resizeRows(n);
    for (qint64 i = 0; i < n; ++i) {
        grande.setText(i, 0, QString::number(i));
        grande.setDouble(i, 1, 1.0);
    }
    TPaginaDecisor pagina;
    TPivotCube &c = pagina.Cubo();
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    c.SetOptions(o);
    c.SetDataSet(&grande);
    c.SyncDimensionMap();
    c.SetFieldAsDimension("CODIGO", dgRow);
    c.SetFieldAsSummary("VALOR");
    QString erro;
    try {
        pagina.PrepareGrafico({});
    } catch (const ombrix::Erro &e) {
        erro = e.mensagem();
    }
    QVERIFY2(erro.contains("muitos membros"), qPrintable(erro));
    QVERIFY(!c.Active());
    MemoryRowSource fonte;
    preencheVendas(fonte);
    mapeiaVendas(c, fonte);
    pagina.PrepareGrafico({});
    QCOMPARE(pagina.Modelo().RowLeafCount(), 4);
}

void TstPaginaCubo::sumarioDeTexto()
{
    // A text column as a summary: the build either refuses it with a message or sums what
    // the texts hold; the page shows a pivot either way and stays usable.
    MemoryRowSource fonte;
    preencheVendas(fonte);
    TPaginaDecisor pagina;
    mapeiaVendas(pagina.Cubo(), fonte);
    pagina.Cubo().SetFieldAsSummary("MES");
    QString erro;
    try {
        pagina.PrepareGrafico({});
    } catch (const ombrix::Erro &e) {
        erro = e.mensagem();
    }
    if (erro.isEmpty()) {
        QVERIFY(pagina.Cubo().Active());
        QCOMPARE(pagina.Modelo().RowLeafCount(), 4);
        QVERIFY(!ombrix::test::componente<TGradePivo>(pagina, "CubeGrid")->TextoDado(0, 0).isEmpty());
    } else {
        mapeiaVendas(pagina.Cubo(), fonte);
        pagina.PrepareGrafico({});
        QCOMPARE(pagina.Modelo().RowLeafCount(), 4);
    }
    QVERIFY(!pagina.Carregando());
}

void TstPaginaCubo::editorDeFormula()
{
    Pagina a;
    TDialogoFormula d(a.m());
    d.ed_Nome->setText("Metade");
    d.me_Formula->setPlainText("\"Valor\" / ");
    const QString erro = d.Valida();
    QVERIFY(!erro.isEmpty());
    QVERIFY(d.me_Formula->textCursor().position() > 0);   // the caret stands where it failed
    d.me_Formula->setPlainText("\"Valor\"/2");
    d.ed_Mascara->setText("0.0");
    QCOMPARE(d.Valida(), QString());
    QVERIFY(d.Aplica());
    const TSummaryInfo *m = a.m().SummarySettings().FindByFieldName("Metade");
    QVERIFY(m && m->IsCalculated());
    QVERIFY(a.quadro().join("\n").contains("Metade"));
    // A second one of that name is refused.
    TDialogoFormula outra(a.m());
    outra.ed_Nome->setText("metade");
    outra.me_Formula->setPlainText("1");
    QCOMPARE(outra.Valida(), QString("Já existe um sumário com este nome."));
    // The summary chooser shows the average.
    TDialogoSumarios s(a.m());
    QTreeWidgetItem *media = s.Arvore->topLevelItem(0)->child(stAverage)->child(0);
    media->setCheckState(0, Qt::Checked);
    s.Aplica();
    QVERIFY(a.quadro().last().contains("Valor.Média"));
}

void TstPaginaCubo::menus()
{
    Pagina a;
    // The member pop-up of a label hides all but it.
    QMenu *m = a.pagina.MenuRotulo(a.rotulo("Sul"), false, false);
    QAction *exceto = nullptr;
    for (QAction *x : m->actions())
        if (x->text() == "Esconder todos os membros exceto este")
            exceto = x;
    QVERIFY(exceto);
    exceto->trigger();
    QCOMPARE(a.m().RowLeafCount(), 2);   // Sul and the total
    delete m;
    // The dimension pop-up switches its total off.
    const int regiao = a.m().DimStates().FindByName("REGIAO")->DimIndex();
    QMenu *d = a.pagina.MenuDimensao(regiao, false);
    QMenu *total = nullptr;
    for (QAction *x : d->actions())
        if (x->menu() && x->text() == "Total")
            total = x->menu();
    QVERIFY(total);
    // The texts of the cube's vocabulary.
    QStringList textosTotal, textosOrdem;
    for (QAction *x : total->actions())
        textosTotal << x->text();
    QCOMPARE(textosTotal, (QStringList{"Mostrar total no início", "Mostrar total no fim", "Não mostrar total"}));
    for (QAction *x : d->actions())
        if (x->menu() && x->menu() != total && x->text() == "Ordem dos membros")
            for (QAction *o : x->menu()->actions())
                textosOrdem << o->text();
    QCOMPARE(textosOrdem, (QStringList{"Ordernar pela ordem do banco de dados", "Ordernar por nome",
                                       "Ordenar pelo nome (decrescente)"}));
    total->actions().last()->trigger();
    QCOMPARE(a.m().DimState(regiao)->TotalAppearance(), taInvisible);
    QCOMPARE(a.m().RowLeafCount(), 1);
    delete d;
    // The data pop-up sorts the rows by a column's values.
    Pagina b;
    QMenu *dm = b.pagina.MenuDados(0, false);
    dm->actions().first()->menu()->actions().at(1)->trigger();   // descending
    QCOMPARE(b.m().LabelCaption(b.m().RowLeaf(0)), QString("Norte"));
    QCOMPARE(b.m().LabelCaption(b.m().RowLeaf(1)), QString("Sul"));
    delete dm;
}

void TstPaginaCubo::graficoPreparado()
{
    Pagina a;
    // The chart's set-up runs in the page's preparation, in order.
    const int inicio = int(a.log.indexOf("Cubo.FormCreate - Inicio"));
    QVERIFY2(inicio > a.log.indexOf("Cubo.PrepareGrafico - Execute FormCreate"), qPrintable(a.log.join('\n')));
    QVERIFY(a.log.indexOf("Cubo.FormCreate - Fim") > inicio);
    // The save menu's image: the chart alone, refilled, at the chart's own size.
    a.pagina.show();
    auto *grafico = ombrix::test::componente<TGraficoCubo>(a.pagina, "pg_Grafico");
    // The "Wizard" item records the sheet, or the chart while its tab is in front.
    QCOMPARE(a.pagina.AlvoWizard(), QStringLiteral("Cubo"));
    ombrix::test::componente<QTabWidget>(a.pagina, "PageControl")->setCurrentWidget(grafico);
    QCOMPARE(a.pagina.AlvoWizard(), QStringLiteral("Gráfico"));
    QCoreApplication::processEvents();
    auto *vista = ombrix::test::componente<QWidget>(a.pagina, "ChartCubo");
    const QImage img = a.pagina.ImagemGraficoAtual();
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), vista->size());
    // Not the tab: the kind list, buttons and settings beside the chart are left out.
    QVERIFY(img.width() < a.pagina.AbaGrafico()->width());
    QVERIFY(!grafico->Dados().Valores.empty());
    // The chart is emptied for the next cube.
    a.pagina.CanceleGrafico();
    QVERIFY(grafico->Chart()->series().isEmpty());
}

QTEST_MAIN(TstPaginaCubo)
#include "tst_paginacubo.moc"
