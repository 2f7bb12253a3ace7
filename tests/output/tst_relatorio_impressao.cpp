// The grid listing as a user gets it: its PDF read back with pdftotext (titles, totals,
// accents), printing by printer name (copies, the missing-printer message), the print
// options dialog driven offscreen, and the preview page's buttons, go-to-page prompt,
// keys, zoom and structure tree.
#include "tests/common/discocheio.h"
#include "tests/common/leitores.h"
#include "output/qvfimpr.h"
#include "output/qvfpreview.h"
#include "output/qvuimpressao.h"
#include "output/qvulistagem.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "tests/common/componentes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace ombrix::relatorio;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::MemoryRows;

namespace {
// Runs the program with the given arguments and returns its standard output decoded as UTF-8. When
// the program fails to start or runs past 30 seconds, waitForFinished is false and an empty string
// comes back, so the contains() checks that follow fail rather than hang.
QString execute(const QString &Programa, const QStringList &Args)
{
    QProcess p;
    p.start(Programa, Args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A small sales listing with one break level and a summed value.
TDocumentoRelatorio listagemVendas(int Repete = 1)
{
    // The rows are static and shared by every call. The fields are added only on the first call,
    // and rows only ever grow, so a call asks for "at least" 4 × Repete rows. For example,
    // listagemVendas(1) gives 4 rows, and a later listagemVendas(40) appends 39 more groups for
    // 160.
    static MemoryRows r;
    if (r.fieldCount() == 0) {
        r.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 20));
        r.addField(Field(QStringLiteral("COLUNA2"), FieldKind::String, 20));
        r.addField(Field(QStringLiteral("COLUNA3"), FieldKind::Float));
    }
    // Each group of four sums 10 + 5.5 + 1 + 2.25 = 18.75. Nordeste gives 15.50 and Sul gives
    // 3.25, which are the subtotals pdfDaListagem looks for in the PDF text.
    while (r.rowCount() < 4 * Repete) {
        r.appendRow({QStringLiteral("Nordeste"), QStringLiteral("São Luís"), 10.0});
        r.appendRow({QStringLiteral("Nordeste"), QStringLiteral("Maceió"), 5.5});
        r.appendRow({QStringLiteral("Sul"), QStringLiteral("Florianópolis"), 1.0});
        r.appendRow({QStringLiteral("Sul"), QStringLiteral("Caxias"), 2.25});
    }
    TEntradaListagem e;
    e.Titulo = QStringLiteral("Vendas por região e município");
    e.Empresa = QStringLiteral("Comércio Ação Ltda.");
    e.Versao = QStringLiteral("OmbrixBI - Versão 3.3a - R3");
    // Nome is built as COLUNA<campo+1> so that it matches the field names added above. Qualificado
    // is built as V.C<campo>, which is the name the break level refers to.
    auto col = [](int campo, const char *rotulo) {
        TColunaListagem c;
        c.Campo = campo;
        c.Nome = QStringLiteral("COLUNA%1").arg(campo + 1);
        c.Rotulo = QString::fromUtf8(rotulo);
        c.Qualificado = QStringLiteral("V.C%1").arg(campo);
        return c;
    };
    e.Colunas = {col(0, "Região"), col(1, "Município"), col(2, "Valor")};
    // The footer text is fixed, while TotalGrid scales with Repete. qprinterParaPdf relies on
    // this, expecting 40 × 18.75 = 750,00 in the output.
    e.Colunas[2].Rodape = QStringLiteral("18,75");
    e.Colunas[2].TotalGrid = 18.75 * Repete;
    // CampoSoma points at field index 2, the only Float field, which is the one the mask formats.
    e.Colunas[2].CampoSoma = 2;
    e.Colunas[2].Mascara = QStringLiteral("###,##0.00");
    // The only break level is on "V.C0", the Qualificado of the region column, so rows are grouped
    // and subtotalled by region.
    e.Niveis = {TNivelListagem{QStringLiteral("V.C0"), false, {}, {0}}};
    return MontaListagem(e, r);
}

// Builds N A4-sized (210 × 297) pages with no listing behind them. Each page holds one text
// primitive reading "Página i", for tests where only the page count and the current page matter.
TDocumentoRelatorio paginas(int N)
{
    TDocumentoRelatorio d;
    d.Titulo = QStringLiteral("Teste");
    for (int i = 1; i <= N; ++i) {
        ombrix::relatorio::TPagina p;
        p.Numero = i;
        p.Tamanho = QSizeF(210, 297);
        TPrimitivo t;
        t.Texto = QStringLiteral("Página %1").arg(i);
        t.Ret = QRectF(10, 10, 100, 10);
        p.Itens.push_back(t);
        d.Paginas.push_back(p);
    }
    return d;
}
} // namespace


