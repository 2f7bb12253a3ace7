#pragma once
// Colouring rules of the result: a rule tests one numeric column of a record against a
// value or another column and, when the test holds, changes how one column (or every
// column, "Todos") of that record is drawn. The rules of the open query live, in the
// order they are applied, in a TListaRegras that the open analysis holds; later rules
// replace the colours of earlier ones, italic, bold and strike-through accumulate.
//
// The grid and the report do not walk the list per cell: TAplicaRegras compiles it once
// per result (field indexes, captions and comparison texts resolved once) and keeps the
// outcome of each rule, and what the rules of every column ("Todos") do, for the last
// record asked, so the paint path neither allocates nor looks names up, and a record's
// cells cost the rules once, not once per cell. Entry points for the grid page (each takes the result dataset):
//   EstiloCelula(ds, row, field, style)   cell colours and font of one cell
//   ExplicacaoRegras(ds, row, field)      the status-bar text of one cell
//   RegistroComRegra(ds, row)             the rules filter: some rule applies to the record
#include "platform/dataset/datasetmodel.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// One colouring rule, or the combined result of the rules that apply to one cell. The
// members bear the names under which rules are stored; the five explanation texts are
// filled only in a combined result.
struct TRegras {
    QString REGRA_COLUNA;        // field name of the tested column (numeric)
    QString REGRA_OPERADOR;      // "=", "<", "<=", ">" or ">="
    QString REGRA_VAL_COL = QStringLiteral("V"); // "V" compare with the value, else with REGRA_VC_COLUNA
    double REGRA_VC_VALOR = 0;
    QString REGRA_VC_COLUNA;     // field name of the comparison column
    QString ACAO_COLUNA;         // field name of the column drawn, or "Todos"
    qint32 ACAO_CORFON = 0;      // font colour ($BBGGRR)
    qint32 ACAO_CORFUN = 0;      // background colour
    bool ACAO_CORFONNULL = true; // no font colour
    bool ACAO_CORFUNNULL = true; // no background colour
    QString ACAO_ITALICO = QStringLiteral("F");
    QString ACAO_NEGRITO = QStringLiteral("F");
    QString ACAO_TACHADO = QStringLiteral("F");
    QString REGRA_ACAO_CORFON;
    QString REGRA_ACAO_CORFUN;
    QString REGRA_ACAO_ITALICO;
    QString REGRA_ACAO_NEGRITO;
    QString REGRA_ACAO_TACHADO;

    bool operator==(const TRegras &) const = default;
};

// The rules of the open query, in the order they are applied. Each item keeps the text it
// was added under (the rule's ACAO_COLUNA at that time). Plain data: the format readers and
// writers fill and read it as they like.
class TListaRegras
{
public:
    struct Item {
        QString Texto;
        TRegras Regra;
    };

    void Add(const QString &Texto, const TRegras &Regra);
    void Clear();
    int Count() const { return int(m_itens.size()); }
    bool isEmpty() const { return m_itens.empty(); }
    const QString &Strings(int i) const { return m_itens[size_t(i)].Texto; }
    const TRegras &Objects(int i) const { return m_itens[size_t(i)].Regra; }
    const std::vector<Item> &Itens() const { return m_itens; }
    // Changes with every Add and Clear: compiled rules know when they are stale.
    quint64 Revisao() const { return m_revisao; }

private:
    std::vector<Item> m_itens;
    quint64 m_revisao = 1;
};

// Column value, operator, comparison: "=" (exact), "<", "<=", ">", ">="; any other
// operator text is false.
bool TesteRegra(const QString &Operador, double Comparacao, double Valor);

// The explanation texts' caption of a field: its display label with every "~" a blank.
QString LegendaRegra(const ombrix::dataset::Field &Campo);

// The rules compiled for one result dataset.
class TAplicaRegras
{
public:
    // Value of a virtual (expression) column of a record, used when the evaluation flag is
    // on: inside the record filter calculated fields are not computed. Without it the
    // field's own value is read.
    using TAvaliador = std::function<double(const ombrix::dataset::Dataset &ds, int row, int field)>;

    explicit TAplicaRegras(const TListaRegras &Lista) : m_lista(Lista) {}

