#include "cube/qvfpaginadecisor.h"
#include "cube/qvcdialogoscubo.h"
#include "cube/qvcgradepivo.h"
#include "cube/qvctextoscubo.h"
#include "cube/qvfgraficocubo.h"
#include "core/qvufnger_geral.h"
#include "core/qvuregrasassistente.h"

#include "output/qvuplanilhaxls.h"
#include "platform/interaction.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFileInfo>
#include <QMenu>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

using namespace ombrix::cube;

namespace {
// Background for total cells, used both when the grid draws and in the export, so the two look
// alike.
const QColor FundoTotal(248, 244, 214);   // $D6F4F8
// Doubles each '&' so a view or group name shows as typed in menu and button texts instead of
// making a mnemonic: "A&B" becomes "A&&B", which is shown as "A&B".
QString comEscapeDeAtalho(QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); }
} // namespace

// The cube, model and progress object are created first; the widgets and their hooks follow, and
// the model is tied to the cube, grid and areas only once every hook is in place.
TPaginaDecisor::TPaginaDecisor()
    : TPaginaWidget(TIdPagina::pgDecisor), m_cubo(std::make_unique<TPivotCube>()),
      m_modelo(std::make_unique<TGridInfo>()), m_progresso(std::make_unique<TProgressoCubo>(this))
{
    // The names the pivot shows for its functions (the formulas keep the engine's).
    const char *const nomes[] = {"Soma", "Contador", "Média", "Mínimo", "Máximo", "Variação",
                                 "Desvio padrão", "Média padrão", "Distorção", "Curtose", "Mediano"};
    // Both bounds are checked, so a model with fewer function definitions than names renames only
    // the first ones, and any extra definitions keep the names they had.
    for (int i = 0; i < int(std::size(nomes)) && i < m_modelo->FunctionDefs().Count(); ++i)
        m_modelo->FunctionDefs().Items(i).DisplayName = QString::fromUtf8(nomes[i]);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    lb_TituloCubo = new QLabel(this);
    lb_TituloCubo->setObjectName(QStringLiteral("lb_TituloCubo"));
    // Plain text format shows the title exactly as given, with no rich-text interpretation; the
    // same holds for the identification label.
    lb_TituloCubo->setTextFormat(Qt::PlainText);
    QFont f = lb_TituloCubo->font();
    f.setBold(true);
    lb_TituloCubo->setFont(f);
    lb_IdentificacaoCubo = new QLabel(this);
    lb_IdentificacaoCubo->setObjectName(QStringLiteral("lb_IdentificacaoCubo"));
    lb_IdentificacaoCubo->setTextFormat(Qt::PlainText);
    me_FiltrosCubo = new QPlainTextEdit(this);
    me_FiltrosCubo->setObjectName(QStringLiteral("me_FiltrosCubo"));
    me_FiltrosCubo->setReadOnly(true);
    me_FiltrosCubo->setMaximumHeight(42);
    v->addWidget(lb_TituloCubo);
    v->addWidget(lb_IdentificacaoCubo);
    v->addWidget(me_FiltrosCubo);

    // Tab 0 is the spreadsheet and tab 1 the chart, in the order added below; AbaGrafico and
    // AlvoWizard rely on that order.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *planilha = new QWidget(PageControl);
    planilha->setObjectName(QStringLiteral("TabSheet1"));
    auto *vp = new QVBoxLayout(planilha);
    vp->setContentsMargins(0, 0, 0, 0);
    BarraCubo = new QToolBar(planilha);
    BarraCubo->setObjectName(QStringLiteral("BarraCubo"));
    bt_Visoes = new QToolButton(BarraCubo);
    bt_Visoes->setObjectName(QStringLiteral("bt_Visoes"));
    bt_Visoes->setText(TextosCubo::Visoes);
    // InstantPopup opens the views menu as soon as the button is pressed, with no separate arrow.
    bt_Visoes->setPopupMode(QToolButton::InstantPopup);
    MenuVisoes = new QMenu(bt_Visoes);
    MenuVisoes->setObjectName(QStringLiteral("MenuVisoes"));
    bt_Visoes->setMenu(MenuVisoes);
    BarraCubo->addWidget(bt_Visoes);
    // Adds an action to the tool bar, names it so it can be found by object name, and connects it
    // with the page as context, so the connection ends when the page is destroyed.
    auto acao = [this](const QString &texto, const char *nome, auto fn) {
        QAction *a = BarraCubo->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        QObject::connect(a, &QAction::triggered, this, fn);
        return a;
    };
    acao(TextosCubo::SalvarSituacao, "ac_SalvarVisao", [this] { SalvaVisao(); });
    acao(TextosCubo::Sumarios, "ac_Sumarios", [this] { EditaSumarios(); });
    acao(TextosCubo::NovaFormula, "ac_NovaFormula", [this] { NovaFormula(); });
    BarraCubo->addSeparator();
    bt_ExpandeTudo = new QToolButton(BarraCubo);
    bt_ExpandeTudo->setObjectName(QStringLiteral("bt_ExpandeTudo"));
    bt_ExpandeTudo->setText(QStringLiteral("+"));
    bt_ExpandeTudo->setToolTip(TextosCubo::ExpandirTudo);
    bt_ExpandeTudo->setAutoRaise(true);
    bt_RecolheTudo = new QToolButton(BarraCubo);
    bt_RecolheTudo->setObjectName(QStringLiteral("bt_RecolheTudo"));
    bt_RecolheTudo->setText(QStringLiteral("−"));
    bt_RecolheTudo->setToolTip(TextosCubo::RecolherTudo);
    bt_RecolheTudo->setAutoRaise(true);
    BarraCubo->addWidget(bt_ExpandeTudo);
    BarraCubo->addWidget(bt_RecolheTudo);
    // The handlers check the button's enabled state again before walking the nodes.
    QObject::connect(bt_ExpandeTudo, &QToolButton::clicked, this, [this] { bt_ExpandeTudoClick(); });
    QObject::connect(bt_RecolheTudo, &QToolButton::clicked, this, [this] { bt_RecolheTudoClick(); });
    BarraCubo->addSeparator();
    acao(TextosCubo::ExportarPlanilha, "ac_ExportarPlanilha", [this] { ExportaPlanilha(); });
    vp->addWidget(BarraCubo);
    Areas = new TAreasDimensoes(planilha);
    vp->addWidget(Areas);
    CubeGrid = new TGradePivo(planilha);
    vp->addWidget(CubeGrid, 1);
    PageControl->addTab(planilha, TextosCubo::Planilha);
    // The chart of the pivot: built when its tab is shown and while it stays shown.
    Grafico = new TGraficoCubo(PageControl);
    Grafico->setObjectName(QStringLiteral("pg_Grafico"));
    Grafico->SetModelo(m_modelo.get());
    PageControl->addTab(Grafico, TextosCubo::Grafico);
    // The chart is built only when its tab becomes current; going back to the spreadsheet tab does
    // nothing.
    QObject::connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == Grafico)
            Grafico->CarregaGrafico();
    });
    v->addWidget(PageControl, 1);

    // The grid's events, as the frame sets them.
    CubeGrid->OnDrawDataCell = [](const TLabelNode *linha, const TLabelNode *coluna, QColor &fundo) {
        // A cell in a total row or a total column gets the total background; every other cell
        // keeps the grid's default.
        if ((linha && linha->IsTotal()) || (coluna && coluna->IsTotal()))
            fundo = FundoTotal;
    };
    // Blue marks a label with an expand button; the total check comes second, so a total that also
    // has a button ends up purple.
    CubeGrid->OnDrawLabelCell = [this](const TLabelNode *l, QFont &, QColor &cor) {
        if (m_modelo->HasButton(l))
            cor = Qt::blue;
        if (l->IsTotal())
            cor = QColor(0x80, 0x00, 0x80);
    };
    // The grid's right-click handlers pass true for Exibe, so each menu pops up at the global
    // point g.
    CubeGrid->OnMenuRotulo = [this](TLabelNode *l, bool colunas, const QPoint &g) { MenuRotulo(l, colunas, true, g); };
    // The grid reports (column, row), while MenuDados takes the column first and the row last.
    CubeGrid->OnMenuDados = [this](int c, int l, const QPoint &g) { MenuDados(c, true, g, l); };
    CubeGrid->AposAtualizacao = [this](TUpdateCode c) { aposAtualizacao(c); };
    Areas->OnMenuDimensao = [this](int d, const QPoint &g) { MenuDimensao(d, true, g); };
    Areas->OnErro = [this](const QString &m) { avisa(m); };
    // Only the open/closed argument is used: opening a node makes collapse-all available, and
    // closing one makes expand-all available.
    m_modelo->OnExpandDimValue = [this](int, int aberto, int) {
        (aberto ? bt_RecolheTudo : bt_ExpandeTudo)->setEnabled(true);
    };
    // After a dimension moves, the open state of the nodes is not known, so both buttons are
    // enabled.
    m_modelo->AfterMoveDim = [this](int, int, TDimGroup) {
        bt_ExpandeTudo->setEnabled(true);
        bt_RecolheTudo->setEnabled(true);
    };
    // Saving or deleting a view rebuilds the views menu, so its checked item and the button text
    // follow the model.
    m_modelo->OnPivotStateSaved = [this](TGridInfo &, const QString &) { AtualizaMenuVisoes(); };
    m_modelo->OnPivotStateDeleted = [this](TGridInfo &, const QString &) { AtualizaMenuVisoes(); };
    m_modelo->SetCube(m_cubo.get());
    CubeGrid->SetModelo(m_modelo.get());
    Areas->SetModelo(m_modelo.get());
    // With no saved states yet, the menu holds only the save and delete items, and the button
    // shows VisaoNenhuma.
    AtualizaMenuVisoes();
}

