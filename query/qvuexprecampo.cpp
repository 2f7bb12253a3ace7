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
    const Field &f = m_ds.field(index);
    // A calculated whole number reads as an integer (an exact float past 32 bits).
    if (f.calculated && f.kind == FieldKind::LargeInt)
        return TPSEvFieldType::Integer;
    // A calculated number holds the value it shows (rounded to its decimals): it is read
    // as the decimal of those digits, so a column over it computes as over a stored one.
    if (f.kind == FieldKind::LargeInt || f.kind == FieldKind::FMTBcd || (f.calculated && f.kind == FieldKind::Float))
        return TPSEvFieldType::Decimal;
    return TPSEvRows::TypeOfKind(f.kind);
}

QVariant TPSEvDadosResultado::FieldValue(int slot) const
{
    const int index = IndiceCampo(slot);
    if (index < 0 || m_linha < 0 || m_linha >= m_ds.rowCount())
        return QVariant();
    const QVariant v = m_ds.value(m_linha, index);
    if (!v.isNull() && m_ds.field(index).kind == FieldKind::FMTBcd)
        return m_ds.decimalText(m_linha, index);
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
               || type == TPSEvFieldType::Boolean || type == TPSEvFieldType::Decimal);
}

// A stored exact number (a decimal cell, a 64-bit integer) as a decimal; false when it
// does not fit one (more than 38 digits), and it is then read as a double.
bool decimalDaCelula(const dataset::Column &c, int r, TPSEvDecimal &d)
{
    switch (c.store()) {
    case dataset::Column::Store::Decimal:
        if (c.decimalTextMode())
            return TPSEvDecimal::FromText(c.decimalText(r), d);
        return TPSEvDecimal::FromUnits(c.unitsAt(r), c.scale(), d);
    case dataset::Column::Store::Int32:
    case dataset::Column::Store::Int64:
        d = TPSEvDecimal::FromInt(c.intAt(r));
        return true;
    default:
        return TPSEvDecimal::FromDouble(c.floatAt(r), d);
    }
}

// One stored cell as the evaluator takes it, a null as its type's empty value:
// integers and booleans (0/1) go to `inteiro(kind, value)`, floats to `real`, exact
// numbers (and integers past 32 bits) to `exato`, texts (cut) to `texto`. True when
// the cell is null.
template <typename Inteiro, typename Real, typename Exato, typename Texto>
bool leiaCelula(const Dataset &ds, int linha, int index, TPSEvFieldType type, Inteiro inteiro, Real real,
                Exato exato, Texto texto)
{
    int r = 0;
    const dataset::Column &c = ds.cell(linha, index, &r);
    const bool nulo = c.isNull(r);
    switch (type) {
    case TPSEvFieldType::Integer: {
        const qint64 v = nulo ? 0 : c.intAt(r);
        if (v == qint64(qint32(v)))
            inteiro(ekInteger, qint32(v));
        else
            exato(TPSEvDecimal::FromInt(v));
        return nulo;
    }
    case TPSEvFieldType::Boolean: inteiro(ekBoolean, !nulo && c.intAt(r) != 0 ? 1 : 0); return nulo;
    case TPSEvFieldType::Float:
        real(nulo ? 0.0 : c.store() == dataset::Column::Store::Decimal ? ds.asFloat(linha, index) : c.floatAt(r));
        return nulo;
    case TPSEvFieldType::Decimal: {
        TPSEvDecimal d;
        if (nulo)
            exato(d);
        else if (decimalDaCelula(c, r, d))
            exato(d);
        else
            real(ds.asFloat(linha, index));
        return nulo;
    }
    default:
        if (nulo)
            texto(QString());
        else if (c.store() == dataset::Column::Store::Text)
            texto(c.textAt(r).left(PSEvMaxString).toString());
        else
            texto(ds.text(linha, index).left(PSEvMaxString));
        return nulo;
    }
}

} // namespace

