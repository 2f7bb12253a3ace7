/*
 * Builds the order page (page 6) and the synthesis page (page 7) over one shared TOrdemConsulta,
 * plus free helpers for a panel inside a holder, its centring and a labelled combo. Each page puts
 * its controls on a panel inside a holder so the panel can be lent to the run page. A
 * TPainelListas shows one list of the order object as two grids, available and selected. Each grid
 * is backed by a TModeloListaColunas that copies its rows from Ordem.Lista on Recarrega. Buttons,
 * double clicks and direction edits hand their changes to Ordem. Its ListasMudaram signal reloads
 * the panel's grids and the page's options, so the widgets keep no state of their own beyond
 * selection.
 */
#include "query/qvfpaginaordem.h"

#include "core/qvcfnger.h"
#include "core/qvfimage.h"
#include "core/qvufnger_tipos.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kCrescente = QStringLiteral("Crescente");
const QString kDecrescente = QStringLiteral("Decrescente");

// Column 0 is the origin table name, column 1 the caption, and any other column the ORDERBY text.
const QString &textoDaColuna(const TLinhaColuna &l, int Coluna)
{
    return Coluna == 0 ? l.NOMTAB : Coluna == 1 ? l.CAPTION : l.ORDERBY;
}


} // namespace

// Pagina gets a zero-margin layout holding the holder, and the holder gets one holding the panel.
// The panel comes back through Painel and the holder as the result. Passing Pagina to QVBoxLayout
// installs it as the page's layout, so the page must have none yet.
QWidget *PainelEmPai(QWidget *Pagina, const QString &NomePai, const QString &Nome, QWidget **Painel)
{
    auto *pai = new QWidget(Pagina);
    pai->setObjectName(NomePai);
    auto *lp = new QVBoxLayout(Pagina);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(pai);
    *Painel = new QWidget(pai);
    (*Painel)->setObjectName(Nome);
    auto *l = new QVBoxLayout(pai);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(*Painel);
    return pai;
}

void AjustaPainelAoFundo(QWidget *Pai, QWidget *Painel, int Largura, int Altura)
{
    // The holder is centred by the panel's width, keeps its y and width, and takes the full
    // height. The panel then starts 6 pixels down and fills the rest. For example, Largura 800
    // with a 600-wide panel puts the holder at x 100.
    Pai->setGeometry(Largura / 2 - Painel->width() / 2, Pai->y(), Pai->width(), Altura);
    Painel->setGeometry(Painel->x(), 6, Painel->width(), Pai->height() - 6);
}

QComboBox *ComboComRotulo(QWidget *Pai, QLayout *Layout, const QString &Nome, const QString &Rotulo)
{
    auto *linha = new QHBoxLayout;
    auto *r = new QLabel(Rotulo, Pai);
    auto *c = new QComboBox(Pai);
    c->setObjectName(Nome);
    r->setBuddy(c);
    linha->addWidget(r);
    linha->addWidget(c, 1);
    // Layout is cast to QBoxLayout, so callers must pass a box layout.
    static_cast<QBoxLayout *>(Layout)->addLayout(linha);
    return c;
}

// ---- the model of a side of a list -------------------------------------------------------------

TModeloListaColunas::TModeloListaColunas(TOrdemConsulta &Ordem, TListaColuna Lista, bool Destino, bool ComDirecao,
                                         QObject *parent)
    : QAbstractTableModel(parent), m_ordem(Ordem), m_lista(Lista), m_destino(Destino), m_comDirecao(ComDirecao)
{
}

int TModeloListaColunas::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int TModeloListaColunas::columnCount(const QModelIndex &parent) const
{
    // The direction column exists only on a selected side built with ComDirecao.
    return parent.isValid() ? 0 : (m_comDirecao ? 3 : 2);
}

