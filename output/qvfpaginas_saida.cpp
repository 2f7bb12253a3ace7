/*
 * Builds the grid page: a grid over a result dataset, with a side tool bar, a read-only filter
 * memo and a count line. It also provides the column dressing, cell styles, footer totals, sort
 * menu and record filters that act on that dataset. The page either follows a TResultadoAnalise,
 * taking its dataset, model, properties and prefixes and resetting on each new result, or works
 * over a dataset and properties given to it. TrataColunas is the hub: it applies the column plan,
 * rebuilds the per-field style cache read by the model's style hook, then shows totals and sorts.
 * Every record filter goes through DefinaFiltro, which combines the rules test with the search
 * object's compiled virtual filter.
 */
#include "output/qvfpaginas_saida.h"
#include "output/qvfpropriedade.h"

#include "core/oxspliter.h"
#include "core/qvucontexto.h"
#include "core/qvutabelascache.h"
#include "core/qvfimage.h"
#include "core/qvfvisoresmemo.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "core/qvuresultado.h"
#include "core/qvutextotela.h"
#include "output/qvfgrid.h"

#include <QHash>
#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using namespace ombrix::dataset;

namespace {

// The hourglass for one scope.
struct CursorEspera {
    // Override cursors stack, so nested scopes each restore their own; the destructor also runs on
    // early returns.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};

// A COLORREF ($BBGGRR); negative values are system colours, read from the palette.
QColor corDe(qint32 Cor)
{
    // Every negative value maps to the palette's Button colour, whichever system colour it named.
    if (Cor < 0)
        return QApplication::palette().color(QPalette::Button);
    // Low byte red, then green, then blue: 0x0000FF gives QColor(255, 0, 0); bits above 24 are
    // ignored.
    return QColor(Cor & 0xff, (Cor >> 8) & 0xff, (Cor >> 16) & 0xff);
}

// Falls back to the same name with the PROPOR prefix swapped for COLUNA; null when neither name
// has an entry.
TPropriedadesColuna *entradaDe(const TRegistroPropColuna &Registro, const QString &Campo)
{
    if (TPropriedadesColuna *p = Registro.Find(Campo))
        return p;
    return Registro.Find(TrocaPrefixo(Campo, QStringLiteral("PROPOR"), QStringLiteral("COLUNA")));
}

// Builds an auto-raised tool button whose objectName comes from Nome; Marcavel makes it a toggle.
QToolButton *botao(QWidget *Dono, const char *Nome, const QString &Dica, const QString &Texto, bool Marcavel)
{
    auto *b = new QToolButton(Dono);
    b->setObjectName(QString::fromLatin1(Nome));
    b->setToolTip(Dica);
    b->setText(Texto);
    b->setCheckable(Marcavel);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The result's dataset and model are taken before monte, which builds a model of its own only when
// none was given.
TPaginaGrid::TPaginaGrid(TResultadoAnalise *Resultado, const TTabelasCache *Tabelas)
    : TPaginaWidget(TIdPagina::pgGrid), m_resultado(Resultado), m_tabelas(Tabelas)
{
    TResultadoAnalise *r = m_resultado;
    if (r) {
        m_dados = r->qr_SQLGrid;
        m_modelo = r->ds_SQLGrid;
    }
    monte();
    if (r) {
        // The memo columns of every result are shown beside the grid; a new result is
        // dressed anew and shown unfiltered.
        m_visores = new TVisoresMemo(*r, this);
        // Clearing m_camposVestidos makes the next Entra re-dress the columns, since the field
        // names no longer match.
        connect(r, &TResultadoAnalise::NovoResultado, this, [this] {
            m_camposVestidos.clear();
            LimpeFiltro();
        });
        connect(r, &TResultadoAnalise::ColunasProntas, this, [this] { TrataColunas(); });
    }
}

// No result here: no memo viewers and no result signals; Propriedades() answers the properties
// given.
TPaginaGrid::TPaginaGrid(Dataset *Dados, TPropriedadesResultado *Propriedades)
    : TPaginaWidget(TIdPagina::pgGrid), m_dados(Dados), m_propriedadesDadas(Propriedades)
{
    monte();
}

TPaginaGrid::~TPaginaGrid()
{
    // The dataset may outlive the page: its record filter and its model's styles ask the page.
    if (m_dados && !m_filtro.Vazio())
        m_dados->onFilterRecord = nullptr;
    // The style hook is cleared only on the result's shared model; a model built by monte is a
    // child of the page and goes with it.
    if (m_resultado && m_dados == m_resultado->qr_SQLGrid && m_modelo)
        m_modelo->setStyleHook(nullptr);
}

// The order matters: the model must exist before the style hook and setModel, and the selection
// model exists only after setModel.
void TPaginaGrid::monte()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    oxSpliterGraficoABC = new ToxSplitter(this);
    oxSpliterGraficoABC->setObjectName(QStringLiteral("oxSpliterGraficoABC"));
    oxSpliterGraficoABC->DefinaAlign(TAlinhamento::alRight);
    FundoGrid = new QWidget;
    FundoGrid->setObjectName(QStringLiteral("FundoGrid"));
    pn_GraficoABC = new QWidget;
    pn_GraficoABC->setObjectName(QStringLiteral("pn_GraficoABC"));
    oxSpliterGraficoABC->addWidget(FundoGrid);
    oxSpliterGraficoABC->addWidget(pn_GraficoABC);
    // Extra width goes to the grid; the ABC chart panel stays hidden until something shows it.
    oxSpliterGraficoABC->setStretchFactor(0, 1);
    pn_GraficoABC->hide();
    layout->addWidget(oxSpliterGraficoABC);

    // The grid area: title, grid with its tool bar at the side, filter memo, count line.
    auto *fundo = new QVBoxLayout(FundoGrid);
    fundo->setContentsMargins(2, 2, 2, 2);
    fundo->setSpacing(2);
    lb_Titulo = new QLabel(FundoGrid);
    lb_Titulo->setObjectName(QStringLiteral("lb_Titulo"));
    QFont ft = lb_Titulo->font();
    ft.setBold(true);
    lb_Titulo->setFont(ft);
    fundo->addWidget(lb_Titulo);

    auto *meio = new QHBoxLayout;
    meio->setSpacing(2);
    Grid = new TGrid(FundoGrid);
    Grid->setObjectName(QStringLiteral("Grid"));
    meio->addWidget(Grid, 1);
    auto *barra = new QVBoxLayout;
    barra->setSpacing(1);
    bt_PropriedadeColuna = botao(FundoGrid, "bt_PropriedadeColuna", QStringLiteral("Propriedade da Consulta"),
                                 QStringLiteral("P"), false);
    bt_ColunaVirtual = botao(FundoGrid, "bt_ColunaVirtual", QStringLiteral("Criar Coluna virtual"), QStringLiteral("V"),
                             false);
    bt_FiltroRegras = botao(FundoGrid, "bt_FiltroRegras", QStringLiteral("Mostrar somente registros com restrições"),
                            QStringLiteral("R"), true);
    bt_FiltroConsultaGrid = botao(FundoGrid, "bt_FiltroConsultaGrid", QStringLiteral("Criar novo filtro para a consulta"),
                                  QStringLiteral("F"), false);
    bt_AplicarFiltro = botao(FundoGrid, "bt_AplicarFiltro", QStringLiteral("Ativar o filtro"), QStringLiteral("A"), true);
    // These two stay disabled until HabilitaFiltroRegras, HabilitaAplicarFiltro or an activated
    // filter enables them.
    bt_FiltroRegras->setEnabled(false);
    bt_AplicarFiltro->setEnabled(false);
    for (QToolButton *b : {bt_PropriedadeColuna, bt_ColunaVirtual, bt_FiltroRegras, bt_FiltroConsultaGrid, bt_AplicarFiltro})
        barra->addWidget(b);
    barra->addStretch(1);
    meio->addLayout(barra);
    fundo->addLayout(meio, 1);

    me_Filtros = new QPlainTextEdit(FundoGrid);
    me_Filtros->setObjectName(QStringLiteral("me_Filtros"));
    me_Filtros->setReadOnly(true);
    // Three lines of text plus 8 pixels for the frame.
    me_Filtros->setMaximumHeight(me_Filtros->fontMetrics().lineSpacing() * 3 + 8);
    fundo->addWidget(me_Filtros);
    LabelGrid = new QLabel(FundoGrid);
    LabelGrid->setObjectName(QStringLiteral("LabelGrid"));
    fundo->addWidget(LabelGrid);

    pm_Ordem = new QMenu(this);
    pm_Ordem->setObjectName(QStringLiteral("pm_Ordem"));
    ac_Busca = new QAction(QStringLiteral("Busca"), this);
    ac_Busca->setObjectName(QStringLiteral("ac_Busca"));
    ac_Busca->setShortcut(QKeySequence::Find);
    // The shortcut fires only while the focus is within this page.
    ac_Busca->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ac_Busca);
    // Ctrl+F on this page: a new dynamic filter of the result.
    connect(ac_Busca, &QAction::triggered, this, [this] { bt_FiltroConsultaGridClick(); });

