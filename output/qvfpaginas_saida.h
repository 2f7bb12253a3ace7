#pragma once
// The pages of the result: the grid (with the memo viewers of the result set), the report
// layout, the preview and the report.
#include "core/qvfpagina.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvupropcol.h"
#include "output/qvfpreview.h"
#include "output/qvugrid.h"
#include "platform/dataset/datasetmodel.h"

#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TResultadoAnalise;
class TTabelasCache;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TGrid;
class TfrmPropriedadeConsulta;
class ToxSplitter;
class TVisoresMemo;

// What the grid page asks of the analysis' colouring rules: the style of one cell over
// the column's colours, the explanation of the rules the cell meets (for the status bar)
// and whether a record (physical row) meets any rule (the rules filter).
class TRegrasGrid
{
public:
    virtual ~TRegrasGrid() = default;
    virtual void EstiloCelula(const ombrix::dataset::Dataset &Dados, int Linha, int Campo,
                              ombrix::dataset::CellStyle &Estilo) = 0;
    virtual QString Explicacao(const ombrix::dataset::Dataset &Dados, int Linha, int Campo) = 0;
    virtual bool RegistroComRegra(const ombrix::dataset::Dataset &Dados, int Linha) = 0;
};

// What the grid page asks of the search form and of the expression evaluator for the
// dynamic filter. The defaults are those of a page without a search form.
class TBuscaFiltroGrid
{
public:
    virtual ~TBuscaFiltroGrid() = default;
    virtual void DefinaTitulo(const QString &) {}
    // The form builds its rows anew.
    virtual void LiberaListas() {}
    // The form shown over the page's result; false: cancelled.
    virtual bool ExecuteFiltroConsulta() { return false; }
    // The filter text for the dataset, the condition over the calculated columns and the
    // description shown under the grid.
    virtual QString ObtemFiltro() { return {}; }
    virtual QString ObtemExpressaoFiltro() { return {}; }
    virtual QString DescricaoBusca() { return {}; }
    // The result filter the open analysis keeps, made by its run from the columns' kept
    // filters: the form takes it as its own, as if its rows had been confirmed.
    virtual void DefinaFiltroSalvo(const QString & /*Filtro*/, const QString & /*Expressao*/,
                                   const QString & /*Descricao*/)
    {
    }
    // The result's columns changed: the form makes its filter again over the columns
    // present (false: no filter is left).
    virtual bool RefacaFiltro() { return false; }
    // The evaluator of the condition over the calculated columns: prepared with the form's
    // expression (false: nothing to evaluate), asked per record (an error text rejects
    // the record), released when the filter goes.
    virtual bool CompilaFiltroVirtual(const QString &) { return false; }
    virtual bool AvaliaFiltroVirtual(const ombrix::dataset::Dataset &, int, QString *) { return true; }
    virtual void LiberaFiltroVirtual() {}
};

