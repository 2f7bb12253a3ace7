// From a query result to a pivot, as a user walks it in the workstation's main form on
// the sample database: run a query, "Avançar" on the result, the dimensions dialog, the
// cube page; drag a dimension, open a label, hide a member, a formula, a named view, the
// export, the printed report in the preview, and back to the result, which is intact.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "cube/qvcgradepivo.h"
#include "cube/qvfdimen.h"
#include "cube/qvfgraficocubo.h"
#include "cube/qvfpaginadecisor.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/graficocubo.h"
#include "formats/qvuanalise.h"
#include "output/qvfimpr.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvfpreview.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QButtonGroup>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;
using namespace ombrix::cube;

class TstPasseioCubo : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void passeio_data() { ombrix::test::umaLinhaPorServidor(); }

    void passeio()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        // A query of the customers: name, city, state and credit limit.
        ombrix::test::consultaAteGrade(form, estacao.analise(form), QStringLiteral("Clientes (CLIENTES)"), {"NOMCLI", "CIDADE", "UF", "LIMCRE"});
        if (QTest::currentTestFailed())
            return;
        ombrix::dataset::Dataset &res = *estacao.analise(form).Resultado.qr_SQLGrid;
        const int linhas = res.recordCount();
        QVERIFY(linhas > 0);

        // "Avançar": the dimensions dialog; city on rows, state on columns, OK.
        bool viuDialogo = false;
        QTimer::singleShot(0, this, [&] {
            auto *d = form.findChild<TfrmDimensoesCUBO *>();
            QVERIFY(d && d->isVisible());
            viuDialogo = true;
            QTableWidget *g = d->gd_Dimensao;
            for (int r = 0; r < g->rowCount(); ++r) {
                const QString nome = g->item(r, 1)->text();
                auto *grupo = qobject_cast<QComboBox *>(g->cellWidget(r, 3));
                if (nome.contains(QStringLiteral("Cidade")))
                    grupo->setCurrentIndex(2);   // Linha
                else if (nome.contains(QStringLiteral("UF")) || nome.contains(QStringLiteral("Estado")))
                    grupo->setCurrentIndex(3);   // Coluna
            }
            QTest::mouseClick(d->btOk, Qt::LeftButton);
        });
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")));
        QVERIFY(viuDialogo);
        QVERIFY2(form.PaginaAtual() == TIdPagina::pgDecisor,
                 qPrintable(resposta.messages.isEmpty() ? QString() : resposta.messages.last().text));
        auto *cubo = dynamic_cast<TPaginaDecisor *>(form.Pagina(TIdPagina::pgDecisor));
        QVERIFY(cubo);
        TGridInfo &m = cubo->Modelo();
        QCOMPARE(m.RowDims().size(), size_t(1));
        QCOMPARE(m.ColumnDims().size(), size_t(1));
        QVERIFY(m.RowLeafCount() > 1);
        QVERIFY(ombrix::test::componente<TGradePivo>(*cubo, "CubeGrid")->TextoDado(m.RowLeafCount() - 1, m.DataColumnCount() - 1).size() > 0);

        // The state to the rows, under the city: the cities open into their states.
        ombrix::test::componente<TAreasDimensoes>(*cubo, "AreasDimensoes")->Move(m.ColumnDims().front(), dgRow, 1);
        QCOMPARE(m.RowDims().size(), size_t(2));
        TLabelNode *primeira = m.RowTree().front().get();
        const QRect botao = ombrix::test::componente<TGradePivo>(*cubo, "CubeGrid")->RetanguloBotao(primeira, false);
        QTest::mouseClick(ombrix::test::componente<TGradePivo>(*cubo, "CubeGrid")->viewport(), Qt::LeftButton, {}, botao.center());
        QVERIFY(primeira->IsExpanded());
        // Hide the first city; a formula; a named view; the export.
        const int antes = m.RowLeafCount();
        TDimensionState *cidade = m.DimState(m.RowDims().front());
        cidade->HideSubtree(primeira->Node);
        cidade->ApplyMemberChange(false);
        QVERIFY(m.RowLeafCount() < antes);
        const QString soma = m.SummarySettings().Items(0)->DisplayName;
        m.SummarySettings().AddCalculated(QStringLiteral("Dobro"), QStringLiteral("\"%1\"*2").arg(soma));
        QVERIFY(ombrix::test::componente<TGradePivo>(*cubo, "CubeGrid")->LegendaDados(m.DataColumnCount() - 1, 0) == QStringLiteral("Dobro"));
        QVERIFY(cubo->SalvaVisao(QStringLiteral("Minha visão")));
        QCOMPARE(cubo->VisaoAtual(), QStringLiteral("Minha visão"));
        QTemporaryDir dir;
        const QString planilha = dir.filePath(QStringLiteral("cubo.xls"));
        const QString erro = cubo->ExporteParaExcel(planilha);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        {
            // The workbook as a reader sees it: the formula's column is there.
            QProcess py;
            py.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys,xlrd\nb=xlrd.open_workbook(sys.argv[1]);s=b.sheet_by_index(0)\n"
                                     "print('|'.join(str(s.cell_value(r,c)) for r in range(s.nrows) for c in range(s.ncols)))"),
                      planilha});
            QVERIFY2(py.waitForFinished(60000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0,
                     qPrintable(QString::fromUtf8(py.readAllStandardError())));
            const QString celulas = QString::fromUtf8(py.readAllStandardOutput());
            QVERIFY2(celulas.contains(QStringLiteral("Dobro")), qPrintable(celulas));
        }

        // "Imprimir", "Visualiza": the cube report in the preview page, and back to the cube.
        // The options chosen in the dialog (landscape, "Letter", no function headers) are
        // the analysis's.
        QTimer::singleShot(0, this, [&] {
            auto *d = form.findChild<TfrmImpressao *>(QStringLiteral("frmImpressao"));
            QVERIFY(d && d->isVisible());
            d->Orientacao->button(1)->click();
            d->Papel->setCurrentIndex(d->Papel->findText(QStringLiteral("Letter")));
            d->ck_HideFuncoesCab->setChecked(true);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnVisualiza")), Qt::LeftButton);
        });
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbImprimir")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgPreview);
        auto *preview = dynamic_cast<TPaginaPreview *>(form.Pagina(TIdPagina::pgPreview));
        QVERIFY(preview && preview->Documento() && !preview->Documento()->Paginas.empty());
        bool rotulo = false;
        for (const auto &item : preview->Documento()->Paginas.front().Itens)
            rotulo = rotulo || item.Texto == QStringLiteral("1/A");
        QVERIFY(rotulo);
        const TOpcoesImpressao escolhidas = estacao.analise(form).Impressao;
        QCOMPARE(escolhidas.Orientacao, 1);
        QCOMPARE(escolhidas.Papel, QStringLiteral("Letter"));
        QVERIFY(escolhidas.EscondeCabecalhoFuncoes);
        // The report took them: a landscape "Letter" page.
        QVERIFY(preview->Documento()->Paisagem);
        QCOMPARE(preview->Documento()->TamanhoPapel.toSize(), QSize(216, 279));
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbVoltar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgDecisor);
        // The "Gráfico" tab: the chart of the pivot, one category per city; its options
        // go into a saved analysis and come back from it.
        ombrix::test::componente<QTabWidget>(*cubo, "PageControl")->setCurrentWidget(cubo->GraficoDoCubo());
        QCOMPARE(ombrix::test::componente<QTabWidget>(*cubo, "PageControl")->tabText(ombrix::test::componente<QTabWidget>(*cubo, "PageControl")->currentIndex()), QStringLiteral("Gráfico"));
        QVERIFY(!cubo->GraficoDoCubo()->Chart()->series().isEmpty());
        const auto membros = std::count_if(m.RowTree().begin(), m.RowTree().end(), [](const auto &l) { return !l->IsTotal(); });
        QCOMPARE(cubo->GraficoDoCubo()->Dados().Categorias.size(), qsizetype(membros));
        cubo->GraficoDoCubo()->SetTipo(TTipoGrafico::Pizza);
        TDocumentoAnalise doc;
        GraveGraficoCubo(form, doc);
        QVERIFY(doc.Cubo && doc.Cubo->Visoes.size() == 1);
        QCOMPARE(ValorDe(*doc.Cubo->Visoes[0].GraficoSerie, QStringLiteral("TIPO")), QStringLiteral("1"));
        cubo->GraficoDoCubo()->SetTipo(TTipoGrafico::Pontos);
        LeiaGraficoCubo(estacao.analise(form), doc);
        QCOMPARE(cubo->GraficoDoCubo()->Tipo(), TTipoGrafico::Pizza);

        // Back to the result: the rows are all there.
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbVoltar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        QCOMPARE(res.recordCount(), linhas);

        // "Novo": the next query prints by the default options, its listing in the grid's font.
        form.tbNovoClick(ombrix::test::componente<QToolButton>(form, "tbNovo"));
        const TOpcoesImpressao novas = estacao.analise(form).Impressao;
        auto *grade = form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
        QVERIFY(grade);
        QCOMPARE(novas, TOpcoesImpressao::Padrao(grade->FonteGrid()));
        QCOMPARE(novas.TipoPapelEscolhido(), 9);
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstPasseioCubo)
#include "tst_passeiocubo.moc"
