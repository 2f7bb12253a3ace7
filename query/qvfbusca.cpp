/*
 * A dialog working in one of two modes set by ModoBusca: the lookup (1) builds a query on
 * TabelaBusca from rows of filter editors, shows its records and turns the chosen ones into a
 * condition; the result filter (0) builds a record filter over the columns of a loaded dataset.
 * Both share the rows in Linhas, each with a label, an operator combo, from and to editors or a
 * choice list, and its TLinhaFiltro. A Prepare method rebuilds the rows before exec; operadorMudou
 * keeps each row's editors in step with its operator, and leiaEditores copies them back into the
 * filter before Pesquise or monteFiltroResultado read it.
 */
#include "query/qvfbusca.h"

#include "core/qvcfnger.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "platform/dataset/dataset.h"
#include "query/qvucondicoes.h"
#include "query/qvufiltros.h"
#include "query/qvufiltroresultado.h"
#include "query/qvufragmentosql.h"
#include "platform/dataset/sqlfill.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTitulo = QStringLiteral("OMBRIX BI");

QToolButton *botao(QWidget *pai, const char *nome, const QString &texto, const QString &dica)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    b->setToolTip(dica);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// Builds the fixed frame: a vertical splitter with the button bar and scrollable filter grid
// above, and below a stack whose page 0 holds the result table and limit label and whose page 1 is
// an empty widget shown while a query runs.
TfrmBusca::TfrmBusca(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBusca"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    raiz->addWidget(Splitter);

    PanelTop = new QWidget;
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *topo = new QVBoxLayout(PanelTop);
    topo->setContentsMargins(0, 0, 0, 0);
    auto *barra = new QHBoxLayout;
    bt_Pesquisa = botao(PanelTop, "bt_Pesquisa", QStringLiteral("Pesquisa"),
                        QStringLiteral("Localiza registros com as codições escolhidas"));
    bt_Ok = botao(PanelTop, "bt_Ok", QStringLiteral("OK"), QStringLiteral("Escolhe o item selecionado"));
    bt_Cancel = botao(PanelTop, "bt_Cancel", QStringLiteral("Cancelar"), QStringLiteral("Escolhe o item selecionado"));
    barra->addWidget(bt_Pesquisa);
    barra->addWidget(bt_Ok);
    barra->addWidget(bt_Cancel);
    barra->addStretch(1);
    topo->addLayout(barra);
    ScrollBoxFiltros = new QScrollArea(PanelTop);
    ScrollBoxFiltros->setObjectName(QStringLiteral("ScrollBoxFiltros"));
    ScrollBoxFiltros->setToolTip(QStringLiteral("Dê um duplo-click sobre o item que deseja selecionar"));
    ScrollBoxFiltros->setWidgetResizable(true);
    auto *conteudo = new QWidget;
    m_grade = new QGridLayout(conteudo);
    m_grade->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    ScrollBoxFiltros->setWidget(conteudo);
    topo->addWidget(ScrollBoxFiltros, 1);
    Splitter->addWidget(PanelTop);

    Notebook = new QStackedWidget;
    Notebook->setObjectName(QStringLiteral("Notebook"));
    auto *paginaGrid = new QWidget;
    auto *lg = new QVBoxLayout(paginaGrid);
    lg->setContentsMargins(0, 0, 0, 0);
    GridBusca = new QTableView(paginaGrid);
    GridBusca->setObjectName(QStringLiteral("GridBusca"));
    GridBusca->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridBusca->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridBusca->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBusca->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Owned by the dialog; each cell keeps its display text and, under Qt::UserRole, the raw value
    // that ConfirmeBusca sends on.
    m_modelo = new QStandardItemModel(this);
    GridBusca->setModel(m_modelo);
    lb_Limite = new QLabel(paginaGrid);
    lb_Limite->setObjectName(QStringLiteral("lb_Limite"));
    lb_Limite->hide();
    lg->addWidget(GridBusca, 1);
    lg->addWidget(lb_Limite);
    FalsoGrid = new QWidget;
    FalsoGrid->setObjectName(QStringLiteral("FalsoGrid"));
    Notebook->addWidget(paginaGrid);
    Notebook->addWidget(FalsoGrid);
    Splitter->addWidget(Notebook);
    Splitter->setStretchFactor(1, 1);

    connect(bt_Pesquisa, &QToolButton::clicked, this, [this] { Pesquise(); });
    connect(bt_Ok, &QToolButton::clicked, this, [this] { ConfirmeBusca(); });
    connect(GridBusca, &QTableView::doubleClicked, this, [this] { ConfirmeBusca(); });
    connect(bt_Cancel, &QToolButton::clicked, this, &QDialog::reject);
    resize(800, 437);
    move(x(), 50);
}