    void DefineAvaliador(TAvaliador Avaliador) { m_avaliador = std::move(Avaliador); }
    // Resolves the rules against the dataset's fields. A rule whose tested or comparison
    // column is not a field of the dataset is skipped, with one log line. The entry points
    // compile by themselves when the list changed or another dataset is asked; call this
    // again after the fields of the same dataset changed.
    void Compile(const ombrix::dataset::Dataset &ds);
    void Invalida() { m_ds = nullptr; }

    // The combined rule for one column of a record (physical row), with its explanation
    // texts, or nothing when no rule changes that column. A field whose name begins with
    // the proportion prefix is taken under its data column name ("PROPOR3" as "COLUNA3").
    std::optional<TRegras> ExpliqueRegras(const ombrix::dataset::Dataset &ds, int row, int field,
                                          bool Avalia) const;
    std::optional<TRegras> ExpliqueRegras(const ombrix::dataset::Dataset &ds, int row, const QString &Campo,
                                          bool Avalia) const;

    // Applies the rules to a cell style (the grid's cell colours, after zebra and column
    // properties): when a rule applies, the font keeps its family and size but takes only
    // the rules' italic, bold and strike-through; the colours the rules set replace those
    // of the style. False when no rule applies. No allocation, no name lookup.
    bool EstiloCelula(const ombrix::dataset::Dataset &ds, int row, int field,
                      ombrix::dataset::CellStyle &Estilo) const;
    // The status-bar text of a cell: the five explanations in the order font colour, cell
    // colour, italic, bold, strike-through, each of the first four followed by "; " when
    // not empty; empty when no rule applies.
    QString ExplicacaoRegras(const ombrix::dataset::Dataset &ds, int row, int field) const;
    // True when a rule (with evaluation) applies to some visible column of the record.
    bool RegistroComRegra(const ombrix::dataset::Dataset &ds, int row) const;

private:
    struct Compilada {
        const TRegras *Regra;
        int CampoTeste;
        int CampoComparacao;  // -1: compares with the value
        bool TesteExpressao, ComparacaoExpressao;
        int Operador;         // 0 "=", 1 "<", 2 "<=", 3 ">", 4 ">=", -1 other
        bool TemAcao;
        QString Condicao;     // the condition text of the explanations
    };
    struct Acoes {
        bool TemCorFon = false, TemCorFun = false, Italico = false, Negrito = false, Tachado = false;
        qint32 CorFon = 0, CorFun = 0;
        int UltCorFon = -1, UltCorFun = -1, UltItalico = -1, UltNegrito = -1, UltTachado = -1;
        bool Alguma() const { return TemCorFon || TemCorFun || Italico || Negrito || Tachado; }
    };

    void garanta(const ombrix::dataset::Dataset &ds) const;
    double valor(const ombrix::dataset::Dataset &ds, int row, int field, bool expressao, bool Avalia) const;
    // Starts the record's memo over when another record (or mode, or data) is asked.
    void registro(const ombrix::dataset::Dataset &ds, int row, bool Avalia) const;
    bool vale(const ombrix::dataset::Dataset &ds, int row, int regra, bool Avalia) const;
    void acumule(const ombrix::dataset::Dataset &ds, int row, const std::vector<int> &Regras, bool Avalia,
                 Acoes &a) const;
    bool combine(const ombrix::dataset::Dataset &ds, int row, int field, bool Avalia, Acoes &a) const;

    const TListaRegras &m_lista;
    TAvaliador m_avaliador;
    mutable const ombrix::dataset::Dataset *m_ds = nullptr;
    mutable quint64 m_revisao = 0;
    mutable int m_qtdCampos = -1;
    mutable std::vector<Compilada> m_regras;
    mutable std::vector<std::vector<int>> m_regrasDoCampo;  // per field: the rules that draw it alone
    mutable std::vector<int> m_regrasTodos;                 // the rules that draw every column
    // Outcome of each rule for one record: -1 unknown, 0 false, 1 true.
    mutable std::vector<signed char> m_cache;
    mutable int m_linhaCache = -1;
    mutable bool m_avaliaCache = false;
    mutable quint64 m_versaoCache = 0;
    // What the "Todos" rules do to the record of the memo, worked out once for all its cells.
    mutable Acoes m_acoesTodos;
    mutable bool m_todosProntas = false;
};
