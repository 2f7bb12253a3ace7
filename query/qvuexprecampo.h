#pragma once
// Calculated (virtual) columns of the result set: one evaluator expression per
// column, compiled once, whose value is a calculated field of the result dataset.
//
// An expression has two forms: the internal form names a result column by its
// field name between blanks (" COLUNA3 "), and is the one compiled and saved; the
// display form names it by its caption between double quotes ("Valor"), and is
// the one shown and typed. The process-wide name lists translate between them.
//
// Values are computed for the whole column at once through the evaluator's batch
// path when the expression reads stored fields only (a million records in a small
// fraction of a second), and record by record otherwise; both give the same values.
#include "platform/dataset/dataset.h"
#include "query/qvuexpre.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace ombrix::query {

// ---- the name lists ----------------------------------------------------------

// One entry per field of the result set: " FIELD " and its caption ("~" a blank).
struct TNomesCampos {
    QStringList NomesInternos;
    QStringList NomesDisplay;
};

// Refills the lists from the fields of a dataset, in field order.
void RecarregueNomesCampos(const dataset::Dataset &DataSet, TNomesCampos &Nomes);
// Internal form to display form: each " FIELD " (any case) becomes the caption in
// double quotes; the reverse for TraduzaParaInterno.
QString TraduzaParaDisplay(const QString &Interna, const TNomesCampos &Nomes);
QString TraduzaParaInterno(const QString &Display, const TNomesCampos &Nomes);

// ---- the result set as the evaluator reads it --------------------------------

// A dataset's records by physical row, positioned on one row. Stored fields are
// read straight from their typed columns in batches. A compiled expression holds
// fields by name: the grid moves columns and calculated fields come and go, so
// each read finds its field again when the one at the remembered position is
// another. Server integers of 64 bits
// and exact decimals are read as floats: the result set of a server query holds
// its sums and NUMERIC columns that way, and a calculated column over them must
// compute.
class TPSEvDadosResultado : public TPSEvDataset
{
public:
    explicit TPSEvDadosResultado(const dataset::Dataset &DataSet) : m_ds(DataSet) {}
    void SetRow(int Linha) { m_linha = Linha; }
    int Row() const { return m_linha; }
    // True when an element of this source reads a calculated field (no batch then).
    bool LeuCalculado() const { return m_leuCalculado; }
    void EsquecaLeituras() { m_leuCalculado = false; }
    // The dataset position of a field the evaluator holds (-1 once it is gone).
    int IndiceCampo(int index) const;
    // False when a field the expression reads is no longer in the dataset.
    bool CamposPresentes() const;

    QString ComponentName() const override { return m_ds.name(); }
    int FieldIndex(const QString &name) const override;
    TPSEvFieldType FieldType(int index) const override;
    QVariant FieldValue(int index) const override;
    void ReadField(int index, TPSEvFieldType type, TPSEvResult &out) const override;
    bool SeekRecord(qint64 record) override;
    void ReadColumn(int index, TPSEvFieldType type, qint64 first, int count, TPSEvColumn &out) override;

private:
    struct TCampoLido {
        QString Nome;
        int Indice;  // where it was last found
    };

    const dataset::Dataset &m_ds;
    int m_linha = -1;
    mutable bool m_leuCalculado = false;
    mutable std::vector<TCampoLido> m_campos;
};

// ---- one calculated column --------------------------------------------------

class TExpressionField
{
public:
    explicit TExpressionField(dataset::Dataset *DataSet);
    // Drops the calculated field from the dataset.
    ~TExpressionField();
    TExpressionField(const TExpressionField &) = delete;
    TExpressionField &operator=(const TExpressionField &) = delete;
    // The second way to end a column: the field stays with the dataset (whose fields
    // are about to be rebuilt), without a calculator.
    void Desligue();

    QString FieldName;
    QString DisplayLabel;
    // The name lists the display form is written with (those of the virtual columns the
    // field belongs to); none: no field is named by its caption.
    const TNomesCampos *Nomes = nullptr;
    quint8 Alinhamento = 0;  // 0 left, 1 right, 2 centred
    int Decimais = 0;
    QString NomeSalvo;

