#pragma once
// The query being built by the wizard, as plain values: its sources (the chosen tables,
// in the order they were added), per source the field items and filter rows of its
// sheets and its unique search, and the query settings of the start page. The wizard's
// widgets are views over it; the statement builders read it.
//
// Each source owns what was built for it, so removing the last source frees exactly its
// fields and filters (last added, first removed).
#include "core/qvuitemcampo.h"

#include "core/qvufnger_periodo.h"
#include "core/qvupropfiltro.h"

#include "query/qvufragmentosql.h"
#include "query/qvuoperadores.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A filter row of a source table: what its operator combo carries, with the values of
// its editors and its state.
struct TLinhaFiltro : TPropriedadesFiltro {
    // The field of this row in its source's Campos; -1 when none (a parameter row).
    int IndiceCampo = -1;

    // The operator: the combo's items and the index of the chosen one (the index is what
    // saved formats store).
    QList<TOperadorFiltro> Operadores;
    int Operador = 0;
    // The chosen operator ("Todos" for an index out of the list).
    TOperadorFiltro OperadorEscolhido() const { return Operadores.value(Operador, TOperadorFiltro::Todos); }
    // The values of the editors beside the combo (one, or two for an interval) and the
    // stored values chosen in a multiple-choice editor. A text editor holds a QString; a
    // date, date-time or time picker a QDate, QDateTime or QTime (null: empty).
    QVariant ValorDe;
    QVariant ValorAte;
    QStringList Selecionados;
    // The saved or given values that the column cannot hold: the message naming the field
    // and the value (empty when they were read). The row keeps its operator, so the query
    // is refused rather than run without the filter.
    QString ErroValor;
    bool Enabled = true;
    bool Visible = true;

    // The row's caption (NOMUSU, "~" shown as blanks; empty for an hour row) and hint.
    QString Label;
    QString Hint;
    // The column's size and decimals (the edits' length and the numbers' form).
    int TamCpo = 0;
    int NumDec = 0;
    // A parameter row of a function with parameters (its EXPRES holds ":" but no "(").
    bool Parametro = false;
    // The group of filter rows the row lies in: its code and caption ("Funcões" for the
    // rows of functions with parameters); an empty caption is a row outside any group.
    QString CodGrupo;
    QString Grupo;
    // The row has no value editor of its own (a yes/no row, a value list without items):
    // the operator alone says what the row filters.
    bool SemEditor = false;
    // A domain or value-list row: its items, each a caption, a tab and the stored value
    // (a domain item may lack the tab and the value), and the one chosen (-1: none). The
    // values chosen in the multiple-choice dialog are in Selecionados.
    QStringList Itens;
    int ItemEscolhido = -1;
    // The domain or value-list editor is the multiple-choice dialog ("Múltipla
    // Inclusão"/"Múltipla Exclusão") instead of a drop-down.
    bool MultiplaEscolha = false;
    // The value editors are enabled (the first, and the second of an interval when
    // AteHabilitado); an interval shows its "Até" label and second editor (MostraAte).
    bool EditoresHabilitados = false;
    bool AteHabilitado = false;
    bool MostraAte = true;
    // For the parameter rows of a function: their group is enabled (the function is
    // checked or its operator is not "Todos").
    bool GrupoHabilitado = true;
};

// The unique search of a source table ("Busca único(a)").
struct TBuscaUnica {
    enum class TModo { Somente, Exceto };
    bool Checked = false;
    TModo Modo = TModo::Somente;
    QString Fragmento;  // the condition built from the rows found, as it is shown and saved
    QString Descricao;  // what the memo shows
    int Quantidade = 0; // rows found
    TFragmentoSQL Condicao;  // Fragmento with the key values bound (empty: Fragmento runs as written)
};

// One chosen table.
struct TFonteConsulta {
    QString Codigo;
    QString Texto;  // display text: NOMTAB (PATH)
    // Whether the table's field and filter sheets are built (a saved format may leave
    // a table without them).
    bool CriaFichas = true;
    QList<TItemCampo> Campos;
    QList<TLinhaFiltro> Filtros;
    TBuscaUnica BuscaUnica;
    // The last named period a date filter of the source gave its editors: the codes
    // without a period give it again.
    TPeriodo UltimoPeriodo;
};

// Right-aligns Texto in Largura characters with Caractere: (Largura - length of Texto)
// copies of it, then Texto without leading and trailing blanks. A text as long as
// Largura or longer is not padded. The length is taken before the blanks go.
QString Alinhamento(const QString &Texto, int Largura, QChar Caractere = QLatin1Char(' '));

class TModeloConsulta
{
public:
    // The query settings; a new query starts with both options on and no warning text.
    bool BLOQUEARCARTESIANO = true;
    bool DOMINIOOUTERJOIN = true;
    QString MSGCARTESIANO;
    // The chosen codes, each right-aligned to 4 characters and followed by "-".
    QString cTabelas;

    const QList<TFonteConsulta> &Fontes() const { return m_fontes; }
    QList<TFonteConsulta> &Fontes() { return m_fontes; }
    int QuantidadeFontes() const { return int(m_fontes.size()); }
    bool TemFonte(const QString &Codigo) const;
    // The codes and the display texts of the sources, in the order they were added.
    QStringList CodigosFontes() const;
    QStringList TextosFontes() const;

    // Appends a source (its code also to cTabelas) and answers it, for its fields and
    // filters to be added.
    TFonteConsulta &IncluaFonte(const QString &Codigo, const QString &Texto);
    // Removes the last source with its fields and filters, and its 5 characters of
    // cTabelas. False when there is none.
    bool ExcluaFonte();

    // The checked field items of every source.
    int CamposMarcados() const;

    // The numbers that make the names of the components built for the sources unique
    // ("FONSHAPE1", "FONLABEL2", ...): the next one.
    int ProximoNumeroComponente() { return ++m_numeroComponente; }

    // A new query: no source, the settings of a new query.
    void Reinicia();

private:
    QList<TFonteConsulta> m_fontes;
    int m_numeroComponente = 0;
};