// The grid and areas are detached before the model is released: as child widgets they are
// destroyed only later, by the base class, and must not keep a pointer to a freed model.
TPaginaDecisor::~TPaginaDecisor()
{
    CubeGrid->SetModelo(nullptr);
    Areas->SetModelo(nullptr);
    m_modelo.reset();
}

void TPaginaDecisor::Entra(TIdPagina)
{
    // Focus goes to the grid so the keyboard works on the pivot right away.
    CubeGrid->setFocus();
    // A chart tab left in front is drawn for the cube just built.
    if (PageControl->currentWidget() == Grafico)
        Grafico->CarregaGrafico();
}

// The cube report's chart band: the chart of the pivot as it stands, built if its tab was
// never shown.
QImage TPaginaDecisor::ImagemGraficoAtual()
{
    // Built unconditionally, so the image follows the current pivot even when the chart tab was
    // never opened.
    Grafico->CarregaGrafico();
    return Grafico->Imagem(Grafico->TamanhoGrafico());
}

QImage TPaginaDecisor::ImagemDoGrafico(QSize Tamanho)
{
    // A visible chart with values is already kept current by the tab change and by
    // aposAtualizacao, so it is reused; otherwise it is built first.
    if (PageControl->currentWidget() != Grafico || Grafico->Dados().Valores.empty())
        Grafico->CarregaGrafico();
    return Grafico->Imagem(Tamanho);
}