    // A page given only a dataset gets its own model, owned by the page.
    if (m_dados && !m_modelo)
        m_modelo = new DatasetModel(m_dados, this);
    if (m_modelo) {
        RedesenheGrid();
        Grid->setModel(m_modelo);
        // A reset leaves no current cell (a new result, another order or filter): the
        // status bar's explanation of the cell before goes with it.
        connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] {
            // A reset brings new fields or rows, so the widths are worked out again before the
            // current cell is re-read.
            apliqueLargurasGrid();
            gridCellChanged();
        });
        connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { gridCellChanged(); });
    }
    // The sort icon of a section: ImagemTituloOrdem maps PP_ORDERBY to an index into
    // il_TituloGrid; no entry or an index out of range gives no icon. Unlike the font and colour
    // hooks, this one uses entradaDe with its prefix fallback.
    Grid->Cabecalho()->ImagemSecao = [this](int secao) -> QIcon {
        if (!m_modelo)
            return {};
        const QString nome = m_modelo->headerData(secao, Qt::Horizontal, DatasetModel::FieldNameRole).toString();
        const TPropriedadesColuna *p = entradaDe(Propriedades().Colunas, nome);
        const int imagem = p ? ImagemTituloOrdem(p->PP_ORDERBY) : -1;
        const QList<QIcon> &imagens = TfrmImage::Instancia().il_TituloGrid;
        return imagem >= 0 && imagem < imagens.size() ? imagens[imagem] : QIcon();
    };
    // Returns false to leave the header font as it is; only columns with properties get their
    // italic and bold flags ("T" is on).
    Grid->Cabecalho()->FonteSecao = [this](int secao, QFont &fonte) {
        if (!m_modelo)
            return false;
        const QString nome = m_modelo->headerData(secao, Qt::Horizontal, DatasetModel::FieldNameRole).toString();
        const TPropriedadesColuna *p = Propriedades().Colunas.Find(nome);
        if (!p || !p->TemPropriedades())
            return false;
        fonte.setItalic(p->PP_ITALICO == QLatin1String("T"));
        fonte.setBold(p->PP_NEGRITO == QLatin1String("T"));
        return true;
    };
    // The title takes the column's font colour, as its cells do (rules do not colour titles).
    Grid->Cabecalho()->CorSecao = [this](int secao) {
        if (!m_modelo)
            return QColor();
        const QString nome = m_modelo->headerData(secao, Qt::Horizontal, DatasetModel::FieldNameRole).toString();
        const TPropriedadesColuna *p = Propriedades().Colunas.Find(nome);
        return p && p->TemPropriedades() && !p->PP_CORFONNULL ? corDe(p->PP_CORFON) : QColor();
    };
    connect(Grid, &TGrid::TituloClicado, this, [this](int coluna) { GridTitleButtonClick(coluna); });
    connect(Grid->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int l, int a, int n) { colunaMovida(l, a, n); });
    connect(Grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int l, int a, int n) { colunaRedimensionada(l, a, n); });

    // The current widths and defaults are written to the registry first, so the properties dialog
    // sees the columns as the grid shows them.
    connect(bt_PropriedadeColuna, &QToolButton::clicked, this, [this] {
        AtualizarPropriedadeConsultaMemoria();
        emit PropriedadesPedidas();
    });
    connect(bt_ColunaVirtual, &QToolButton::clicked, this, [this] {
        emit ColunasVirtuaisPedidas();
        // Reloads so the grid shows the columns as the virtual-column handlers left them.
        if (m_modelo)
            m_modelo->reload();
    });
    connect(bt_FiltroRegras, &QToolButton::clicked, this, [this] { bt_FiltroRegrasClick(); });
    connect(bt_FiltroConsultaGrid, &QToolButton::clicked, this, [this] { bt_FiltroConsultaGridClick(); });
    connect(bt_AplicarFiltro, &QToolButton::clicked, this, [this] { bt_AplicarFiltroClick(); });
}