QVariant TModeloListaColunas::data(const QModelIndex &Indice, int Papel) const
{
    // rowCount() with its default parent gives the list size.
    if (!Indice.isValid() || Indice.row() >= rowCount())
        return {};
    const QString &texto = textoDaColuna(m_linhas.at(Indice.row()), Indice.column());
    if (Papel == Qt::DisplayRole || Papel == Qt::EditRole) {
        // Column 2 shows "Decrescente" only for exactly "DESC" and "Crescente" for anything else,
        // empty included. The edit role gives the raw text.
        if (Indice.column() == 2)
            return Papel == Qt::EditRole ? texto : (texto == QLatin1String("DESC") ? kDecrescente : kCrescente);
        return texto;
    }
    // An empty origin cell is drawn hatched.
    if (Papel == Qt::BackgroundRole && Indice.column() == 0 && texto.isEmpty())
        return QBrush(Qt::black, Qt::BDiagPattern);
    return {};
}

QVariant TModeloListaColunas::headerData(int Secao, Qt::Orientation Orientacao, int Papel) const
{
    if (Orientacao != Qt::Horizontal || Papel != Qt::DisplayRole)
        return {};
    static const char *const titulos[] = {"Origem", "Campo", "Ordenação"};
    return Secao >= 0 && Secao < 3 ? QString::fromUtf8(titulos[Secao]) : QVariant();
}

Qt::ItemFlags TModeloListaColunas::flags(const QModelIndex &Indice) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Indice);
    // Only the direction column is editable; the grid's edit triggers decide whether editing is
    // ever offered.
    if (Indice.column() == 2)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TModeloListaColunas::setData(const QModelIndex &Indice, const QVariant &Valor, int Papel)
{
    if (Papel != Qt::EditRole || Indice.column() != 2)
        return false;
    // The direction goes to Ordem through DefineDirecao, and m_linhas keeps the old text until the
    // next Recarrega.
    m_ordem.DefineDirecao(Indice.row(), Valor.toString());
    return true;
}

void TModeloListaColunas::Recarrega()
{
    // A full reset, since the whole list is copied anew.
    beginResetModel();
    m_linhas = m_ordem.Lista(m_lista, m_destino);
    endResetModel();
}

QWidget *TDelegadoDirecao::createEditor(QWidget *Pai, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *c = new QComboBox(Pai);
    c->setObjectName(QStringLiteral("wwDBComboBoxORDEM"));
    // The item data holds the stored value, ASC or DESC, and the text is what is shown.
    c->addItem(kCrescente, QStringLiteral("ASC"));
    c->addItem(kDecrescente, QStringLiteral("DESC"));
    return c;
}

void TDelegadoDirecao::setEditorData(QWidget *Editor, const QModelIndex &Indice) const
{
    auto *c = static_cast<QComboBox *>(Editor);
    // An empty or unknown value (findData gives -1) falls back to the first item, Crescente.
    c->setCurrentIndex(std::max(0, c->findData(Indice.data(Qt::EditRole))));
}

void TDelegadoDirecao::setModelData(QWidget *Editor, QAbstractItemModel *Modelo, const QModelIndex &Indice) const
{
    // The chosen item's data is written, so the model receives "ASC" or "DESC".
    Modelo->setData(Indice, static_cast<QComboBox *>(Editor)->currentData(), Qt::EditRole);
}

// ---- the grids ----------------------------------------------------------------------------------

