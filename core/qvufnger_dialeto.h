#pragma once
// SQL text that differs between the database servers.
//
// Each dialect code (0 Oracle, 1 InterBase, 2 SQL Server, 3 PostgreSQL, 4 MySQL, 5 other)
// has one record of pieces, TDialetoSQL; the fragment routines fill the record's pieces
// with their arguments. They take the record, or the session context
// (core/qvucontexto.h) where the date format or the column prefixes matter too: there is
// no dialect of "the" connection, so sessions of different dialects can live side by side.
// Statement builders use these routines or the record, never their own tests of the
// dialect code.
//
// The fragment routines only build text. They neither quote nor check their arguments,
// which are SQL expressions (a column, an expression) or numbers written as text; a
// literal is passed already quoted (LiteralTextoSQL). Values that come from people, files
// or the database go to statements as bound parameters; where a statement text is shown,
// logged or stored, they are written with LiteralTextoSQL / LiteralValorSQL.
//
// InterBase is served by Firebird 3, MySQL by MariaDB: where the classic text does not run
// or gives a wrong result there, the record holds a form that does (see the .cpp).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct TContextoSessao;

// The numbers are stored (settings, saved tasks) and keep their values.
enum class TCodigoDialeto : int {
    Oracle = 0,
    InterBase = 1,
    SQLServer = 2,
    PostgreSQL = 3,
    MySQL = 4,
    Outro = 5,
};

// A stored or configured code; numbers outside 0..5 give Outro.
constexpr TCodigoDialeto CodigoDialeto(int Codigo)
{
    return Codigo >= 0 && Codigo <= 5 ? static_cast<TCodigoDialeto>(Codigo) : TCodigoDialeto::Outro;
}
constexpr int NumeroDialeto(TCodigoDialeto Codigo) { return static_cast<int>(Codigo); }

// Result-column name prefixes: "COLUNA", "EXPRES", "PROPOR" (lower case on PostgreSQL
// unless a viewer package is open); empty until a query is built or a format opened.
struct TPrefixosColuna {
    QString Coluna;
    QString Expressao;
    QString Proporcao;
};

// The pieces of one dialect. Templates take their arguments as %1, %2, %3 (filled in one
// pass, so an argument that holds "%2" stays as it is); an empty template means that the
// dialect has no such fragment.
struct TDialetoSQL {
    TCodigoDialeto Codigo;
    const char *TipoBanco;   // the database kind as the login offers it ("Oracle", ...)
    const char *DriverQt;    // Qt SQL driver
    const char *DriverOdbc;  // ODBC driver named in the connection string (QODBC only)

    const char *Ano;            // %1 date
    const char *Mes;            // %1 date
    const char *Dia;            // %1 date
    const char *Trunc;          // %1 date-time
    const char *Lpad;           // %1 text, %2 length, %3 fill character (no quotes)
    const char *Substr;         // %1 text, %2 start (0 or more), %3 count
    const char *SubstrNegativo; // %1 text, %2 start below 0 (with its sign), %3 count
    const char *Nvl;            // %1 value, %2 replacement
    const char *Least;          // %1, %2
    const char *Instr;          // %1 text, %2 searched text
    const char *Concat;         // the concatenation operator
    const char *HoraMinuto;     // %1 date-time: its time of day as hours * 100 + minutes
    const char *ChaveComposta;  // %1 the columns of a key joined by SeparadorChave: one
                                // value per distinct key, for COUNT(DISTINCT ...)
    const char *SeparadorChave;

    const char *PadraoData;       // value pattern of a date-time literal ("nn" = minutes)
    const char *ToDate;           // %1 value text
    const char *ToDateFormatado;  // %1 value text, %2 configured format
    bool AceitaFormatoData;       // the configured date format ("FORMATO_DATA") applies

    // Date-time literals of filter conditions (LiteralDataSQL), which differ from ToDate.
    const char *PadraoDataFiltro;    // value pattern without a configured format
    const char *DataFiltro;          // %1 the value in quotes
    const char *DataFiltroFormatado; // %1 the value in quotes, %2 the configured format;
                                     // empty: the configured format is not used
    // How a bound exact decimal (TNumeroSQL) reaches the server: %1 the value (bound as its
    // text), %2 its digits, %3 its decimals, %4 an Oracle number mask, %5 its text's length.
    const char *NumeroExato;