// What the rest of the workstation asks of the result grid page (its capability): the
// result and its dressing, the page's texts and the record filters' buttons.
class TResultadoGrid
{
public:
    virtual ~TResultadoGrid() = default;
    virtual ombrix::dataset::Dataset *Dados() const = 0;
    virtual ombrix::dataset::DatasetModel *Modelo() const = 0;
    virtual TPrefixosColuna Prefixos() const = 0;
    // What the result is shown with: its column registry and the query's display settings.
    virtual TPropriedadesResultado &Propriedades() const = 0;
    virtual const TPlanoColunas &PlanoAtual() const = 0;
    virtual bool TotaisColVirtual() const = 0;
    // A new result: the grouping list of its statement (" " when not grouped), its filter
    // description, its columns dressed anew, the text under the grid.
    virtual void DefinaAgrupamento(const QString &GroupBy) = 0;
    virtual void DefinaDescricaoFiltros(const QString &Descricao) = 0;
    virtual void TrataColunas() = 0;
    // The grid's widths and positions (and defaults for columns without properties) copied
    // into the column registry, before a reader of the registry saves or prints it.
    virtual void AtualizarPropriedadeConsultaMemoria() = 0;
    virtual void DefinaTextoSelecionados(const QString &Texto) = 0;
    // Paints every cell again; switches on the result filter the run of the open analysis
    // made from its columns' kept filters (the dataset's filter text, the condition over
    // calculated columns, the description under the grid).
    virtual void RedesenheGrid() = 0;
    virtual void ApliqueFiltroSalvo(const QString &Filtro, const QString &Expressao, const QString &Descricao) = 0;
    // The description of the query's own filters (shown while no dynamic filter is on).
    virtual QString DescricaoDosFiltrosDaConsulta() const = 0;
    // The page's texts: the title, the filter memo, the label of the grid.
    virtual QString Titulo() const = 0;
    virtual void DefinaTitulo(const QString &Texto) = 0;
    virtual QString TextoFiltros() const = 0;
    virtual void DefinaTextoFiltros(const QString &Texto) = 0;
    virtual QString TextoRotulo() const = 0;
    // Whether the dynamic filter is on (its conditions are saved with the analysis).
    virtual bool FiltroDinamicoLigado() const = 0;
    // The buttons of the rules filter and of the dynamic filter's "apply".
    virtual void HabilitaFiltroRegras(bool Sim) = 0;
    virtual void HabilitaAplicarFiltro(bool Sim) = 0;
    // The grid's font, and the width in pixels of a number of characters in it.
    virtual QFont FonteGrid() const = 0;
    virtual int PixelsDeCaracteres(int Caracteres) const = 0;
    // The model columns shown, in the order shown.
    virtual QList<int> ColunasVisiveis() const = 0;
    // A button of another part of the workstation, placed right after "apply".
    virtual void AcrescenteAposAplicarFiltro(QWidget *Botao) = 0;
    // The panel that holds the ABC chart (null: none), and whether it is shown.
    virtual QWidget *PainelGraficoABC() const = 0;
    virtual bool GraficoABCVisivel() const = 0;
};

// The grid page: the result grid with its titles, totals and frozen columns, the sort
// menu of the titles, and the two record filters (records with rules, the dynamic filter),
// one value set on the page's dataset.
class TPaginaGrid : public TPaginaWidget, public TResultadoGrid
{
    Q_OBJECT
public:
    // Over the result of the open analysis (qr_SQLGrid and its model), following its new
    // results; its columns' rows are looked up in the column work table of Tabelas. Without
    // a result the page shows nothing.
    explicit TPaginaGrid(TResultadoAnalise *Resultado = nullptr, const TTabelasCache *Tabelas = nullptr);
    // Over a result of one's own (a model is made for it), shown with the properties given
    // (none: the page's own).
    explicit TPaginaGrid(ombrix::dataset::Dataset *Dados, TPropriedadesResultado *Propriedades = nullptr);
    ~TPaginaGrid() override;

    ombrix::dataset::Dataset *Dados() const override { return m_dados; }
    ombrix::dataset::DatasetModel *Modelo() const override { return m_modelo; }
    // What the result is shown with (column registry and display settings): the analysis
    // result's; over a result of its own, those given or the page's own.
    TPropriedadesResultado &Propriedades() const override;

    // ---- inputs -----------------------------------------------------------------------
    // A new result's filter description: kept (shown while no dynamic filter is on), and
    // shown under the grid.
    void DefinaDescricaoFiltros(const QString &Descricao) override;
    // The result-column prefixes: the session's when the data module exists, else these.
    TPrefixosColuna PrefixosProprios{QStringLiteral("COLUNA"), QStringLiteral("EXPRES"), QStringLiteral("PROPOR")};
    TPrefixosColuna Prefixos() const override;