void TPaginaDecisor::avisa(const QString &Texto)
{
    // When something listens to Aviso, the message goes out as that signal; otherwise it is shown
    // in a warning box.
    if (isSignalConnected(QMetaMethod::fromSignal(&TPaginaDecisor::Aviso)))
        emit Aviso(Texto);
    else
        ombrix::interaction().messageBox(this, {Texto, QStringLiteral("Ombrix"), QMessageBox::Warning});
}

void TPaginaDecisor::marcaCuboAlterado()
{
    // Without a change tracker, changes are not recorded.
    if (m_alteracoes)
        m_alteracoes->MarcaCuboAlterado(true);
}

void TPaginaDecisor::aposAtualizacao(TUpdateCode)
{
    // The areas are refreshed after every grid update, during a load too.
    Areas->Atualiza();
    // A layout the user changed is a change of the cube (a build or a restore is not).
    if (!m_carregando)
        marcaCuboAlterado();
    // During PrepareGrafico the chart is left alone; its scope guard does the final refresh.
    if (!m_carregando && PageControl->currentWidget() == Grafico)
        Grafico->CarregaGrafico();
}

QString TPaginaDecisor::VisaoAtual() const
{
    const QString v = m_modelo->CurrentPivotState();
    // An empty state name means no view is selected; it is shown as VisaoNenhuma.
    return v.isEmpty() ? VisaoNenhuma : v;
}

// ---- PrepareGrafico -----------------------------------------------------------------------

void TPaginaDecisor::CanceleGrafico()
{
    // Grafico is checked for null before the cancel is passed on.
    if (Grafico)
        Grafico->CanceleGrafico();
}

// Order matters: the chart is cancelled, hooks are muted, old states are cleared, the cube is
// activated, then each saved view is laid out and saved under its name, the chosen view is
// selected and the value sort is applied; the guard restores everything on exit.
void TPaginaDecisor::PrepareGrafico(const TPreparaCubo &Entrada)
{
    m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Inicio"));
    m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Execute CanceleGrafico"));
    // Any chart work in progress stops before the model under it is rebuilt.
    CanceleGrafico();
    // While set, aposAtualizacao neither marks the cube changed nor reloads the chart.
    m_carregando = true;
    // The grid's look hooks wait until the layout stands; the guard comes back whatever
    // happens (a failed build leaves the page usable).
    auto dados = std::move(CubeGrid->OnDrawDataCell);
    auto rotulos = std::move(CubeGrid->OnDrawLabelCell);
    auto expande = std::move(m_modelo->OnExpandDimValue);
    // The contents of a moved-from std::function are unspecified, so each hook is cleared
    // explicitly.
    CubeGrid->OnDrawDataCell = nullptr;
    CubeGrid->OnDrawLabelCell = nullptr;
    m_modelo->OnExpandDimValue = nullptr;
    // The guard also runs when an exception leaves the method; the hooks come back before
    // layoutChanged, so the final drawing uses the colours again.
    const auto restaura = qScopeGuard([&] {
        CubeGrid->OnDrawDataCell = std::move(dados);
        CubeGrid->OnDrawLabelCell = std::move(rotulos);
        m_modelo->OnExpandDimValue = std::move(expande);
        m_carregando = false;
        CubeGrid->layoutChanged(0);
        Areas->Atualiza();
        AtualizaMenuVisoes();
    });
    // Summary settings are cleared only when visible summaries are given; otherwise the ones
    // already set stay.
    if (!Entrada.SumariosVisiveis.isEmpty()) {
        m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Limpar SummarySettings"));
        m_modelo->SummarySettings().Clear();
    }
    // Views from the previous cube are always dropped and the selection cleared, so none carry
    // over.
    m_modelo->PivotStates().Clear();
    m_modelo->SelectPivotState(QString());
    m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Carregando o Cube"));
    m_cubo->SetActive(true);
    m_modelo->SetCube(m_cubo.get());
    m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Execute FormCreate"));
    bt_ExpandeTudo->setEnabled(true);
    bt_RecolheTudo->setEnabled(true);
    if (Grafico) {
        // The page's log is lent to the chart only for FormCreate and then put back, so the
        // chart's logging outside this build does not change.
        const auto logAntes = Grafico->Log;
        if (m_nomes.Log)
            Grafico->Log = m_nomes.Log;
        Grafico->FormCreate();
        Grafico->Log = logAntes;
    }
    const TCamposCubo &campos = Entrada.Campos;
    // Example: NomesVisao {SemVisao} or {} gives false; {"A"} or {"A","B"} gives true.
    const bool nomeadas = campos.NomesVisao.size() > 1 || (campos.NomesVisao.size() == 1 && campos.NomesVisao[0] != SemVisao);
    QString atual;
    if (campos.Visoes.empty()) {
        // With no saved view there is no value sort; the masks still apply.
        m_modelo->ValueSort().Direction = TValueSortDirection::None;
        // Without a saved view the summaries still show their columns' masks, as the grid
        // shows the same values (grouped thousands).
        m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Execute CarregaMascara"));
        CarregaMascara(*m_modelo, m_nomes);
    } else {
        // Each saved view is laid out in turn on the same model; from version 3 on, its dimensions
        // are placed first.
        for (size_t n = 0; n < campos.Visoes.size(); ++n) {
            const TVisaoCubo &visao = campos.Visoes[n];
            if (Entrada.Versao >= 3)
                PosicioneDimensoes(*m_modelo, m_nomes, visao);
            // Summaries and formulas are loaded once, with the first view; later views reuse them.
            if (n == 0) {
                m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Execute CarregueSumarios"));
                CarregueSumarios(*m_modelo, m_nomes, Entrada.SumariosVisiveis, Entrada.Formulas);
            }
            m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Ajustando layout do cubo"));
            // Widths are applied before the labels open and again after, when opening has added
            // header columns.
            AplicaLarguras(Entrada.Larguras);
            m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Carregue situacao da dimensao"));
            CarregueSituacaoDim(*m_modelo, m_nomes, Entrada.LinhasAbertas, Entrada.ColunasAbertas, visao);
            m_modelo->SummariesChanged(false);
            // Opened labels add header columns: the widths were saved for the opened grid,
            // so they are applied again to it.
            AplicaLarguras(Entrada.Larguras);
            m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Execute CarregaMascara"));
            CarregaMascara(*m_modelo, m_nomes);
            // Before version 3 views are not saved under names, and none stays selected at the
            // end.
            if (Entrada.Versao < 3) {
                atual.clear();
                continue;
            }
            // A view is saved only if it has a name: with 3 views and 2 names, the third is laid
            // out but not saved, and atual is cleared.
            if (nomeadas && int(n) < campos.NomesVisao.size()) {
                m_modelo->SavePivotState(campos.NomesVisao[int(n)]);
                atual = m_modelo->CurrentPivotState();
            } else {
                atual.clear();
            }
        }
        // The stored selected view is chosen; if its name is not among the states (IndexOf gives
        // -1), the first state is used.
        if (nomeadas && Entrada.Versao >= 3 && m_modelo->PivotStates().Count() > 0) {
            int at = m_modelo->PivotStates().IndexOf(campos.VisaoSelecionada);
            if (at < 0)
                at = 0;
            const QString nome = m_modelo->PivotStates().Name(at);
            // Selecting applies the state; the current name is cleared first so that
            // the state of the last view does not hide it.
            m_modelo->SelectPivotState(QString());
            m_modelo->SelectPivotState(nome);
            atual = nome;
        }
        // A type of 2 skips the value sort; other values are clamped into 0..2 before the cast, so
        // -1 becomes 0.
        if (campos.OrdenacaoTipo != 2) {
            TValueSortData &s = m_modelo->ValueSort();
            s.SettingsIndex = campos.OrdenacaoID;
            s.Function = campos.OrdenacaoFuncao;
            s.SubFunction = campos.OrdenacaoSubFuncao;
            s.Direction = TValueSortDirection(std::clamp(campos.OrdenacaoTipo, 0, 2));
            m_modelo->ApplySort();
        }
    }
    // When no named view ended current, the selection is cleared so the menu checks nothing.
    if (atual.isEmpty())
        m_modelo->SelectPivotState(QString());
    m_nomes.log(QStringLiteral("Cubo.PrepareGrafico - Fim"));
}