// Precedence: the result's properties, then the ones given, then the page's own.
TPropriedadesResultado &TPaginaGrid::Propriedades() const
{
    if (m_resultado)
        return m_resultado->Propriedades;
    return m_propriedadesDadas ? *m_propriedadesDadas : *m_propriedades;
}

TPrefixosColuna TPaginaGrid::Prefixos() const
{
    // The result's prefixes apply only while the page shows the result's own dataset.
    if (m_resultado && m_dados == m_resultado->qr_SQLGrid)
        return m_resultado->Contexto().Prefixos;
    return PrefixosProprios;
}

// The page takes ownership of the rules and of the search object.
void TPaginaGrid::DefinaRegras(std::unique_ptr<TRegrasGrid> Regras) { m_regras = std::move(Regras); }
void TPaginaGrid::DefinaBusca(std::unique_ptr<TBuscaFiltroGrid> Busca) { m_busca = std::move(Busca); }

void TPaginaGrid::marcaFormatoAlterado()
{
    if (m_alteracoes)
        m_alteracoes->MarcaFormatoAlterado(true);
}

void TPaginaGrid::LiberaListasBusca()
{
    if (m_busca)
        m_busca->LiberaListas();
}

TfrmPropriedadeConsulta &TPaginaGrid::DialogoPropriedades()
{
    // Created on first use as a child of the page, then reused.
    if (!m_dialogoPropriedades)
        m_dialogoPropriedades = new TfrmPropriedadeConsulta(this);
    return *m_dialogoPropriedades;
}

TBuscaLinhaColuna TPaginaGrid::buscaLinha() const
{
    // An empty lookup when there is no table cache or its all-fields table is closed.
    if (!m_tabelas || !m_tabelas->tb_TodosCampos || !m_tabelas->tb_TodosCampos->isActive())
        return {};
    return BuscaLinhaDaTabela(*m_tabelas->tb_TodosCampos);
}

void TPaginaGrid::Entra(TIdPagina)
{
    if (!m_dados)
        return;
    // Re-dresses only when the fields differ from those last dressed; otherwise a reload refreshes
    // the rows.
    if (m_camposVestidos != m_dados->fieldNames())
        TrataColunas();
    else if (m_modelo)
        m_modelo->reload();
}

// ---- dressing -------------------------------------------------------------------------------

void TPaginaGrid::TrataColunas()
{
    if (!m_dados)
        return;
    // The plan is computed from the prefixes, the grouping, the column registry, the query
    // properties and the field lookup.
    TEntradaPlano e;
    e.Prefixos = Prefixos();
    e.GroupBy = cGroupBy;
    e.Registro = &Propriedades().Colunas;
    e.Consulta = Propriedades().Consulta;
    e.BuscaLinha = buscaLinha();
    m_plano = CalculePlanoColunas(*m_dados, e);
    // The plan changes the dataset's fields, so the styles, the reload and the header lines must
    // come after it, and the sort last.
    AplicaPlanoColunas(*m_dados, m_plano);
    m_camposVestidos = m_dados->fieldNames();
    calculeEstilos();
    if (m_modelo)
        m_modelo->reload();
    Grid->Cabecalho()->DefinaLinhas(m_plano.LinhasTitulo);
    Grid->DefinaCongeladas(m_plano.Congeladas);
    lb_Titulo->setText(m_plano.Titulo);
    MostreTotais();
    OrdeneGrid();
}