TGradeColunas::TGradeColunas(QWidget *parent) : QTableView(parent)
{
    // Whole-row extended selection. AllEditTriggers opens an editor on any trigger wherever the
    // model allows editing.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void TGradeColunas::setModel(QAbstractItemModel *Modelo)
{
    QTableView::setModel(Modelo);
    // The selection model exists only after QTableView::setModel, so the connection must follow
    // it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TGradeColunas::selecaoMudou);
    // A reset clears the recorded pick order, because the old row numbers no longer apply.
    connect(Modelo, &QAbstractItemModel::modelReset, this, [this] { m_ordem.clear(); });
}

void TGradeColunas::selecaoMudou(const QItemSelection &Selecionadas, const QItemSelection &Desfeitas)
{
    // A row leaves m_ordem only when no cell of it is still selected.
    for (const QModelIndex &i : Desfeitas.indexes())
        if (!selectionModel()->isRowSelected(i.row(), {}))
            m_ordem.removeAll(i.row());
    // Newly selected rows are appended once each, so picking rows 4, then 1, then 2 records 4, 1,
    // 2.
    for (const QItemSelectionRange &r : Selecionadas)
        for (int l = r.top(); l <= r.bottom(); ++l)
            if (!m_ordem.contains(l))
                m_ordem << l;
}

TPainelListas::TPainelListas(TOrdemConsulta &Ordem, TListaColuna Lista, const QString &Prefixo, bool ComDirecao,
                             QWidget *parent)
    : QWidget(parent), m_ordem(Ordem), m_lista(Lista)
{
    setObjectName(Prefixo + QStringLiteral("Listas"));
    // The origin side never has the direction column; the selected side has it when ComDirecao is
    // set.
    m_origem = new TModeloListaColunas(Ordem, Lista, false, false, this);
    m_destino = new TModeloListaColunas(Ordem, Lista, true, ComDirecao, this);
    GridOrigem = new TGradeColunas(this);
    GridOrigem->setObjectName(Prefixo + QStringLiteral("GridOrigem"));
    GridOrigem->setModel(m_origem);
    GridDestino = new TGradeColunas(this);
    GridDestino->setObjectName(Prefixo + QStringLiteral("GridDestino"));
    GridDestino->setModel(m_destino);
    // With a direction, column 2 of the selected grid edits through the combo delegate. Without
    // one, that grid is read-only, as the origin grid always is.
    if (ComDirecao)
        GridDestino->setItemDelegateForColumn(2, new TDelegadoDirecao(GridDestino));
    else
        GridDestino->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridOrigem->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Makes a tool button named Prefixo plus Nome, with its text as the fallback. The icon from
    // the image store is set only when one is found.
    auto botao = [this, &Prefixo](const QString &Nome, const QString &Texto, const QString &Imagem) {
        auto *b = new QToolButton(this);
        b->setObjectName(Prefixo + Nome);
        b->setText(Texto);
        b->setToolTip(Texto);
        const QIcon i = TfrmImage::Instancia().Botao(Imagem);
        if (!i.isNull())
            b->setIcon(i);
        return b;
    };
    IncluiUm = botao(QStringLiteral("IncluiUm"), QStringLiteral(">"), QStringLiteral("DIREITA"));
    IncluiTodos = botao(QStringLiteral("IncluiTodos"), QStringLiteral(">>"), QStringLiteral("AVANCA"));
    ExcluiUm = botao(QStringLiteral("ExcluiUm"), QStringLiteral("<"), QStringLiteral("ESQUERDA"));
    ExcluiTodos = botao(QStringLiteral("ExcluiTodos"), QStringLiteral("<<"), QStringLiteral("INICIO"));
    connect(IncluiUm, &QToolButton::clicked, this, &TPainelListas::IncluiUmClick);
    connect(IncluiTodos, &QToolButton::clicked, this, &TPainelListas::IncluiTodosClick);
    connect(ExcluiUm, &QToolButton::clicked, this, &TPainelListas::ExcluiUmClick);
    connect(ExcluiTodos, &QToolButton::clicked, this, &TPainelListas::ExcluiTodosClick);
    connect(GridOrigem, &QAbstractItemView::doubleClicked, this, &TPainelListas::IncluiUmClick);
    // A double click on the direction column edits it instead of removing the row.
    connect(GridDestino, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() != 2)
            ExcluiUmClick();
    });

    auto *botoes = new QVBoxLayout;
    botoes->addStretch(1);
    for (QToolButton *b : {IncluiUm, IncluiTodos, ExcluiUm, ExcluiTodos})
        botoes->addWidget(b);
    botoes->addStretch(1);
    auto *l = new QGridLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Campos disponíveis"), this), 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Campos selecionados"), this), 0, 2);
    l->addWidget(GridOrigem, 1, 0);
    l->addLayout(botoes, 1, 1);
    l->addWidget(GridDestino, 1, 2);

    // Any change to Ordem's lists reloads both sides and the button states.
    connect(&Ordem, &TOrdemConsulta::ListasMudaram, this, &TPainelListas::Atualiza);
    Atualiza();
}