// ---- the save side ------------------------------------------------------------------------

QString TPaginaDecisor::ObtemLargurasColunas() const
{
    // Widths of every grid column joined with ';', e.g. "80;64;120"; AplicaLarguras reads this
    // form back.
    QStringList l;
    for (int c = 0; c < CubeGrid->ColCount(); ++c)
        l << QString::number(CubeGrid->LarguraColuna(c));
    return l.join(QLatin1Char(';'));
}

void TPaginaDecisor::AplicaLarguras(const QString &Larguras)
{
    // A blank or all-space text restores the default widths.
    if (Larguras.trimmed().isEmpty()) {
        CubeGrid->RestauraLargurasPadrao();
        return;
    }
    // Parsing stops at the first item that is not an integer or once the grid runs out of columns:
    // "80;x;50" sets only column 0, and later columns keep their widths.
    const QStringList itens = Larguras.split(QLatin1Char(';'));
    for (int i = 0; i < itens.size(); ++i) {
        bool ok = false;
        const int w = itens[i].trimmed().toInt(&ok);
        if (!ok || i >= CubeGrid->ColCount())
            break;
        CubeGrid->DefineLarguraColuna(i, w);
    }
}

// True asks for the open column labels, false for the row labels; the page's names go to the
// helper.
QString TPaginaDecisor::ObtemColunasAbertas() const { return ObtemAbertos(*m_modelo, true, &m_nomes); }
QString TPaginaDecisor::ObtemLinhasAbertas() const { return ObtemAbertos(*m_modelo, false, &m_nomes); }

void TPaginaDecisor::ObtemSumariosVisiveis(QStringList &Visiveis, QStringList &Formulas)
{
    // The model and the page's names are passed to the cube helper, which fills both lists.
    ombrix::cube::ObtemSumariosVisiveis(*m_modelo, m_nomes, Visiveis, Formulas);
}

void TPaginaDecisor::SalvaDimensao(TVisaoCubo &Visao, QStringList &Totais, bool SomenteSelecionados)
{
    // Forwards to the cube helper with the model and names; SomenteSelecionados is passed through
    // unchanged.
    ombrix::cube::SalvaDimensao(*m_modelo, m_nomes, SomenteSelecionados, Visao,
                                Totais);
}

// ---- tool bar -----------------------------------------------------------------------------

void TPaginaDecisor::bt_ExpandeTudoClick()
{
    // A call made while the button is disabled does nothing.
    if (bt_ExpandeTudo->isEnabled())
        percorraTodosOsNos(true);
}

void TPaginaDecisor::bt_RecolheTudoClick()
{
    if (bt_RecolheTudo->isEnabled())
        percorraTodosOsNos(false);
}

