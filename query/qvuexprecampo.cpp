#include "query/qvuexprecampo.h"

#include "platform/dataset/column.h"
#include "platform/fmt/formatfloat.h"

#include <algorithm>

namespace ombrix::query {

using dataset::Dataset;
using dataset::Field;
using dataset::FieldKind;

// ---- the name lists ----------------------------------------------------------

void RecarregueNomesCampos(const Dataset &DataSet, TNomesCampos &Nomes)
{
    Nomes.NomesInternos.clear();
    Nomes.NomesDisplay.clear();
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        const Field &f = DataSet.field(i);
        Nomes.NomesInternos << QLatin1Char(' ') + f.name + QLatin1Char(' ');
        QString rotulo = f.label();
        Nomes.NomesDisplay << rotulo.replace(QLatin1Char('~'), QLatin1Char(' '));
    }
}

QString TraduzaParaDisplay(const QString &Interna, const TNomesCampos &Nomes)
{
    QString t = Interna;
    for (int i = 0; i < Nomes.NomesInternos.size() && i < Nomes.NomesDisplay.size(); ++i)
        t.replace(Nomes.NomesInternos[i], QLatin1Char('"') + Nomes.NomesDisplay[i] + QLatin1Char('"'),
                  Qt::CaseInsensitive);
    return t;
}

QString TraduzaParaInterno(const QString &Display, const TNomesCampos &Nomes)
{
    QString t = Display;
    for (int i = 0; i < Nomes.NomesInternos.size() && i < Nomes.NomesDisplay.size(); ++i)
        t.replace(QLatin1Char('"') + Nomes.NomesDisplay[i] + QLatin1Char('"'), Nomes.NomesInternos[i],
                  Qt::CaseInsensitive);
    return t;
}

// ---- the result set as the evaluator reads it --------------------------------

int TPSEvDadosResultado::FieldIndex(const QString &name) const
{
    const int i = m_ds.fieldIndex(name);
    if (i < 0)
        return -1;
    const QString &nome = m_ds.field(i).name;
    for (size_t k = 0; k < m_campos.size(); ++k)
        if (m_campos[k].Nome == nome)
            return int(k);
    m_campos.push_back({nome, i});
    return int(m_campos.size()) - 1;
}

int TPSEvDadosResultado::IndiceCampo(int index) const
{
    if (index < 0 || size_t(index) >= m_campos.size())
        return -1;
    TCampoLido &c = m_campos[size_t(index)];
    if (c.Indice < 0 || c.Indice >= m_ds.fieldCount() || m_ds.field(c.Indice).name != c.Nome)
        c.Indice = m_ds.fieldIndex(c.Nome);
    return c.Indice;
}

bool TPSEvDadosResultado::CamposPresentes() const
{
    for (size_t k = 0; k < m_campos.size(); ++k)
        if (IndiceCampo(int(k)) < 0)
            return false;
    return true;
}

TPSEvFieldType TPSEvDadosResultado::FieldType(int slot) const
{
    const int index = IndiceCampo(slot);
    if (index < 0)
        return TPSEvFieldType::String;
    const FieldKind k = m_ds.field(index).kind;
    if (k == FieldKind::LargeInt || k == FieldKind::FMTBcd)
        return TPSEvFieldType::Float;
    return TPSEvRows::TypeOfKind(k);
}

QVariant TPSEvDadosResultado::FieldValue(int slot) const
{
    const int index = IndiceCampo(slot);
    if (index < 0 || m_linha < 0 || m_linha >= m_ds.rowCount())
        return QVariant();
    const QVariant v = m_ds.value(m_linha, index);
    const FieldKind k = m_ds.field(index).kind;
    if (!v.isNull() && (k == FieldKind::LargeInt || k == FieldKind::FMTBcd))
        return v.toDouble();
    return v;
}

bool TPSEvDadosResultado::SeekRecord(qint64 record)
{
    m_linha = int(record);
    return true;
}