void TPaginaGrid::calculeEstilos()
{
    const TPrefixosColuna px = Prefixos();
    // Grouped when cGroupBy sorts after a single space: "" and " " are ungrouped, "X" is grouped.
    const bool agrupada = cGroupBy > QLatin1String(" ");
    m_zebrado = Propriedades().Consulta.ZEBRADO;
    m_zebra = corDe(Propriedades().Consulta.CORZEBRADO);
    // One style per field index, reset to defaults; estiloCelula indexes it by field.
    m_estilos.assign(size_t(m_dados->fieldCount()), {});
    for (int i = 0; i < m_dados->fieldCount(); ++i) {
        const QString &nome = m_dados->field(i).name;
        TEstiloCampo &e = m_estilos[size_t(i)];
        // In an ungrouped query, a field with the Proporcao prefix only gets the button
        // background.
        if (!agrupada && ComecaComPrefixo(nome, px.Proporcao)) {
            e.Botao = true;
            continue;
        }
        const TPropriedadesColuna *p = Propriedades().Colunas.Find(TrocaPrefixo(nome, px.Proporcao, px.Coluna));
        if (!p || !p->TemPropriedades())
            continue;
        e.Propriedades = true;
        if (!p->PP_CORFONNULL)
            e.Fonte = corDe(p->PP_CORFON);
        if (!p->PP_CORFUNNULL)
            e.Fundo = corDe(p->PP_CORFUN);
        e.Italico = p->PP_ITALICO == QLatin1String("T");
        e.Negrito = p->PP_NEGRITO == QLatin1String("T");
    }
}

// Order of precedence: zebra, then the column's style, then the rules, which may override both;
// button fields return before the rules.
void TPaginaGrid::estiloCelula(const Dataset &ds, int linha, int campo, int posicao, CellStyle &estilo) const
{
    // Record numbers 2, 4, 6... (the selection and the current cell paint over it).
    if (m_zebrado && (posicao + 1) % 2 == 0)
        estilo.background = m_zebra;
    if (campo >= 0 && size_t(campo) < m_estilos.size()) {
        const TEstiloCampo &e = m_estilos[size_t(campo)];
        if (e.Botao) {
            estilo.background = QApplication::palette().color(QPalette::Button);
            return;
        }
        if (e.Propriedades) {
            if (e.Fonte.isValid())
                estilo.foreground = e.Fonte;
            if (e.Fundo.isValid())
                estilo.background = e.Fundo;
            if (e.Italico || e.Negrito) {
                // A font is set only when italic or bold is on; otherwise the model's default font
                // stays.
                QFont f = Grid->font();
                f.setItalic(e.Italico);
                f.setBold(e.Negrito);
                estilo.font = f;
            }
        }
    }
    if (m_regras)
        m_regras->EstiloCelula(ds, linha, campo, estilo);
}

void TPaginaGrid::RedesenheGrid()
{
    if (m_modelo)
        m_modelo->setStyleHook([this](const Dataset &ds, int linha, int campo, int posicao, CellStyle &estilo) {
            estiloCelula(ds, linha, campo, posicao, estilo);
        });
}

void TPaginaGrid::apliqueLargurasGrid()
{
    if (!m_modelo || !m_dados)
        return;
    // m_ajustando makes colunaRedimensionada ignore these widths, so laying out does not mark the
    // format changed.
    m_ajustando = true;
    // A width the user or the analysis gave stays; a default one grows to show the title
    // and the values in full (up to a limit, for long texts). The viewer, where no width
    // can be set and saved, shows a package's columns as the program that made it showed
    // them: wide enough for the title and the values. The columns that grow are measured
    // together, each row read once.
    // A column with no width of its own (a package's decimal, say) keeps the header's
    // default width, widened to show its title: only its title is measured, so that its
    // width costs no pass over the rows.
    QList<int> colunas, medir, titulos;
    for (int c = 0; c < m_modelo->columnCount(); ++c) {
        const int f = m_modelo->fieldAt(c);
        // Columns with no field behind them are skipped.
        if (f < 0)
            continue;
        if (m_dados->field(f).displayWidth <= 0) {
            titulos << c;
            continue;
        }
        colunas << c;
        const TPropriedadesColuna *p = Propriedades().Colunas.Find(m_dados->field(f).name);
        // medir holds the columns without a stored width, and every column in the viewer.
        if (!p || !p->TemLargura() || EhVisualizador())
            medir << c;
    }
    // The first 200 rows, fewer when there are many columns: the cells read stay about
    // 20,000, and never fewer than a screenful of rows.
    constexpr int Linhas = 200, Celulas = 20000, Tela = 40;
    // 50 measured columns: 20000/50 = 400, clamped to 200 rows; 300 columns give 66 rows; 1000
    // give 20, raised to 40; none give 200.
    const int linhas = std::clamp(Celulas / int(std::max<qsizetype>(1, medir.size())), Tela, Linhas);
    const QList<int> conteudo = Grid->LargurasConteudo(medir, linhas);
    qsizetype k = 0;
    for (int c : colunas) {
        int pixels = Grid->PixelsDeCaracteres(m_dados->field(m_modelo->fieldAt(c)).displayWidth);
        // medir is a subsequence of colunas in the same order, so k walks both together.
        if (k < medir.size() && medir[k] == c)
            pixels = std::max(pixels, std::min(conteudo[k++], Grid->PixelsDeCaracteres(60)));
        Grid->setColumnWidth(c, pixels);
    }
    // Zero rows: only the titles are measured.
    const QList<int> larguraTitulo = Grid->LargurasConteudo(titulos, 0);
    for (qsizetype t = 0; t < titulos.size(); ++t)
        Grid->setColumnWidth(titulos[t], std::max(Grid->horizontalHeader()->defaultSectionSize(),
                                                  std::min(larguraTitulo[t], Grid->PixelsDeCaracteres(60))));
    m_ajustando = false;
    // Sets the same frozen count again now that the widths are in place.
    Grid->DefinaCongeladas(Grid->Congeladas());
}