    // ---- what the rest of the workstation gives the page (the page keeps them) ---------
    // The analysis' colouring rules (none: cells keep their columns' colours and the rules
    // filter keeps every record); the search form and evaluator of the dynamic filter.
    void DefinaRegras(std::unique_ptr<TRegrasGrid> Regras);
    void DefinaBusca(std::unique_ptr<TBuscaFiltroGrid> Busca);
    // The search form builds its rows anew on its next showing.
    void LiberaListasBusca();
    // The open analysis' change marks: a width or a move of a column changes the open
    // format; a new result there rebuilds the search form's rows (null: no marks, rows
    // built at every showing).
    void DefinaAlteracoes(TAlteracoes *Alteracoes) { m_alteracoes = Alteracoes; }
    // The column properties dialog of the page, made on its first opening and kept.
    TfrmPropriedadeConsulta &DialogoPropriedades();

    // ---- the page ----------------------------------------------------------------------
    void Entra(TIdPagina De) override;

    // Dresses every column from the work table and the column registry, then the totals
    // and the sort.
    void TrataColunas() override;
    void MostreTotais();
    // Paints every cell again (after the rules or the colours changed).
    void RedesenheGrid() override;
    bool CalculeTotaisVirtuais();
    // "Ver totais em tela  (Colunas Virtuais)" ticked or not.
    void MnTotaisColVirtualClick(bool Marcado);
    bool TotaisColVirtual() const override { return m_totaisVirtuais; }
    void LimpePropriedadesColuna();
    void AtualizarPropriedadeConsultaMemoria() override;
    const TPlanoColunas &PlanoAtual() const override { return m_plano; }

    // Sort.
    void OrdeneGrid();
    // The title menu of a model column, rebuilt; Exibe pops it up at the mouse.
    void GridTitleButtonClick(int Coluna, bool Exibe = true);
    // Runs the title menu's item of that name.
    void ExecuteItemOrdem(const QString &NomeItem);

    // Record filters.
    void bt_FiltroRegrasClick();
    void bt_FiltroConsultaGridClick();
    void bt_AplicarFiltroClick();
    void AplicaFiltroDinamico(bool Ativa);
    // Applies the result filter saved with the open analysis after its run.
    void ApliqueFiltroSalvo(const QString &Filtro, const QString &Expressao, const QString &Descricao) override;
    // The record filter on the page's dataset: its value, and a new result or analysis
    // shown unfiltered (both filter buttons released, the evaluator freed).
    const TFiltroGrid &FiltroGrid() const { return m_filtro; }
    bool FiltroDinamicoLigado() const override { return m_filtro.Dinamico; }
    QWidget *PainelGraficoABC() const override { return pn_GraficoABC; }
    bool GraficoABCVisivel() const override { return pn_GraficoABC && pn_GraficoABC->isVisibleTo(this); }
    void LimpeFiltro();
    bool CheckFiltroVirtual(const ombrix::dataset::Dataset &Dados, int Linha);
    // After a calculated column was added, changed or removed: the dynamic filter and the
    // filter memo are made again without the conditions of columns that are gone; the
    // filter goes off when nothing is left of it.
    void RefacaFiltroDinamico();
    bool RegistroComRegraLinha(int Linha) const { return m_regras && m_dados && m_regras->RegistroComRegra(*m_dados, Linha); }

    // The text under the grid ("Selecionados n em hh:mm:ss", "Selecionados n registro(s)").
    void DefinaTextoSelecionados(const QString &Texto) override;
    QString TextoStatus() const { return m_status; }