void TPainelListas::Atualiza()
{
    m_origem->Recarrega();
    m_destino->Recarrega();
    // The include buttons need available rows; the exclude buttons need selected rows.
    const bool origem = m_origem->rowCount() > 0, destino = m_destino->rowCount() > 0;
    IncluiUm->setEnabled(origem);
    IncluiTodos->setEnabled(origem);
    ExcluiUm->setEnabled(destino);
    ExcluiTodos->setEnabled(destino);
}

void TPainelListas::IncluiUmClick()
{
    // Uses the grid's selected rows, or the current row when none are selected; with neither,
    // nothing happens.
    QList<int> linhas = GridOrigem->Selecionadas();
    if (linhas.isEmpty() && GridOrigem->currentIndex().isValid())
        linhas << GridOrigem->currentIndex().row();
    if (linhas.isEmpty())
        return;
    // When AceitaIncluirUm is set it can veto the move. It receives the current row, or the first
    // selected row when there is no current index.
    if (AceitaIncluirUm && !AceitaIncluirUm(GridOrigem->currentIndex().isValid() ? GridOrigem->currentIndex().row()
                                                                                 : linhas.first()))
        return;
    // The rows go to MovaLinhas in pick order; true moves them to the selected side.
    m_ordem.MovaLinhas(m_lista, true, linhas);
}

void TPainelListas::IncluiTodosClick() { m_ordem.MovaTodas(m_lista, true); }

void TPainelListas::ExcluiUmClick()
{
    QList<int> linhas = GridDestino->Selecionadas();
    if (linhas.isEmpty() && GridDestino->currentIndex().isValid())
        linhas << GridDestino->currentIndex().row();
    if (!linhas.isEmpty())
        m_ordem.MovaLinhas(m_lista, false, linhas);
}

void TPainelListas::ExcluiTodosClick() { m_ordem.MovaTodas(m_lista, false); }

// ---- page 6 -----------------------------------------------------------------------------------------

TPaginaOrdem::TPaginaOrdem(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem)
    : TPaginaWidget(TIdPagina::pgOrder), m_ambiente(Ambiente), m_ordem(Ordem)
{
    // Page 6 holds the lists with a direction column, the start-table combo, the rule check box
    // and the break-percentage footer.
    PanelOrdemPai = PainelEmPai(this, QStringLiteral("PanelOrdemPai"), QStringLiteral("PanelOrdem"), &PanelOrdem);
    auto *l = new QVBoxLayout(PanelOrdem);
    Listas = new TPainelListas(Ordem, TListaColuna::Ordem, QStringLiteral("Ord"), true, PanelOrdem);
    l->addWidget(Listas, 1);
    cb_InicioBusca = ComboComRotulo(PanelOrdem, l, QStringLiteral("cb_InicioBusca"), QStringLiteral("Iniciar busca por:"));
    // activated fires only on a user's choice, so refilling the combo in code does not write back.
    connect(cb_InicioBusca, &QComboBox::activated, this,
            [this](int i) { m_ordem.Opcoes.InicioBusca = cb_InicioBusca->itemData(i).toString(); });
    ck_Regra = new QCheckBox(QStringLiteral("Busca por Regra"), PanelOrdem);
    ck_Regra->setObjectName(QStringLiteral("ck_Regra"));
    l->addWidget(ck_Regra);
    connect(ck_Regra, &QCheckBox::toggled, this, [this](bool v) { m_ordem.Opcoes.Regra = v; });
    pnRodapeOrdem = new QWidget(PanelOrdem);
    pnRodapeOrdem->setObjectName(QStringLiteral("pnRodapeOrdem"));
    auto *lr = new QVBoxLayout(pnRodapeOrdem);
    lr->setContentsMargins(0, 0, 0, 0);
    cb_ApresentarQuebra = ComboComRotulo(pnRodapeOrdem, lr, QStringLiteral("cb_ApresentarQuebra"),
                                         QStringLiteral("Apresentar % por quebra (Até):"));
    // The break choice is stored as the combo position within ItensQuebra.
    connect(cb_ApresentarQuebra, &QComboBox::activated, this, [this](int i) { m_ordem.IndiceQuebra = i; });
    l->addWidget(pnRodapeOrdem);
    connect(&Ordem, &TOrdemConsulta::ListasMudaram, this, &TPaginaOrdem::atualiza);
    atualiza();
}