void TPaginaGrid::colunaRedimensionada(int logica, int, int nova)
{
    if (m_ajustando || !m_modelo)
        return;
    const int f = m_modelo->fieldAt(logica);
    // The width goes back to the field in characters, so it is saved the way the analysis stores
    // widths.
    if (f >= 0)
        m_dados->field(f).displayWidth = Grid->CaracteresDePixels(nova);
    marcaFormatoAlterado();
}

void TPaginaGrid::colunaMovida(int logica, int visualAntiga, int visualNova)
{
    if (m_ajustando || !m_modelo)
        return;
    // The grid shows the fields in their order: the move goes to the result's fields and
    // the header goes back to its plain order.
    QHeaderView *h = Grid->horizontalHeader();
    // The header is always returned to its plain order, so visual and logical positions coincide
    // and fieldAt(visualNova) is the field at the target.
    const int de = m_modelo->fieldAt(logica), para = m_modelo->fieldAt(visualNova);
    m_ajustando = true;
    {
        // Blocked, so moving the section back does not re-enter this handler.
        const QSignalBlocker bloqueio(h);
        h->moveSection(visualNova, visualAntiga);
    }
    m_ajustando = false;
    if (de >= 0 && para >= 0 && de != para) {
        // A move changes no width: each column keeps the width it shows (the reload
        // would give the untouched ones their stored widths again).
        QHash<QString, int> larguras;
        for (int c = 0; c < m_modelo->columnCount(); ++c)
            if (const int f = m_modelo->fieldAt(c); f >= 0)
                larguras.insert(m_dados->field(f).name, Grid->columnWidth(c));
        // m_estilos is indexed by field, so it is rebuilt after the move.
        m_dados->moveField(de, para);
        calculeEstilos();
        m_modelo->reload();
        m_ajustando = true;
        for (int c = 0; c < m_modelo->columnCount(); ++c)
            if (const int f = m_modelo->fieldAt(c); f >= 0 && larguras.contains(m_dados->field(f).name))
                Grid->setColumnWidth(c, larguras.value(m_dados->field(f).name));
        m_ajustando = false;
    }
    marcaFormatoAlterado();
}

void TPaginaGrid::gridCellChanged()
{
    QString texto;
    const QModelIndex atual = Grid->currentIndex();
    // The text is empty with no rules or no current cell, which clears the explanation on the
    // status bar.
    if (m_regras && atual.isValid() && m_dados) {
        const int linha = m_modelo->data(atual, DatasetModel::RowRole).toInt();
        texto = m_regras->Explicacao(*m_dados, linha, m_modelo->fieldAt(atual.column()));
    }
    m_status = texto;
    emit MensagemStatus(texto);
}

// ---- totals ---------------------------------------------------------------------------------

void TPaginaGrid::MostreTotais()
{
    if (!m_dados || !m_modelo)
        return;
    // Totals come keyed by field name; fields with no grid column are dropped.
    const TTotaisGrid t = CalculeTotais(*m_dados, Propriedades().Colunas, Prefixos(), m_totaisVirtuais);
    QHash<int, QString> textos;
    for (auto it = t.Rodape.cbegin(); it != t.Rodape.cend(); ++it) {
        const int c = m_modelo->columnOfField(m_dados->fieldIndex(it.key()));
        if (c >= 0)
            textos.insert(c, it.value());
    }
    Grid->DefinaRodape(textos, t.MostraRodape);
}

bool TPaginaGrid::CalculeTotaisVirtuais()
{
    if (!m_dados)
        return false;
    MostreTotais();
    // The footer is refreshed with the current setting, but the answer comes from a pass with
    // virtual totals off.
    return CalculeTotais(*m_dados, Propriedades().Colunas, Prefixos(), false).TotaisVirtuais;
}

void TPaginaGrid::MnTotaisColVirtualClick(bool Marcado)
{
    m_totaisVirtuais = Marcado;
    MostreTotais();
}

// ---- the registry -----------------------------------------------------------------------------

void TPaginaGrid::LimpePropriedadesColuna()
{
    // With the registry empty there is nothing for the rules filter to act on, so its button is
    // disabled.
    Propriedades().Colunas.Clear();
    bt_FiltroRegras->setEnabled(false);
}