namespace {
// Records a show of a dialog; a dialog shown is cancelled once its loop runs.
struct VigiaExibicao : QObject {
    // Set by eventFilter when a Show event reaches the watched dialog. It stays false if the
    // dialog never appears.
    bool Mostrou = false;
    QDialog &Dialogo;
    // The filter is installed in the constructor, so any show after construction is seen.
    explicit VigiaExibicao(QDialog &D) : Dialogo(D) { D.installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only Show events of the watched dialog count. The reject is queued on a zero timer so it
        // runs once the modal loop of exec() is spinning and ends it. Returning false lets every
        // event reach the dialog as usual.
        if (o == &Dialogo && e->type() == QEvent::Show) {
            Mostrou = true;
            QTimer::singleShot(0, &Dialogo, [this] { Dialogo.reject(); });
        }
        return false;
    }
};
} // namespace

// QTest runs each private slot as a test function, and runs a slot named with the _data suffix
// first to supply the rows of its partner.
class TstRelatorioImpressao : public QObject
{
    Q_OBJECT
private slots:
    void pdfDaListagem()
    {
        OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
        QTemporaryDir dir;
        const QString arq = dir.filePath(QStringLiteral("vendas.pdf"));
        const TDocumentoRelatorio d = listagemVendas();
        QVERIFY(GravePdf(d, arq));
        // pdfinfo prints the document information, including its title, so finding the title here
        // shows it reached the PDF metadata and not only the page text.
        const QString info = execute(QStringLiteral("pdfinfo"), {arq});
        // Four rows fit one page. The \b stops a count such as 10 from matching.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("Vendas por região e município")));
        // -layout keeps each printed line on one text line, and "-" sends the text to standard
        // output.
        const QString texto = execute(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arq, QStringLiteral("-")});
        // 15,50 and 3,25 are the two region subtotals and 18,75 the grand total, each shown with a
        // comma decimal. The accented names check that the UTF-8 text survives the round trip.
        for (const QString &esperado :
             {QStringLiteral("Comércio Ação Ltda."), QStringLiteral("Vendas por região e município"),
              QStringLiteral("São Luís"), QStringLiteral("Florianópolis"), QStringLiteral("15,50"),
              QStringLiteral("3,25"), QStringLiteral("18,75"),
              QStringLiteral("Página 1"), QStringLiteral("Versão 3.3a - R3")})
            QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral(" not in:\n") + texto));
        // pdftotext joins letters set one blank apart.
        QVERIFY(texto.contains(QRegularExpression(QStringLiteral("T ?O ?T ?A ?L +G ?E ?R ?A ?L"))));
    }

    // "Colunas" 2: the rows flow down the left column and go on in the right one, so a
    // line of the page holds two rows, and the listing takes fewer pages.
    void pdfEmDuasColunas()
    {
        OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
        MemoryRows r;
        r.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 20));
        // Zero-padded numbers make "Linha 001" match one row only, not Linha 010 to 019 or 100 to
        // 150.
        for (int i = 1; i <= 150; ++i)
            r.appendRow({QStringLiteral("Linha %1").arg(i, 3, 10, QLatin1Char('0'))});
        TEntradaListagem e;
        e.Titulo = QStringLiteral("Linhas");
        TColunaListagem c;
        c.Campo = 0;
        c.Nome = QStringLiteral("COLUNA1");
        c.Rotulo = QStringLiteral("Descrição");
        c.Largura = 120;
        e.Colunas = {c};
        QTemporaryDir dir;
        // Indexed by colunas - 1, so slot 0 holds the one-column page count and slot 1 the
        // two-column count.
        int paginas[2] = {0, 0};
        for (int colunas : {1, 2}) {
            e.Opcoes.Colunas = colunas;
            const TDocumentoRelatorio d = MontaListagem(e, r);
            paginas[colunas - 1] = int(d.Paginas.size());
            const QString arq = dir.filePath(QStringLiteral("colunas%1.pdf").arg(colunas));
            QVERIFY(GravePdf(d, arq));
            const QString texto = execute(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arq, QStringLiteral("-")});
            // Keeps the last line containing the first row. In two columns that line also carries
            // a row from the right-hand column, so the count of "Linha " on it must equal the
            // column count.
            QString linha;
            for (const QString &l : texto.split(QLatin1Char('\n')))
                if (l.contains(QStringLiteral("Linha 001")))
                    linha = l;
            QVERIFY2(!linha.isEmpty(), qPrintable(texto));
            QCOMPARE(int(linha.count(QStringLiteral("Linha "))), colunas);
            // Each column of the first page under its own column titles.
            const QString titulos = texto.split(QLatin1Char('\n')).filter(QStringLiteral("Descrição")).value(0);
            QCOMPARE(int(titulos.count(QStringLiteral("Descrição"))), colunas);
        }
        // The two-column layout must take strictly fewer pages than the one-column layout. The
        // counts are printed when the check fails.
        QVERIFY2(paginas[1] < paginas[0], qPrintable(QStringLiteral("%1 %2").arg(paginas[0]).arg(paginas[1])));
    }

    void impressaoPorNome_data()
    {
        QTest::addColumn<QString>("impressora");
        QTest::addColumn<int>("copias");
        QTest::addColumn<int>("impressas");
        QTest::addColumn<QString>("mensagem");
        // The callback receives copies through C and the test sums them, so "2 printed" holds
        // whether the printer is called once with 2 or twice with 1.
        QTest::newRow("listada, 2 cópias") << "Laser" << 2 << 2 << "";
        // The empty name is placed into the message as is, which leaves two blanks after
        // "Impressora:".
        QTest::newRow("nome vazio") << "" << 2 << 0 << "Impressora:  Não encontrada!";
        QTest::newRow("não listada") << "Matricial" << 1 << 0 << "Impressora: Matricial Não encontrada!";
        // Zero and negative copy counts print nothing and leave the message empty.
        QTest::newRow("zero cópias") << "Laser" << 0 << 0 << "";
        QTest::newRow("cópias negativas") << "Laser" << -1 << 0 << "";
    }
    void impressaoPorNome()
    {
        QFETCH(QString, impressora);
        QFETCH(int, copias);
        QFETCH(int, impressas);
        QFETCH(QString, mensagem);
        ombrix::TestResponder resp;
        // The responder reports PDF and Laser as the installed printers, so only those names are
        // found.
        resp.printers = {QStringLiteral("PDF"), QStringLiteral("Laser")};
        int feitas = 0;
        QString onde;
        const TResultadoImpressao r =
            ImprimaPorNome(paginas(3), impressora, copias, [&](const TDocumentoRelatorio &, const QString &I, int C, QString *) {
                feitas += C;
                onde = I;
                return true;
            });
        QCOMPARE(feitas, impressas);
        QCOMPARE(r.Mensagem, mensagem);
        // Impresso must be true exactly when at least one copy went out. The printer name is
        // checked only then, since onde stays empty otherwise.
        QCOMPARE(r.Impresso, impressas > 0);
        if (impressas)
            QCOMPARE(onde, impressora);
    }

    // The total levels of the print options: a new query chooses the first level, "Não
    // Totalizar" stays chosen after a rebuild and takes the percentage away.
    void niveisDasOpcoes()
    {
        const QList<QPair<QString, int>> niveis{{QStringLiteral("Região(VENDAS)"), 11}, {QStringLiteral("Município(VENDAS)"), 12}};
        TOpcoesImpressao o = TOpcoesImpressao::Padrao(QFont(QStringLiteral("Arial"), 9));
        // The default paper gives type 9, and A3 gives 8 at the end of this test.
        QCOMPARE(o.TipoPapelEscolhido(), 9);
        QCOMPARE(o.NivelEscolhido, -1);
        // From NivelEscolhido = -1, defining levels picks index 0 and appends "Não Totalizar" as
        // the last choice.
        o.DefinaNiveis(niveis);
        QCOMPARE(o.TextosNiveis(), (QStringList{QStringLiteral("Região(VENDAS)"), QStringLiteral("Município(VENDAS)"),
                                                QStringLiteral("Não Totalizar")}));
        QCOMPARE(o.NivelEscolhido, 0);
        // NiveisEscolhidos returns the numbers of every level up to the chosen one. Index 0 gives
        // {11}, index 1 gives {11, 12}, and the "Não Totalizar" index gives an empty list.
        QCOMPARE(o.NiveisEscolhidos(), QList<int>{11});
        o.MostrarPercentual = true;
        o.NivelEscolhido = 2;
        // Rebuilding with the same levels keeps the "Não Totalizar" choice, and turns off
        // MostrarPercentual because no level is totalled.
        o.DefinaNiveis(niveis);
        QCOMPARE(o.NivelEscolhido, 2);
        QVERIFY(!o.MostrarPercentual);
        QVERIFY(o.NiveisEscolhidos().isEmpty());
        o.NivelEscolhido = 1;
        QCOMPARE(o.NiveisEscolhidos(), (QList<int>{11, 12}));
        // Orientacao 1 maps to Paisagem and PosicaoTitulo 2 maps to Vertical in the listing
        // options, and the paper type is carried over as 9.
        o.Orientacao = 1;
        o.PosicaoTitulo = 2;
        const TOpcoesListagem l = o.Listagem(QFont(QStringLiteral("Arial"), 9), false, true);
        QVERIFY(l.Paisagem);
        QCOMPARE(l.PosicaoTitulo, TPosicaoTitulo::Vertical);
        QCOMPARE(l.Papel, 9);
        o.Papel = QStringLiteral("A3");
        QCOMPARE(o.TipoPapelEscolhido(), 8);
    }

    // The dialog shows the options it is given and gives back what it holds; its buttons
    // close it with their results.
    void dialogoDeOpcoes()
    {
        TfrmImpressao d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Impressão"));
        // The dialog lists 28 paper sizes and selects none until options are loaded.
        QCOMPARE(d.Papel->count(), 28);
        QCOMPARE(d.Papel->currentIndex(), -1);
        TOpcoesImpressao o = TOpcoesImpressao::Padrao(QFont(QStringLiteral("DejaVu Sans"), 10));
        o.DefinaNiveis({{QStringLiteral("Região(VENDAS)"), 11}, {QStringLiteral("Município(VENDAS)"), 12}});
        o.Papel = QStringLiteral("A3");
        o.CorQuebra = QColor(255, 0, 0);
        d.Carregue(o);
        QCOMPARE(d.cb_TotalizarAte->count(), 3);
        QCOMPARE(d.cb_TotalizarAte->currentIndex(), 0);
        QCOMPARE(d.Papel->currentText(), QStringLiteral("A3"));
        QCOMPARE(d.cb_Fonte->currentText(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(d.ed_Size->value(), 10);
        QVERIFY(d.ck_MostrePercentual->isEnabled());
        // Loading the options and reading them back must give equal options.
        QCOMPARE(d.Opcoes(), o);
        // "Não Totalizar" takes the percentage away.
        d.ck_MostrePercentual->setChecked(true);
        // Only the index is changed here, then the close-up handler is called by hand as a user's
        // choice would trigger it. That call is what clears and disables the percentage and the
        // break colour.
        d.cb_TotalizarAte->setCurrentIndex(2);
        d.cb_TotalizarAteCloseUp();
        QVERIFY(!d.ck_MostrePercentual->isChecked());
        QVERIFY(!d.ck_MostrePercentual->isEnabled());
        QVERIFY(!d.bt_CorQuebra->isEnabled());
        // Button id 1 of the orientation group reads back as Orientacao 1.
        d.Orientacao->button(1)->setChecked(true);
        d.ed_Size->setValue(12);
        const TOpcoesImpressao lidas = d.Opcoes();
        QCOMPARE(lidas.NivelEscolhido, 2);
        QCOMPARE(lidas.Orientacao, 1);
        QCOMPARE(lidas.Fonte.pointSize(), 12);
        QCOMPARE(lidas.NiveisEscolhidos(), QList<int>{});
        // The buttons close it with their results.
        for (auto [nome, resultado] : {std::pair{"btnVisualiza", 6}, std::pair{"BtnImprime", 8}, std::pair{"BtnCancela", 2}}) {
            // TipoImpressao 3 is set before each PrepareExibicao, which leaves all three buttons
            // usable.
            d.TipoImpressao = 3;
            d.PrepareExibicao();
            // The click is queued so it happens inside exec's loop. The name is copied into the
            // lambda, and the expected results are 6 for Visualiza, 8 for Imprime and 2 for
            // Cancela.
            QTimer::singleShot(0, &d, [&d, nome = nome] { d.findChild<QPushButton *>(QLatin1String(nome))->click(); });
            QCOMPARE(d.exec(), resultado);
        }
        // With TipoImpressao 1 the Imprime button is disabled while Visualiza stays enabled.
        d.TipoImpressao = 1;
        d.PrepareExibicao();
        QVERIFY(!d.findChild<QPushButton *>(QStringLiteral("BtnImprime"))->isEnabled());
        QVERIFY(d.findChild<QPushButton *>(QStringLiteral("btnVisualiza"))->isEnabled());
    }

    // The report font: "Arial" 9 at start, shown by that name even where fontconfig draws
    // it with another font.
    void fonteDoRelatorio()
    {
        TfrmImpressao d;
        QCOMPARE(d.cb_Fonte->currentText(), QStringLiteral("Arial"));
        QCOMPARE(d.ed_Size->value(), 9);
        QCOMPARE(d.Opcoes().Fonte.family(), QStringLiteral("Arial"));
        d.ed_Size->setValue(12);
        // The panel's font keeps the requested family name "Arial" even where fontconfig
        // substitutes another face.
        QCOMPARE(d.pn_FonteRep->font().family(), QStringLiteral("Arial"));
        QCOMPARE(d.pn_FonteRep->font().pointSize(), 12);
        QCOMPARE(d.Opcoes().Fonte.pointSize(), 12);
    }

    // While the dialog is up, each option changed marks the open analysis as changed; before
    // it is shown and after it closed, setting options (as opening a format does) does not.
    // The cube report turns the grid listing's own options off.
    void opcoesMarcamAlteracao()
    {
        TfrmImpressao d;
        TAlteracoes alteracoes;
        d.Alteracoes = &alteracoes;
        TOpcoesImpressao o;
        o.DefinaNiveis({{QStringLiteral("Região(VENDAS)"), 11}, {QStringLiteral("Município(VENDAS)"), 12}});
        d.Carregue(o);
        // Carregue may already have marked a change, so the flag is cleared before the checks
        // start.
        alteracoes.MarcaFormatoAlterado(false);
        // A click while the dialog is not shown must leave the flag clear.
        d.Orientacao->button(1)->click();
        QVERIFY(!alteracoes.FormatoAlterado());
        const std::vector<std::function<void()>> cliques{
            [&] { d.Orientacao->button(0)->click(); },
            [&] { d.PosicaoTitulo->button(2)->click(); },
            [&] { d.UpDownColunas->setValue(2); },
            [&] {
                d.cb_TotalizarAte->setCurrentIndex(0);
                d.cb_TotalizarAteCloseUp();
                alteracoes.MarcaFormatoAlterado(false);
                d.ck_MostrePercentual->click();
            },
            [&] { d.ed_Size->setValue(11); },
            [&] { d.bt_Bold->click(); },
        };
        for (size_t i = 0; i < cliques.size(); ++i) {
            bool marcou = false;
            // Runs once Execute's loop is up with the dialog shown. It clears the flag, applies
            // one change, reads the flag and cancels the dialog, so Execute returns.
            QTimer::singleShot(0, &d, [&] {
                alteracoes.MarcaFormatoAlterado(false);
                cliques[i]();
                marcou = alteracoes.FormatoAlterado();
                d.findChild<QPushButton *>(QStringLiteral("BtnCancela"))->click();
            });
            d.TipoImpressao = 3;
            d.Execute();
            // The index in the failure message names the change that did not mark the analysis.
            QVERIFY2(marcou, qPrintable(QString::number(i)));
        }
        alteracoes.MarcaFormatoAlterado(false);
        // After the dialog closed, a change must no longer mark the analysis.
        d.ed_Size->setValue(13);
        QVERIFY(!alteracoes.FormatoAlterado());

        // The cube report disables the title, total, level, percentage, break-colour, legend and
        // comment controls, and swaps the grid's font panel for the decimal and cube panels.
        // ParaRelatorio(false) restores them.
        d.ParaRelatorio(true);
        for (QAbstractButton *b : d.PosicaoTitulo->buttons() + d.PosicaoTotal->buttons())
            QVERIFY(!b->isEnabled());
        QVERIFY(!d.cb_TotalizarAte->isEnabled() && !d.ck_MostrePercentual->isEnabled() && !d.bt_CorQuebra->isEnabled());
        QVERIFY(!d.ck_MostreLegenda->isEnabled() && !d.ck_MostreComentario->isEnabled());
        QVERIFY(d.pn_FonteRep->isHidden() && !d.pn_FonteDec->isHidden() && !d.pn_DiversosCubo->isHidden());
        d.ParaRelatorio(false);
        QVERIFY(d.PosicaoTitulo->button(0)->isEnabled() && d.cb_TotalizarAte->isEnabled());
        QVERIFY(!d.pn_FonteRep->isHidden() && d.pn_FonteDec->isHidden() && d.pn_DiversosCubo->isHidden());
    }

    // Dravik never shows the dialog: it prepares it and goes on as with "Visualiza".
    void dialogoNoServidor()
    {
        // The current edition is saved so it can be set back once this test ends.
        const TEdicao antes = EdicaoAtual();
        DefineEdicao(TEdicao::Dravik);
        TfrmImpressao d;
        d.TipoImpressao = 3;
        // A show of the dialog is recorded as it happens (and a modal one closed, so that
        // the test goes on).
        VigiaExibicao vigia(d);
        // Under Dravik, Execute answers Visualiza without showing the dialog, so the watcher never
        // sees a Show event.
        QCOMPARE(d.Execute(), int(TfrmImpressao::Visualiza));
        QVERIFY(!d.isVisible());
        QVERIFY(!vigia.Mostrou);
        DefineEdicao(antes);
    }

    void previewPaginas()
    {
        ombrix::TestResponder resp;
        TPaginaPreview p;
        p.resize(800, 600);
        // A 12-page report opens on page 1 at zoom 75, with "back" disabled and "forward" enabled.
        p.Mostre(std::make_shared<TDocumentoRelatorio>(paginas(12)));
        QCOMPARE(p.PaginaAtual(), 1);
        QCOMPARE(p.Zoom(), 75);
        QVERIFY(!ombrix::test::componente<QToolButton>(p, "RepBotaoVolta")->isEnabled());
        QVERIFY(ombrix::test::componente<QToolButton>(p, "RepBotaoAvanca")->isEnabled());
        // Answers are consumed in order by the go-to-page prompt. "abc" and "0" leave page 1,
        // "999" goes to the last page (12), and "4" is used later by Ctrl+F, which opens the same
        // prompt.
        resp.textAnswers = {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("999"), QStringLiteral("4")};
        p.NumPaginaClick();
        QCOMPARE(p.PaginaAtual(), 1);
        QCOMPARE(resp.textRequests.value(0).caption, QStringLiteral("Ir para página"));
        QCOMPARE(resp.textRequests.value(0).prompt, QStringLiteral("Página"));
        p.NumPaginaClick();
        QCOMPARE(p.PaginaAtual(), 1);
        p.NumPaginaClick();
        QCOMPARE(p.PaginaAtual(), 12);
        // On the last page "forward" is disabled, and PageDown stays on page 12.
        QVERIFY(!ombrix::test::componente<QToolButton>(p, "RepBotaoAvanca")->isEnabled());
        QTest::keyClick(&p, Qt::Key_PageDown);
        QCOMPARE(p.PaginaAtual(), 12);
        // Through the scroll area, which has the focus on the page.
        QTest::keyClick(ombrix::test::componente<QScrollArea>(p, "RepPreview"), Qt::Key_PageUp);
        QCOMPARE(p.PaginaAtual(), 11);
        QTest::keyClick(&p, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(p.PaginaAtual(), 1);
        // Ctrl+Shift+Home has no asserted effect. Ctrl+End after it must reach page 12.
        QTest::keyClick(&p, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&p, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(p.PaginaAtual(), 12);
        QTest::keyClick(&p, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(p.PaginaAtual(), 4);
        // Zoom: the buttons stop at 300 and 20; the keys go on within 2..2000.
        p.DefinaZoom(295);
        ombrix::test::componente<QToolButton>(p, "ZoomMais")->click();
        QCOMPARE(p.Zoom(), 300);
        QVERIFY(!ombrix::test::componente<QToolButton>(p, "ZoomMais")->isEnabled());
        // The minus button goes from 25 to 20, then disables itself.
        p.DefinaZoom(25);
        ombrix::test::componente<QToolButton>(p, "ZoomMenos")->click();
        QCOMPARE(p.Zoom(), 20);
        QVERIFY(!ombrix::test::componente<QToolButton>(p, "ZoomMenos")->isEnabled());
        // Below the buttons' range the keys still work. From 5, Minus keeps 5 and Plus gives 10.
        p.DefinaZoom(5);
        QTest::keyClick(&p, Qt::Key_Minus);
        QCOMPARE(p.Zoom(), 5);
        QTest::keyClick(&p, Qt::Key_Plus);
        QCOMPARE(p.Zoom(), 10);
        // What the shell asks of the page: the report takes the focus, the buttons follow the
        // tool bar, and the "Wizard" target is the query's report or, while the report shown
        // is the cube's, the cube's.
        QCOMPARE(p.ControleFoco(), ombrix::test::componente<QScrollArea>(p, "RepPreview"));
        // Turning navigation off disables the navigation buttons, including "first page".
        p.HabilitaNavegacao(false);
        QVERIFY(!ombrix::test::componente<QToolButton>(p, "RepBotaoInicio")->isEnabled());
        QCOMPARE(p.AlvoWizard(), QStringLiteral("Relatório Consulta"));
        // Setting the return page to the cube's decision page makes the Wizard target the cube's
        // report.
        p.DefinaPaginaVolta(TIdPagina::pgDecisor);
        QCOMPARE(p.AlvoWizard(), QStringLiteral("Relatório Cubo"));
    }

    void arvoreDeEstrutura()
    {
        TPaginaPreview p;
        // Each node gives a level, a text and a page. The two level-0 nodes become top-level
        // items, and each level-1 node becomes a child of the node before it.
        const QList<TPaginaPreview::TNo> nos{{0, QStringLiteral("Norte"), 1},
                                             {1, QStringLiteral("Norte - Belém"), 1},
                                             {0, QStringLiteral("Sul"), 3},
                                             {1, QStringLiteral("Sul - Canoas"), 4}};
        p.Mostre(std::make_shared<TDocumentoRelatorio>(paginas(5)), nos);
        QVERIFY(!ombrix::test::componente<QTreeWidget>(p, "tv_Estrutura")->isHidden());
        QCOMPARE(ombrix::test::componente<QTreeWidget>(p, "tv_Estrutura")->topLevelItemCount(), 2);
        QTreeWidgetItem *canoas = ombrix::test::componente<QTreeWidget>(p, "tv_Estrutura")->topLevelItem(1)->child(0);
        QCOMPARE(canoas->text(0), QStringLiteral("Sul - Canoas"));
        // Selecting a node moves the preview to that node's page, here 4.
        ombrix::test::componente<QTreeWidget>(p, "tv_Estrutura")->setCurrentItem(canoas);
        QCOMPARE(p.PaginaAtual(), 4);
        // A one-page report keeps the tree hidden.
        p.Mostre(std::make_shared<TDocumentoRelatorio>(paginas(1)), {{0, QStringLiteral("Norte"), 1}});
        QVERIFY(ombrix::test::componente<QTreeWidget>(p, "tv_Estrutura")->isHidden());
    }

    // The printer path of QPrinter writing a PDF file, for machines without a print queue.
    void qprinterParaPdf()
    {
        OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
        QTemporaryDir dir;
        const QString arq = dir.filePath(QStringLiteral("impressora.pdf"));
        {
            // The scope destroys the printer, which finishes the PDF file, before pdfinfo reads
            // it.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(arq);
            printer.setFullPage(true);
            // Forty repeats give 160 rows, enough to spread over 2 to 9 pages.
            DesenheDocumento(printer, listagemVendas(40));
        }
        const QString info = execute(QStringLiteral("pdfinfo"), {arq});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+[2-9]\\b"))), qPrintable(info));
        const QString texto = execute(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arq, QStringLiteral("-")});
        QVERIFY(texto.contains(QStringLiteral("Página 2")));
        QVERIFY(texto.contains(QStringLiteral("750,00")));  // 40 × 18,75
    }

    // "Imprimir para arquivo (PDF)": what the print dialog chose (a PDF file as the output)
    // is written through the one writer. A whole PDF replaces the earlier one; a full disk
    // keeps the earlier PDF and says why; a pipe, a device or a link to one under the name
    // is refused at once, untouched, the window never waiting on it.
    void imprimirParaArquivo_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("limite");     // file-size limit of the process; 0: none
        QTest::addColumn<QString>("motivo"); // empty: printed
        QTest::newRow("arquivo") << "anterior.pdf" << 0 << QString();
        // With a 4096-byte file-size limit the writer fails with the EFBIG error text, which must
        // appear in the message.
        QTest::newRow("disco cheio") << "anterior.pdf" << 4096 << QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("pipe") << "fila.pdf" << 0 << "(é um pipe)";
        QTest::newRow("ligação para dispositivo") << "liga-nulo.pdf" << 0 << "(é um dispositivo)";
    }
    void imprimirParaArquivo()
    {
        OMBRIX_REQUIRE_PROGRAM("pdfinfo", "poppler-utils");
        QFETCH(QString, nome);
        QFETCH(int, limite);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        // The earlier PDF is written first. In the "arquivo" row it is also the target, so it must
        // be replaced by the new one.
        const QString anterior = dir.filePath(QStringLiteral("anterior.pdf"));
        QVERIFY(GravePdf(listagemVendas(1), anterior));
        const QString infoAnterior = execute(QStringLiteral("pdfinfo"), {anterior});
        QVERIFY2(infoAnterior.contains(QStringLiteral("Pages:")), qPrintable(infoAnterior));
        // The FIFO and the link to /dev/null are made in every row, so the final directory listing
        // is the same for every row.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fila.pdf"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("liga-nulo.pdf"))));
        const QString alvo = dir.filePath(nome);
        struct stat antes {};
        // lstat records the link node itself rather than /dev/null, so an unchanged inode and mode
        // later show the link was left as it was.
        QCOMPARE(::lstat(QFile::encodeName(alvo).constData(), &antes), 0);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(alvo);
        printer.setFullPage(true);
        printer.setDocName(QStringLiteral("Vendas por região"));
        QString erro;
        // Opening a FIFO for writing with no reader could block. The 10-second bound checks that
        // printing returned without waiting.
        QElapsedTimer relogio;
        relogio.start();
        bool ok = false;
        {
            // The optional keeps the size limit inside this scope, so it ends with the print call
            // and before pdfinfo runs.
            std::optional<ombrix::test::DiscoCheio> cheio;
            if (limite > 0)
                cheio.emplace(rlim_t(limite));
            ok = ImprimaComoEscolhido(printer, listagemVendas(40), &erro);
        }
        QVERIFY(relogio.elapsed() < 10000);
        const QString info = execute(QStringLiteral("pdfinfo"), {anterior});
        if (motivo.isEmpty()) {
            QVERIFY2(ok, qPrintable(erro));
            QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+[2-9]\\b"))), qPrintable(info));
            QVERIFY2(info.contains(QStringLiteral("Vendas por região")), qPrintable(info));
        } else {
            QVERIFY(!ok);
            // The message must start with "Não foi possível gravar " followed by the target path,
            // and must carry the reason from the row.
            QVERIFY2(erro.startsWith(QStringLiteral("Não foi possível gravar ") + alvo) && erro.contains(motivo),
                     qPrintable(erro));
            // The earlier PDF whole, the node as it was, nothing left beside them.
            QCOMPARE(info, infoAnterior);
            struct stat depois {};
            QCOMPARE(::lstat(QFile::encodeName(alvo).constData(), &depois), 0);
            // The same inode and mode mean the node was neither replaced nor changed into another
            // kind.
            QCOMPARE(depois.st_ino, antes.st_ino);
            QCOMPARE(depois.st_mode, antes.st_mode);
        }
        // Hidden and system entries are listed too, so any temporary file left beside the three
        // names makes the comparison fail.
        const QStringList resto = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(resto, QStringList({"anterior.pdf", "fila.pdf", "liga-nulo.pdf"}));
    }
};

// Creates the application and runs every test slot of the class. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstRelatorioImpressao)
#include "tst_relatorio_impressao.moc"