    bool DobraBarras;        // backslashes doubled inside literals
    bool NomesMinusculos;    // unquoted names come back in lower case
    const char *AspaAbre;    // identifier quotes
    const char *AspaFecha;
    const char *ComandosSessao; // statements run once per connection, separated by ";"
};

// The record of a dialect.
const TDialetoSQL &DialetoSQL(TCodigoDialeto Codigo);

// The dialect code of a database kind text ("Oracle", "InterBase", "SQL Server",
// "PostgreSQL", "MySQL", compared exactly); Outro for anything else.
TCodigoDialeto DialetoDoTipoBanco(const QString &TipoBanco);

// The Qt SQL driver of a dialect: QOCI, QIBASE, QODBC (through FreeTDS), QPSQL, QMYSQL;
// empty for Outro.
QString DriverQtDialeto(TCodigoDialeto Codigo);
// True when the driver of the dialect is installed; otherwise `Erro` says so in words for
// the user.
bool DriverDisponivel(TCodigoDialeto Codigo, QString *Erro = nullptr);
// The statements that each new connection of the dialect runs first, so that the
// fragments read as intended (date order, concatenation, backslashes in literals).
QStringList ComandosSessao(TCodigoDialeto Codigo);

// Result-column name prefixes as a new query or an opened format needs them: "COLUNA",
// "EXPRES", "PROPOR", lower case on a dialect that folds names to lower case unless a
// viewer package is open.
TPrefixosColuna PrefixosColuna(const TDialetoSQL &D, bool PacoteVisualizador = false);
// Sets the context's prefixes so (for its dialect).
void DefinePrefixosColuna(TContextoSessao &Contexto, bool PacoteVisualizador = false);

// Fragments of a dialect.
QString GetFuncaoYEAR(const TDialetoSQL &D, const QString &x);
QString GetFuncaoMONTH(const TDialetoSQL &D, const QString &x);
QString GetFuncaoDAY(const TDialetoSQL &D, const QString &x);
QString GetFuncaoTRUNC(const TDialetoSQL &D, const QString &x);
QString GetFuncaoLPAD(const TDialetoSQL &D, const QString &x, const QString &n, const QString &c);
QString GetFuncaoSUBSTR(const TDialetoSQL &D, const QString &x, const QString &i, const QString &k);
QString GetFuncaoNVL(const TDialetoSQL &D, const QString &a, const QString &b);
QString GetFuncaoLEAST(const TDialetoSQL &D, const QString &a, const QString &b);
QString GetFuncaoINSTR(const TDialetoSQL &D, const QString &x, const QString &s);
QString GetOperadorConcat(const TDialetoSQL &D);
// The time of day of a date-time x as a number hhmm (8:30 is 830), for comparing with an
// hour range; on Oracle a time value compared with TO_DATE(hhmm, 'HH24:MI:SS') instead.
QString GetFuncaoHORAMINUTO(const TDialetoSQL &D, const QString &x);
// COUNT(DISTINCT ...) of a key of one or more columns (empty list: empty text). Several
// columns count distinct combinations: MySQL COUNT(DISTINCT a, b), PostgreSQL
// COUNT(DISTINCT (a, b)), InterBase a||'|'||b, SQL Server CONCAT(a,'|',b), Oracle a||b.
QString GetFuncaoCOUNT_DISTINCT(const TDialetoSQL &D, const QStringList &Chave);
QString EscapaBarras(const TDialetoSQL &D, const QString &Texto);
// A date-time literal of the session: the configured date format of the context
// (FormatoData) when it holds one, else the dialect's own pattern.
QString GetFuncaoTO_DATE(const TContextoSessao &Contexto, const QDateTime &Valor);
// The same with the format given (empty: the dialect's own pattern).
QString GetFuncaoTO_DATE(const TDialetoSQL &D, const QDateTime &Valor, const QString &FormatoData = {});
// A result-column name in the case the session's prefixes (or, before any, its dialect)
// give.
QString AjustaCaixaNome(const TContextoSessao &Contexto, const QString &Nome);