void TPaginaGrid::AtualizarPropriedadeConsultaMemoria()
{
    GravaLog(QStringLiteral("AtualizarPropriedadeConsultaMemoria - Inicio"));
    GravaLog(QStringLiteral("AtualizarPropriedadeConsultaMemoria - Atualizando propriedades do grid"));
    if (!m_dados) {
        GravaLog(QStringLiteral("AtualizarPropriedadeConsultaMemoria - Fim"));
        return;
    }
    const TPrefixosColuna px = Prefixos();
    for (int i = 0; i < m_dados->fieldCount(); ++i) {
        const Field &f = m_dados->field(i);
        // Only fields with the Expressao or Coluna prefix that already have an entry are updated.
        if (!ComecaComPrefixo(f.name, px.Expressao) && !ComecaComPrefixo(f.name, px.Coluna))
            continue;
        TPropriedadesColuna *p = Propriedades().Colunas.Find(f.name);
        if (!p)
            continue;
        const int coluna = m_modelo ? m_modelo->columnOfField(i) : -1;
        int largura = f.displayWidth;
        // A hidden or zero-width column keeps the field's own width.
        if (coluna >= 0 && Grid->columnWidth(coluna) > 0)
            largura = Grid->CaracteresDePixels(Grid->columnWidth(coluna));
        p->PP_LARGURA = largura;
        p->PP_INDCOL = i;
        if (p->TemPropriedades())
            continue;
        const Qt::Alignment a = f.effectiveAlignment();
        // D right, C centred, E left, from the field's effective alignment.
        p->PP_ALINHA = (a & Qt::AlignRight)     ? QStringLiteral("D")
                       : (a & Qt::AlignHCenter) ? QStringLiteral("C")
                                                : QStringLiteral("E");
        p->PP_CORFONNULL = true;
        p->PP_CORFUNNULL = true;
        p->PP_CORFON = 0;
        p->PP_CORFUN = 0;
        p->PP_ITALICO = QStringLiteral("F");
        p->PP_NEGRITO = QStringLiteral("F");
        // "S" when the column's footer shows a total.
        p->PP_TOTAL = coluna >= 0 && !Grid->TextoRodape(coluna).isEmpty() ? QStringLiteral("S") : QStringLiteral("N");
        p->PP_VISIVEL = f.visible ? QStringLiteral("S") : QStringLiteral("N");
        // The defaults become properties with the decimals the column shows (its
        // dictionary's): a properties entry without them would be saved with none, and
        // the money mask lost on reopening.
        p->PP_NUMDEC = p->NUMDEC;
    }
    GravaLog(QStringLiteral("AtualizarPropriedadeConsultaMemoria - Fim"));
}

// ---- sort -----------------------------------------------------------------------------------

void TPaginaGrid::OrdeneGrid()
{
    if (!m_dados)
        return;
    OrdeneDados(*m_dados, Propriedades().Colunas);
    // Both headers are repainted so the sort icons follow the new order.
    Grid->horizontalHeader()->viewport()->update();
    if (Grid->VisaoCongelada())
        Grid->VisaoCongelada()->horizontalHeader()->viewport()->update();
    marcaFormatoAlterado();
}

void TPaginaGrid::GridTitleButtonClick(int Coluna, bool Exibe)
{
    if (!m_modelo)
        return;
    const QString campo = m_modelo->headerData(Coluna, Qt::Horizontal, DatasetModel::FieldNameRole).toString();
    // Virtual columns cannot sort; the notice goes to the messenger, or to the log when there is
    // none.
    if (ComecaComPrefixo(campo, Prefixos().Expressao)) {
        TMensageiro *m = m_resultado ? m_resultado->Contexto().Mensagens : nullptr;
        const QString texto = QStringLiteral("Uma coluna virtual não pode ser usada para ordenar uma consulta!");
        if (m)
            m->Mensagem(TTipoMensagem::Informacao, texto, QStringLiteral("OMBRIX BI"));
        else
            GravaLog(texto);
        return;
    }
    // The menu is rebuilt on each click; items without a name get no handler.
    pm_Ordem->clear();
    for (const TItemMenuOrdem &item : ItensMenuOrdem(Propriedades().Colunas, campo)) {
        if (item.Texto == QLatin1String("-")) {
            pm_Ordem->addSeparator();
            continue;
        }
        QAction *a = pm_Ordem->addAction(item.Texto);
        a->setObjectName(item.Nome);
        a->setEnabled(item.Habilitado);
        if (!item.Nome.isEmpty()) {
            const QString nome = item.Nome;
            connect(a, &QAction::triggered, this, [this, nome] { ExecuteItemOrdem(nome); });
        }
    }
    if (Exibe)
        pm_Ordem->popup(QCursor::pos());
}

