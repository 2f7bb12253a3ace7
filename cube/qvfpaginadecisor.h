#pragma once
// The cube page (FichaDecisor): the cube frame. Tab "Planilha" holds the dimension areas,
// the tool bar (named views, summaries, formulas, open or close every node, export) and
// the pivot grid; tab "Gráfico" is the place of the cube chart. PrepareGrafico restores a
// saved layout into a freshly built cube; the Obtem* and SalvaDimensao calls give what a
// saved analysis stores, as plain values.
#include "core/qvfpagina.h"
#include "cube/qvegrcub.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QActionGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class TAreasDimensoes;
class TGraficoCubo;
class TGradePivo;
class TProgressoCubo;

// What PrepareGrafico restores (the build step passes the saved analysis' values).
struct TPreparaCubo {
    int Versao = 0;                 // format version of the analysis read (0: none)
    QString LinhasAbertas;          // "+;..." / "-;..."
    QString ColunasAbertas;
    QString Larguras;               // widths joined by ";"; empty: default widths
    ombrix::cube::TCamposCubo Campos;
    QStringList Formulas;           // name;formula;mask
    QStringList SumariosVisiveis;   // qualified;function;sub
};

// What the rest of the workstation asks of the cube page (its capability): the cube and
// its model, the preparation for a query, the build that restores a saved layout, what a
// saved analysis stores, the export and what the cube report reads.
class TCuboDecisor
{
public:
    virtual ~TCuboDecisor() = default;
    virtual ombrix::cube::TPivotCube &Cubo() = 0;
    virtual ombrix::cube::TGridInfo &Modelo() = 0;
    virtual TProgressoCubo &Progresso() = 0;
    // A new query: how saved names meet the result's fields.
    virtual void PrepareConsulta(const ombrix::cube::TNomesCubo &Nomes) = 0;
    // The chart of the chart tab (null: none), and the tab's widget as shown.
    virtual TGraficoCubo *GraficoDoCubo() = 0;
    virtual QWidget *AbaGrafico() const = 0;
    // Moves the page control to its next tab (the chart), as the Wizard target "Gráfico".
    virtual void MostreProximaAba() = 0;
    // The texts above the pivot: the result's title, its identification and its filters.
    virtual void DefinaTextos(const QString &Titulo, const QString &Identificacao, const QString &Filtros) = 0;
    virtual void PrepareGrafico(const TPreparaCubo &Entrada) = 0;
    virtual void SelecionaVisao(const QString &Nome) = 0;
    // SomenteSelecionados: the query option "only selected members" (MEMBROSSELECIONADOS).
    virtual void SalvaDimensao(ombrix::cube::TVisaoCubo &Visao, QStringList &Totais, bool SomenteSelecionados) = 0;
    virtual void ObtemSumariosVisiveis(QStringList &Visiveis, QStringList &Formulas) = 0;
    virtual QString ObtemLargurasColunas() const = 0;
    virtual QString ObtemColunasAbertas() const = 0;
    virtual QString ObtemLinhasAbertas() const = 0;
    virtual QString ExporteParaExcel(const QString &Arquivo) = 0;
    // The pivot grid: a column's width, and its layout made again after the model changed.
    virtual int LarguraColuna(int Coluna) const = 0;
    virtual void RefacaGrade() = 0;
    // The cube chart drawn into an image of a size in pixels (built if its tab was never
    // shown).
    virtual QImage ImagemDoGrafico(QSize Tamanho) = 0;
    // The cube chart refilled from the pivot and drawn at its own size, without the
    // controls around it (the save menu's JPEG).
    virtual QImage ImagemGraficoAtual() = 0;
};

class TPaginaDecisor : public TPaginaWidget, public TCuboDecisor
{
    Q_OBJECT
public:
    TPaginaDecisor();
    ~TPaginaDecisor() override;

    ombrix::cube::TPivotCube &Cubo() override { return *m_cubo; }
    ombrix::cube::TGridInfo &Modelo() override { return *m_modelo; }

    // How saved names meet the result's fields (PrepareConsulta sets them).
    const ombrix::cube::TNomesCubo &Nomes() const { return m_nomes; }
    // The progress of a build with progress shown.
    TProgressoCubo &Progresso() override { return *m_progresso; }
    void PrepareConsulta(const ombrix::cube::TNomesCubo &NomesCubo) override;
    TGraficoCubo *GraficoDoCubo() override { return Grafico; }
    QWidget *AbaGrafico() const override;
    void MostreProximaAba() override;
    void DefinaTextos(const QString &Titulo, const QString &Identificacao, const QString &Filtros) override;
    int LarguraColuna(int Coluna) const override;
    void RefacaGrade() override;
    QImage ImagemDoGrafico(QSize Tamanho) override;
    QImage ImagemGraficoAtual() override;

