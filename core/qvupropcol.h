#pragma once
// The display properties of the result columns of a query, in one registry keyed by result
// field name (COLUNA3, EXPRES1, PROPOR2, COLUNAPER4), held with the query's display
// settings by whoever runs the query (TPropriedadesResultado);
// the saved properties of a percent column; and the cube's field lists per saved view.
#include "core/qvufnger_dialeto.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The display properties of one result column.
class TPropriedadesColuna
{
public:
    QString CODTAB;        // table code; "CALC" virtual column, "_PER" percent column
    QString NOMCPO;        // field name in the table (percent column: prefix + "PER" + n)
    QString NOMTAB;        // table name; "Calculado" for a percent column
    qint32 NUMDEC = 0;     // decimals from the dictionary
    QString EXPRES;        // dictionary expression of an expression column
    QString MASCARA;       // display mask
    QString TIPCPO;        // field type letter
    qint32 FILTROIDX = 0;  // grid filter chosen
    QString FILTRODE;      // its lower bound
    QString FILTROATE;     // its upper bound
    QString PP_NOMUSU;     // caption ("~" stands for a blank)
    qint32 PP_LARGURA = 0; // width; 0 = not set
    QString PP_ALINHA;     // "E" left, "D" right, "C" centre
    qint32 PP_CORFON = 0;  // font colour ($BBGGRR)
    qint32 PP_CORFUN = 0;  // background colour
    QString PP_ITALICO;    // "T"/"F"
    QString PP_NEGRITO;    // "T"/"F"
    QString PP_TOTAL;      // "S" summed in totals
    QString PP_VISIVEL;    // "N" hidden; empty = no display properties loaded
    QString PP_TIPFIL;     // filter kind: "A", "I"; "F" for percent columns
    qint32 PP_NUMDEC = 0;  // decimals chosen by the user
    bool PP_CORFONNULL = false; // no font colour set
    bool PP_CORFUNNULL = false; // no background colour set
    QString PP_ORDERBY;    // grid sort key: empty, or "C"/"D" + level digit
    qint32 ID = 0;         // row of the column in OX_COL
    qint32 PP_INDCOL = 0;  // position in the grid
    QString FIELDNAME;     // name in the result set: the registry key
    bool PropriedadesDaQuebra = false; // properties taken from a saved break column

    QString GetNOMUSU() const;
    bool TemPropriedades() const { return !PP_VISIVEL.isEmpty(); }
    bool TemLargura() const { return PP_LARGURA != 0; }
    bool operator==(const TPropriedadesColuna &) const = default;
};

// The saved display properties of one percent ("_PER") column, keyed by NOMEORIGEM.
class TPropriedadesColunaQuebra
{
public:
    QString NOMEORIGEM;
    QString DESCRICAO;
    QString ALINHAMENTO;
    QString ITALICO;
    QString NEGRITO;
    qint32 COR = 0;
    qint32 CORFUNDO = 0;
    bool SemCor = false;
    bool SemCorFundo = false;
    quint8 LARGURA = 0;
    quint8 NUMDEC = 0;
    QString EhTOTALIZAVEL;
    QString EhVISIVEL;
    QString TIPFIL;
};

// Copies the saved break properties into a new percent column: texts, flags, width and
// decimals; each colour only where its no-colour flag is clear. Sets PropriedadesDaQuebra.
void AplicaPropriedadesQuebra(TPropriedadesColuna &Destino, const TPropriedadesColunaQuebra &Origem);

// The display mask of a column whose decimals the user set: the number mask for the field
// type (type "F" unless given) with that many decimals ("%" appended for a "CALC" column);
// empty for 0 or less.
QString MascaraPorDecimais(const QString &CODTAB, int Decimais, const QString &TIPCPO = QStringLiteral("F"));

// A list of texts kept sorted, compared without regard to letter case, each text once.
class TListaOrdenada
{
public:
    int Add(const QString &Texto); // the index of the text (the existing one when present)
    int IndexOf(const QString &Texto) const;
    bool Contains(const QString &Texto) const { return IndexOf(Texto) >= 0; }
    void Delete(int Indice);
    void Clear() { m_itens.clear(); }
    int Count() const { return int(m_itens.size()); }
    const QString &operator[](int Indice) const { return m_itens[Indice]; }
    const QStringList &Itens() const { return m_itens; }

private:
    int lowerBound(const QString &Texto) const;
    QStringList m_itens;
};

// The registry of column properties: sorted by key without regard to letter case, each key
// once (adding an existing key leaves the first entry in place). It owns every object
// offered to it: one refused because its key is taken stays valid for the caller until
// Clear(), so a builder may go on filling the object it made.
class TRegistroPropColuna
{
public:
    struct Entrada {
        QString Chave;
        std::unique_ptr<TPropriedadesColuna> Objeto;
    };

    // Adds `Objeto` under `Chave`; returns the object offered.
    TPropriedadesColuna *AddObject(const QString &Chave, std::unique_ptr<TPropriedadesColuna> Objeto);
    // Adds many entries at once, as AddObject one after the other would (the first of a
    // key stays), in time n log n whatever the order of the keys.
    void AddObjects(std::vector<Entrada> Entradas);
    // A new object under `Chave`, with FIELDNAME = Chave.
    TPropriedadesColuna *Novo(const QString &Chave);

