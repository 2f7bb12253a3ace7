#pragma once
// The filter rows of a query source, as values: how a row is built from a dictionary
// column and a saved filter line, what the choice of an operator does to the row, how
// the row's values are read back as the texts that saved formats store, and the checks
// run before the wizard goes on.
//
// A saved filter line is "30;" + CODTAB + ";" + NOMCPO + ";" + FILTRO + ";" + DE + ";" +
// ATE, FILTRO being the operator's index in the row's list; "99" stands for a wizard row
// without a saved filter and "00" for a row of the search form. Editor texts are kept raw
// here: they become bound values only when the condition is built.
#include "query/qvudicionario.h"
#include "query/qvucampos.h"
#include "query/qvumodeloconsulta.h"
#include "query/qvuoperadores.h"

#include <QString>
#include <functional>
#include <optional>

// Where a row is built and for what.
struct TContextoFiltro {
    // "T" wizard sheets and the run page, "B" lookup mode, "F" result-filter mode.
    QString Origem = QStringLiteral("T");
    // Rows for editing (a new query or a format being edited); false to run a format.
    bool Edicao = true;
    // 0 new query, 1 editing a saved format, 2 running a saved format.
    int Situacao = 0;
    // Version of the open format (2: value-list values written with padded brackets).
    int VersaoFormato = 0;
    // Origin "F": the result column's filter kept in its properties (FILTROIDX, FILTRODE,
    // FILTROATE), which the row starts from.
    int FiltroIdx = 0;
    QString FiltroDe, FiltroAte;
};

// The operator list key of a row.
TTipoLinhaFiltro TipoDaLinha(const TLinhaFiltro &Linha);

// The filter a row starts from: the operator's index in the row's list as text (FILTRO)
// and the from and to texts (DE, ATE), each a whole value (a ";" in it is part of it).
struct TFiltroSalvo {
    QString CodTab, NomCpo, Filtro, De, Ate;
};
// The five fields of a saved line read from position 4.
TFiltroSalvo LeFiltroSalvo(const QString &Linha);
// The filter of a saved line; none for an empty line, "99" or "00".
std::optional<TFiltroSalvo> FiltroDaLinha(const QString &Linha);
// The filter given for the column, by a saved format or a person: the operator's index
// and the values as given. A row of one value (no Ate) takes De as its "Até" too.
TFiltroSalvo FiltroDado(const TColunaDicionario &Coluna, const QString &Filtro, const QString &De,
                        const std::optional<QString> &Ate);

// The items of a domain column: DESDOM trimmed, a tab and CODINT (types "F", "G", "N",
// "S" without decimals), CODCHR (type "A" of size 1) or CODSTR (type "A" longer); no tab
// and no code in the other cases.
QStringList ItensDominio(const TDicionario &Dicionario, const TColunaDicionario &Coluna);
// The stored value of an item: the text after its tab; an item without a tab is its own
// value (as the multiple-choice combo takes it).
QString ValorDoItem(const QString &Item);

// A value list's DE of a format of version 2 written "( " and "   )" where newer ones
// write "(" and ")".
QString NormalizaDeLista(const QString &De);
// The column names that the condition CodLis refers to as ArqLis + "." + name.
QStringList ColunasDaLista(const QString &CodLis, const QString &ArqLis);
// The items of a value list: NOME, a tab and "(" + CODLIS with the list's columns
// replaced by the values of CODIGO in double quotes + ")".
QStringList ItensLista(const TDicionario &Dicionario, const QString &ArqLis, const QString &CodLis);

// One filter row for the column, of the data kind Filtro (TIPDAD, or "H" for the hour row
// of a date-time column), from the saved filter (none: a wizard row without one, or a
// row of the search form). NomeFuncao/FuncaoPai: the caption and NOMCPO of the function
// with parameters the row belongs to. The row's operator is not applied yet
// (ComboBoxFiltroCloseUp).
TLinhaFiltro CriaListaFiltros(const TDicionario &Dicionario, const TColunaDicionario &Coluna, const QString &Filtro,
                              const std::optional<TFiltroSalvo> &Salvo, const TContextoFiltro &Contexto,
                              const QString &NomeFuncao = {}, const QString &FuncaoPai = {});
// The same from a saved line (or "99"/"00").
TLinhaFiltro CriaListaFiltros(const TDicionario &Dicionario, const TColunaDicionario &Coluna, const QString &Filtro,
                              const QString &LinhaSalva, const TContextoFiltro &Contexto,
                              const QString &NomeFuncao = {}, const QString &FuncaoPai = {});

// The filter rows of a source, in the dictionary's order of its columns (a date-time
// column gives a date row and an hour row), linked to the source's fields by NOMCPO, and
// with every operator applied. Salvo gives a column's saved or given filter (none: a new
// query's row).
using TFiltroDaColuna = std::function<std::optional<TFiltroSalvo>(const TColunaDicionario &)>;
void CriaFiltrosFonte(const TDicionario &Dicionario, TFonteConsulta &Fonte, const TContextoFiltro &Contexto = {},
                      const TFiltroDaColuna &Salvo = {});

// The choice of the row's operator (its Operador): a separator goes back to "Todos", the
// periods fill the two dates, the editors are enabled, shown and hidden, the hour row of
// a date row follows it, and the group of a function's parameters is enabled.
void ComboBoxFiltroCloseUp(TFonteConsulta &Fonte, int Indice, bool Escolhido = true);
// Enables the parameter rows of the function of the field: when the field is checked or
// its function row's operator is not "Todos".
void HabiliteGrupoFiltro(TFonteConsulta &Fonte, int IndiceCampo);