    // Defines the expression (internal form) and makes the field fit it: a field of
    // the kind the expression gives on the current record (a 64-bit integer, an exact
    // decimal of 38 digits for an exact float, a double for another float, a text of 80
    // characters, a boolean), none when it gives the error kind (Erro). An expression
    // that fails on every record because of the data (a null operand, a zero divisor)
    // keeps a field, empty. The field is rebuilt only when that kind changed. Throws
    // TPSEvConvertError.
    void SetExpressao(const QString &Texto);
    // Stores the display form, translates it and defines the expression when the
    // internal form changed.
    void SetExpressaoDisplay(const QString &Texto);
    // Defines the current expression again and forgets computed values. An expression
    // whose number did not convert stays in error without being compiled again.
    void Atualize();
    // Rebuilds the display form from the name lists (captions may have changed).
    void TraduzaParaDisplay();

    // The value of a record (physical row) as the field takes it (an exact decimal as
    // its text), a number rounded to the column's decimals when it has a mask. A record whose calculation fails (the error
    // kind, a float fault, a value the field's type does not take) gives an empty value:
    // its cell is empty, and every other record is computed.
    QVariant CalculeValor(int Linha);
    // How many records of the result have an empty cell because their calculation
    // failed (the column is then named in a warning). RegistrosComFalhaDe counts several
    // columns at once.
    int RegistrosComFalha();
    // "F" when the field exists and is numeric, otherwise "A".
    QString GetTipo() const;
    QString GetMascara() const;
    void SetMascara(const QString &Mascara);
    QString GetExpressao() const { return m_avaliador.GetExpression(); }
    void LibereCampo();

    const QString &ExpressaoInterna() const { return m_interna; }
    const QString &ExpressaoDisplay() const { return m_display; }
    bool Erro() const { return m_erro; }
    // The evaluator's message for the first malformed part (position 1-based), if any.
    int PosicaoErro() const { return m_avaliador.ErrorPosition(); }
    QString MensagemErro() const { return m_avaliador.ErrorMessage(); }
    const dataset::Field *Campo() const;
    dataset::Dataset *DataSet() const { return m_ds; }

    // Computes the whole column now (the calculated-field pass then only reads it).
    // False when the expression reads other calculated fields: values then come
    // record by record.
    bool CalculeColuna();

private:
    const TNomesCampos &nomes() const;
    friend std::vector<int> RegistrosComFalhaDe(const std::vector<TExpressionField *> &Colunas);
    // The failed records of a column computed whole (false for one computed record by
    // record, whose empty cells are counted through the dataset).
    bool falhasContadas(int &Falhas);
    // The kind the expression gives on the current record (Exato: an exact float).
    TPSEvKind tipoNoRegistroAtual(bool *Exato);
    void monteCampo(TPSEvKind Tipo, bool Exato);
    void arredonde(TPSEvResult &r) const;
    bool deuErro(const TPSEvResult &r) const;
    QVariant valorDe(const TPSEvResult &r) const;

    dataset::Dataset *m_ds;
    QPointer<dataset::Dataset> m_vivo;  // null once the dataset is gone (end of the program)
    TPSEvDadosResultado m_fonte;
    TPSEvDatasetList m_lista;
    TPSEvaluator m_avaliador;
    QString m_interna, m_display, m_mascara;
    bool m_erro = false;
    bool m_conversaoFalhou = false; // the current expression threw TPSEvConvertError
    bool m_temCampo = false;
    TPSEvKind m_tipoCampo = ekError;
    bool m_exato = false;  // the field holds exact decimals (an exact float on its first record)
    // Values of the whole column, valid while the dataset's data version is the one
    // they were computed at (rounded, plain doubles). Failed records are marked.
    TPSEvColumn m_coluna;
    std::vector<quint8> m_falhas;
    int m_qtdFalhas = 0;
    // The expression is being evaluated (its evaluator is not re-entered).
    bool m_avaliando = false;
    struct TAvaliando {
        explicit TAvaliando(bool &b) : m_b(b) { m_b = true; }
        ~TAvaliando() { m_b = false; }
        TAvaliando(const TAvaliando &) = delete;
        TAvaliando &operator=(const TAvaliando &) = delete;
        bool &m_b;
    };
    quint64 m_versao = ~quint64(0);
    int m_linhas = -1;
    bool m_semLote = false;
};

// For each column (of one dataset), how many records failed; the columns computed record
// by record are counted together in one pass over the records.
std::vector<int> RegistrosComFalhaDe(const std::vector<TExpressionField *> &Colunas);

} // namespace ombrix::query