    // ---- the frame --------------------------------------------------------------------
    // Activates the cube (already mapped) and restores the layout. Errors of the cube
    // reach the caller; the loading guard and the grid hooks are restored whatever happens.
    void PrepareGrafico(const TPreparaCubo &Entrada) override;
    void CanceleGrafico();
    bool Carregando() const { return m_carregando; }
    // Where the user's changes of the cube are marked: the open analysis' change marks
    // (null: nowhere).
    void DefinaAlteracoes(TAlteracoes *Alteracoes) { m_alteracoes = Alteracoes; }
    QString VisaoAtual() const;

    QString ObtemLargurasColunas() const override;
    QString ObtemColunasAbertas() const override;
    QString ObtemLinhasAbertas() const override;
    void ObtemSumariosVisiveis(QStringList &Visiveis, QStringList &Formulas) override;
    void SalvaDimensao(ombrix::cube::TVisaoCubo &Visao, QStringList &Totais, bool SomenteSelecionados) override;
    // Applies "1;2;3" to the grid columns; empty: default widths.
    void AplicaLarguras(const QString &Larguras);

    // Writes the grid as an Excel 97-2003 workbook; the error text, or empty.
    QString ExporteParaExcel(const QString &Arquivo) override;

    void bt_ExpandeTudoClick();
    void bt_RecolheTudoClick();
    // The named views: save under a name (asked when empty), select, delete the current.
    bool SalvaVisao(QString Nome = {});
    void SelecionaVisao(const QString &Nome) override;
    void ExcluiVisao();
    void AtualizaMenuVisoes();
    void EditaSumarios();
    void NovaFormula();
    void ExportaPlanilha();

    // The pop-ups (built each time; shown unless Exibe is false, for tests).
    QMenu *MenuDimensao(int Dim, bool Exibe = true, const QPoint &Onde = {});
    QMenu *MenuRotulo(ombrix::cube::TLabelNode *Rotulo, bool EmColunas, bool Exibe = true, const QPoint &Onde = {});
    // On a data cell (LinhaDados >= 0) the menu also lists the facts of the cell.
    QMenu *MenuDados(int ColunaDados, bool Exibe = true, const QPoint &Onde = {}, int LinhaDados = -1);

    void Entra(TIdPagina De) override;
    // "Imprimir" is the page's while someone prints the cube (ImpressaoPedida).
    bool TrataAcao(TAcaoPagina Acao) override;
    // The "Wizard" target: the chart while a tab other than the sheet is in front.
    QString AlvoWizard() override;

signals:
    // "Imprimir" on this page (the workstation's cube report).
    void ImpressaoPedida();
    // A message for the user (errors of moves, formulas, export); without a receiver the
    // page shows it in a box of its own.
    void Aviso(const QString &Texto);

protected:
    void *Oferta(std::type_index Tipo) override { return Se<TCuboDecisor>(Tipo, this); }

private:
    QLabel *lb_TituloCubo = nullptr;
    QLabel *lb_IdentificacaoCubo = nullptr;
    QPlainTextEdit *me_FiltrosCubo = nullptr;
    QTabWidget *PageControl = nullptr;
    QToolBar *BarraCubo = nullptr;
    TAreasDimensoes *Areas = nullptr;
    TGradePivo *CubeGrid = nullptr;
    TGraficoCubo *Grafico = nullptr;   // the chart tab
    QToolButton *bt_ExpandeTudo = nullptr, *bt_RecolheTudo = nullptr, *bt_Visoes = nullptr;
    QMenu *MenuVisoes = nullptr;
    ombrix::cube::TNomesCubo m_nomes;

    void aposAtualizacao(ombrix::cube::TUpdateCode Codigo);
    void percorraTodosOsNos(bool Abre);
    void avisa(const QString &Texto);
    std::unique_ptr<ombrix::cube::TPivotCube> m_cubo;
    std::unique_ptr<ombrix::cube::TGridInfo> m_modelo;
    std::unique_ptr<TProgressoCubo> m_progresso;
    QActionGroup *m_grupoVisoes = nullptr;
    bool m_carregando = false;
    TAlteracoes *m_alteracoes = nullptr;
    void marcaCuboAlterado();
};