TfrmBusca::~TfrmBusca() = default;

void TfrmBusca::mensagem(const QString &Texto) { MostraMensagem(Texto, kTitulo, TTipoMensagem::Aviso); }

// Deletes each row's widgets, the choice list too (deleting a null Lista does nothing), and
// empties Linhas. Clearing m_linhasResultado makes the next PrepareFiltroConsulta rebuild the rows
// instead of keeping them.
void TfrmBusca::LiberaListas()
{
    for (int i = int(Linhas.size()) - 1; i >= 0; --i) {
        delete Linhas[i].Label;
        delete Linhas[i].Operador;
        delete Linhas[i].De;
        delete Linhas[i].Ate;
        delete Linhas[i].Lista;
    }
    Linhas.clear();
    m_linhasResultado = false;
}

// Appends a row at grid row n, the current count, with a label whose '~' show as blanks, an
// operator combo and two editors left disabled until operadorMudou enables them. Names count from
// 1: the third row's combo is cb_Busca3.
TfrmBusca::TLinha &TfrmBusca::novaLinha(const QString &Rotulo, const QStringList &Operadores)
{
    const int n = int(Linhas.size());
    TLinha l;
    QWidget *pai = ScrollBoxFiltros->widget();
    l.Label = new QLabel(QString(Rotulo).replace(QLatin1Char('~'), QLatin1Char(' ')), pai);
    l.Operador = new QComboBox(pai);
    l.Operador->setObjectName(QStringLiteral("cb_Busca%1").arg(n + 1));
    l.Operador->addItems(Operadores);
    l.De = new QLineEdit(pai);
    l.De->setObjectName(QStringLiteral("ed_BuscaDe%1").arg(n + 1));
    l.Ate = new QLineEdit(pai);
    l.Ate->setObjectName(QStringLiteral("ed_BuscaAte%1").arg(n + 1));
    l.De->setEnabled(false);
    l.Ate->setEnabled(false);
    m_grade->addWidget(l.Label, n, 0);
    m_grade->addWidget(l.Operador, n, 1);
    m_grade->addWidget(l.De, n, 2);
    m_grade->addWidget(l.Ate, n, 3);
    // The index is captured, not the row, so the slot still finds its row after Linhas grows; the
    // connection ends when LiberaListas deletes the combo.
    connect(l.Operador, &QComboBox::currentIndexChanged, this, [this, n] { operadorMudou(n); });
    Linhas.append(l);
    return Linhas.last();
}

void TfrmBusca::operadorMudou(int Indice)
{
    TLinha &l = Linhas[Indice];
    // The row's own rules: a separator goes back to "Todos", a period fills the dates
    // (from the start date typed, for the "... que data" operators), the editors follow
    // the operator, the multiple choices open the check-list dialog.
    l.Filtro.Operador = l.Operador->currentIndex();
    // Typed text goes into the filter first, so the period and date rules start from it; a row
    // with a choice list has none to push.
    if (!l.Lista) {
        DefinaValorFiltro(l.Filtro, false, l.De->text());
        DefinaValorFiltro(l.Filtro, true, l.Ate->text());
    }
    // ComboBoxFiltroCloseUp works on a query source, so the row's filter is wrapped as the only
    // filter of a temporary one and copied back.
    TFonteConsulta fonte;
    fonte.Filtros = {l.Filtro};
    ComboBoxFiltroCloseUp(fonte, 0);
    l.Filtro = fonte.Filtros.constFirst();
    // When the rules changed the operator, the combo follows under a signal blocker so this method
    // is not entered again.
    if (l.Operador->currentIndex() != l.Filtro.Operador) {
        const QSignalBlocker b(l.Operador);
        l.Operador->setCurrentIndex(l.Filtro.Operador);
    }
    if (l.Lista) {
        const QSignalBlocker b(l.Lista);
        l.Lista->SetTipoCombo(l.Filtro.MultiplaEscolha ? TQVTipoCombo::tcQVDialog : TQVTipoCombo::tcQVComboBox);
        if (l.Filtro.MultiplaEscolha)
            l.Lista->setEditText(l.Lista->TextoSelecao());
        else
            l.Lista->setCurrentIndex(l.Filtro.ItemEscolhido);
        l.Lista->setEnabled(l.Filtro.EditoresHabilitados);
        return;
    }
    if (FiltroData(l.Filtro.Filtro)) {
        l.De->setText(TextoValorFiltro(l.Filtro.ValorDe));
        l.Ate->setText(TextoValorFiltro(l.Filtro.ValorAte));
    }
    // TipoFiltro "I" marks an interval, the only kind that uses the second editor: enabled with
    // AteHabilitado, hidden when MostraAte is false. Other kinds leave it disabled and shown.
    const bool intervalo = l.Filtro.TipoFiltro == u"I";
    l.De->setEnabled(l.Filtro.EditoresHabilitados);
    l.Ate->setEnabled(intervalo && l.Filtro.AteHabilitado);
    l.Ate->setHidden(intervalo && !l.Filtro.MostraAte);
}

