// The wizard shell with pages that only answer their steps: the walk of a new query, the
// tool bar and help strip of each page, the back moves and the walk back, the start, "Novo",
// the held change flags and the server edition's start of the task runner.
#include "core/qvufnger_alteracoes.h"
#include "core/qvdmain.h"
#include "core/qvuresultado.h"
#include "shell/qvfmain.h"
#include "shell/qvfmain_bandeja.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "tests/common/componentes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <stdexcept>

namespace {
// A page whose advance and back steps are set by the test (the default order otherwise);
// it records the navigation state the shell gives it, answers the "Wizard" target and the
// library's selection the test sets.
class TPaginaTeste : public TPaginaWidget, public TSelecaoFormato
{
public:
    // Keeps a reference to the form's change marks rather than a copy, so Avanca reads their state
    // at the moment of the step. The marks must stay alive for as long as the page is called.
    TPaginaTeste(TIdPagina Id, const TAlteracoes &Alteracoes) : TPaginaWidget(Id), m_alteracoes(Alteracoes) {}
    // Counts each entry the shell makes. For example, caminhadaNovaConsulta expects exactly one
    // entry into pgNovaOuExistente after "Novo".
    void Entra(TIdPagina) override { ++entradas; }
    std::optional<TIdPagina> Avanca() override
    {
        // Samples the held flag before the test's step runs, so avancoSuspendeAlteracoes can see
        // that the flags were held even when that step throws.
        suspensa = m_alteracoes.Suspensas;
        // With no hook set, the base class's default order decides the next page.
        return avanca ? avanca() : TPaginaWidget::Avanca();
    }
    // Same rule as Avanca: a test hook wins, otherwise the base order. A hook that returns an
    // empty optional refuses the back step.
    std::optional<TIdPagina> Volta() override { return volta ? volta() : TPaginaWidget::Volta(); }
    // Records every action in the order it came and reports it as handled. menuWizard uses this to
    // check that the shell asked the page to save exactly once.
    bool TrataAcao(TAcaoPagina Acao) override
    {
        acoes << Acao;
        return true;
    }
    // Keeps only the last state the shell gave. barraPorPagina compares it with the "Navegacao"
    // column of its table.
    void HabilitaNavegacao(bool Habilita) override { navegacao = Habilita; }
    // Without a test value the base class answers. menuWizardPagina sets a string to stand as the
    // page's own answer.
    QString AlvoWizard() override { return alvo ? *alvo : TPaginaWidget::AlvoWizard(); }
    // Empty unless a test sets it, so editar's "sem selecao" row sees no selected format.
    std::optional<TFormato> FormatoSelecionado() const override { return selecionado; }

    // Test-settable hooks. Each factory call builds a new page with empty hooks, so a hook set in
    // one test is not seen on the pages built for a later form.
    std::function<std::optional<TIdPagina>()> avanca, volta;
    QList<TAcaoPagina> acoes;
    int entradas = 0;
    bool suspensa = false;
    bool navegacao = false;
    std::optional<QString> alvo;
    std::optional<TFormato> selecionado;

protected:
    // Hands a lookup for TSelecaoFormato, together with this page, to Se, so the shell can reach
    // FormatoSelecionado through the type lookup.
    void *Oferta(std::type_index Tipo) override { return Se<TSelecaoFormato>(Tipo, this); }

private:
    // Only read in Avanca; the object it refers to must outlive every call made to the page.
    const TAlteracoes &m_alteracoes;  // the form's
};

// Indexed by page number. Slot 0 is never filled because the factories start at 1, and each new
// page overwrites its slot, so lookups return the page of the most recently built form.
TPaginaTeste *g_paginas[NumeroPaginas] = {};
// The change marks of the forms' analysis, which the test's extensions bind to each form
// as the workstation binds its analysis' own.
TAlteracoes g_marcas;

// Casts the id to an index. The result is null for the login page or for a page no form has built
// yet.
TPaginaTeste *pagina(TIdPagina p) { return g_paginas[static_cast<int>(p)]; }

// Compared verbatim with the text of the message box, including the \r\n between the two
// sentences.
const QString PerguntaFormato = QStringLiteral("Deseja voltar a consulta e ABANDONAR as alterações feitas no formato?\r\n"
                                               "As mudanças feitas nesta consulta serão perdidas.");
// The question raised when leaving a changed cube or chart. voltar_data expects it only on page
// 12.
const QString PerguntaCubo = QStringLiteral("Deseja voltar a consulta e ABANDONAR as alterações feitas no cubo ou "
                                            "gráfico?\r\nTodas as mudanças feitas serão perdidas.");

// The data tables hold page numbers as ints; this turns them back into ids.
TIdPagina pg(int i) { return static_cast<TIdPagina>(i); }

// Lookups by object name return null when no child has that name and type, so a renamed control
// fails at its use.
QToolButton *botao(const TfrmLogoAppForm &f, const char *nome) { return f.findChild<QToolButton *>(QLatin1String(nome)); }
QAction *item(const TfrmLogoAppForm &f, const char *nome) { return f.findChild<QAction *>(QLatin1String(nome)); }

// Keeps the order in which the boxes were raised, so the tests can compare whole sequences of
// questions.
QStringList textos(const ombrix::TestResponder &r)
{
    QStringList l;
    for (const auto &m : r.messages)
        l << m.text;
    return l;
}
} // namespace

// Each test slot builds its own form; only the temporary home and the page factories live for the
// whole run.
class TstAssistente : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // The forms' pages: test pages that say where they lead.
    TExtensoesForm m_extensoes;