namespace {

// A field the source reads from its typed column in place: stored, of a type
// whose value the column holds as the evaluator takes it.
bool lidoNoLugar(const Dataset &ds, int index, TPSEvFieldType type)
{
    return index >= 0 && !ds.field(index).calculated
           && (type == TPSEvFieldType::Integer || type == TPSEvFieldType::Float || type == TPSEvFieldType::String
               || type == TPSEvFieldType::Boolean);
}

// One stored cell as the evaluator takes it, a null as its type's empty value:
// integers and booleans (0/1) go to `inteiro(kind, value)`, floats to `real`,
// texts (cut) to `texto`.
template <typename Inteiro, typename Real, typename Texto>
void leiaCelula(const Dataset &ds, int linha, int index, TPSEvFieldType type, Inteiro inteiro, Real real,
                Texto texto)
{
    int r = 0;
    const dataset::Column &c = ds.cell(linha, index, &r);
    const bool nulo = c.isNull(r);
    switch (type) {
    case TPSEvFieldType::Integer: inteiro(ekInteger, nulo ? 0 : qint32(c.intAt(r))); return;
    case TPSEvFieldType::Boolean: inteiro(ekBoolean, !nulo && c.intAt(r) != 0 ? 1 : 0); return;
    case TPSEvFieldType::Float:
        real(nulo ? 0.0 : c.store() == dataset::Column::Store::Decimal ? ds.asFloat(linha, index) : c.floatAt(r));
        return;
    default:
        if (nulo)
            texto(QString());
        else if (c.store() == dataset::Column::Store::Text)
            texto(c.textAt(r).left(PSEvMaxString).toString());
        else
            texto(ds.text(linha, index).left(PSEvMaxString));
        return;
    }
}

} // namespace

void TPSEvDadosResultado::ReadField(int slot, TPSEvFieldType type, TPSEvResult &out) const
{
    const int index = IndiceCampo(slot);
    if (!lidoNoLugar(m_ds, index, type) || m_linha < 0 || m_linha >= m_ds.rowCount()) {
        TPSEvDataset::ReadField(slot, type, out);
        return;
    }
    leiaCelula(
        m_ds, m_linha, index, type,
        [&out](TPSEvKind kind, qint32 v) {
            if (kind == ekBoolean)
                out.SetBoolean(v != 0);
            else
                out.SetInteger(v);
        },
        [&out](double v) { out.SetFloat(v); }, [&out](QString v) { out.SetString(v); });
}

void TPSEvDadosResultado::ReadColumn(int slot, TPSEvFieldType type, qint64 first, int count, TPSEvColumn &out)
{
    const int index = IndiceCampo(slot);
    if (!lidoNoLugar(m_ds, index, type)) {
        TPSEvDataset::ReadColumn(slot, type, first, count, out);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const size_t k = size_t(i);
        leiaCelula(
            m_ds, int(first + i), index, type,
            [&out, k](TPSEvKind kind, qint32 v) {
                out.Kinds[k] = kind;
                out.Ints[k] = v;
            },
            [&out, k](double v) {
                out.Kinds[k] = ekFloat;
                out.Floats[k] = v;
            },
            [&out, i](QString v) { out.SetString(i, v); });
    }
}

// ---- one calculated column --------------------------------------------------