// Puts a TComboMultiplaEscolha over grid columns 2 and 3 of row Indice, filled with the filter's
// items and preselected from its Selecionados. The two editors are hidden, not deleted;
// LiberaListas deletes them with the row.
void TfrmBusca::crieLista(int Indice)
{
    TLinha &l = Linhas[Indice];
    auto *c = new TComboMultiplaEscolha(ScrollBoxFiltros->widget());
    c->setObjectName(QStringLiteral("cb_BuscaLista%1").arg(Indice + 1));
    for (const QString &item : std::as_const(l.Filtro.Itens))
        c->addItem(item);
    c->Selecionados() = l.Filtro.Selecionados;
    // The custom dialog writes the selection straight back into the row's filter, found by index
    // when it runs.
    c->AoDialogoPersonalizado = [this, Indice](TComboMultiplaEscolha *Combo) {
        Combo->MostraSelecao();
        Linhas[Indice].Filtro.Selecionados = Combo->Selecionados();
    };
    // activated fires on a user's choice only, so the setCurrentIndex of operadorMudou leaves
    // ItemEscolhido alone.
    connect(c, &QComboBox::activated, this, [this, Indice](int i) { Linhas[Indice].Filtro.ItemEscolhido = i; });
    l.Lista = c;
    l.De->hide();
    l.Ate->hide();
    m_grade->addWidget(c, Indice, 2, 1, 2);
}

// Copies a row's widgets back into its filter: operator, enabled states and editor texts as typed,
// or a choice list's selection or index. Converting the texts is left to DefinaValorFiltro.
void TfrmBusca::leiaEditores(TLinha &l)
{
    l.Filtro.Operador = l.Operador->currentIndex();
    if (l.Lista) {
        l.Filtro.EditoresHabilitados = l.Lista->isEnabled();
        if (l.Filtro.MultiplaEscolha)
            l.Filtro.Selecionados = l.Lista->Selecionados();
        else
            l.Filtro.ItemEscolhido = l.Lista->currentIndex();
        return;
    }
    l.Filtro.EditoresHabilitados = l.De->isEnabled();
    l.Filtro.AteHabilitado = l.Ate->isEnabled();
    l.Filtro.ValorDe = l.De->text();
    l.Filtro.ValorAte = l.Ate->text();
}

// ---- lookup -------------------------------------------------------------------------------

void TfrmBusca::PrepareBuscaTabela()
{
    ModoBusca = 1;
    bt_Pesquisa->setVisible(true);
    Splitter->setVisible(true);
    Notebook->setVisible(true);
    m_modelo->clear();
    lb_Limite->hide();
    DescricaoBusca.clear();
    CondicaoBusca.clear();
    CondicaoLigada = {};
    LiberaListas();
    if (!Dicionario)
        return;
    TContextoFiltro ctx;
    ctx.Origem = QStringLiteral("B");
    for (const TColunaDicionario *c : ColunasFiltroBusca(*Dicionario, TabelaBusca)) {
        TLinhaFiltro f = CriaListaFiltros(*Dicionario, *c, c->TIPDAD, QStringLiteral("00"), ctx);
        TLinha &l = novaLinha(c->NOMUSU, TextosOperadores(f.Operadores));
        l.Campo = c->NOMCPO;
        l.Filtro = f;
        // Kinds starting with D or V, in either letter case, get a choice list instead of editors.
        const QString tipo = f.TipoFiltro.left(1).toUpper();
        if (tipo == u"D" || tipo == u"V")
            crieLista(int(Linhas.size()) - 1);
    }
    // Every row starts with the operator of its kind, and its editors as that operator wants.
    for (int i = 0; i < Linhas.size(); ++i) {
        // Signals are blocked and operadorMudou called by hand, so it runs exactly once per row
        // even when the index does not change.
        const QSignalBlocker b(Linhas[i].Operador);
        Linhas[i].Operador->setCurrentIndex(Linhas[i].Filtro.Operador);
        operadorMudou(i);
    }
}