void TPaginaDecisor::percorraTodosOsNos(bool Abre)
{
    // The expand event stays quiet while every node changes; the buttons are set once.
    auto expande = std::move(m_modelo->OnExpandDimValue);
    // Cleared explicitly after the move, as the moved-from hook's state is unspecified.
    m_modelo->OnExpandDimValue = nullptr;
    try {
        // The guard covers the whole walk and is destroyed before the catch runs.
        TUpdateGuard g(*m_modelo, TUpdateCode::ExpandAll);
        // Column dimensions are walked first, then row dimensions.
        for (const std::vector<int> *area : {&m_modelo->ColumnDims(), &m_modelo->RowDims()})
            for (int d : std::vector<int>(*area)) {
                if (Abre)
                    m_modelo->ExpandAll(m_modelo->DimState(d));
                else
                    m_modelo->CollapseAll(m_modelo->DimState(d));
            }
    } catch (const ombrix::Erro &e) {
        // A layout too large to show (every node open) is refused with its size.
        avisa(e.mensagem());
    }
    // The hook comes back after an error too, as the error is caught above.
    m_modelo->OnExpandDimValue = std::move(expande);
    // After expand-all only collapse stays enabled, and after collapse-all only expand.
    bt_ExpandeTudo->setEnabled(!Abre);
    bt_RecolheTudo->setEnabled(Abre);
}

bool TPaginaDecisor::SalvaVisao(QString Nome)
{
    // A view needs at least one row or column dimension.
    if (m_modelo->RowDims().empty() && m_modelo->ColumnDims().empty()) {
        avisa(TextosCubo::RecusaVisaoSemDimensao);
        return false;
    }
    // With no name given, the user is asked; surrounding spaces are trimmed, and a blank answer or
    // a cancel returns false without saving.
    if (Nome.isEmpty())
        Nome = ombrix::interaction()
                   .inputText(this, {TextosCubo::SalvarSituacao, TextosCubo::SalvarSituacaoComo, QString()})
                   .trimmed();
    if (Nome.isEmpty())
        return false;
    m_modelo->SavePivotState(Nome);
    marcaCuboAlterado();
    AtualizaMenuVisoes();
    return true;
}

void TPaginaDecisor::SelecionaVisao(const QString &Nome)
{
    try {
        // The view already current is applied again: the layout may have changed since.
        TPivotStates &estados = m_modelo->PivotStates();
        const int at = estados.IndexOf(Nome);
        // The name comparison ignores case; an unknown name goes to SelectPivotState.
        if (at >= 0 && estados.Name(at).compare(m_modelo->CurrentPivotState(), Qt::CaseInsensitive) == 0)
            m_modelo->ApplyPivotState(estados.Items(at));
        else
            m_modelo->SelectPivotState(Nome);
    } catch (const ombrix::Erro &e) {
        // A failing selection is reported and the menu is still rebuilt.
        avisa(e.mensagem());
    }
    AtualizaMenuVisoes();
}

void TPaginaDecisor::ExcluiVisao()
{
    const QString atual = m_modelo->CurrentPivotState();
    // Only the current view can be deleted; with none current nothing is removed.
    if (!atual.isEmpty())
        m_modelo->DeletePivotState(atual);
    marcaCuboAlterado();
    AtualizaMenuVisoes();
}

void TPaginaDecisor::AtualizaMenuVisoes()
{
    // The menu is rebuilt from scratch; the old group is deleted and a new one made under the
    // menu, so only one view can be checked.
    MenuVisoes->clear();
    delete m_grupoVisoes;
    m_grupoVisoes = new QActionGroup(MenuVisoes);
    const QString atual = m_modelo->CurrentPivotState();
    TPivotStates &estados = m_modelo->PivotStates();
    for (int i = 0; i < estados.Count(); ++i) {
        const QString nome = estados.Name(i);
        // The text is escaped for display, while the action data and the lambda keep the raw name.
        QAction *a = MenuVisoes->addAction(comEscapeDeAtalho(nome));
        a->setCheckable(true);
        // The check compares with the current name exactly, case included.
        a->setChecked(nome == atual);
        a->setData(nome);
        m_grupoVisoes->addAction(a);
        QObject::connect(a, &QAction::triggered, this, [this, nome] { SelecionaVisao(nome); });
    }
    if (estados.Count() > 0)
        MenuVisoes->addSeparator();
    QAction *salvar = MenuVisoes->addAction(TextosCubo::SalvarSituacao);
    QObject::connect(salvar, &QAction::triggered, this, [this] { SalvaVisao(); });
    QAction *excluir = MenuVisoes->addAction(TextosCubo::ExcluirVisao);
    // Delete is enabled only while a view is current.
    excluir->setEnabled(!atual.isEmpty());
    QObject::connect(excluir, &QAction::triggered, this, [this] { ExcluiVisao(); });
    // Example: current view "A&B" gives button text "Visões: A&&B", shown as "Visões: A&B".
    bt_Visoes->setText(TextosCubo::Visoes + QStringLiteral(": ") + comEscapeDeAtalho(VisaoAtual()));
}

void TPaginaDecisor::EditaSumarios()
{
    TDialogoSumarios d(*m_modelo, this);
    // The dialog's changes reach the model only on OK.
    if (d.exec() == QDialog::Accepted)
        d.Aplica();
}

void TPaginaDecisor::NovaFormula()
{
    // An empty name opens the dialog for a new formula; MenuDados passes an existing one.
    TDialogoFormula d(*m_modelo, {}, this);
    if (d.exec() == QDialog::Accepted) {
        try {
            // A formula the model refuses is reported instead of escaping the slot.
            d.Aplica();
        } catch (const ombrix::Erro &e) {
            avisa(e.mensagem());
        }
    }
}