// "Automática" and the sources of the query (their entries' texts, their codes as the
// values); the start table of the options chosen, "Automática" when it is no source.
void TPaginaOrdem::preenchaInicioBusca()
{
    // The blocker keeps the clear and refill from signalling.
    const QSignalBlocker b(cb_InicioBusca);
    cb_InicioBusca->clear();
    cb_InicioBusca->addItem(QStringLiteral("Automática"), QString());
    if (const TAssistenteConsulta *a = m_ambiente.Assistente) {
        const QStringList textos = a->Modelo.TextosFontes(), codigos = a->Modelo.CodigosFontes();
        for (int i = 0; i < textos.size() && i < codigos.size(); ++i)
            cb_InicioBusca->addItem(textos.at(i), codigos.at(i));
    }
    // An empty start table shows "Automática". A code that is no longer among the sources
    // (findData gives -1) is cleared from the options and also shows "Automática". For example, a
    // saved "PED" after that source is removed gives -1, and then index 0.
    const int i = m_ordem.Opcoes.InicioBusca.isEmpty() ? 0 : cb_InicioBusca->findData(m_ordem.Opcoes.InicioBusca);
    if (i < 0)
        m_ordem.Opcoes.InicioBusca.clear();
    cb_InicioBusca->setCurrentIndex(std::max(0, i));
}

void TPaginaOrdem::atualiza()
{
    preenchaInicioBusca();
    {
        const QSignalBlocker b(cb_ApresentarQuebra);
        cb_ApresentarQuebra->clear();
        cb_ApresentarQuebra->addItems(m_ordem.ItensQuebra);
        cb_ApresentarQuebra->setCurrentIndex(m_ordem.IndiceQuebra);
    }
    // The blocker keeps the saved value from running the toggled handler.
    const QSignalBlocker b(ck_Regra);
    ck_Regra->setChecked(m_ordem.Opcoes.Regra);
}

void TPaginaOrdem::Entra(TIdPagina)
{
    const TContextoSessao *c = m_ambiente.Assistente ? m_ambiente.Assistente->Contexto : nullptr;
    // The footer shows on the server build, or when the assistant's context dialect is Oracle.
    // Without a context only EhServidor counts.
    const bool oracle = c && c->codigo() == TCodigoDialeto::Oracle;
    pnRodapeOrdem->setVisible(EhServidor() || oracle);
    // Both grids and the options are reloaded on each entry.
    Listas->Atualiza();
    atualiza();
}

// ---- page 7 -----------------------------------------------------------------------------------------

