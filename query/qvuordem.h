#pragma once
// The order, synthesis and ABC choices of the query being built, over the column work
// table OX_COL: every checked field becomes one row (MontaListas) when the filter page is
// completed (FimEscolhaFiltros); the order page (6), the synthesis page (7) and the ABC
// page (15) move rows between the two sides of a list (available, selected), handing out
// positions.
//
// A row is in a list when its position column (ORDEM, SINTEZE, ABC) is above 0, and then
// its flag column (IS_ORDEM, IS_SINTEZE, IS_ABC) is "T"; 0 means available, a negative
// position hides the row from both sides of that list (counter rows use -900000, a parked
// order position is stored as its negative). Virtual rows are on no side; the available
// side of the ABC list holds only rows that are not summed (TOTAL "N").
//
// The work table is the one store: its rows are written through the all-rows table
// (Tabelas.Todos), and the sides of the lists are plain lists of its rows read from it
// when asked (Lista), so they always are what the table holds. The combos of the pages
// (counters, "Analisar por:", the Oracle break combo) are kept here as plain lists; the
// pages show them and follow ListasMudaram.
#include "core/qvucontexto.h"
#include "platform/dataset/localtable.h"
#include "platform/dataset/rows.h"
#include "query/qvumodeloconsulta.h"
#include "query/qvuselecao.h"

#include <QObject>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TTabelasCache;
class TDicionario;
class TRegistroPropColuna;

// The all-rows table of OX_COL.
struct TTabelasColunas {
    ombrix::dataset::LocalTable *Todos = nullptr;
    static TTabelasColunas DoCache(const TTabelasCache &Cache);
};

// The three lists of OX_COL.
enum class TListaColuna { Ordem, Sintese, ABC };

// The options of the ABC page and the query options that a new query restores.
struct TOpcoesABC {
    QString FaixaA = QStringLiteral("70"), FaixaB = QStringLiteral("20"), FaixaC = QStringLiteral("10");
    bool FiltroA = true, FiltroB = true, FiltroC = true;
    bool OrdemABC = true;
    int Ranking = 0;  // 0 "Todos", 1 "Top", 2 "Botton"
    int QtdRanking = 10;
    bool RankingHabilitado = false;
    bool Regra = false;
    // "Apresentar Proporção" chosen in the proportion combo (default "Não Apresentar").
    bool MostraProporcao = false;
    // The start table of the search (Oracle); empty: "Automática".
    QString InicioBusca;
};

// The proportion combo ("Proporcionalidade:") by its item, as a saved analysis keeps it
// (CONFIGURACAO|MOSTRARPROPORCAO): item 0 "Apresentar Proporção", item 1 "Não Apresentar".
// Every reader and writer of that choice goes through these two.
inline bool MostraProporcaoDoItem(int Item) { return Item == 0; }
inline int ItemMostraProporcao(bool MostraProporcao) { return MostraProporcao ? 0 : 1; }

class TOrdemConsulta : public QObject
{
    Q_OBJECT
public:
    explicit TOrdemConsulta(QObject *parent = nullptr);

    TTabelasColunas Tabelas;
    // The session (dialect, messages). None: a context of no dialect.
    const TContextoSessao *Contexto = nullptr;

    // Next position handed out in each list.
    int ProximaOrdem = 1, ProximaSintese = 1, ProximoABC = 1;

    // Summable chosen fields: "\"NOMTAB\".CAPTION" + tab + CODTAB + "." + CAMPO.
    QStringList ColunasAnalisaveis;
    // "Analisar por:": its entries (text + tab + value) and the chosen one (-1: none).
    QStringList ItensAnalisarABC;
    int IndiceAnalisarABC = -1;
    QString ColunaABCSalva;
    // The counters combo: entries (text + tab + value) and the chosen values.
    QStringList ItensContadores;
    QStringList ContadoresSelecionados;
    QStringList ContadoresSalvos;
    // The break combo (Oracle): "Nenhum" first, then the order list's rows in position
    // order (TextoQuebra); the chosen index. Item k breaks on the first k ordered columns.
    // Everywhere else the combo is the single item "Nenhum".
    QStringList ItensQuebra{QStringLiteral("Nenhum")};
    int IndiceQuebra = 0;
    // The break chosen in a saved analysis (CONFIGURACAO|APRESENTARQUEBRAATE): selected
    // once the saved order is back in the work table.
    QString QuebraSalva;

    TOpcoesABC Opcoes;

    // --- Texts of a row ------------------------------------------------------------------
    static QString TextoMsgTot();
    // The MSGTOT of a field: empty for a numeric kind (F, G, I, S) whose filter kind is
    // neither a domain (D) nor a value list (V), else the refusal text.
    static QString MsgTotCampo(const QString &TipoCampo, const QString &TipoFiltro);
    // The EXPRESSAO of a field: Campo; summable outside InterBase, the dialect's null
    // replacement with 0 around it (a plain column prefixed with its table code).
    static QString ExpressaoCampo(const TDialetoSQL &Dialeto, const QString &Campo, const QString &CodTab,
                                  bool Totaliza);
    // A value of a combo entry "text<tab>value" and its text.
    static QString ValorEntrada(const QString &Entrada);
    static QString TextoEntrada(const QString &Entrada);