void TPSEvDadosResultado::ReadField(int slot, TPSEvFieldType type, TPSEvResult &out) const
{
    const int index = IndiceCampo(slot);
    if (!lidoNoLugar(m_ds, index, type) || m_linha < 0 || m_linha >= m_ds.rowCount()) {
        const QVariant v = FieldValue(slot);
        // An empty cell of a calculated column is one whose calculation failed: what reads
        // it fails too, rather than taking it for 0 or an empty text.
        if (v.isNull() && index >= 0 && m_ds.field(index).calculated && m_linha >= 0 && m_linha < m_ds.rowCount()) {
            out.SetMissing();
            return;
        }
        TPSEvElementDataField::ReadValue(type, v, out);
        return;
    }
    out.Null = leiaCelula(
        m_ds, m_linha, index, type,
        [&out](TPSEvKind kind, qint32 v) {
            if (kind == ekBoolean)
                out.SetBoolean(v != 0);
            else
                out.SetInteger(v);
        },
        [&out](double v) { out.SetFloat(v); }, [&out](const TPSEvDecimal &v) { out.SetDecimal(v); },
        [&out](QString v) { out.SetString(v); });
}

void TPSEvDadosResultado::ReadColumn(int slot, TPSEvFieldType type, qint64 first, int count, TPSEvColumn &out)
{
    const int index = IndiceCampo(slot);
    if (!lidoNoLugar(m_ds, index, type)) {
        TPSEvResult r;
        for (int i = 0; i < count; ++i) {
            SeekRecord(first + i);
            ReadField(slot, type, r);
            out.Set(i, r);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const size_t k = size_t(i);
        const bool nulo = leiaCelula(
            m_ds, int(first + i), index, type,
            [&out, k](TPSEvKind kind, qint32 v) {
                out.Kinds[k] = kind;
                out.Ints[k] = v;
            },
            [&out, k](double v) {
                out.Kinds[k] = ekFloat;
                out.Floats[k] = v;
            },
            [&out, i](const TPSEvDecimal &v) { out.SetDecimal(i, v); }, [&out, i](QString v) { out.SetString(i, v); });
        if (nulo)
            out.SetNull(i);
    }
}

// ---- one calculated column --------------------------------------------------

namespace {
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
    m_exato = false;
}

TPSEvKind TExpressionField::tipoNoRegistroAtual(bool *Exato)
{
    *Exato = false;
    if (!m_avaliador.Compiled() || m_avaliando)
        return ekError;
    const TAvaliando avaliando(m_avaliando);
    const int n = m_ds->rowCount();
    int linha = m_ds->currentRow();
    if (linha < 0 && n > 0)
        linha = 0;
    // The kind of the current record; when its calculation fails (a zero divisor there),
    // that of the next records that compute, so that one failing record does not take the
    // column away. A malformed expression fails on every record: no search then.
    constexpr int Procura = 10000;
    const int ultima = m_avaliador.HasParseError() || n <= 0 ? linha : std::min(n - 1, linha + Procura);
    for (int l = linha;; ++l) {
        m_fonte.SetRow(l);
        TPSEvResult r;
        try {
            m_avaliador.Evaluate(r);
        } catch (const TPSEvFloatError &) {
            // A float fault on this record: the expression computes floats.
            return ekFloat;
        }
        if (r.Kind != ekError) {
            *Exato = r.Kind == ekFloat && r.Exact;
            return r.Kind;
        }
        if (l >= ultima) {
            // Every record failed because of its data (a null operand, a zero divisor):
            // the column stays, empty, of the kind the expression gives where it computes,
            // so that the layout of the result does not depend on the data.
            if (r.Missing() && !m_avaliador.HasParseError()) {
                const TPSEvKind k = m_avaliador.FixedKind(Exato);
                return k == ekError ? ekFloat : k;
            }
            return ekError;
        }
    }
}

void TExpressionField::monteCampo(TPSEvKind Tipo, bool Exato)
{
    FieldKind k = FieldKind::String;
    int tamanho = 0;
    int casas = 0;
    switch (Tipo) {
    case ekInteger: k = FieldKind::LargeInt; break;
    case ekFloat:
        if (Exato) {
            // The exact value of the evaluator's decimals (up to their 38 digits). No
            // precision is declared: the files that write it size it by the values it holds.
            k = FieldKind::FMTBcd;
            casas = m_mascara.isEmpty() ? 0 : Decimais;
        } else {
            k = FieldKind::Float;
        }
        break;
    case ekBoolean: k = FieldKind::Boolean; break;
    default: k = FieldKind::String; tamanho = 80; break;
    }
    Field f(FieldName, k, tamanho, casas);
    if (Tipo == ekString)
        f.displayWidth = 10;
    f.calculated = true;
    f.calculator = [this](const Dataset &, int linha) { return CalculeValor(linha); };
    if (m_ds->fieldIndex(FieldName) >= 0)
        m_ds->removeField(FieldName);
    m_ds->addField(f);
    m_temCampo = true;
    m_tipoCampo = Tipo;
    m_exato = Tipo == ekFloat && Exato;
}

void TExpressionField::SetExpressao(const QString &Texto)
{
    bool e0 = false;
    const TPSEvKind k0 = m_avaliador.Compiled() ? tipoNoRegistroAtual(&e0) : ekString;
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
    bool e = false;
    const TPSEvKind k = tipoNoRegistroAtual(&e);
    if (!m_temCampo || k != k0 || e != e0 || k != m_tipoCampo || e != m_exato) {
        LibereCampo();
        m_erro = false;
        if (k == ekError)
            m_erro = true;
        else
            monteCampo(k, e);
    }
    if (Field *f = m_temCampo ? m_ds->findField(FieldName) : nullptr) {
        f->displayLabel = DisplayLabel;
        f->alignment = alinhamentoDe(Alinhamento);
        f->tag = reinterpret_cast<qintptr>(this);
        if ((m_tipoCampo == ekInteger || m_tipoCampo == ekFloat) && !m_mascara.isEmpty())
            f->displayFormat = m_mascara;
        if (m_exato)
            f->decimals = m_mascara.isEmpty() ? 0 : Decimais;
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
    if (Field *f = m_temCampo ? m_ds->findField(FieldName) : nullptr; f && GetTipo() == QLatin1String("F")) {
        f->displayFormat = Mascara;
        if (m_exato)
            f->decimals = m_mascara.isEmpty() ? 0 : Decimais;
    }
}

void TExpressionField::arredonde(TPSEvResult &r) const
{
    // A column shown by the mask of its declared decimals holds what it shows: the value
    // rounded to them, halves away from zero, for the grid, the filters, the totals, the
    // rules and the files; an exact result on its decimal digits (it stays exact), a double
    // on the digits it shows (15 significant). Without a mask it holds every digit.
    if (r.Kind != ekFloat || m_mascara.isEmpty())
        return;
    if (r.Exact)
        r.SetDecimal(ArredondaDecimal(r.Decimal, Decimais, TArredondamento::MeioLongeDoZero));
    else
        r.SetFloat(ombrix::fmt::RoundDecimals(r.FloatValue, Decimais));
}

bool TExpressionField::deuErro(const TPSEvResult &r) const
{
    // A value of another kind than the field's is converted when it is stored (and the
    // cell is empty when it does not convert). A whole number past what the column holds
    // (64 bits) fails.
    if (r.Kind == ekError)
        return true;
    if (m_tipoCampo == ekInteger && r.Kind == ekFloat && r.Exact) {
        const TPSEvDecimal w = ArredondaDecimal(r.Decimal, 0, TArredondamento::Trunca);
        return w.Coef >= (__int128(1) << 63) || w.Coef < -(__int128(1) << 63);
    }
    return false;
}

namespace {
// An exact decimal as the text a decimal cell takes: at `casas` places (where 38 digits
// hold them), or with as few places as hold it when `casas` is negative.
QString textoDecimal(TPSEvDecimal d, int casas)
{
    if (casas < 0) {
        while (d.Scale > 0 && d.Coef % 10 == 0) {
            d.Coef /= 10;
            --d.Scale;
        }
    } else {
        static const __int128 limite = [] {
            __int128 p = 1;
            for (int i = 0; i < TPSEvDecimal::MaxDigits - 1; ++i)
                p *= 10;
            return p;
        }();
        while (d.Scale < casas && d.Coef < limite && d.Coef > -limite) {
            d.Coef *= 10;
            ++d.Scale;
        }
    }
    return d.ToText();
}
} // namespace

QVariant TExpressionField::valorDe(const TPSEvResult &r) const
{
    if (deuErro(r))
        return QVariant();
    switch (r.Kind) {
    case ekInteger:
        if (m_exato)
            return QString::number(r.IntValue);
        if (m_tipoCampo == ekFloat)
            return double(r.IntValue);
        return qint64(r.IntValue);
    case ekFloat:
        if (r.Exact && m_exato)
            return textoDecimal(r.Decimal, m_mascara.isEmpty() ? -1 : Decimais);
        if (r.Exact && m_tipoCampo == ekInteger && r.Decimal.Scale == 0)
            return qint64(r.Decimal.Coef);
        return r.FloatValue;
    case ekString: return r.StringValue;
    case ekBoolean: return r.BoolValue;
    default: return QVariant();
    }
}

bool TExpressionField::CalculeColuna()
{
    if (m_semLote || !m_avaliador.Compiled())
        return false;
    const int n = m_ds->rowCount();
    m_coluna.Resize(n);
    m_falhas.assign(size_t(n), 0);
    m_qtdFalhas = 0;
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
        // The column keeps each value as the field takes it: rounded, a plain double.
        for (int i = 0; i < qtd; ++i) {
            TPSEvResult &r = lote[size_t(i)];
            if (deuErro(r))
                m_falhas[size_t(primeiro + i)] = 1;
            arredonde(r);
            m_coluna.Set(primeiro + i, r);
        }
    }
    m_qtdFalhas = int(std::count(m_falhas.begin(), m_falhas.end(), quint8(1)));
    m_versao = m_ds->dataVersion();
    m_linhas = n;
    return true;
}

QVariant TExpressionField::CalculeValor(int Linha)
{
    // Asked again while its own expression is evaluated (a column it reads is computed by
    // the dataset's pass, which computes this one too): that value is computed again
    // afterwards; the evaluation under way is left alone.
    if (!m_avaliador.Compiled() || m_avaliando)
        return QVariant();
    const TAvaliando avaliando(m_avaliando);
    if (!m_semLote && (m_versao != m_ds->dataVersion() || m_linhas != m_ds->rowCount()))
        CalculeColuna();
    if (!m_semLote && m_versao == m_ds->dataVersion() && Linha >= 0 && Linha < m_linhas) {
        if (m_falhas[size_t(Linha)])
            return QVariant();
        TPSEvResult r;
        m_coluna.Get(Linha, r);
        return valorDe(r);
    }
    m_fonte.SetRow(Linha);
    TPSEvResult r;
    try {
        m_avaliador.Evaluate(r);
    } catch (const TPSEvFloatError &) {
        return QVariant();
    }
    arredonde(r);
    return valorDe(r);
}

int TExpressionField::RegistrosComFalha() { return RegistrosComFalhaDe({this}).front(); }

bool TExpressionField::falhasContadas(int &Falhas)
{
    Falhas = 0;
    if (!m_temCampo || !m_vivo)
        return true;
    if (!m_semLote && (m_versao != m_ds->dataVersion() || m_linhas != m_ds->rowCount()))
        CalculeColuna();
    if (m_semLote || m_versao != m_ds->dataVersion())
        return false;
    Falhas = m_qtdFalhas;
    return true;
}

std::vector<int> RegistrosComFalhaDe(const std::vector<TExpressionField *> &Colunas)
{
    std::vector<int> falhas(Colunas.size(), 0);
    // The columns computed record by record (they read other calculated columns): their
    // empty cells, all of them in one pass over the records (the dataset computes a
    // record's calculated fields together).
    const dataset::Dataset *ds = nullptr;
    std::vector<std::pair<size_t, int>> porRegistro;
    for (size_t i = 0; i < Colunas.size(); ++i) {
        TExpressionField *c = Colunas[i];
        if (!c || c->falhasContadas(falhas[i]))
            continue;
        const int campo = c->DataSet()->fieldIndex(c->FieldName);
        if (campo >= 0 && (!ds || ds == c->DataSet())) {
            ds = c->DataSet();
            porRegistro.emplace_back(i, campo);
        }
    }
    if (ds)
        for (int l = 0; l < ds->rowCount(); ++l)
            for (const auto &[i, campo] : porRegistro)
                if (ds->isNull(l, campo))
                    ++falhas[i];
    return falhas;
}

} // namespace ombrix::query