void TPaginaGrid::ExecuteItemOrdem(const QString &NomeItem)
{
    const QString campo = CampoDoItemMenu(NomeItem);
    TPropriedadesColuna *p = entradaDe(Propriedades().Colunas, campo);
    // The item name is the field followed by the action: with campo "X", "X_CrescGrid" leaves
    // "_CrescGrid".
    const QString acao = NomeItem.mid(campo.size());
    if (acao == QLatin1String("_LimparOrdGrid")) {
        LimpeOrdenacao(Propriedades().Colunas);
    } else if (p && (acao == QLatin1String("_CrescGrid") || acao == QLatin1String("_DescrGrid"))) {
        // When IncluaOrdenacao refuses, the notice is given and the data is left unsorted.
        if (!IncluaOrdenacao(Propriedades().Colunas, *p, acao == QLatin1String("_CrescGrid") ? QLatin1Char('C') : QLatin1Char('D'))) {
            const QString texto = QStringLiteral("A consulta já está ordenada por nove colunas.");
            TMensageiro *m = m_resultado ? m_resultado->Contexto().Mensagens : nullptr;
            if (m)
                m->Mensagem(TTipoMensagem::Informacao, texto, QStringLiteral("OMBRIX BI"));
            GravaLog(texto);
            return;
        }
    } else if (p && acao == QLatin1String("_AlternarOrdGrid")) {
        AlterneOrdenacao(*p);
    } else if (p && acao == QLatin1String("_RemoverOrdGrid")) {
        RemovaOrdenacao(Propriedades().Colunas, *p);
    }
    // Every other case resorts, including an unknown action or a field without an entry.
    OrdeneGrid();
}

// ---- record filters -------------------------------------------------------------------------

TTestesFiltroGrid TPaginaGrid::testesFiltro()
{
    // The rules test and the virtual filter, both bound to this page.
    return {[this](const Dataset &, int linha) { return RegistroComRegraLinha(linha); },
            [this](const Dataset &d, int linha) { return CheckFiltroVirtual(d, linha); }};
}

bool TPaginaGrid::DefinaFiltro(const TFiltroGrid &Filtro)
{
    QString erro;
    const bool aceito = DefinaFiltroGrid(*m_dados, Filtro, testesFiltro(), &erro);
    if (!aceito)
        GravaLog(QStringLiteral("AplicaFiltroDinamico - Erro: ") + erro);
    // The filter is kept even when rejected; its text is taken back from the dataset, as the
    // dataset applied it.
    m_filtro = Filtro;
    m_filtro.Texto = m_dados->filterText();
    return aceito;
}

void TPaginaGrid::LimpeFiltro()
{
    bt_FiltroRegras->setChecked(false);
    bt_AplicarFiltro->setChecked(false);
    bt_AplicarFiltro->setToolTip(QStringLiteral("Ativar o Filtro"));
    // The compiled virtual filter is released only when one was compiled.
    if (m_filtroCompilado && m_busca)
        m_busca->LiberaFiltroVirtual();
    m_filtroCompilado = false;
    if (m_dados)
        DefinaFiltro({});
}

void TPaginaGrid::bt_FiltroRegrasClick()
{
    if (!m_dados)
        return;
    CursorEspera espera;
    // Only the rules flag changes; the dynamic part of the filter stays.
    TFiltroGrid f = m_filtro;
    f.SoRegras = bt_FiltroRegras->isChecked();
    DefinaFiltro(f);
}

void TPaginaGrid::bt_FiltroConsultaGridClick()
{
    if (!m_busca)
        return;
    m_busca->DefinaTitulo(QStringLiteral("OMBRIX BI: Filtro dinâmico da consulta"));
    // The search lists are freed when there are no change marks, or when their Resultado flag is
    // set.
    if (!m_alteracoes || m_alteracoes->Resultado)
        m_busca->LiberaListas();
    if (!m_busca->ExecuteFiltroConsulta())
        return;
    AtiveFiltroNovo();
}

void TPaginaGrid::AtiveFiltroNovo()
{
    // An active compiled filter is released before the new one is compiled.
    if (bt_AplicarFiltro->isChecked() && m_filtroCompilado && m_busca) {
        m_busca->LiberaFiltroVirtual();
        m_filtroCompilado = false;
    }
    bt_AplicarFiltro->setChecked(true);
    AplicaFiltroDinamico(true);
}

void TPaginaGrid::ApliqueFiltroSalvo(const QString &Filtro, const QString &Expressao, const QString &Descricao)
{
    if (!m_dados || !m_busca)
        return;
    m_busca->LiberaListas();
    m_busca->DefinaFiltroSalvo(Filtro, Expressao, Descricao);
    AtiveFiltroNovo();
}

void TPaginaGrid::bt_AplicarFiltroClick() { AplicaFiltroDinamico(bt_AplicarFiltro->isChecked()); }

void TPaginaGrid::AplicaFiltroDinamico(bool Ativa)
{
    if (!m_dados)
        return;
    {
        CursorEspera espera;
        TFiltroGrid f = m_filtro;
        f.Dinamico = Ativa;
        if (Ativa) {
            if (m_busca)
                m_filtroCompilado = m_busca->CompilaFiltroVirtual(m_busca->ObtemExpressaoFiltro());
            f.Texto = m_busca ? m_busca->ObtemFiltro() : QString();
            DefinaFiltro(f);
            bt_AplicarFiltro->setEnabled(true);
            bt_AplicarFiltro->setToolTip(QStringLiteral("Desativar o Filtro"));
            me_Filtros->setPlainText(m_busca ? m_busca->DescricaoBusca() : QString());
        } else {
            bt_AplicarFiltro->setToolTip(QStringLiteral("Ativar o Filtro"));
            f.Texto.clear();
            DefinaFiltro(f);
            me_Filtros->setPlainText(DescricaoFiltrosConsulta);
            if (m_filtroCompilado && m_busca)
                m_busca->LiberaFiltroVirtual();
            m_filtroCompilado = false;
        }
        // The count label reflects the records left after the filter.
        DefinaTextoSelecionados(TextoSelecionados(m_dados->recordCount()));
    }
    MostreTotais();
}