int TfrmBusca::ExecuteBuscaTabela(QWidget *Pai)
{
    PrepareBuscaTabela();
    Q_UNUSED(Pai);
    // Gives the filter pane 30 pixels per row plus 60 for the bar, at most the dialog height less
    // 80; e.g. 5 rows ask for 210.
    Splitter->setSizes({qMin(int(Linhas.size()) * 30 + 60, height() - 80), height()});
    return exec();
}

bool TfrmBusca::Pesquise()
{
    // In result-filter mode searching only builds the filter, and fails until the rows exist.
    if (ModoBusca == 0)
        return m_linhasResultado && monteFiltroResultado(true);

    // Lookup: the rows' conditions, bound, then the statement.
    TFragmentoSQL where;
    bool escolheu = false;
    try {
        TOpcoesCondicao opcoes;
        opcoes.Descreve = false;
        opcoes.Diferenciar = Contexto.DiferenciarMaiusculas;
        for (TLinha &l : Linhas) {
            leiaEditores(l);
            // The first value's conversion error stops the search with a warning; a range's second
            // value is set only while its editor is enabled.
            const QString erro = l.Lista ? QString() : DefinaValorFiltro(l.Filtro, false, l.De->text());
            if (!l.Lista && l.Ate->isEnabled())
                DefinaValorFiltro(l.Filtro, true, l.Ate->text());
            if (!erro.isEmpty()) {
                mensagem(erro);
                return false;
            }
            const TCondicaoFiltro c = MontaCondicaoFiltro(l.Filtro, Contexto, opcoes);
            // Rows whose operator gives no condition add nothing; the others are joined with " and
            // ".
            if (c.Condicao.isEmpty())
                continue;
            if (!where.isEmpty())
                where += TFragmentoSQL(QStringLiteral(" and "));
            where += c.Condicao;
            escolheu = true;
        }
    } catch (const ombrix::Erro &e) {
        mensagem(e.mensagem());
        return false;
    }
    if (!escolheu) {
        mensagem(QStringLiteral("Escolha algum filtro."));
        return false;
    }
    if (!Dicionario)
        return false;
    // m_consulta keeps the statement with its fields and titles, read again to fill the grid and
    // by ConfirmeBusca.
    m_consulta = MonteConsultaBusca(*Dicionario, TabelaBusca, Chaves, where, Prefixos.Coluna);
    TFragmentoSQL sql = m_consulta.Sql;
    // The statement as it runs: quotes of the dictionary's pieces made single, "^" double.
    sql.Texto.replace(QLatin1Char('"'), QLatin1Char('\'')).replace(QLatin1Char('^'), QLatin1Char('"'));
    UltimaSQL = sql.Literal(Contexto);
    GravaLog(UltimaSQL, false);
    // The grid page gives way to the empty page and the cursor waits while the query runs; both
    // are undone below whether or not the read failed.
    Notebook->setCurrentWidget(FalsoGrid);
    m_modelo->clear();
    lb_Limite->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    QString erro;
    int linhas = 0;
    bool cortado = false;
    // The rows up to the limit go to the grid; the rest are read in batches and dropped,
    // only to know that there were more.
    const auto acrescenta = [&](const ombrix::dataset::Dataset &d) {
        for (int r = 0; r < d.rowCount(); ++r) {
            // Past LimiteRegistros rows, later rows only mark the result as cut: with a limit of
            // 500 and 1200 rows found, 500 are shown and cortado becomes true.
            if (linhas == LimiteRegistros) {
                cortado = true;
                return;
            }
            QList<QStandardItem *> itens;
            for (int i = 0; i < m_consulta.Campos.size(); ++i) {
                const QVariant v = i < d.fieldCount() && !d.isNull(r, i) ? d.value(r, i) : QVariant();
                auto *it = new QStandardItem(v.toString());
                it->setData(v, Qt::UserRole);
                itens << it;
            }
            m_modelo->appendRow(itens);
            ++linhas;
        }
    };
    m_modelo->setColumnCount(int(m_consulta.Titulos.size()));
    for (int i = 0; i < m_consulta.Titulos.size(); ++i)
        m_modelo->setHeaderData(i, Qt::Horizontal, QString(m_consulta.Titulos[i]).replace(QLatin1Char('~'), QLatin1Char(' ')));
    try {
        ombrix::dataset::Dataset d;
        ombrix::dataset::RowBatches lotes;
        // Batches of LimiteRegistros rows, at least one; take hands each to acrescenta and returns
        // true to go on.
        lotes.rows = std::max(1, LimiteRegistros);
        lotes.take = [&](ombrix::dataset::Dataset &lote) {
            acrescenta(lote);
            return true;
        };
        LeiaFragmento(d, Conexao, sql, &lotes);
        acrescenta(d);
        ok = true;
    } catch (const ombrix::Erro &e) {
        // On failure the partial grid is dropped, so no half result can be confirmed.
        erro = e.mensagem();
        m_modelo->clear();
        linhas = 0;
        cortado = false;
    }
    QApplication::restoreOverrideCursor();
    Notebook->setCurrentIndex(0);
    if (!ok) {
        mensagem(QStringLiteral("Não foi possível buscar os dados:") + QStringLiteral("\r\n") + erro);
        return false;
    }
    if (linhas == 0) {
        mensagem(QStringLiteral("Esta pesquisa não encontrou dado algum."));
        return true;
    }
    if (cortado) {
        lb_Limite->setText(QStringLiteral("Mostrando os primeiros %1 registros encontrados; use os filtros para "
                                          "localizar os demais.")
                               .arg(LimiteRegistros));
        lb_Limite->show();
    }
    return true;
}