// The row's values as saved formats store them (DE, ATE); Padrao is the ATE of rows with
// one value. Rows without values leave both as they are.
void ValorFiltro(const TLinhaFiltro &Linha, const QString &Padrao, QString &De, QString &Ate);
// The saved line of the row.
QString LinhaFiltroSalva(const TLinhaFiltro &Linha, const QString &Padrao = {});

// The values of a filter row of the column as a saved format stores them or a person
// types them (DE and ATE of the saved line, for the operator of index Operador in the
// row's list; the row gives its list and kinds): read in place as the row holds them.
// Dates dd/mm/yyyy or yyyy-mm-dd (with a time for a date-time column); domain and
// value-list entries separated by "," as values, captions or (a value list) the code its
// item compares with, a caption that several items share standing for them all (the
// single "Somente"/"Exceto" then becomes the multiple one, in Operador); numbers as
// NumeroDigitado reads them. Values the operator does not use are not read. Gives the
// message naming the field and the value the column cannot hold; empty when read.
QString LeValoresFiltro(const TDicionario &Dicionario, const TColunaDicionario &Coluna, const TLinhaFiltro &Linha,
                        int &Operador, QString &De, QString &Ate, int VersaoFormato = 0);
// The message for a row whose operator takes a value the row lacks (an empty text, no
// item chosen, no date): "Valor ausente para ..."; empty when it has its values or its
// operator takes none.
QString ValorAusente(const TLinhaFiltro &Linha);
// A filter asked for the column (an option of the command line, a value given to the run
// of a saved analysis: the operator's index as text) against the source's rows built from
// it: the row exists, the operator is an item of its list and no separator, the row kept
// it with the values it takes. Gives the message naming the field (and the value);
// empty when the row filters as asked.
QString ConfiraFiltroDado(const TFonteConsulta &Fonte, const TColunaDicionario &Coluna, const QString &Operador);
// The first row of the query with a chosen operator whose saved, given or typed values
// were refused (its ErroValor) or that lacks the value its operator takes (ValorAusente;
// not for a function's parameters, the hour row of a date-time column or a table fixed by
// its unique search), with its source and row; the message, empty when none.
QString ErroValoresFiltro(const TModeloConsulta &Modelo, int *Fonte = nullptr, int *Linha = nullptr);

// A typed number as the filter conditions read it: with a "," the decimal comma (a "."
// beside it only groups thousands in threes before it, as in 1.234,56; any other mix, as
// 1,000.50, is no number), else "." is the decimal point. Nothing when the text is no
// number.
std::optional<TNumeroSQL> NumeroDigitado(const QString &Texto);
// The field of a row as the messages about its values name it: its caption in double
// quotes, then, for a column of a table, "(" + CODTAB + "." + NOMCPO + ")".
QString RotuloLinhaFiltro(const TLinhaFiltro &Linha);
// A number typed, saved or given for the row, as every way in reads it: NumeroDigitado,
// digits alone for a row of digits, and no more digits before the point than the column's
// size (TamCpo) leaves beside its decimals (NumDec). The message naming the field and the
// value when refused ("Número inválido em ...", "Número grande demais ..."); empty when
// read, Numero then holding it.
QString LeNumeroFiltro(const TLinhaFiltro &Linha, const QString &Texto, TNumeroSQL *Numero = nullptr);

// Writes an editor's text into the row (the first editor, or the second of an interval
// when Ate), read as LeValoresFiltro reads a saved value: dates (and date-times)
// dd/mm/yyyy or yyyy-mm-dd, hours hh:mm, numbers by LeNumeroFiltro; an interval's "Até"
// may not come before its "De". On a fault the row keeps its former value and the message
// is answered, with the same words as the other ways in; else an empty text.
QString DefinaValorFiltro(TLinhaFiltro &Linha, bool Ate, const QString &Texto);
// The text of a date row's value as it is typed back: a day (a QDate) as dd/mm/yyyy, a
// moment (a QDateTime, midnight included) with its time, seconds and their fraction.
QString TextoDataFiltro(const QVariant &Valor);

// The checks before the filter page is left. Pergunta asks a yes/no question and answers
// yes; the first question asked decides. FiltroLogico tells whether a yes/no row filters.
bool VerifiqueFiltros(TModeloConsulta &Modelo, const std::function<bool(const QString &)> &Pergunta,
                      bool *FiltroLogico = nullptr);
// Every parameter row of an enabled function has a valid operator and a value; else
// Erros holds one line per fault (each ending in CR LF).
bool VerifiqueParametros(const TModeloConsulta &Modelo, QString &Erros);

// The filter and parameter checks of the query's rows before it runs: the questions and
// the parameter faults go through the session's messages (none: a session without a
// sink, every question answered yes); a row whose values were refused (ErroValoresFiltro)
// is an error message. True when the query may run.
struct TContextoSessao;
bool VerifiqueLinhasExecucao(TModeloConsulta &Modelo, const TContextoSessao *Contexto);

// The first source whose unique search ("Único") is on with no record chosen, -1 when
// none: the statement would take every record of its table (the search sets the table's
// filter rows aside).
int FonteComBuscaUnicaVazia(const TModeloConsulta &Modelo);
// What the run page says of such a source (its records are chosen in "Busca único(a)", or
// the box is unticked), and why a run without a person refuses it (an analysis keeps that
// the search was on, not the records chosen).
QString TextoBuscaUnicaVazia(const TFonteConsulta &Fonte, const TDicionario &Dicionario);
QString TextoBuscaUnicaSemPessoa(const TFonteConsulta &Fonte, const TDicionario &Dicionario);

// The default hooks of the query: its filter rows built by CriaFiltrosFonte.
class TAssistenteConsulta;
void InstalaCriaFiltros(TAssistenteConsulta &Assistente);