    // --- The work -----------------------------------------------------------------------
    // Completion of the filter page: rebuilds OX_COL from the checked fields of the model
    // (tables named through the dictionary), keeping the list choices made before.
    // MontaFrom, when given, builds the FROM of the sources at its step (false stops the
    // completion).
    bool FimEscolhaFiltros(const TModeloConsulta &Modelo, const TDicionario &Dicionario,
                           const std::function<bool()> &MontaFrom = {});
    // Set while an opened format completes the filter page (its order and groups follow).
    bool DoFormato = false;
    // Empties OX_COL, "Analisar por:" and the break combo, the three counters back to 1.
    void LimpeGridOrder();
    // The break combo made anew from the order list, the item of that text chosen ("Nenhum"
    // when the list has none).
    void EscolhaQuebra(const QString &Texto);
    // The break columns the statement partitions by: items 1 to the chosen one, each the
    // text of a row of the order list (an item no row has any more is left out).
    QStringList QuebrasEscolhidas() const;
    // Appends the row of one chosen field of the table CodTab (name NomTab, ID_UNI IdUni).
    void MontaListas(const TItemCampo &Campo, const QString &CodTab, const QString &NomTab, const QString &IdUni,
                     bool Totaliza);
    // Opens the work table and sets each counter to the size of its list plus 1.
    void AbraVisoesColunas();
    // A side of a list, in the work table's order: origin (available) or destination
    // (selected). Empty while the work table is closed.
    QList<TLinhaColuna> Lista(TListaColuna Lista, bool Destino) const;
    // The position in a side of a list of the row of a field (table code and NOMCPO, case
    // ignored); -1 when that side does not hold it.
    int Posicao(TListaColuna Lista, bool Destino, const QString &CodTab, const QString &NomCpo) const;
    // Moves rows of a side to the other side of its list: Incluir from the origin (each
    // takes the next position, flag "T"), else from the destination (position 0, "F").
    // Posicoes are positions (0-based) in the side, in selection order.
    void MovaLinhas(TListaColuna Lista, bool Incluir, const QList<int> &Posicoes);
    // The same for every row of the side.
    void MovaTodas(TListaColuna Lista, bool Incluir);
    // The synthesis' one-row move on InterBase refuses a date-time field or a function
    // column (the message is shown); true when the move may go on (Posicao in the
    // available side; outside it there is nothing to refuse).
    bool AceitaSinteseUm(int Posicao) const;
    // Parks the counter rows off the order page while nothing is grouped or no counter is
    // chosen, puts them back otherwise.
    void AjusteContadores();
    // The counters combo changed to these values: the counter rows made anew.
    void IncluaContador(const QStringList &Selecionados);
    // The defaults of the query options.
    void RestaureOpcoesPadrao();
    // The ranking combo closed with a choice: the count is editable unless "Todos".
    void RankingEscolhido(int Indice);
    // The bands (texts with a decimal comma) add up to 100.
    bool FaixasValidas() const;
    // The checks of the ABC choices before a saved query runs, each on its own, each
    // failing one shown: a column to analyse, the bands, no ABC classification together
    // with an order, at least one class shown. True when the ABC list is empty.
    bool VerifiqueABC() const;
    // The direction of a row of the order's selected side ("ASC" or "DESC").
    void DefineDirecao(int Posicao, const QString &Direcao);

    // An ABC run groups by the ABC columns and puts them in the synthesis list in place of
    // the user's: the user's synthesis is kept (once) before that, and given back when the
    // ABC list is emptied. A move in the synthesis list makes the list the user's own again.
    void GuardeSinteseDoUsuario();

    // Oracle: the percent-of-break rows of the last run ("_PER", NOMCPO holding "PER")
    // deleted, so that a run makes them anew.
    void LimpeColunasPercentuais();

    // Number of rows of a list (position above 0, not virtual).
    int TamanhoLista(TListaColuna Lista) const;
    // The order list's rows in the work table's order, as the total levels read them:
    // fields ID, CAPTION and NOMTAB.
    std::unique_ptr<ombrix::dataset::MemoryRows> LinhasOrdem() const;

    // The rows of a list in position order, as a saved analysis names them: CODTAB + "." +
    // CAMPO up to its first ";", with the row's ORDERBY.
    QList<QPair<QString, QString>> ColunasDaLista(TListaColuna Lista) const;
    // A saved list put back once the filter page is completed: each row named (as above,
    // case ignored) that the list's available side offers takes the next position of the
    // list, the order's rows with their direction ("ASC", "DESC"; empty keeps the row's).
    // Names the side does not offer are logged.
    void DevolvaListaSalva(TListaColuna Lista, const QList<QPair<QString, QString>> &Colunas);
    // The ORDER BY of an ABC result not ordered by ABC: for each row of the order list, in
    // its order, the result's field name (from the column registry) + " " + its direction,
    // joined by ", ". A column the registry lacks is left out with a log line.
    QString OrdemColunasABC(const TRegistroPropColuna &Registro) const;

signals:
    // The rows or the combos changed.
    void ListasMudaram();

private:
    const TContextoSessao &contexto() const;
    bool oracle() const;
    void novaLinha();
    void incluaLinhaContador(const QString &CodTab, const QString &NomTab, const QString &NomUsu);
    bool localize(const QString &CodTab, const QString &Campo);
    bool localizeNomCpo(const QString &CodTab, const QString &NomCpo);
    void coloqueNaLista(TListaColuna Lista, const QString &Direcao);
    void refacaQuebras(const QString &Escolhida);
    void devolvaSinteseDoUsuario();
    // The synthesis chosen before an ABC run replaced it (table code and CAMPO, in order).
    std::optional<QList<QPair<QString, QString>>> m_sinteseDoUsuario;
};