    int Count() const { return int(m_entradas.size()); }
    int IndexOf(const QString &Chave) const; // -1 when absent
    const QString &Strings(int Indice) const { return m_entradas[size_t(Indice)].Chave; }
    TPropriedadesColuna *Objects(int Indice) const { return m_entradas[size_t(Indice)].Objeto.get(); }
    TPropriedadesColuna *Find(const QString &Chave) const; // key only; nullptr when absent
    void Delete(int Indice);   // frees the entry's object
    void Clear();              // frees every object, refused ones included

    std::vector<Entrada>::const_iterator begin() const { return m_entradas.begin(); }
    std::vector<Entrada>::const_iterator end() const { return m_entradas.end(); }

private:
    int lowerBound(const QString &Chave) const;
    std::vector<Entrada> m_entradas;
    std::vector<std::unique_ptr<TPropriedadesColuna>> m_recusados;
};

// The display settings of the open query (element PROPCONSULTA of a saved format).
struct TPropriedadesConsulta {
    QString TITULO;                   // shown above the grid
    QString COMENTARIO;
    quint8 QTDCOLUNASCONGELADAS = 0;  // columns kept at the left while scrolling
    bool ZEBRADO = false;             // alternate rows painted in CORZEBRADO
    qint32 CORZEBRADO = 0;            // COLORREF
    bool MOSTRARORIGEM = false;       // titles followed by "~(" table ")"
    bool MEMBROSSELECIONADOS = false; // used by the cube
    bool operator==(const TPropriedadesConsulta &) const = default;
};

// What a query's result is shown with: its column registry and its display settings. The
// open analysis keeps one with its result (TResultadoAnalise); a headless run and the
// command-line query hold their own.
struct TPropriedadesResultado {
    TRegistroPropColuna Colunas;
    TPropriedadesConsulta Consulta;
};

// Lookups in a registry; a miss is logged (ordinary line) and gives nullptr or an empty text.
// ObtemPropColuna: the key; then the name with its first "PROPOR" (any case) turned into
// "COLUNA"; then the first entry, in key order, whose CODTAB + "." + NOMCPO is the name.
TPropriedadesColuna *ObtemPropColuna(const TRegistroPropColuna &Registro, const QString &Nome);
QString ObtemMASCARA_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome);
QString ObtemFieldName_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome);
// CODTAB + "." + NOMCPO (the FIELDNAME itself for an expression column). A date-part name
// such as DIA_COL12 is looked up as the column prefix + 12 and gets the suffix "(DIA)".
QString ObtemNOMCPO_PropColuna(const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos, const QString &Nome);
QString ObtemEXPRES_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome);
QString ObtemNOMUSU_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome);
// PP_TOTAL is "S"; also gives MASCARA. Looks the name up as a key only; on a miss the
// mask is left as it was.
bool IsTotalizavel(const TRegistroPropColuna &Registro, const QString &Nome, QString *Mascara = nullptr);

// Every entry without display properties takes the decimals the dictionary gives it
// (PP_NUMDEC = NUMDEC): those are the decimals its column shows, and the ones stored when
// the grid's defaults become its properties.
void DecimaisPadraoPropColuna(TRegistroPropColuna &Registro);

// Entries shown and totalled; entries of the column or expression prefix shown and not
// totalled.
int ContaColunasSomaveis(const TRegistroPropColuna &Registro);
int ContaColunasNaoSomaveis(const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos);

// The cube layout of the open analysis, per saved view. The nine per-view lists always
// have the same length: change it through CrieListasVisao and DescarteListasVisao.
class TListaCamposCubo
{
public:
    QList<QStringList> Linhas;                 // dimensions on rows
    QList<QStringList> Colunas;                // dimensions on columns
    QList<QStringList> Paginas;                // dimensions on pages (filters)
    QList<QStringList> EstadosDimensao;        // dimension;order[;first;last]
    QList<QStringList> MembrosVisiveis;
    QList<QStringList> MembrosInvisiveis;
    QList<QStringList> Grupos;                 // dimension;group;S|N;first;last
    QList<QStringList> MembrosGrupo;
    QList<QStringList> MembrosInvisiveisGrupo;

    TListaOrdenada DimensoesComTotal;          // dimensions whose totals are shown
    QStringList NomesVisao;                    // "<SEM VISAO>" for a single unnamed view
    qint32 OrdenacaoID = 0;
    qint32 OrdenacaoFuncao = 0;
    qint32 OrdenacaoSubFuncao = 0;
    qint32 OrdenacaoTipo = 0;
    QString VisaoSelecionada;

    // Makes room for view n: every per-view list gets n + 1 entries, the one at n empty.
    // For n = 0 the view names and the dimensions with totals start empty and the sort
    // kind becomes 2.
    void CrieListasVisao(int n);
    // Drops the last k views.
    void DescarteListasVisao(int k);
    int QuantidadeVisoes() const { return int(Linhas.size()); }
};