void TPaginaGrid::RefacaFiltroDinamico()
{
    if (!m_dados || !m_busca)
        return;
    // resta tells whether a filter remains; it is acted on only while the apply button is checked.
    const bool resta = m_busca->RefacaFiltro();
    if (!bt_AplicarFiltro->isChecked())
        return;
    if (resta) {
        AtiveFiltroNovo();
    } else {
        bt_AplicarFiltro->setChecked(false);
        AplicaFiltroDinamico(false);
    }
}

bool TPaginaGrid::CheckFiltroVirtual(const Dataset &Dados, int Linha)
{
    if (!m_busca)
        return true;
    QString erro;
    const bool aceito = m_busca->AvaliaFiltroVirtual(Dados, Linha, &erro);
    // A record whose evaluation fails is logged and left out.
    if (!erro.isEmpty()) {
        GravaLog(QStringLiteral("CheckFiltroVirtual - Erro: ") + erro);
        return false;
    }
    return aceito;
}

void TPaginaGrid::DefinaDescricaoFiltros(const QString &Descricao)
{
    DescricaoFiltrosConsulta = Descricao;
    me_Filtros->setPlainText(Descricao);
}

bool TPaginaGrid::TrataAcao(TAcaoPagina Acao)
{
    // The page takes printing only when something is connected to ImpressaoPedida; otherwise the
    // base class handles it.
    if (Acao == TAcaoPagina::Imprimir && isSignalConnected(QMetaMethod::fromSignal(&TPaginaGrid::ImpressaoPedida))) {
        emit ImpressaoPedida();
        return true;
    }
    return TPaginaWidget::TrataAcao(Acao);
}

void TPaginaGrid::DefinaTextoSelecionados(const QString &Texto) { LabelGrid->setText(Texto); }

TPaginaMontaRelatorio::TPaginaMontaRelatorio() : TPaginaWidget(TIdPagina::pgMontaReport) {}
TPaginaRelatorio::TPaginaRelatorio() : TPaginaWidget(TIdPagina::pgReport) {}

QString TPaginaGrid::Titulo() const { return lb_Titulo ? lb_Titulo->text() : QString(); }

void TPaginaGrid::DefinaTitulo(const QString &Texto)
{
    if (lb_Titulo)
        lb_Titulo->setText(TextoDeTela(Texto));
}

QString TPaginaGrid::TextoFiltros() const { return me_Filtros ? me_Filtros->toPlainText() : QString(); }

void TPaginaGrid::DefinaTextoFiltros(const QString &Texto)
{
    if (me_Filtros)
        me_Filtros->setPlainText(Texto);
}

QString TPaginaGrid::TextoRotulo() const { return LabelGrid ? LabelGrid->text() : QString(); }

void TPaginaGrid::HabilitaFiltroRegras(bool Sim)
{
    if (bt_FiltroRegras)
        bt_FiltroRegras->setEnabled(Sim);
}

void TPaginaGrid::HabilitaAplicarFiltro(bool Sim)
{
    if (bt_AplicarFiltro)
        bt_AplicarFiltro->setEnabled(Sim);
}

QFont TPaginaGrid::FonteGrid() const { return Grid ? Grid->font() : QApplication::font(); }

int TPaginaGrid::PixelsDeCaracteres(int Caracteres) const
{
    // Without a grid, 7 pixels per character.
    return Grid ? Grid->PixelsDeCaracteres(Caracteres) : Caracteres * 7;
}

QList<int> TPaginaGrid::ColunasVisiveis() const
{
    QList<int> r;
    if (!Grid)
        return r;
    const QHeaderView *cab = Grid->horizontalHeader();
    // Visual order, logical indices, hidden sections skipped.
    for (int v = 0; v < cab->count(); ++v)
        if (const int coluna = cab->logicalIndex(v); !cab->isSectionHidden(coluna))
            r << coluna;
    return r;
}

namespace {
// The layout that holds a widget, searched from a root layout.
QBoxLayout *layoutDe(QLayout *raiz, QWidget *w)
{
    // Depth-first; null when the layout holding the widget is not a box layout.
    if (!raiz)
        return nullptr;
    if (raiz->indexOf(w) >= 0)
        return qobject_cast<QBoxLayout *>(raiz);
    for (int i = 0; i < raiz->count(); ++i)
        if (QBoxLayout *l = layoutDe(raiz->itemAt(i)->layout(), w))
            return l;
    return nullptr;
}
} // namespace

void TPaginaGrid::AcrescenteAposAplicarFiltro(QWidget *Botao)
{
    if (!bt_AplicarFiltro)
        return;
    // Reparented even when no layout is found, so the button is still owned by the bar's widget.
    Botao->setParent(bt_AplicarFiltro->parentWidget());
    if (QBoxLayout *l = layoutDe(FundoGrid ? FundoGrid->layout() : nullptr, bt_AplicarFiltro))
        l->insertWidget(l->indexOf(bt_AplicarFiltro) + 1, Botao);
}

QWidget *TPaginaGrid::ControleFoco() { return Grid; }