TPaginaSintese::TPaginaSintese(const TAmbienteConsulta &Ambiente, TOrdemConsulta &Ordem)
    : TPaginaWidget(TIdPagina::pgGroup), m_ambiente(Ambiente), m_ordem(Ordem)
{
    PanelSintesePai =
        PainelEmPai(this, QStringLiteral("PanelSintesePai"), QStringLiteral("PanelSintese"), &PanelSintese);
    auto *l = new QVBoxLayout(PanelSintese);
    Listas = new TPainelListas(Ordem, TListaColuna::Sintese, QStringLiteral("Grp"), false, PanelSintese);
    // Ordem can refuse a single inclusion into the synthesis list, given the row position that
    // IncluiUmClick passes.
    Listas->AceitaIncluirUm = [this](int Posicao) { return m_ordem.AceitaSinteseUm(Posicao); };
    l->addWidget(Listas, 1);
    cb_MostraProporcao =
        ComboComRotulo(PanelSintese, l, QStringLiteral("cb_MostraProporcao"), QStringLiteral("Proporcionalidade:"));
    cb_MostraProporcao->addItems({QStringLiteral("Apresentar Proporção"), QStringLiteral("Não Apresentar")});
    connect(cb_MostraProporcao, &QComboBox::activated, this,
            [this](int i) { m_ordem.Opcoes.MostraProporcao = MostraProporcaoDoItem(i); });

    auto *linha = new QHBoxLayout;
    auto *rotulo = new QLabel(QStringLiteral("Contadores:"), PanelSintese);
    cb_Contadores = new TMaisComboBox(PanelSintese);
    cb_Contadores->setObjectName(QStringLiteral("cb_Contadores"));
    cb_Contadores->SetMapList(true);
    cb_Contadores->SetTipoCombo(TQVTipoCombo::tcQVDialog);
    // The dialog shows the selection, and Ordem hears of it only when the chosen counters differ
    // from those before.
    cb_Contadores->AoDialogoPersonalizado = [this](TComboMultiplaEscolha *c) {
        const QStringList antes = c->Selecionados();
        c->MostraSelecao();
        if (c->Selecionados() != antes)
            m_ordem.IncluaContador(c->Selecionados());
    };
    rotulo->setBuddy(cb_Contadores);
    linha->addWidget(rotulo);
    linha->addWidget(cb_Contadores, 1);
    l->addLayout(linha);
    connect(&Ordem, &TOrdemConsulta::ListasMudaram, this, &TPaginaSintese::atualiza);
    atualiza();
}

void TPaginaSintese::atualiza()
{
    {
        const QSignalBlocker p(cb_MostraProporcao);
        cb_MostraProporcao->setCurrentIndex(ItemMostraProporcao(m_ordem.Opcoes.MostraProporcao));
    }
    const QSignalBlocker b(cb_Contadores);
    cb_Contadores->clear();
    cb_Contadores->addItems(m_ordem.ItensContadores);
    // The selection is assigned through the reference that Selecionados returns, and the edit text
    // shows its summary.
    cb_Contadores->Selecionados() = m_ordem.ContadoresSelecionados;
    cb_Contadores->setEditText(cb_Contadores->TextoSelecao());
    // Counters are available only while the synthesis list or the ABC list has columns.
    cb_Contadores->setEnabled(m_ordem.TamanhoLista(TListaColuna::Sintese) > 0
                              || m_ordem.TamanhoLista(TListaColuna::ABC) > 0);
}

void TPaginaSintese::Entra(TIdPagina)
{
    // Both grids and the options are reloaded on each entry.
    Listas->Atualiza();
    atualiza();
}

// Centres the order panel's holder in the area given.
void TPaginaOrdem::AjustaAoFundo(int Largura, int Altura) { AjustaPainelAoFundo(PanelOrdemPai, PanelOrdem, Largura, Altura); }

// Centres the synthesis panel's holder in the area given.
void TPaginaSintese::AjustaAoFundo(int Largura, int Altura)
{
    AjustaPainelAoFundo(PanelSintesePai, PanelSintese, Largura, Altura);
}