// In result-filter mode OK rebuilds the filter and closes with a count of zero. In lookup mode the
// selected rows, sorted to follow the grid rather than the click order, become records of raw
// values for the free function ConfirmeBusca.
bool TfrmBusca::ConfirmeBusca()
{
    if (ModoBusca == 0) {
        if (!Pesquise())
            return false;
        QtdeSelecionados = 0;
        accept();
        return true;
    }
    QModelIndexList sel = GridBusca->selectionModel() ? GridBusca->selectionModel()->selectedRows() : QModelIndexList();
    std::sort(sel.begin(), sel.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QtdeSelecionados = int(sel.size());
    // No result or no selection leaves the dialog open and returns false, with QtdeSelecionados
    // already set.
    if (m_modelo->rowCount() == 0 || sel.isEmpty())
        return false;
    QList<QVariantList> registros;
    for (const QModelIndex &i : sel) {
        QVariantList r;
        for (int c = 0; c < m_modelo->columnCount(); ++c)
            r << m_modelo->item(i.row(), c)->data(Qt::UserRole);
        registros << r;
    }
    const TEscolhaBusca e = ::ConfirmeBusca(m_consulta, TabelaBusca, registros);
    GridBusca->clearSelection();
    CondicaoLigada = e.Condicao;
    CondicaoBusca = e.Condicao.Literal(Contexto);
    DescricaoBusca = e.Descricao;
    accept();
    return true;
}

// ---- result filter ------------------------------------------------------------------------

bool TfrmBusca::monteFiltroResultado(bool Avisa)
{
    // Checks every row, stores each column's chosen filter in its properties, then builds the
    // record filter from all rows. With Avisa false a failure returns false with no message, as
    // RefacaFiltroConsulta needs.
    QList<TLinhaFiltroResultado> linhas;
    for (TLinha &l : Linhas) {
        leiaEditores(l);
        if (!l.Lista) {
            // A disabled editor is not converted, so its leftover text raises no error; the second
            // value is checked only once the first passed.
            QString erro = l.De->isEnabled() ? DefinaValorFiltro(l.Filtro, false, l.De->text()) : QString();
            if (erro.isEmpty() && l.Ate->isEnabled())
                erro = DefinaValorFiltro(l.Filtro, true, l.Ate->text());
            if (!erro.isEmpty()) {
                if (Avisa)
                    mensagem(erro);
                return false;
            }
        }
        // An operator left without its value is refused, as on the filter page.
        if (const QString ausente = ValorAusente(l.Filtro); l.Filtro.Operador > 0 && !ausente.isEmpty()) {
            if (Avisa)
                mensagem(ausente);
            return false;
        }
        linhas.append({{l.Campo, l.Calculada, l.Texto}, l.Filtro});
    }
    // Every column's properties lose their filter; the rows chosen set it again.
    if (Colunas) {
        for (const auto &e : *Colunas) {
            e.Objeto->FILTROIDX = 0;
            e.Objeto->FILTRODE.clear();
            e.Objeto->FILTROATE.clear();
        }
    }
    for (const TLinha &l : std::as_const(Linhas))
        if (TPropriedadesColuna *p = Colunas ? Colunas->Find(l.Campo) : nullptr; p && l.Operador->currentIndex() > 0) {
            p->FILTROIDX = l.Operador->currentIndex();
            p->FILTRODE = l.Lista ? ValorEscolhaResultado(l.Filtro) : l.De->text();
            p->FILTROATE = l.Lista ? QString() : l.Ate->text();
        }
    const TFiltroResultado f = MonteFiltroResultado(linhas, Contexto.DiferenciarMaiusculas);
    if (!f.Escolheu) {
        if (Avisa)
            mensagem(QStringLiteral("Escolha algum filtro."));
        return false;
    }
    FiltroRegistro = f.Filtro;
    FiltroExpressao = f.Expressao;
    // The query's description, a line break, then the filter's: "A" and "B" give "A\r\nB"; when
    // either is empty no break is added.
    DescricaoBusca = DescricaoConsulta;
    if (!DescricaoBusca.isEmpty() && !f.Descricao.isEmpty())
        DescricaoBusca += QStringLiteral("\r\n");
    DescricaoBusca += f.Descricao;
    GravaLog(QStringLiteral("Filtro: ") + FiltroRegistro);
    return true;
}

bool TfrmBusca::RefacaFiltroConsulta()
{
    // With no filter to redo nothing is rebuilt and false is returned.
    if (FiltroRegistro.isEmpty() && FiltroExpressao.isEmpty())
        return false;
    // LiberaListas clears m_linhasResultado, so PrepareFiltroConsulta cannot take its early return
    // and rebuilds the rows from the columns' saved filters.
    LiberaListas();
    PrepareFiltroConsulta();
    if (monteFiltroResultado(false))
        return true;
    // A saved filter that no longer builds is dropped, and the description goes back to the
    // query's own.
    FiltroRegistro.clear();
    FiltroExpressao.clear();
    DescricaoBusca = DescricaoConsulta;
    return false;
}

void TfrmBusca::PrepareFiltroConsulta()
{
    ModoBusca = 0;
    // Rows already built are kept, with whatever the user left in them, when Alteracoes exists and
    // its Resultado flag is clear.
    if (Alteracoes && !Alteracoes->Resultado && m_linhasResultado)
        return;
    LiberaListas();
    bt_Pesquisa->setVisible(false);
    Notebook->setVisible(false);
    if (DataSet && Colunas) {
        for (const TLinhaFiltroCampo &c : LinhasFiltroResultado(*DataSet, *Colunas, Prefixos, Dicionario)) {
            const TLinhaFiltro &fl = c.Filtro;
            TLinha &l = novaLinha(c.Rotulo, TextosOperadores(fl.Operadores));
            l.Campo = c.Campo;
            l.Filtro = fl;
            l.Texto = c.Texto;
            l.Calculada = c.Calculada;
            const int n = int(Linhas.size()) - 1;
            const QString tipo = fl.TipoFiltro.left(1);
            if (tipo == u"D" || tipo == u"V") {
                crieLista(n);
            } else {
                // A new row starts from the column's saved filter.
                Linhas[n].De->setText(TextoValorFiltro(fl.ValorDe));
                Linhas[n].Ate->setText(TextoValorFiltro(fl.ValorAte));
            }
            {
                // Operator set with signals blocked and operadorMudou called once, as in
                // PrepareBuscaTabela.
                const QSignalBlocker b(Linhas[n].Operador);
                Linhas[n].Operador->setCurrentIndex(fl.Operador);
            }
            operadorMudou(n);
        }
    }
    m_linhasResultado = true;
    if (Alteracoes)
        Alteracoes->Resultado = false;
}

bool TfrmBusca::ExecuteFiltroConsulta(QWidget *Pai)
{
    PrepareFiltroConsulta();
    Q_UNUSED(Pai);
    // True only when the dialog closed through accept, which in this mode follows a filter built
    // by ConfirmeBusca.
    return exec() == QDialog::Accepted;
}