    void DefinaAgrupamento(const QString &GroupBy) override { cGroupBy = GroupBy; }
    QString DescricaoDosFiltrosDaConsulta() const override { return DescricaoFiltrosConsulta; }
    bool TrataAcao(TAcaoPagina Acao) override;
    QString Titulo() const override;
    void DefinaTitulo(const QString &Texto) override;
    QString TextoFiltros() const override;
    void DefinaTextoFiltros(const QString &Texto) override;
    QString TextoRotulo() const override;
    void HabilitaFiltroRegras(bool Sim) override;
    void HabilitaAplicarFiltro(bool Sim) override;
    QFont FonteGrid() const override;
    int PixelsDeCaracteres(int Caracteres) const override;
    QList<int> ColunasVisiveis() const override;
    void AcrescenteAposAplicarFiltro(QWidget *Botao) override;

signals:
    // What the page tells the rest of the workstation: the user asked for the column
    // properties editor (the grid's widths are in the registry already), for the virtual
    // columns editor, or for the listing ("Imprimir" on this page); the explanation of the
    // rules of the current cell changed (for the status bar).
    void PropriedadesPedidas();
    void ColunasVirtuaisPedidas();
    void ImpressaoPedida();
    void MensagemStatus(const QString &Texto);

public:
    // The grid takes the focus.
    QWidget *ControleFoco() override;

protected:
    void *Oferta(std::type_index Tipo) override { return Se<TResultadoGrid>(Tipo, this); }

private:
    // The grid area, the collapsible splitter and the ABC chart panel, left to right. The
    // panel starts hidden (and with it the splitter's bar): the grid fills the page.
    QWidget *FundoGrid = nullptr;
    ToxSplitter *oxSpliterGraficoABC = nullptr;
    QWidget *pn_GraficoABC = nullptr;

    TGrid *Grid = nullptr;
    QLabel *lb_Titulo = nullptr;
    QLabel *LabelGrid = nullptr;
    QPlainTextEdit *me_Filtros = nullptr;
    QToolButton *bt_PropriedadeColuna = nullptr, *bt_ColunaVirtual = nullptr, *bt_FiltroRegras = nullptr,
                *bt_FiltroConsultaGrid = nullptr, *bt_AplicarFiltro = nullptr;
    QAction *ac_Busca = nullptr;
    QMenu *pm_Ordem = nullptr;

    // The grouping list of the statement; " " when the query is not grouped.
    QString cGroupBy = QStringLiteral(" ");
    // The description of the query's own filters, shown while no dynamic filter is on.
    QString DescricaoFiltrosConsulta;
    std::unique_ptr<TRegrasGrid> m_regras;
    std::unique_ptr<TBuscaFiltroGrid> m_busca;
    TfrmPropriedadeConsulta *m_dialogoPropriedades = nullptr;
    TAlteracoes *m_alteracoes = nullptr;
    void marcaFormatoAlterado();

    // The search form's new filter replaces the one applied.
    void AtiveFiltroNovo();
    // The one place the page sets its record filter on its dataset.
    bool DefinaFiltro(const TFiltroGrid &Filtro);
    TTestesFiltroGrid testesFiltro();
    struct TEstiloCampo {
        bool Botao = false;  // a proportion column of a query without grouping
        bool Propriedades = false;
        QColor Fonte, Fundo;
        bool Italico = false, Negrito = false;
    };
    void monte();
    void estiloCelula(const ombrix::dataset::Dataset &ds, int linha, int campo, int posicao,
                      ombrix::dataset::CellStyle &estilo) const;
    void calculeEstilos();
    void apliqueLargurasGrid();
    void gridCellChanged();
    void colunaMovida(int logica, int visualAntiga, int visualNova);
    void colunaRedimensionada(int logica, int antiga, int nova);
    TBuscaLinhaColuna buscaLinha() const;

    TResultadoAnalise *m_resultado = nullptr;
    std::unique_ptr<TPropriedadesResultado> m_propriedades = std::make_unique<TPropriedadesResultado>();
    TPropriedadesResultado *m_propriedadesDadas = nullptr;
    const TTabelasCache *m_tabelas = nullptr;
    ombrix::dataset::Dataset *m_dados = nullptr;
    ombrix::dataset::DatasetModel *m_modelo = nullptr;
    TVisoresMemo *m_visores = nullptr;
    TPlanoColunas m_plano;
    std::vector<TEstiloCampo> m_estilos;
    QColor m_zebra;
    bool m_zebrado = false;
    bool m_totaisVirtuais = false;
    bool m_ajustando = false;
    bool m_filtroCompilado = false;
    TFiltroGrid m_filtro;
    QStringList m_camposVestidos;
    QString m_status;
};

class TPaginaMontaRelatorio : public TPaginaWidget
{
public:
    TPaginaMontaRelatorio();
};

class TPaginaRelatorio : public TPaginaWidget
{
public:
    TPaginaRelatorio();
};