void TPaginaDecisor::ExportaPlanilha()
{
    const QString arquivo = ombrix::askSaveFileName(this, TextosCubo::ExportarPlanilha, {}, QStringLiteral("Planilha (*.xls)"));
    // An empty name means the dialog was cancelled.
    if (arquivo.isEmpty())
        return;
    // A name typed without an extension gets the spreadsheet's.
    const QString alvo = QFileInfo(arquivo).suffix().isEmpty() ? arquivo + QStringLiteral(".xls") : arquivo;
    const QString erro = ExporteParaExcel(alvo);
    if (!erro.isEmpty()) {
        avisa(erro);
        return;
    }
    // The success message names the file actually written.
    ombrix::interaction().messageBox(this, {QStringLiteral("Arquivo Gerado: ") + alvo, QStringLiteral("Ombrix"),
                                            QMessageBox::Information});
}

// ---- pop-ups ------------------------------------------------------------------------------

QMenu *TPaginaDecisor::MenuDimensao(int Dim, bool Exibe, const QPoint &Onde)
{
    // Each call makes a new menu that deletes itself on close; it is returned so a caller passing
    // Exibe false can show it.
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("MenuDimensao"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    // The actions keep this raw pointer, so the state must outlive the open menu.
    TDimensionState *st = m_modelo->DimState(Dim);
    m->addAction(TextosCubo::Membros, this, [this, Dim] {
        TDialogoMembros d(*m_modelo, Dim, this);
        if (d.exec() == QDialog::Accepted)
            d.Aplica();
    });
    QMenu *ordem = m->addMenu(TextosCubo::Ordem);
    auto *go = new QActionGroup(ordem);
    // The three sort orders, shown as exclusive checks with the current one checked.
    const std::pair<TDimSortType, QString> ordens[] = {{dsDatabase, SortTypeName(dsDatabase)},
                                                       {dsNameAsc, SortTypeName(dsNameAsc)},
                                                       {dsNameDesc, SortTypeName(dsNameDesc)}};
    for (const auto &[t, texto] : ordens) {
        // The binding is copied as t = t because structured bindings cannot be captured directly
        // in a C++17 lambda.
        QAction *a = ordem->addAction(texto, this, [st, t = t] { st->SetSortType(t); });
        a->setCheckable(true);
        a->setChecked(st->SortType() == t);
        go->addAction(a);
    }
    QMenu *total = m->addMenu(TextosCubo::Total);
    auto *gt = new QActionGroup(total);
    // Where the total goes: first, last or hidden, one checked at a time.
    const std::pair<TTotalAppearance, QString> totais[] = {{taFirst, TotalAppearanceName(taFirst)},
                                                           {taLast, TotalAppearanceName(taLast)},
                                                           {taInvisible, TotalAppearanceName(taInvisible)}};
    for (const auto &[t, texto] : totais) {
        QAction *a = total->addAction(texto, this, [st, t = t] { st->SetTotalAppearance(t); });
        a->setCheckable(true);
        a->setChecked(st->TotalAppearance() == t);
        gt->addAction(a);
    }
    if (Exibe)
        m->popup(Onde);
    return m;
}

QMenu *TPaginaDecisor::MenuRotulo(TLabelNode *Rotulo, bool EmColunas, bool Exibe, const QPoint &Onde)
{
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("MenuRotulo"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    // Expand and collapse items appear only for a label with a button: an expanded one offers
    // collapse only, a closed one offers expand if NextButton and expand levels if LevelButton.
    if (m_modelo->HasButton(Rotulo)) {
        if (Rotulo->IsExpanded())
            m->addAction(TextosCubo::Recolher, this, [this, Rotulo, EmColunas] { m_modelo->CollapseNode(Rotulo, EmColunas); });
        else {
            if (Rotulo->NextButton)
                m->addAction(TextosCubo::Expandir, this,
                             [this, Rotulo, EmColunas] { m_modelo->ExpandNode(Rotulo, EmColunas, false); });
            if (Rotulo->LevelButton)
                m->addAction(TextosCubo::ExpandirNiveis, this,
                             [this, Rotulo, EmColunas] { m_modelo->ExpandNode(Rotulo, EmColunas, true); });
        }
        m->addSeparator();
    }
    // Total labels get no hide, group or members items.
    if (!Rotulo->IsTotal()) {
        TDimensionState *st = Rotulo->State;
        const int no = Rotulo->Node;
        m->addAction(TextosCubo::EsconderMembro, this, [st, no] {
            st->HideSubtree(no);
            // The flag passed is true when the dimension is in the page area.
            st->ApplyMemberChange(st->Area() == dgPage);
        });
        m->addAction(TextosCubo::EsconderAbaixo, this,
                     [this, Rotulo, EmColunas] { m_modelo->HideFollowingSiblings(Rotulo, EmColunas); });
        m->addAction(TextosCubo::EsconderExceto, this, [this, Rotulo, EmColunas] { m_modelo->HideAllExcept(Rotulo, EmColunas); });
        // The caption uses the count read before push_back, the index the count read after: with 2
        // groups the caption ends " 2", and if the push raises the count to 3, index 2 goes to
        // GroupFollowingSiblings.
        m->addAction(TextosCubo::AgruparAbaixo, this, [this, Rotulo, EmColunas, st] {
            TDimMember *g = st->CreateMember(nullptr);
            g->Group = true;
            g->Caption = TextosCubo::NovoGrupo + QStringLiteral(" %1").arg(st->GroupCount());
            st->GroupTree().push_back(std::unique_ptr<TDimMember>(g));
            m_modelo->GroupFollowingSiblings(Rotulo, EmColunas, st->GroupCount() - 1);
        });
        if (st->GroupCount() > 0) {
            QMenu *grupos = m->addMenu(TextosCubo::MoverParaGrupo);
            // One item per existing group, its caption escaped.
            for (int g = 0; g < st->GroupCount(); ++g)
                grupos->addAction(comEscapeDeAtalho(st->GroupTree()[size_t(g)]->Caption), this,
                                  [this, Rotulo, g] { m_modelo->MoveLabelToGroup(Rotulo, g); });
        }
        m->addSeparator();
        // The label's dimension is copied into the lambda, so the dialog does not read Rotulo when
        // triggered.
        m->addAction(TextosCubo::Membros, this, [this, d = Rotulo->Dim] {
            TDialogoMembros dlg(*m_modelo, d, this);
            if (dlg.exec() == QDialog::Accepted)
                dlg.Aplica();
        });
    }
    if (Exibe)
        m->popup(Onde);
    return m;
}

QMenu *TPaginaDecisor::MenuDados(int ColunaDados, bool Exibe, const QPoint &Onde, int LinhaDados)
{
    auto *m = new QMenu(this);
    m->setObjectName(QStringLiteral("MenuDados"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    // Out parameters filled by GetColumnSummary: the summary's settings index, sub-function and
    // function.
    int s = 0, sub = 0, f = 0;
    // Sort, formula and fact items appear only when the column maps to a summary; the summaries
    // and new-formula items are added in every case.
    if (m_modelo->GetColumnSummary(ColunaDados, s, sub, f)) {
        // A negative row means the menu was not opened on a cell, so there is no facts item.
        if (LinhaDados >= 0) {
            // Calculated summaries and empty cells have no facts to list.
            const TSummaryInfo *item = m_modelo->SummarySettings().FindBySettingsIndex(s);
            double v = 0;
            QAction *fatos = m->addAction(TextosCubo::RegistrosCelula, this,
                                          [this, LinhaDados, ColunaDados] { CubeGrid->MostraFatos(LinhaDados, ColunaDados); });
            // Facts are listed only for a summary that is not calculated and a cell that has a
            // value.
            fatos->setEnabled(item && !item->IsCalculated() && m_modelo->GetDataCellValue(LinhaDados, ColunaDados, v));
            m->addSeparator();
        }
        QMenu *ordem = m->addMenu(TextosCubo::OrdenarValores);
        // Makes this column's leaf the sort path, copies the column's summary indices into the
        // sort data, then applies it; every direction item, "no order" included, goes through
        // here.
        auto ordena = [this, ColunaDados, s, sub, f](TValueSortDirection d) {
            m_modelo->SetValueSortPath(m_modelo->DataColumnLeaf(ColunaDados));
            TValueSortData &v = m_modelo->ValueSort();
            v.SettingsIndex = s;
            v.Function = f;
            v.SubFunction = sub;
            v.Direction = d;
            m_modelo->ApplySort();
        };
        ordem->addAction(TextosCubo::OrdemCrescente, this, [ordena] { ordena(TValueSortDirection::Ascending); });
        ordem->addAction(TextosCubo::OrdemDecrescente, this, [ordena] { ordena(TValueSortDirection::Descending); });
        ordem->addAction(TextosCubo::SemOrdemValor, this, [ordena] { ordena(TValueSortDirection::None); });
        // Editing or deleting a formula is offered only for a calculated summary; its field name
        // is copied into the lambdas.
        if (const TSummaryInfo *item = m_modelo->SummarySettings().FindBySettingsIndex(s); item && item->IsCalculated()) {
            const QString nome = item->FieldName;
            m->addAction(TextosCubo::TituloFormula + QStringLiteral("..."), this, [this, nome] {
                TDialogoFormula d(*m_modelo, nome, this);
                if (d.exec() == QDialog::Accepted)
                    d.Aplica();
            });
            m->addAction(TextosCubo::ExcluirFormula, this, [this, nome] { m_modelo->SummarySettings().RemoveCalculated(nome); });
        }
    }
    // Present on every data menu, whether the column maps to a summary or not.
    m->addAction(TextosCubo::Sumarios, this, [this] { EditaSumarios(); });
    m->addAction(TextosCubo::NovaFormula, this, [this] { NovaFormula(); });
    if (Exibe)
        m->popup(Onde);
    return m;
}

// ---- export -------------------------------------------------------------------------------

QString TPaginaDecisor::ExporteParaExcel(const QString &Arquivo)
{
    using namespace ombrix::planilha;
    // Cells are collected into one sheet, then written together by GraveXls.
    TPlanilhaXls p;
    // The grid gives the header sizes, legends and widths, the model the labels and values.
    const TGradePivo &g = *CubeGrid;
    // Every cell in Arial 10 with its borders; labels in the grid's colours (blue for a
    // label that opens, purple for a total).
    auto celula = [&p](int l, int c, const QVariant &v, bool negrito, const QColor &fundo = {}, const QString &mascara = {},
                       const QColor &texto = {}) {
        // Each cell is in Arial 10 with borders; an empty colour or mask leaves that attribute
        // unset.
        TCelulaXls x;
        x.Linha = l;
        x.Coluna = c;
        x.Valor = v;
        x.Negrito = negrito;
        x.CorFundo = fundo;
        x.Mascara = mascara;
        x.Fonte = QStringLiteral("Arial");
        x.TamanhoFonte = 10;
        x.CorTexto = texto;
        x.Bordas = true;
        p.Celulas.push_back(x);
    };
    // The same colour rule as OnDrawLabelCell, so the file matches the screen.
    auto corRotulo = [this](const TLabelNode *l) {
        QColor cor;
        if (m_modelo->HasButton(l))
            cor = Qt::blue;
        if (l->IsTotal())
            cor = QColor(0x80, 0x00, 0x80);
        return cor;
    };
    // Dimension captions in the corner.
    for (const TCaptionNode &c : m_modelo->RowCaptions())
        celula(c.Top, c.Left, c.State ? c.State->DisplayName() : QString(), true);
    // Caption nodes with no state are written with empty text at their position.
    for (const TCaptionNode &c : m_modelo->ColumnCaptions())
        celula(c.Top, c.Left, c.State ? c.State->DisplayName() : QString(), true);
    // Labels: each in the top-left cell of its block.
    std::function<void(const TLabelNodes &)> rotulos = [&](const TLabelNodes &nos) {
        // The recursion goes through std::function because a lambda cannot name itself; only the
        // children of expanded labels are visited.
        for (const auto &l : nos) {
            // A label whose block spans no columns (Right < Left) is not written, but its open
            // children still are.
            if (l->Right >= l->Left)
                celula(l->Top, l->Left, m_modelo->LabelCaption(l.get()), true, l->IsTotal() ? FundoTotal : QColor(), {},
                       corRotulo(l.get()));
            if (l->IsExpanded())
                rotulos(l->Children);
        }
    };
    rotulos(m_modelo->ColumnTree());
    rotulos(m_modelo->RowTree());
    // With no data columns per leaf, no data cells or legends are written.
    const int dados = m_modelo->DataColumnsPerLeaf() > 0 ? m_modelo->DataColumnCount() : 0;
    // Legend rows fill the header rows below the column labels: with 4 header rows and 3 label
    // rows, legends go on row 3.
    for (int d = 0; d < dados; ++d)
        for (int prof = 0; prof < g.LinhasCabecalho() - g.LinhasRotuloColuna(); ++prof)
            celula(g.LinhasRotuloColuna() + prof, g.ColunasCabecalho() + d, g.LegendaDados(d, prof), true);
    // Row leaf r goes to sheet row LinhasCabecalho + r, data column d to sheet column
    // ColunasCabecalho + d.
    for (int r = 0; r < m_modelo->RowLeafCount(); ++r) {
        const TLabelNode *folha = m_modelo->RowLeaf(r);
        for (int d = 0; d < dados; ++d) {
            double v = 0;
            const TLabelNode *coluna = m_modelo->DataColumnLeaf(d);
            const bool total = (folha && folha->IsTotal()) || (coluna && coluna->IsTotal());
            // Empty cells are written empty, not as zero.
            if (!m_modelo->GetDataCellValue(r, d, v)) {
                // An empty total cell is still written, to carry the total background.
                if (total)
                    celula(g.LinhasCabecalho() + r, g.ColunasCabecalho() + d, QVariant(), false, FundoTotal);
                continue;
            }
            int s = 0, sub = 0, f = 0;
            QString mascara;
            // The mask comes from the sub-function of the column's summary function; a column with
            // no summary keeps no mask.
            if (m_modelo->GetColumnSummary(d, s, sub, f))
                if (const TSummaryInfo *i = m_modelo->SummarySettings().FindBySettingsIndex(s))
                    mascara = i->Functions[size_t(f)].Sub[size_t(sub)].FormatString;
            celula(g.LinhasCabecalho() + r, g.ColunasCabecalho() + d, v, false, total ? FundoTotal : QColor(), mascara);
        }
    }
    for (int c = 0; c < g.ColCount(); ++c)
        p.LargurasColunas.push_back(g.LarguraColuna(c) / 7.0);
    QString erro;
    // GraveXls's own message is preferred; a generic one naming the file is used when it gives
    // none.
    if (!GraveXls(Arquivo, {p}, &erro))
        return erro.isEmpty() ? QStringLiteral("Não foi possível gerar o arquivo: ") + Arquivo : erro;
    return {};
}

bool TPaginaDecisor::TrataAcao(TAcaoPagina Acao)
{
    // Print goes to ImpressaoPedida when connected; every other action, and print with no
    // listener, goes to the base page.
    if (Acao == TAcaoPagina::Imprimir && isSignalConnected(QMetaMethod::fromSignal(&TPaginaDecisor::ImpressaoPedida))) {
        emit ImpressaoPedida();
        return true;
    }
    return TPaginaWidget::TrataAcao(Acao);
}

// These names are the ones the build, the save side and the logs pass to the cube helpers.
void TPaginaDecisor::PrepareConsulta(const ombrix::cube::TNomesCubo &NomesCubo) { m_nomes = NomesCubo; }

void TPaginaDecisor::DefinaTextos(const QString &Titulo, const QString &Identificacao, const QString &Filtros)
{
    lb_TituloCubo->setText(Titulo);
    lb_IdentificacaoCubo->setText(Identificacao);
    // The filters go into the read-only text box, which may scroll when long.
    me_FiltrosCubo->setPlainText(Filtros);
}

int TPaginaDecisor::LarguraColuna(int Coluna) const { return CubeGrid->LarguraColuna(Coluna); }

// Asks the grid to lay itself out again with code 6.
void TPaginaDecisor::RefacaGrade() { CubeGrid->layoutChanged(6); }

// Index 1 is the chart tab added in the constructor.
QWidget *TPaginaDecisor::AbaGrafico() const { return PageControl ? PageControl->widget(1) : nullptr; }

QString TPaginaDecisor::AlvoWizard()
{
    // The last argument is true when any tab but the spreadsheet is current.
    return TextoWizardPagina(static_cast<int>(Id()), false, PageControl && PageControl->currentIndex() != 0);
}

void TPaginaDecisor::MostreProximaAba()
{
    // Moves to the next tab and stays put on the last one.
    if (PageControl && PageControl->currentIndex() + 1 < PageControl->count())
        PageControl->setCurrentIndex(PageControl->currentIndex() + 1);
}