private slots:
    void initTestCase()
    {
        // Points the home environment variable at the temporary directory, which stays alive as
        // long as the test object.
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        // Starts at 1, so page 0 (the login page) gets no test page and pagina(0) stays null.
        for (int i = 1; i < NumeroPaginas; ++i)
            m_extensoes.Paginas[pg(i)] = [i](TfrmLogoAppForm &f) {
                // Binds an analysis only once per form. The first page a form builds creates it
                // with the shared g_marcas, and later pages find TemAnalise true.
                if (!f.TemAnalise())
                    f.LigueAnalise(new TResultadoAnalise(f.DadosSessao(), &f), &g_marcas);
                // Each page gets the marks of the form that built it, not g_marcas directly.
                g_paginas[i] = new TPaginaTeste(pg(i), f.Alteracoes());
                return g_paginas[i];
            };
    }

    // Runs before every test function and every data row, so marks from the previous row never
    // leak.
    void init()
    {
        // Clears the shared marks that initTestCase's factories bind to each new form's analysis.
        g_marcas = TAlteracoes{};
        // servidor switches to the server edition; resetting here keeps the other tests on the
        // default edition.
        DefineEdicao(TEdicao::OmbrixBI);
    }

    // A new query from the library walks 1 and 2, then advances through the steps to the
    // ABC page and the grid; the grid stays.
    void caminhadaNovaConsulta()
    {
        // Collects each message box the form raises (their texts in messages) and answers them
        // from messageAnswers in order.
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        // The first flag grants the right that "Novo" checks. Without it, novoSemPermissao shows
        // the refusal.
        f.Sessao().DefinePermissoes(true, false);
        f.MudaPagina(TIdPagina::pgAbreFormato);
        ombrix::test::componente<QToolButton>(f, "tbNovo")->click();
        QCOMPARE(pagina(TIdPagina::pgNovaOuExistente)->entradas, 1);
        // After "Novo" the walk starts on page 2, the first entry of the expected list.
        QList<int> caminho{int(f.PaginaAtual())};
        // Eight clicks give eight more entries. The last click repeats 8 because the grid does not
        // advance.
        for (int i = 0; i < 8; ++i) {
            ombrix::test::componente<QToolButton>(f, "tbAvancar")->click();
            caminho << int(f.PaginaAtual());
        }
        // Trace: 2, 3, 4, 5, 6, 7, then the ABC page 15 before the grid 8, and 8 again on the
        // final click.
        QCOMPARE(caminho, (QList<int>{2, 3, 4, 5, 6, 7, 15, 8, 8}));
        QVERIFY(r.messages.isEmpty());
    }

    void barraPorPagina_data()
    {
        // The page the move comes from. Some targets, such as 14, show a different bar depending
        // on it.
        QTest::addColumn<int>("de");
        QTest::addColumn<int>("para");
        // Novo, Abrir, Salvar, Avancar, ImprimeMenu, Imprime, Navegacao, ModoCubo
        QTest::addColumn<QString>("linha");
        // The print button's mode tag: 0 for most pages, 3 on 8, 9 and 12, and 1 on 10.
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("ficha"); // help sheet shown, -1 for none
        // The login page enables only "Avancar". Everything that needs a session stays off.
        QTest::newRow("0") << 13 << 0 << "...Y...." << 0 << -1;
        QTest::newRow("1") << 13 << 1 << "..YY...." << 0 << -1;
        QTest::newRow("2") << 1 << 2 << "..YY...." << 0 << -1;
        // Pages 3 to 7 each come from the page before and show help sheets 0 to 4 (page minus 3).
        // For example, page 5 shows sheet 2.
        for (int p = 3; p <= 7; ++p)
            QTest::addRow("%d", p) << p - 1 << p << "..YY...." << 0 << p - 3;
        // Grid row: "Salvar", "Avancar" and both print flags are on, with no cube mode, so only
        // "Listagem" is enabled in the print menu.
        QTest::newRow("8") << 15 << 8 << "..YYYY.." << 3 << -1;
        QTest::newRow("9") << 8 << 9 << "..YYYY.." << 3 << -1;
        // Page 10 turns "Avancar" off and gives the preview its page and zoom navigation.
        QTest::newRow("10") << 9 << 10 << "..Y..YY." << 1 << -1;
        QTest::newRow("11") << 10 << 11 << "..YY...." << 0 << -1;
        // Cube row: print menu plus cube mode enables "Planilha", "Gráfico" and "Ambos" but not
        // "Listagem"; "Avancar" is off.
        QTest::newRow("12") << 8 << 12 << "..Y.YY.Y" << 3 << -1;
        // The library enables "Novo" and "Abrir" but not "Salvar".
        QTest::newRow("13") << 0 << 13 << "YY.Y...." << 0 << -1;
        // Page 14 shows the library's bar when reached from 13, and "Salvar" as well when reached
        // from the grid.
        QTest::newRow("14 depois de 13") << 13 << 14 << "...Y...." << 0 << -1;
        QTest::newRow("14 depois de 8") << 8 << 14 << "..YY...." << 0 << -1;
        // The ABC page shows help sheet 5, the one holding MemoABC.
        QTest::newRow("15") << 7 << 15 << "..YY...." << 0 << 5;
    }

    void barraPorPagina()
    {
        QFETCH(int, de);
        QFETCH(int, para);
        QFETCH(QString, linha);
        QFETCH(int, tag);
        QFETCH(int, ficha);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        // Settles on the source page first, so the two-argument move below starts from a known
        // page.
        f.MudaPagina(pg(de));
        // The two-argument form names both ends of the move and reports whether it took place.
        QVERIFY(f.MudaPagina(pg(de), pg(para)));
        QCOMPARE(int(f.PaginaAtual()), para);

        // Reads column i of the row's flag string. 'Y' means on, any other character means off.
        const auto sim = [&](int i) { return linha.at(i) == QLatin1Char('Y'); };
        // Each control is paired with its column, so a toolbar button and its menu item must
        // agree. For example, tbNovo and MenuNovo both follow column 0.
        const std::pair<QObject *, int> estados[] = {
            {ombrix::test::componente<QToolButton>(f, "tbNovo"), 0},   {item(f, "MenuNovo"), 0},   {ombrix::test::componente<QToolButton>(f, "tbEditar"), 1},   {item(f, "MenuEditar"), 1},
            {ombrix::test::componente<QToolButton>(f, "tbSalvar"), 2}, {ombrix::test::componente<QToolButton>(f, "tbEmail"), 2},             {item(f, "MenuSalvar"), 2},
            {ombrix::test::componente<QToolButton>(f, "tbAvancar"), 3}, {item(f, "MenuAvanca"), 3}};
        // The "enabled" property exists on both widgets and actions, so one check covers both
        // kinds.
        for (const auto &[o, i] : estados)
            QVERIFY2(o->property("enabled").toBool() == sim(i), qPrintable(o->objectName()));
        // The preview's page and zoom buttons follow the table.
        QCOMPARE(pagina(TIdPagina::pgPreview)->navegacao, sim(6));
        // The print button and its menu entry are on if either the print-menu or the direct-print
        // column is on.
        QCOMPARE(ombrix::test::componente<QToolButton>(f, "tbImprimir")->isEnabled(), sim(4) || sim(5));
        QCOMPARE(ombrix::test::componente<QAction>(f, "MenuImprimir")->isEnabled(), sim(4) || sim(5));
        QCOMPARE(ombrix::test::componente<QToolButton>(f, "tbImprimir")->property("tag").toInt(), tag);
        QStringList menu;
        for (QAction *a : ombrix::test::componente<QMenu>(f, "mn_MenuImpressao")->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "+" : ""));
        // Listing prints only without cube mode; the other three print only with it. For row 12,
        // sim(4) and sim(7) are both true, so "Listagem" has no "+" and the rest do.
        const QString listagem = sim(4) && !sim(7) ? "+" : "", outros = sim(4) && sim(7) ? "+" : "";
        QCOMPARE(menu, (QStringList{"Listagem" + listagem, "-", "Planilha" + outros, "Gráfico" + outros, "Ambos" + outros}));

        // Back, start and the preferences open above the login page.
        for (QObject *o : std::initializer_list<QObject *>{ombrix::test::componente<QToolButton>(f, "tbVoltar"), ombrix::test::componente<QToolButton>(f, "TbIniciar"), ombrix::test::componente<QAction>(f, "MenuVoltar"), ombrix::test::componente<QAction>(f, "MnCancelarConsultas"),
                                                          ombrix::test::componente<QAction>(f, "MnTotaisColVirtual"), ombrix::test::componente<QAction>(f, "MnDiferenciar")})
            QVERIFY2(o->property("enabled").toBool() == (para > 0), qPrintable(o->objectName()));
        // The connection button stays hidden on every page.
        QVERIFY(botao(f, "tb_Conexao")->isHidden());
        // The page label carries the current page number even while hidden.
        QCOMPARE(f.findChild<QLabel *>(QStringLiteral("LabelPagina"))->text(), QString::number(para));
        QVERIFY(f.findChild<QLabel *>(QStringLiteral("LabelPagina"))->isHidden());

        // The help strip is visible exactly when the row names a sheet (ficha at least 0), and
        // then shows that sheet.
        QCOMPARE(!ombrix::test::componente<QWidget>(f, "PanelWizard")->isHidden(), ficha >= 0);
        if (ficha >= 0)
            QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "NotebookWizard")->currentIndex(), ficha);
    }

    void fichasDeAjuda()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        QStringList nomes;
        // Reads the sheet names in stack order; this order is the meaning of the ficha numbers in
        // barraPorPagina_data.
        for (int i = 0; i < ombrix::test::componente<QStackedWidget>(f, "NotebookWizard")->count(); ++i)
            nomes << ombrix::test::componente<QStackedWidget>(f, "NotebookWizard")->widget(i)->objectName();
        QCOMPARE(nomes, (QStringList{"FichaTabelas", "FichaCampos", "FichaFiltrosWizard", "FichaOrdem", "FichaSintese",
                                     "TabABCWizard"}));
        auto *memo = f.findChild<QPlainTextEdit *>(QStringLiteral("MemoABC"));
        // Also checks for null first, since findChild returns null when the memo is missing.
        QVERIFY(memo && memo->isReadOnly());
        // The memo must sit on sheet 5, the ABC sheet that page 15 shows.
        QCOMPARE(memo->parentWidget(), ombrix::test::componente<QStackedWidget>(f, "NotebookWizard")->widget(5));
        // Seven lines, counted by splitting on '\n'.
        QCOMPARE(memo->toPlainText().split(QLatin1Char('\n')).size(), 7);
    }

    void voltar_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("formatoAlterado");
        QTest::addColumn<bool>("cuboAlterado");
        // When set, the order page's caption becomes "VAZIO", which sends page 8 back to 14
        // instead of 15.
        QTest::addColumn<bool>("vazio");
        // The queued answer to a question. Rows without a question never use it.
        QTest::addColumn<bool>("resposta");
        QTest::addColumn<int>("esperada");
        QTest::addColumn<QStringList>("perguntas");
        const QStringList nenhuma;
        QTest::newRow("13 ao login") << 13 << false << false << false << true << 0 << nenhuma;
        QTest::newRow("15 a 7") << 15 << false << false << false << true << 7 << nenhuma;
        QTest::newRow("4 a 3") << 4 << false << false << false << true << 3 << nenhuma;
        QTest::newRow("2 a 13") << 2 << false << false << false << true << 13 << nenhuma;
        QTest::newRow("10 a 9") << 10 << false << false << false << true << 9 << nenhuma;
        QTest::newRow("8 a 15") << 8 << false << false << false << true << 15 << nenhuma;
        // Same page and flags as "8 a 15", but the "VAZIO" caption turns the back step toward page
        // 14.
        QTest::newRow("8 VAZIO a 14") << 8 << false << false << true << true << 14 << nenhuma;
        // A changed format on the grid asks PerguntaFormato; yes goes on to 15.
        QTest::newRow("8 alterado sim") << 8 << true << false << false << true << 15 << QStringList{PerguntaFormato};
        // With no as the answer the grid stays, and the question is still recorded.
        QTest::newRow("8 alterado nao") << 8 << true << false << false << false << 8 << QStringList{PerguntaFormato};
        QTest::newRow("12 a 8") << 12 << false << false << false << true << 8 << nenhuma;
        // A changed cube on 12 asks PerguntaCubo; no keeps the page.
        QTest::newRow("12 alterado nao") << 12 << false << true << false << false << 12 << QStringList{PerguntaCubo};
        QTest::newRow("12 alterado sim") << 12 << false << true << false << true << 8 << QStringList{PerguntaCubo};
        QTest::newRow("14 a 13") << 14 << false << false << false << true << 13 << nenhuma;
    }

    void voltar()
    {
        QFETCH(int, pagina);
        QFETCH(bool, formatoAlterado);
        QFETCH(bool, cuboAlterado);
        QFETCH(bool, vazio);
        QFETCH(bool, resposta);
        QFETCH(int, esperada);
        QFETCH(QStringList, perguntas);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        f.MudaPagina(pg(pagina));
        // Created after the first move, so only a signal raised by the back click is counted.
        const QSignalSpy deixado(&f, &TfrmLogoAppForm::FormatoDeixado);
        if (vazio)
            f.Assistente.CaptionOrdemPai = QStringLiteral("VAZIO");
        // Called on every row with the row's value, so rows with false also set the mark
        // explicitly.
        f.Alteracoes().MarcaFormatoAlterado(formatoAlterado);
        if (cuboAlterado)
            f.Alteracoes().MarcaCuboAlterado(true);
        // A single answer is queued; rows that raise no box leave it unused.
        r.messageAnswers = {resposta ? QMessageBox::Yes : QMessageBox::No};
        ombrix::test::componente<QToolButton>(f, "tbVoltar")->click();
        QCOMPARE(int(f.PaginaAtual()), esperada);
        QCOMPARE(textos(r), perguntas);
        // A refused step changes nothing; the grid's step marks the result as changed.
        QCOMPARE(f.Alteracoes().Resultado, pagina == 8 && esperada != 8);
        // Only the walk back from the run page leaves the open analysis' file.
        QCOMPARE(!deixado.isEmpty(), pagina == 14);
        // After any back click the wizard's step panel is shown again.
        QVERIFY(f.Assistente.ExibePaginas && !ombrix::test::componente<QStackedWidget>(f, "PagPassos")->isHidden());
    }

    // The walk back ends on the library, also through a page that stays for a few steps
    // (sources removed one by one); a refused step ends it where it is.
    void voltaPaginas()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        // Post-decrement: the hook returns pgNova while fontes was positive (3, 2, 1), then the
        // check 0 > 0 fails and leaves fontes at -1, so the walk makes four calls.
        int fontes = 3;
        int marcaDurante = -1;
        pagina(TIdPagina::pgNova)->volta = [&]() -> std::optional<TIdPagina> {
            // Records the walk mark seen inside a step. The test expects 0 during the walk and 1
            // after it.
            marcaDurante = f.Assistente.MarcaPercurso;
            return fontes-- > 0 ? TIdPagina::pgNova : TIdPagina::pgAbreFormato;
        };
        // The walk starts from the grid and reaches pgNova through the default back order of the
        // pages in between.
        f.MudaPagina(TIdPagina::pgGrid);
        const QSignalSpy deixado(&f, &TfrmLogoAppForm::FormatoDeixado);
        f.VoltaPaginas();
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgAbreFormato);
        QCOMPARE(fontes, -1);
        QCOMPARE(marcaDurante, 0);
        QCOMPARE(f.Assistente.MarcaPercurso, 1);
        QVERIFY(f.Assistente.ExibePaginas && !ombrix::test::componente<QStackedWidget>(f, "PagPassos")->isHidden());
        // Ending on the library raises FormatoDeixado.
        QVERIFY(!deixado.isEmpty());

        // An empty optional refuses the step, so the walk from pgGroup stops on pgFiltros.
        pagina(TIdPagina::pgFiltros)->volta = [] { return std::optional<TIdPagina>(); };
        f.MudaPagina(TIdPagina::pgGroup);
        f.VoltaPaginas();
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgFiltros);
        QVERIFY(f.Assistente.ExibePaginas && !ombrix::test::componente<QStackedWidget>(f, "PagPassos")->isHidden());
        // Neither walk raised a question, though the second one stopped early.
        QVERIFY(r.messages.isEmpty());
    }

    void iniciar_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<bool>("alterado");
        QTest::addColumn<bool>("resposta");
        QTest::addColumn<int>("esperada");
        // How many message boxes the click is expected to raise: 0 or 1.
        QTest::addColumn<int>("perguntas");
        // Pages 13 and 1 go to the login page without asking, even with a changed format.
        QTest::newRow("13 ao login") << 13 << true << true << 0 << 0;
        QTest::newRow("1 ao login") << 1 << false << true << 0 << 0;
        // Page 5 is not a result page, so a changed format goes to the library without a question.
        QTest::newRow("5 sem pergunta") << 5 << true << true << 13 << 0;
        QTest::newRow("8 sim") << 8 << true << true << 13 << 1;
        // Refusing on the grid keeps page 8; the question is still counted.
        QTest::newRow("8 nao") << 8 << true << false << 8 << 1;
        QTest::newRow("10 sim") << 10 << true << true << 13 << 1;
        QTest::newRow("12 sim") << 12 << true << true << 13 << 1;
        // An unchanged cube page goes to the library without asking.
        QTest::newRow("12 sem alteracao") << 12 << false << true << 13 << 0;
    }

    // "Ir para o início" asks at most once, only on the result pages.
    void iniciar()
    {
        QFETCH(int, pagina);
        QFETCH(bool, alterado);
        QFETCH(bool, resposta);
        QFETCH(int, esperada);
        QFETCH(int, perguntas);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        f.MudaPagina(pg(pagina));
        // Null would mean the login page has no system password field; checked before use.
        auto *senha = f.findChild<QLineEdit *>(QStringLiteral("ed_SenhaUsuSis"));
        QVERIFY(senha);
        // Filled before the click, so the check below can see whether the field was cleared.
        senha->setText(QStringLiteral("segredo"));
        f.Alteracoes().MarcaFormatoAlterado(alterado);
        // A second No is queued so that any further box would be refused; the count check then
        // shows only one was raised.
        r.messageAnswers = {resposta ? QMessageBox::Yes : QMessageBox::No, QMessageBox::No};
        const QSignalSpy deixado(&f, &TfrmLogoAppForm::FormatoDeixado);
        ombrix::test::componente<QToolButton>(f, "TbIniciar")->click();
        QCOMPARE(int(f.PaginaAtual()), esperada);
        // The walk to the start leaves the open analysis' file; a refused one keeps it.
        QCOMPARE(!deixado.isEmpty(), pagina > 1 && esperada != pagina);
        // Back at the login page the system password is typed again.
        QCOMPARE(senha->text().isEmpty(), esperada == 0);
        QCOMPARE(r.messages.size(), perguntas);
        if (perguntas)
            QCOMPARE(r.messages.first().text, PerguntaFormato);
        // The flag is back to false after the click, whether the walk went through or was refused.
        QVERIFY(!f.Contexto().Flags->VOLTANDOINICIO);
    }

    void novoSemPermissao()
    {
        ombrix::TestResponder r;
        // No permissions are set on this form, so "Novo" is refused.
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        int passos = 0;
        // Counts NovaConsulta. A refused "Novo" must not raise it.
        QObject::connect(&f, &TfrmLogoAppForm::NovaConsulta, [&passos] { ++passos; });
        f.MudaPagina(TIdPagina::pgAbreFormato);
        ombrix::test::componente<QToolButton>(f, "tbNovo")->click();
        QCOMPARE(textos(r), QStringList{"Usuário não tem permissão para criar formato!"});
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgAbreFormato);
        QCOMPARE(passos, 0);
    }

    // A viewer package open on the grid goes back to the library without a question, lets
    // the package go (sources emptied, ABC chart cleared, search rows freed) and disables
    // the Wizard button; a query's result keeps its own back step.
    void voltarDoPacote_data()
    {
        QTest::addColumn<bool>("pacote");
        QTest::addColumn<int>("esperada");
        QTest::addColumn<QStringList>("perguntas");
        QTest::addColumn<QList<bool>>("deixou");
        QTest::newRow("pacote a 13") << true << 13 << QStringList() << QList<bool>{true};
        QTest::newRow("consulta a 15") << false << 15 << QStringList{PerguntaFormato} << QList<bool>{false};
    }

    void voltarDoPacote()
    {
        QFETCH(bool, pacote);
        QFETCH(int, esperada);
        QFETCH(QStringList, perguntas);
        QFETCH(QList<bool>, deixou);
        ombrix::TestResponder r;
        // The data module is passed in so the test can set and read its cache.
        TdmLogoAppForm dm;
        TfrmLogoAppForm f(nullptr, &dm, m_extensoes);
        QList<bool> chamadas;
        QObject::connect(&f, &TfrmLogoAppForm::ResultadoDeixado, [&chamadas](bool Pacote) { chamadas << Pacote; });
        f.MudaPagina(TIdPagina::pgGrid);
        // The package flag and the states below are set after the grid is in front, so only the
        // back click can change them.
        dm.Cache.PacoteVisualizador = pacote;
        f.Assistente.WIZARD = QStringLiteral("Consulta");
        ombrix::test::componente<QToolButton>(f, "bt_Wizard")->setEnabled(true);
        // Hidden beforehand, so its visibility afterwards shows whether the package row restored
        // it.
        ombrix::test::componente<QAction>(f, "MnCancelarConsultas")->setVisible(false);
        f.Alteracoes().MarcaFormatoAlterado(true);
        r.messageAnswers = {QMessageBox::Yes};
        ombrix::test::componente<QToolButton>(f, "tbVoltar")->click();
        QCOMPARE(int(f.PaginaAtual()), esperada);
        QCOMPARE(textos(r), perguntas);
        QCOMPARE(chamadas, deixou);
        // The result is marked as changed in both rows.
        QVERIFY(f.Alteracoes().Resultado);
        // Cleared in both rows; in the query row it was already false.
        QVERIFY(!dm.Cache.PacoteVisualizador);
        // Leaving a package disables the Wizard button; leaving a query leaves it enabled.
        QCOMPARE(ombrix::test::componente<QToolButton>(f, "bt_Wizard")->isEnabled(), !pacote);
        QCOMPARE(ombrix::test::componente<QAction>(f, "MnCancelarConsultas")->isVisible(), pacote);
    }

    // With "CHECKNT" on, "Novo" and "Abrir" are refused outside the Windows NT family.
    void recusaForaDoNT_data()
    {
        QTest::addColumn<bool>("checkNT");
        QTest::addColumn<bool>("familiaNT");
        QTest::addColumn<bool>("recusa");
        // CHECKNT on outside the NT family: "Novo" and "Abrir" show the platform message and stop.
        QTest::newRow("fora do NT") << true << false << true;
        QTest::newRow("NT") << true << true << false;
        // With CHECKNT off, the family does not matter.
        QTest::newRow("sem CHECKNT") << false << false << false;
    }

    void recusaForaDoNT()
    {
        QFETCH(bool, checkNT);
        QFETCH(bool, familiaNT);
        QFETCH(bool, recusa);
        // The setting is global, so the guard restores it when the function returns, including the
        // early return of a failed QCOMPARE.
        const bool antes = puConfiguracoes.CheckNT;
        const auto restaura = qScopeGuard([antes] { puConfiguracoes.CheckNT = antes; });
        puConfiguracoes.CheckNT = checkNT;
        const QString texto = QStringLiteral("Este recurso está disponível somente para as plataformas Windows NT/2000");
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        // Sets the family the form tests against, instead of the machine's own.
        f.DefineFamiliaNT(familiaNT);
        f.Sessao().DefinePermissoes(true, false);
        int passos = 0;
        QObject::connect(&f, &TfrmLogoAppForm::NovaConsulta, [&passos] { ++passos; });
        f.MudaPagina(TIdPagina::pgAbreFormato);
        ombrix::test::componente<QToolButton>(f, "tbNovo")->click();
        QCOMPARE(textos(r), recusa ? QStringList{texto} : QStringList());
        QCOMPARE(passos, recusa ? 0 : 1);
        // An allowed "Novo" ends on pgExistente; a refused one stays on the library.
        QCOMPARE(f.PaginaAtual(), recusa ? TIdPagina::pgAbreFormato : TIdPagina::pgExistente);

        // Drops the first part's messages, so the check below sees only those raised by "Abrir".
        r.messages.clear();
        f.MudaPagina(TIdPagina::pgAbreFormato);
        // No format is selected on this form's library page, so an allowed "Abrir" reaches the
        // selection message.
        ombrix::test::componente<QToolButton>(f, "tbEditar")->click();
        // Allowed, "Abrir" goes on to ask for a selected format.
        QCOMPARE(textos(r), QStringList{recusa ? texto : QStringLiteral("Selecione algum formato se deseja abrir para editar")});
    }

    // Ctrl+F: the main form's find action, or the page's own while that page is in front,
    // never both (an ambiguous key does nothing).
    void buscaDaPagina()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        int buscas = 0;
        // Known by its key, whatever its name.
        auto *propria = new QAction(pagina(TIdPagina::pgGrid));
        propria->setObjectName(QStringLiteral("ac_Filtro"));
        propria->setShortcut(QKeySequence::Find);
        // With this context the key fires only while focus is inside the grid page.
        propria->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        pagina(TIdPagina::pgGrid)->addAction(propria);
        connect(propria, &QAction::triggered, this, [&buscas] { ++buscas; });
        // Shortcuts are delivered only to a shown, exposed window holding focus.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.MudaPagina(TIdPagina::pgGrid);
        pagina(TIdPagina::pgGrid)->setFocus();
        QTest::keySequence(pagina(TIdPagina::pgGrid), QKeySequence::Find);
        // One trigger means the page's own action took the key, and the form's action did not
        // compete with it.
        QCOMPARE(buscas, 1);
        // The form's find action is off while the grid, which has its own, is in front, and back
        // on once the filters page is in front.
        QVERIFY(!ombrix::test::componente<QAction>(f, "ac_Busca")->isEnabled());
        f.MudaPagina(TIdPagina::pgFiltros);
        QVERIFY(ombrix::test::componente<QAction>(f, "ac_Busca")->isEnabled());
        // Deleted here explicitly, while the form and its page still exist.
        delete propria;
    }

    void novo_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("prefixo");
        // Oracle expects upper-case prefixes and a plain click.
        QTest::newRow("oracle") << int(TCodigoDialeto::Oracle) << false << "COLUNA";
        // PostgreSQL expects lower-case prefixes; Shift turns on MostraTodasTabelas.
        QTest::newRow("postgresql shift") << int(TCodigoDialeto::PostgreSQL) << true << "coluna";
    }

    void novo()
    {
        QFETCH(int, dialeto);
        QFETCH(bool, shift);
        QFETCH(QString, prefixo);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        f.Sessao().DefinePermissoes(true, false);
        // Set before "Novo", so the prefixes are taken from this dialect.
        f.Contexto().Dialeto = &DialetoSQL(static_cast<TCodigoDialeto>(dialeto));
        QList<int> paginasNosPassos;
        QObject::connect(&f, &TfrmLogoAppForm::NovaConsulta, [&] { paginasNosPassos << int(f.PaginaAtual()); });
        f.MudaPagina(TIdPagina::pgAbreFormato);
        // A non-zero value set beforehand, so the expected 0 shows that "Novo" reset it.
        f.Assistente.Situacao = 2;
        f.show();
        // mouseClick rather than click(), so the Shift modifier reaches the handler.
        QTest::mouseClick(ombrix::test::componente<QToolButton>(f, "tbNovo"), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgExistente);
        QCOMPARE(pagina(TIdPagina::pgNovaOuExistente)->entradas, 1);
        // NovaConsulta fires once, while page 13 is in front.
        QCOMPARE(paginasNosPassos, QList<int>{13});
        QCOMPARE(f.Assistente.Situacao, 0);
        QCOMPARE(f.Assistente.MostraTodasTabelas, shift);
        QCOMPARE(f.Contexto().Prefixos.Coluna, prefixo);
        // The row's case decides the expected prefixes: "coluna" starts with 'c', so "expres" and
        // "propor"; otherwise their upper-case forms.
        QCOMPARE(f.Contexto().Prefixos.Expressao, prefixo.startsWith('c') ? "expres" : "EXPRES");
        QCOMPARE(f.Contexto().Prefixos.Proporcao, prefixo.startsWith('c') ? "propor" : "PROPOR");
        QVERIFY(r.messages.isEmpty());
    }

    // The change flags are held for the whole advance step and released on every way
    // out; a step that stays ends a Wizard jump.
    void avancoSuspendeAlteracoes()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        TPaginaTeste *p = pagina(TIdPagina::pgOrder);
        f.MudaPagina(TIdPagina::pgOrder);
        // The step throws, to check that the held flags are released on an exceptional exit too.
        p->avanca = []() -> std::optional<TIdPagina> { throw std::runtime_error("falhou"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.tbAvancarClick());
        // Recorded inside the step: the flags were held when the page advanced.
        QVERIFY(p->suspensa);
        // Released after the exception left tbAvancarClick.
        QVERIFY(!f.Alteracoes().Suspensas);
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgOrder);

        // An empty optional keeps the page in front.
        p->avanca = [] { return std::optional<TIdPagina>(); };
        // Set before the staying step, which must clear it.
        f.Assistente.SaltoWizard = true;
        f.tbAvancarClick();
        QVERIFY(!f.Assistente.SaltoWizard && !f.Alteracoes().Suspensas);
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgOrder);
    }

    // The server edition: after the login the window steps aside (no notification area
    // here: minimised), the icon is made once, the task runner starts each time; its
    // questions are taken as yes without a box.
    void servidor()
    {
        // init resets the edition for the next test.
        DefineEdicao(TEdicao::Dravik);
        // A copy of the shared extensions, so only this form lacks the notification area.
        TExtensoesForm semArea = m_extensoes;
        semArea.AreaNotificacao = [] { return false; };
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, semArea);
        int execucoes = 0;
        QObject::connect(&f, &TfrmLogoAppForm::TarefasLiberadas, [&execucoes] { ++execucoes; });
        // The advance from this page leads to the library; each of the two rounds below goes
        // through it.
        pagina(TIdPagina::pgNovaOuExistente)->avanca = [] { return TIdPagina::pgAbreFormato; };
        f.show();
        for (int i = 1; i <= 2; ++i) {
            f.MudaPagina(TIdPagina::pgNovaOuExistente);
            f.tbAvancarClick();
            QCOMPARE(f.PaginaAtual(), TIdPagina::pgAbreFormato);
            // TarefasLiberadas is raised once per round: 1 after the first, 2 after the second.
            QCOMPARE(execucoes, i);
        }
        const auto icones = f.findChildren<QSystemTrayIcon *>();
        // Two rounds still leave a single icon.
        QCOMPARE(icones.size(), 1);
        QCOMPARE(icones.first()->toolTip(), QStringLiteral("OMBRIX Dravik"));
        // Without a notification area the window is minimised.
        QVERIFY(f.windowState() & Qt::WindowMinimized);

        f.MudaPagina(TIdPagina::pgGrid);
        f.Alteracoes().MarcaFormatoAlterado(true);
        // A No is queued, yet the grid moves on to pgABC and no box is recorded, so the question
        // was taken as yes.
        r.messageAnswers = {QMessageBox::No};
        f.tbVoltarClick();
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgABC);
        QVERIFY(r.messages.isEmpty());
    }

    void editar_data()
    {
        QTest::addColumn<bool>("permissao");
        QTest::addColumn<bool>("selecao");
        QTest::addColumn<bool>("resposta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("aberto");
        // Checked first: without permission the message is the refusal, even with a format
        // selected.
        QTest::newRow("sem permissao") << false << true << true << "Usuário não tem permissão para editar formato!" << false;
        // Permission granted but nothing selected gives the selection message.
        QTest::newRow("sem selecao") << true << false << true << "Selecione algum formato se deseja abrir para editar"
                                     << false;
        // Confirmation refused: the question is recorded but no format is requested.
        QTest::newRow("nao") << true << true << false << "Confirma abrir e editar este formato?" << false;
        QTest::newRow("sim") << true << true << true << "Confirma abrir e editar este formato?" << true;
    }

    // "Abrir" opens the selected format for editing after walking back.
    void editar()
    {
        QFETCH(bool, permissao);
        QFETCH(bool, selecao);
        QFETCH(bool, resposta);
        QFETCH(QString, mensagem);
        QFETCH(bool, aberto);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        f.Sessao().DefinePermissoes(permissao, false);
        if (selecao)
            pagina(TIdPagina::pgAbreFormato)->selecionado = TSelecaoFormato::TFormato{QStringLiteral("/c/Mensal.QVF"),
                                                                                      QStringLiteral("Mensal")};
        QStringList abertos;
        // Receives the path and the name, in that order, only when the opening is confirmed.
        QObject::connect(&f, &TfrmLogoAppForm::FormatoPedido, [&](const QString &c, const QString &n) { abertos << c << n; });
        f.MudaPagina(TIdPagina::pgAbreFormato);
        r.messageAnswers = {resposta ? QMessageBox::Yes : QMessageBox::No};
        ombrix::test::componente<QToolButton>(f, "tbEditar")->click();
        QCOMPARE(textos(r), QStringList{mensagem});
        QCOMPARE(abertos, aberto ? (QStringList{"/c/Mensal.QVF", "Mensal"}) : QStringList());
        // Situacao becomes 1 only when the format was opened.
        QCOMPARE(f.Assistente.Situacao, aberto ? 1 : 0);
    }

    // The Wizard button runs the format of page 14 and jumps only when the run went on.
    void botaoWizard_data()
    {
        QTest::addColumn<bool>("executou");
        // The arguments of IrParaPagina. The "executou" row expects one jump, with argument 3.
        QTest::addColumn<QList<int>>("saltos");
        QTest::newRow("falhou") << false << QList<int>{};
        QTest::newRow("executou") << true << QList<int>{3};
    }

    void botaoWizard()
    {
        QFETCH(bool, executou);
        QFETCH(QList<int>, saltos);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        QList<int> destinos;
        QObject::connect(&f, &TfrmLogoAppForm::IrParaPagina, [&destinos](int d) { destinos << d; });
        // Advancing gives the grid when the run went on, and an empty optional when it failed.
        pagina(TIdPagina::pgExecutaFormato)->avanca = [executou]() -> std::optional<TIdPagina> {
            if (executou)
                return TIdPagina::pgGrid;
            return std::nullopt;
        };
        f.Assistente.WIZARD = QStringLiteral("Gráfico");
        f.MudaPagina(TIdPagina::pgExecutaFormato);
        // Called directly with the button as sender.
        f.bt_WizardClick(ombrix::test::componente<QToolButton>(f, "bt_Wizard"));
        QCOMPARE(destinos, saltos);
        QCOMPARE(f.PaginaAtual(), executou ? TIdPagina::pgGrid : TIdPagina::pgExecutaFormato);
        // Cleared whether or not the run went on.
        QVERIFY(!f.Assistente.SaltoWizard);
    }

    // The menu item stores the page in front as the Wizard target (asking before it
    // replaces another one) and saves the format.
    void menuWizard_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<bool>("resposta");
        QTest::addColumn<QString>("depois");
        QTest::addColumn<int>("perguntas");
        // An empty target is filled without a question.
        QTest::newRow("vazio") << "" << false << "Consulta" << 0;
        // The same target asks nothing and stays.
        QTest::newRow("igual") << "Consulta" << false << "Consulta" << 0;
        // A different target asks; yes replaces it with the page in front.
        QTest::newRow("sobrepor") << "Cubo" << true << "Consulta" << 1;
        // No keeps the old target, yet the format is still saved.
        QTest::newRow("manter") << "Cubo" << false << "Cubo" << 1;
    }

    void menuWizard()
    {
        QFETCH(QString, antes);
        QFETCH(bool, resposta);
        QFETCH(QString, depois);
        QFETCH(int, perguntas);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        f.MudaPagina(TIdPagina::pgGrid);
        // Set after the grid is in front, as the stored target to compare against.
        f.Assistente.WIZARD = antes;
        r.messageAnswers = {resposta ? QMessageBox::Yes : QMessageBox::No};
        f.findChild<QAction *>(QStringLiteral("pmWizard"))->trigger();
        QCOMPARE(f.Assistente.WIZARD, depois);
        QCOMPARE(r.messages.size(), perguntas);
        if (perguntas)
            QCOMPARE(r.messages.first().text, QStringLiteral("Já existe um valor gravado como página padrão para utilização "
                                                             "do botão Wizard. Deseja sobrepor pela página atual?"));
        // In all four rows the page gets exactly one request to save.
        QCOMPARE(pagina(TIdPagina::pgGrid)->acoes, QList<TAcaoPagina>{TAcaoPagina::Salvar});
    }

    // The target is what the page in front answers (the cube page: "Gráfico" while its
    // chart tab is in front).
    void menuWizardPagina_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("alvo");
        // Each row expects the stored target to equal the page's answer verbatim.
        QTest::newRow("cubo, planilha") << int(TIdPagina::pgDecisor) << "Cubo" << "Cubo";
        QTest::newRow("cubo, gráfico") << int(TIdPagina::pgDecisor) << "Gráfico" << "Gráfico";
        QTest::newRow("relatório do cubo") << int(TIdPagina::pgPreview) << "Relatório Cubo" << "Relatório Cubo";
    }
    void menuWizardPagina()
    {
        QFETCH(int, pagina);
        QFETCH(QString, resposta);
        QFETCH(QString, alvo);
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        // An existing, different target, so a question comes; the queued Yes lets it be replaced.
        f.Assistente.WIZARD = QStringLiteral("Consulta");
        r.messageAnswers = {QMessageBox::Yes};
        ::pagina(pg(pagina))->alvo = resposta;
        f.MudaPagina(pg(pagina));
        f.findChild<QAction *>(QStringLiteral("pmWizard"))->trigger();
        QCOMPARE(f.Assistente.WIZARD, alvo);
        // Saving follows on these pages too, once per trigger.
        QCOMPARE(::pagina(pg(pagina))->acoes, QList<TAcaoPagina>{TAcaoPagina::Salvar});
    }

    // Hints go to the status bar's second panel unless its tag is set.
    void dicas()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        QCOMPARE(ombrix::test::componente<QToolButton>(f, "tbVoltar")->toolTip(), QStringLiteral("Retorna para a página anterior"));
        // The save button also opens pm_SalvaFormato as its drop-down menu.
        QCOMPARE(ombrix::test::componente<QToolButton>(f, "tbSalvar")->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(ombrix::test::componente<QToolButton>(f, "tbSalvar")->menu(), ombrix::test::componente<QMenu>(f, "pm_SalvaFormato"));
        // The hint text is taken from tbAvancar's own status tip and sent straight to the form.
        QStatusTipEvent dica(ombrix::test::componente<QToolButton>(f, "tbAvancar")->statusTip());
        QApplication::sendEvent(&f, &dica);
        // The hint is written to StatusPainel1, the bar's second panel.
        QCOMPARE(ombrix::test::componente<QLabel>(f, "StatusPainel1")->text(), QStringLiteral("Confirma a escolha e avança a página"));
        // Once the bar's tag is 1, later hints must leave the panel as it was.
        ombrix::test::componente<QStatusBar>(f, "StatusBar")->setProperty("tag", 1);
        QStatusTipEvent outra(QStringLiteral("outra"));
        QApplication::sendEvent(&f, &outra);
        // The panel still shows the first hint, not "outra".
        QCOMPARE(ombrix::test::componente<QLabel>(f, "StatusPainel1")->text(), QStringLiteral("Confirma a escolha e avança a página"));
    }
};

// Creates the application and runs each private slot in order, feeding each test its _data rows;
// the moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TstAssistente)
#include "tst_assistente.moc"