// The configured date format when it applies to the dialect ("USA_FORMATO_DATA" on,
// "FORMATO_DATA" valid and the dialect takes it), else empty: what a login puts in the
// session context's FormatoData.
QString FormatoDataEmUso(const TDialetoSQL &D, bool UsaFormatoData, const QString &FormatoData);
// The session's date format (its FormatoData).
QString FormatoDataEmUso(const TContextoSessao &Contexto);
// A date format that may reach a literal and an Oracle mask: DD, MM and YY or YYYY, each
// once, any letter case, joined by "/", "-", "." or blanks.
bool FormatoDataValido(const QString &Formato);
// A date-time written with a pattern of d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss (any
// letter case; "m" is the month, "n" the minute), "..." quoted text and other characters
// as they are; "/" and ":" are written as they stand, whatever the regional settings.
QString FormataDataHoraSQL(const QDateTime &Valor, const QString &Padrao);

// An exact decimal number, as typed by a user, in plain notation: an optional "-", digits,
// and "." with the decimals ("-1234.5"; no "+", no leading zeros, no trailing decimal
// zeros). It is kept as its text so that it never passes through a double: a statement
// binds its text inside the dialect's NumeroExato form (NumeroExatoSQL), which the server
// reads as an exact number; LiteralSQL writes that text as a text literal, as it is bound.
struct TNumeroSQL {
    QString Texto;
    bool operator==(const TNumeroSQL &) const = default;
    // The digits before and after the point ("0.5": 0 and 1).
    int DigitosInteiros() const;
    int Decimais() const;
};
Q_DECLARE_METATYPE(TNumeroSQL)

// The number of a text in plain notation (optional sign, digits, optional "." and digits;
// blanks around it allowed), in the form of TNumeroSQL; nothing for anything else.
std::optional<TNumeroSQL> NumeroSQL(const QString &Texto);
// Exact order of two numbers: below 0, 0 or above 0.
int ComparaNumerosSQL(const TNumeroSQL &A, const TNumeroSQL &B);
// The dialect's form of a bound exact number, "%1" standing for the bound value
// (EnvolveValores fills it): "CAST(%1 AS DECIMAL(5,1))" for 4344.2 on MySQL.
QString NumeroExatoSQL(const TDialetoSQL &D, const TNumeroSQL &Numero);

// Literals and identifiers for statement texts.
// A text literal: single quotes, inner quotes doubled, nothing else changed.
QString LiteralTextoSQL(const QString &Texto);
// Any value: NULL, numbers in C notation, booleans 1/0, dates and date-times through
// GetFuncaoTO_DATE, everything else (an exact TNumeroSQL too) as a text literal.
QString LiteralValorSQL(const TContextoSessao &Contexto, const QVariant &Valor);
QString LiteralValorSQL(const TDialetoSQL &D, const QVariant &Valor, const QString &FormatoData = {});
// A date-time literal as filter conditions write it: Oracle
// TO_DATE('mm/dd/yyyy hh:nn:ss', 'MM/DD/YYYY HH24:MI:SS') (or the configured format and
// its mask), InterBase cast('mm/dd/yyyy hh:nn:ss' as timestamp), SQL Server
// cast('yyyy-mm-ddThh:nn:ss' as datetime), PostgreSQL 'yyyy-mm-dd hh:nn:ss', MySQL
// 'yyyy/mm/dd hh:nn:ss', other (the record filter) 'dd/mm/yyyy hh:nn:ss'.
QString LiteralDataSQL(const TDialetoSQL &D, const QDateTime &Valor, const QString &FormatoData = {});
// The literal of a value in a statement text that is shown or stored: as LiteralValorSQL,
// but dates and date-times (a date at 00:00:00) through LiteralDataSQL, so the text reads
// as the filter conditions write their dates.
QString LiteralSQL(const TContextoSessao &Contexto, const QVariant &Valor);
QString LiteralSQL(const TDialetoSQL &D, const QVariant &Valor, const QString &FormatoData = {});
// A name: unchanged when it is a plain identifier (letters, digits, "_", "$", "#", not
// starting with a digit), so the server folds its case as usual; otherwise quoted with the
// dialect's quotes, inner quotes doubled. A dotted name is handled part by part.
QString IdentificadorSQL(const TDialetoSQL &D, const QString &Nome);