namespace {
const QString kErroExpressao = QStringLiteral("Error in expression");

Qt::Alignment alinhamentoDe(quint8 a)
{
    switch (a) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
} // namespace

TExpressionField::TExpressionField(Dataset *DataSet)
    : m_ds(DataSet), m_vivo(DataSet), m_fonte(*DataSet), m_lista{&m_fonte}
{
    m_avaliador.Datasets = &m_lista;
}

TExpressionField::~TExpressionField() { LibereCampo(); }

void TExpressionField::Desligue()
{
    if (!m_vivo)
        m_temCampo = false;
    if (Field *f = m_temCampo ? m_ds->findField(FieldName) : nullptr) {
        f->calculator = nullptr;
        if (f->tag == reinterpret_cast<qintptr>(this))
            f->tag = 0;
    }
    m_temCampo = false;
}

const Field *TExpressionField::Campo() const { return m_temCampo && m_vivo ? m_ds->findField(FieldName) : nullptr; }

void TExpressionField::LibereCampo()
{
    if (!m_vivo)
        m_temCampo = false;
    if (m_temCampo && m_ds->fieldIndex(FieldName) >= 0)
        m_ds->removeField(FieldName);
    m_temCampo = false;
    m_tipoCampo = ekError;
}

TPSEvKind TExpressionField::tipoNoRegistroAtual()
{
    if (!m_avaliador.Compiled())
        return ekError;
    int linha = m_ds->currentRow();
    if (linha < 0 && m_ds->rowCount() > 0)
        linha = 0;
    m_fonte.SetRow(linha);
    TPSEvResult r;
    try {
        m_avaliador.Evaluate(r);
    } catch (const TPSEvFloatError &) {
        // A float fault on this record: the expression computes floats.
        return ekFloat;
    }
    return r.Kind;
}

void TExpressionField::monteCampo(TPSEvKind Tipo)
{
    FieldKind k = FieldKind::String;
    int tamanho = 0;
    switch (Tipo) {
    case ekInteger: k = FieldKind::Integer; break;
    case ekFloat: k = FieldKind::Float; break;
    case ekBoolean: k = FieldKind::Boolean; break;
    default: k = FieldKind::String; tamanho = 80; break;
    }
    Field f(FieldName, k, tamanho);
    if (Tipo == ekString)
        f.displayWidth = 10;
    f.calculated = true;
    f.calculator = [this](const Dataset &, int linha) { return CalculeValor(linha); };
    if (m_ds->fieldIndex(FieldName) >= 0)
        m_ds->removeField(FieldName);
    m_ds->addField(f);
    m_temCampo = true;
    m_tipoCampo = Tipo;
}

void TExpressionField::SetExpressao(const QString &Texto)
{
    const TPSEvKind k0 = m_avaliador.Compiled() ? tipoNoRegistroAtual() : ekString;
    m_interna = Texto;
    m_display = query::TraduzaParaDisplay(Texto, nomes());
    m_versao = ~quint64(0);
    try {
        m_conversaoFalhou = false;
        m_avaliador.SetExpression(Texto);
    } catch (const TPSEvConvertError &) {
        LibereCampo();
        m_erro = m_conversaoFalhou = true;
        throw;
    } catch (...) {
        LibereCampo();
        m_erro = true;
        throw;
    }
    // A column reading other calculated columns is computed record by record.
    m_semLote = false;
    if (const TPSFiFo *q = m_avaliador.Queue())
        for (int i = 0; i < q->Count(); ++i)
            if (auto *d = dynamic_cast<const TPSEvElementDataField *>(q->At(i)))
                if (const int i = m_fonte.IndiceCampo(d->FieldIndex); i >= 0)
                    m_semLote = m_semLote || m_ds->field(i).calculated;
    const TPSEvKind k = tipoNoRegistroAtual();
    if (!m_temCampo || k != k0 || k != m_tipoCampo) {
        LibereCampo();
        m_erro = false;
        if (k == ekError)
            m_erro = true;
        else
            monteCampo(k);
    }
    if (Field *f = m_temCampo ? m_ds->findField(FieldName) : nullptr) {
        f->displayLabel = DisplayLabel;
        f->alignment = alinhamentoDe(Alinhamento);
        f->tag = reinterpret_cast<qintptr>(this);
        if ((m_tipoCampo == ekInteger || m_tipoCampo == ekFloat) && !m_mascara.isEmpty())
            f->displayFormat = m_mascara;
    }
    m_ds->invalidateCalcFields();
}

void TExpressionField::SetExpressaoDisplay(const QString &Texto)
{
    m_display = Texto;
    const QString interna = query::TraduzaParaInterno(Texto, nomes());
    if (interna != m_interna || !m_avaliador.Compiled())
        SetExpressao(interna);
    m_display = Texto;
}

void TExpressionField::Atualize()
{
    if (!m_conversaoFalhou)
        SetExpressao(m_interna);
    if (GetTipo() != QLatin1String("F"))
        Decimais = 0;
}

void TExpressionField::TraduzaParaDisplay() { m_display = query::TraduzaParaDisplay(m_interna, nomes()); }

const TNomesCampos &TExpressionField::nomes() const
{
    static const TNomesCampos semNomes;
    return Nomes ? *Nomes : semNomes;
}

QString TExpressionField::GetTipo() const
{
    return m_temCampo && (m_tipoCampo == ekInteger || m_tipoCampo == ekFloat) ? QStringLiteral("F")
                                                                               : QStringLiteral("A");
}

QString TExpressionField::GetMascara() const
{
    if (const Field *f = Campo(); f && GetTipo() == QLatin1String("F"))
        return f->displayFormat;
    return m_mascara;
}

void TExpressionField::SetMascara(const QString &Mascara)
{
    m_mascara = Mascara;
    if (Field *f = m_temCampo ? m_ds->findField(FieldName) : nullptr; f && GetTipo() == QLatin1String("F"))
        f->displayFormat = Mascara;
}

QVariant TExpressionField::valorDe(const TPSEvResult &r) const
{
    switch (r.Kind) {
    case ekInteger: return double(r.IntValue);
    // A column shown by the mask of its declared decimals holds what it shows: the value
    // rounded to them, halves away from zero on the decimal digits, for the grid, the
    // filters, the totals, the rules and the files. Without a mask it shows every digit.
    case ekFloat: return m_mascara.isEmpty() ? r.FloatValue : ombrix::fmt::RoundDecimals(r.FloatValue, Decimais);
    case ekString: return r.StringValue;
    case ekBoolean: return r.BoolValue;
    default: return kErroExpressao;
    }
}

bool TExpressionField::CalculeColuna()
{
    if (m_semLote || !m_avaliador.Compiled())
        return false;
    const int n = m_ds->rowCount();
    m_coluna.Resize(n);
    m_falhas.assign(size_t(n), 0);
    std::vector<TPSEvResult> lote;
    for (int primeiro = 0; primeiro < n; primeiro += TPSEvaluator::BatchSize) {
        const int qtd = std::min(TPSEvaluator::BatchSize, n - primeiro);
        bool falhou = false;
        try {
            if (!m_avaliador.EvaluateBatch(primeiro, qtd, lote)) {
                m_semLote = true;
                return false;
            }
        } catch (const TPSEvFloatError &) {
            falhou = true;
        }
        if (falhou) {
            // The batch with a float fault, record by record: the failing records are marked.
            lote.resize(size_t(qtd));
            for (int i = 0; i < qtd; ++i) {
                m_fonte.SetRow(primeiro + i);
                try {
                    m_avaliador.Evaluate(lote[size_t(i)]);
                } catch (const TPSEvFloatError &) {
                    lote[size_t(i)].SetError();
                    m_falhas[size_t(primeiro + i)] = 1;
                }
            }
        }
        for (int i = 0; i < qtd; ++i)
            m_coluna.Set(primeiro + i, lote[size_t(i)]);
    }
    m_versao = m_ds->dataVersion();
    m_linhas = n;
    return true;
}

QVariant TExpressionField::CalculeValor(int Linha)
{
    if (!m_avaliador.Compiled())
        return kErroExpressao;
    if (!m_semLote && (m_versao != m_ds->dataVersion() || m_linhas != m_ds->rowCount()))
        CalculeColuna();
    if (!m_semLote && m_versao == m_ds->dataVersion() && Linha >= 0 && Linha < m_linhas) {
        if (m_falhas[size_t(Linha)])
            throw TPSEvFloatError("Falha de ponto flutuante");
        TPSEvResult r;
        m_coluna.Get(Linha, r);
        return valorDe(r);
    }
    m_fonte.SetRow(Linha);
    TPSEvResult r;
    m_avaliador.Evaluate(r);
    return valorDe(r);
}

} // namespace ombrix::query
