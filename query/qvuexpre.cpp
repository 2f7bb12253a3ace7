/*
 * Compiles an expression text into a queue of elements in prefix order and evaluates it by walking
 * that queue. Each operator or negation is queued before its operands, and a function before its
 * argument expressions and an argument-end marker, so an element's GetValue pulls its operands
 * from the queue as it goes. Values travel as TPSEvResult: a kind, a Null mark for null data, and
 * an exact decimal beside a double. Field elements read from the dataset list given when
 * compiling. Compiling keeps the first error and queues an error element in place of the bad
 * operand; a malformed number also throws.
 */
#include "query/qvuexpre.h"

#include "platform/fmt/formatfloat.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace ombrix::query {

// ---- values -----------------------------------------------------------------

void TPSEvResult::SetString(const QString &v)
{
    Kind = ekString;
    Null = false;
    // Every string value is cut to PSEvMaxString characters, so concatenation in Combine cannot
    // grow past that limit either.
    StringValue = v.size() > PSEvMaxString ? v.left(PSEvMaxString) : v;
}

TPSEvConvertError::TPSEvConvertError(const QString &message, int position)
    : ombrix::Erro(message, ombrix::TipoErro::Conversao), Position(position)
{
}

namespace {

[[noreturn]] void floatOverflow()
{
    TPSEvElementOperator::FloatOverflow();
}

inline double checked(double v)
{
    // NaN and both infinities throw through FloatOverflow; any finite value passes unchanged.
    if (!std::isfinite(v))
        floatOverflow();
    return v;
}

// Character codes in the single-byte code page of the original (Windows-1252),
// so texts order as they did there.
inline int charCode(QChar c)
{
    // ASCII and 0xA0-0xFF share their values with the code page, so they pass straight through.
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    switch (u) {
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    // The unlisted 0x80-0x9F values keep their number; anything from 0x100 up that is not listed
    // becomes 0x3F, so all such characters order alike.
    default:
        return u < 0x100 ? u : 0x3F;  // not in the code page: "?"
    }
}

int compareCodes(const QString &a, const QString &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ca = charCode(a[i]);
        const int cb = charCode(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // A common prefix orders the shorter text first: "ab" comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// "~": exact, "x%" begins with, "%x%" contains; case-sensitive.
bool likePattern(const QString &l, const QString &p)
{
    // Only a trailing "%" makes a pattern: "ab%" matches "abc" and "%b%" matches "abc", while "%b"
    // is compared as the literal text "%b". A "%" elsewhere is an ordinary character.
    if (!p.endsWith(u'%'))
        return l == p;
    if (!p.startsWith(u'%')) {
        const qsizetype n = p.size() - 1;
        return l.size() >= n && QStringView(l).left(n) == QStringView(p).left(n);
    }
    // "%" and "%%" match nothing, not even an empty text.
    if (p.size() <= 2)
        return false;
    return l.contains(QStringView(p).mid(1, p.size() - 2));
}

inline void evalNext(TPSFiFo &queue, TPSEvResult &r)
{
    // A queue that runs out before an operand is read gives an error value.
    if (TPSEvElement *e = queue.Next())
        e->GetValue(queue, r);
    else
        r.SetError();
}

} // namespace

// ---- datasets ---------------------------------------------------------------

TPSEvDataset::~TPSEvDataset() = default;

TPSEvRecord::TPSEvRecord(const QString &componentName) : m_name(componentName) {}

int TPSEvRecord::AddField(const QString &name, TPSEvFieldType type, const QVariant &value)
{
    m_fields.push_back({name, type, value});
    // The returned index is what SetValue(int) and the field elements take; names are not checked
    // for duplicates.
    return int(m_fields.size()) - 1;
}

void TPSEvRecord::SetValue(int index, const QVariant &value)
{
    m_fields[size_t(index)].value = value;
}

bool TPSEvRecord::SetValue(const QString &name, const QVariant &value)
{
    const int i = FieldIndex(name);
    if (i < 0)
        return false;
    SetValue(i, value);
    return true;
}

int TPSEvRecord::FieldIndex(const QString &name) const
{
    // Case-insensitive; with repeated names, the first one added wins.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TPSEvRows::TPSEvRows(const dataset::Rows &rows, const QString &componentName)
    : m_rows(rows), m_name(componentName)
{
}

int TPSEvRows::FieldIndex(const QString &name) const { return m_rows.fieldIndex(name); }

TPSEvFieldType TPSEvRows::FieldType(int index) const { return TypeOfKind(m_rows.field(index).kind); }

QVariant TPSEvRows::FieldValue(int index) const
{
    // Outside the current row range the value is a null variant, which ReadValue turns into an
    // empty value marked Null.
    if (m_row < 0 || m_row >= m_rows.rowCount())
        return QVariant();
    return m_rows.value(m_row, index);
}

TPSEvFieldType TPSEvRows::TypeOfKind(dataset::FieldKind kind)
{
    using dataset::FieldKind;
    switch (kind) {
    case FieldKind::String: return TPSEvFieldType::String;
    case FieldKind::SmallInt: case FieldKind::Integer: case FieldKind::Word: case FieldKind::AutoInc:
        return TPSEvFieldType::Integer;
    case FieldKind::Float: case FieldKind::Currency: return TPSEvFieldType::Float;
    case FieldKind::BCD: return TPSEvFieldType::Decimal;
    case FieldKind::Boolean: return TPSEvFieldType::Boolean;
    case FieldKind::Date: case FieldKind::Time: case FieldKind::DateTime: case FieldKind::TimeStamp:
        return TPSEvFieldType::DateTime;
    // These kinds fall to Other, which ReadNonNull answers with an error value.
    case FieldKind::LargeInt: case FieldKind::FMTBcd: case FieldKind::Memo: case FieldKind::Blob: break;
    }
    return TPSEvFieldType::Other;
}

// ---- elements ---------------------------------------------------------------

TPSEvElement::~TPSEvElement() = default;

void TPSEvElement::GetValue(TPSFiFo &, TPSEvResult &) {}

void TPSEvElementOperator::GetValue(TPSFiFo &queue, TPSEvResult &result)
{
    // Both operands are always evaluated: "and" and "or" do not short-circuit.
    TPSEvResult left;
    TPSEvResult right;
    evalNext(queue, left);
    evalNext(queue, right);
    Combine(Operator, left, right, result);
}

void TPSEvElementOperator::FloatOverflow()
{
    throw TPSEvFloatError("Estouro em operação de ponto flutuante");
}

bool TPSEvElementOperator::CombineExact(TPSEvOperator op, const TPSEvDecimal &x, const TPSEvDecimal &y,
                                        TPSEvResult &r)
{
    TPSEvDecimal z;
    switch (op) {
    // Comparisons always answer true; false comes from a refused decimal operation or an operator
    // not handled here, and leaves r for the caller to fill another way.
    case opLess: r.SetBoolean(ComparaDecimal(x, y) < 0); return true;
    case opLessEqual: r.SetBoolean(ComparaDecimal(x, y) <= 0); return true;
    case opGreater: r.SetBoolean(ComparaDecimal(x, y) > 0); return true;
    case opGreaterEqual: r.SetBoolean(ComparaDecimal(x, y) >= 0); return true;
    case opEqual: r.SetBoolean(ComparaDecimal(x, y) == 0); return true;
    case opNotEqual: r.SetBoolean(ComparaDecimal(x, y) != 0); return true;
    case opPlus:
        if (!SomaDecimal(x, y, z))
            return false;
        break;
    case opMinus:
        if (!SubtraiDecimal(x, y, z))
            return false;
        break;
    case opMul:
        if (!MultiplicaDecimal(x, y, z))
            return false;
        break;
    case opDiv:
        // A zero divisor gives a missing value, not an exception.
        if (y.IsZero()) {
            r.SetMissing();
            return true;
        }
        if (!DivideDecimal(x, y, z))
            return false;
        // Two integers exact as doubles: their double quotient is the true quotient
        // rounded once, as near as the decimal's, and costs no conversion.
        if (x.Scale == 0 && y.Scale == 0 && qAbs(x.Coef) <= (__int128(1) << 53) && qAbs(y.Coef) <= (__int128(1) << 53)) {
            // 7 / 2 keeps the decimal quotient z and the double 3.5 beside it.
            r.SetDecimal(z, double(qint64(x.Coef)) / double(qint64(y.Coef)));
            return true;
        }
        break;
    default: return false;
    }
    r.SetDecimal(z);
    return true;
}

void TPSEvElementOperator::Combine(TPSEvOperator op, TPSEvResult &a, TPSEvResult &b, TPSEvResult &r)
{
    // Numbers first: an integer with a float is a float (exact when both are).
    if (CombineNumbers(op, a, b, r))
        return;
    // An error operand makes the result an error, marked Null when either side is Missing(), so a
    // null field keeps its mark through the operator.
    if (a.Kind == ekError || b.Kind == ekError) {
        // A failure of the data stays one through what reads it.
        r.SetError();
        r.Null = a.Missing() || b.Missing();
        return;
    }
    // Kinds that still differ here, such as a string with a boolean, give an error.
    if (a.Kind != b.Kind) {
        r.SetError();
        return;
    }
    switch (a.Kind) {
    case ekString:
        switch (op) {
        case opLess: r.SetBoolean(compareCodes(a.StringValue, b.StringValue) < 0); return;
        case opLessEqual: r.SetBoolean(compareCodes(a.StringValue, b.StringValue) <= 0); return;
        case opGreater: r.SetBoolean(compareCodes(a.StringValue, b.StringValue) > 0); return;
        case opGreaterEqual: r.SetBoolean(compareCodes(a.StringValue, b.StringValue) >= 0); return;
        // Equality compares code units, while ordering uses compareCodes: two different characters
        // mapped to "?" are neither less nor greater, yet not equal.
        case opEqual: r.SetBoolean(a.StringValue == b.StringValue); return;
        case opNotEqual: r.SetBoolean(a.StringValue != b.StringValue); return;
        case opLike: r.SetBoolean(likePattern(a.StringValue, b.StringValue)); return;
        case opNotLike: r.SetBoolean(!likePattern(a.StringValue, b.StringValue)); return;
        // "+" concatenates, and SetString cuts the result to PSEvMaxString.
        case opPlus: r.SetString(a.StringValue + b.StringValue); return;
        default: r.SetError(); return;
        }
    case ekBoolean:
        switch (op) {
        case opEqual: r.SetBoolean(a.BoolValue == b.BoolValue); return;
        case opNotEqual: r.SetBoolean(a.BoolValue != b.BoolValue); return;
        case opOr: r.SetBoolean(a.BoolValue || b.BoolValue); return;
        case opAnd: r.SetBoolean(a.BoolValue && b.BoolValue); return;
        default: r.SetError(); return;
        }
    default:
        r.SetError();
        return;
    }
}

void TPSEvElementNegate::Negate(TPSEvResult &v)
{
    switch (v.Kind) {
    case ekInteger:
        // -(-2147483648) does not fit in qint32, so the value is rebuilt through SetWhole from the
        // 64-bit 2147483648, keeping the operand's Null mark.
        if (v.IntValue == std::numeric_limits<qint32>::min()) {
            const bool nulo = v.Null;
            v.SetWhole(-qint64(v.IntValue));
            v.Null = nulo;
        } else {
            v.IntValue = -v.IntValue;
        }
        break;
    case ekFloat:
        // Both the double and its decimal are negated, so an exact value stays exact.
        v.FloatValue = -v.FloatValue;
        v.Decimal = NegaDecimal(v.Decimal);
        break;
    // "not" and unary "-" both compile to this element; the value's kind decides which one
    // applies.
    case ekBoolean: v.BoolValue = !v.BoolValue; break;
    default: v.SetError(); break;
    }
}

void TPSEvElementNegate::GetValue(TPSFiFo &queue, TPSEvResult &result)
{
    evalNext(queue, result);
    Negate(result);
}

void TPSEvElementConstant::GetValue(TPSFiFo &, TPSEvResult &result)
{
    // Only the numeric parts are copied; text constants are TPSEvElementString.
    result.Kind = Value.Kind;
    result.Null = false;
    result.IntValue = Value.IntValue;
    result.FloatValue = Value.FloatValue;
    result.Exact = Value.Exact;
    result.Decimal = Value.Decimal;
}

TPSEvElementString::TPSEvElementString(const QString &text)
    : Text(text.size() > PSEvMaxString ? text.left(PSEvMaxString) : text)
{
}

void TPSEvElementString::GetValue(TPSFiFo &, TPSEvResult &result)
{
    result.Kind = ekString;
    result.Null = false;
    result.StringValue = Text;
}

TPSEvElementDataField::TPSEvElementDataField(TPSEvDataset *dataset, int fieldIndex)
    : Dataset(dataset), FieldIndex(fieldIndex), Type(dataset->FieldType(fieldIndex))
{
}

void TPSEvElementDataField::ReadValue(TPSEvFieldType type, const QVariant &v, TPSEvResult &r)
{
    // The value types the datasets hand out for their field types, read in place;
    // a null (as the SQL drivers give it, typed or not) reads as the type's empty
    // value, marked Null. Any other goes through the conversions.
    ReadNonNull(type, v, r);
    // Null is set last, over whatever the read left, so a null variant ends as the type's empty
    // value with Null true.
    r.Null = v.isNull();
}

void TPSEvElementDataField::ReadNonNull(TPSEvFieldType type, const QVariant &v, TPSEvResult &r)
{
    const QMetaType held = v.metaType();
    if (type == TPSEvFieldType::Integer && held == QMetaType::fromType<int>()) {
        r.SetInteger(*static_cast<const int *>(v.constData()));
        return;
    }
    if (type == TPSEvFieldType::Float && held == QMetaType::fromType<double>()) {
        r.SetFloat(*static_cast<const double *>(v.constData()));
        return;
    }
    if (type == TPSEvFieldType::String && held == QMetaType::fromType<QString>()) {
        r.SetString(*static_cast<const QString *>(v.constData()));
        return;
    }
    const bool null = v.isNull();
    switch (type) {
    case TPSEvFieldType::String:
        r.SetString(null ? QString() : v.toString());
        return;
    case TPSEvFieldType::Integer:
        r.SetInteger(null ? 0 : v.toInt());
        return;
    case TPSEvFieldType::Float:
        r.SetFloat(null ? 0.0 : v.toDouble());
        return;
    case TPSEvFieldType::Decimal: {
        // Exact: the decimal text, an integer, or the digits of a double as they show.
        TPSEvDecimal d;
        bool exato = true;
        // A decimal text that FromText rejects, or a double that FromDouble rejects, is read as a
        // float instead and loses exactness.
        if (null)
            d = TPSEvDecimal();
        else if (held == QMetaType::fromType<QString>())
            exato = TPSEvDecimal::FromText(*static_cast<const QString *>(v.constData()), d);
        else if (held == QMetaType::fromType<double>() || held == QMetaType::fromType<float>())
            exato = TPSEvDecimal::FromDouble(v.toDouble(), d);
        else
            d = TPSEvDecimal::FromInt(v.toLongLong());
        if (exato)
            r.SetDecimal(d);
        else
            r.SetFloat(v.toDouble());
        return;
    }
    case TPSEvFieldType::Boolean:
        r.SetBoolean(null ? false : v.toBool());
        return;
    case TPSEvFieldType::DateTime:
        // Dates and times become serial numbers through the fmt conversions; a null becomes serial
        // 0.
        if (null)
            r.SetFloat(0.0);
        else if (v.typeId() == QMetaType::QDateTime)
            r.SetFloat(fmt::DateTimeToSerial(v.toDateTime()));
        else if (v.typeId() == QMetaType::QDate)
            r.SetFloat(fmt::DateToSerial(v.toDate()));
        else if (v.typeId() == QMetaType::QTime)
            r.SetFloat(fmt::TimeToSerial(v.toTime()));
        else
            r.SetFloat(v.toDouble());
        return;
    case TPSEvFieldType::Other:
        break;
    }
    // Fields of type Other read as an error value.
    r.SetError();
}

void TPSEvDataset::ReadField(int index, TPSEvFieldType type, TPSEvResult &out) const
{
    TPSEvElementDataField::ReadValue(type, FieldValue(index), out);
}

void TPSEvRecord::ReadField(int index, TPSEvFieldType type, TPSEvResult &out) const
{
    TPSEvElementDataField::ReadValue(type, m_fields[size_t(index)].value, out);
}

void TPSEvElementDataField::GetValue(TPSFiFo &, TPSEvResult &result)
{
    Dataset->ReadField(FieldIndex, Type, result);
}

void TPSEvElementError::GetValue(TPSFiFo &, TPSEvResult &result)
{
    result.SetError();
}

void TPSEvElementFunction::GetValue(TPSFiFo &queue, TPSEvResult &result)
{
    // Arguments are evaluated in order until the argument-end marker or until the queue runs out;
    // Compute then reads them from Arguments.
    Arguments.clear();
    for (;;) {
        TPSEvElement *e = queue.Next();
        if (!e || e->IsArgumentEnd())
            break;
        TPSEvResult value;
        e->GetValue(queue, value);
        Arguments.append(std::move(value));
    }
    Call(result);
}

void TPSEvElementFunction::Call(TPSEvResult &result)
{
    ComputeGuarded(result);
}

void TPSEvElementFunction::ComputeGuarded(TPSEvResult &result)
{
    // Starting from an error means a Compute that sets nothing answers an error.
    result.SetError();
    // With m_caught set, an ombrix::Erro from Compute becomes an error value; otherwise it
    // propagates to the caller of Evaluate.
    if (m_caught) {
        try {
            Compute(result);
        } catch (const ombrix::Erro &) {
            result.SetError();
        }
    } else {
        Compute(result);
    }
    // A failure of the data in an argument is one of the call too.
    if (result.Kind == ekError && !result.Null)
        for (const TPSEvResultClass &a : Arguments)
            if (a.Missing()) {
                result.Null = true;
                break;
            }
}

void TPSEvElementFunction::Compute(TPSEvResult &result)
{
    result.SetError();
}

// ---- compiler ---------------------------------------------------------------

TPSEvaluator::TPSEvaluator() = default;
TPSEvaluator::~TPSEvaluator() = default;

void TPSEvaluator::SetExpression(const QString &text)
{
    m_queue.reset();
    m_plan.reset();
    m_compiled = false;
    m_expression = text;
    m_errorPosition = 0;
    m_errorMessage.clear();
    // An empty expression compiles as the text "' '", a one-blank string. m_work is the scratch
    // copy that SwapSigns rewrites, while m_expression keeps the text as given.
    m_work = text.isEmpty() ? QStringLiteral("' '") : text;
    m_queue = std::make_unique<TPSFiFo>();
    try {
        // A text that is too long is rejected at position 1 with a single error element, without
        // being parsed.
        if (m_work.size() > MaxLength) {
            AddError(1, QStringLiteral("Expressão longa demais"));
            m_queue->Add(std::make_unique<TPSEvElementError>());
        } else {
            CompileExpression(0, int(m_work.size()), 0);
        }
    } catch (...) {
        // A compile that throws, such as on a malformed number, leaves no queue and m_compiled
        // false, so Evaluate answers an error until a new expression compiles.
        m_queue.reset();
        m_work.clear();
        throw;
    }
    m_work.clear();
    m_compiled = true;
}

void TPSEvaluator::Evaluate(TPSEvResult &result)
{
    if (!m_compiled || !m_queue) {
        result.SetError();
        return;
    }
    // When EvaluatePlan does not answer, the queue is walked from its start.
    if (!EvaluatePlan(result))
        EvaluateWalk(result);
}

void TPSEvaluator::EvaluateWalk(TPSEvResult &result)
{
    if (!m_compiled || !m_queue) {
        result.SetError();
        return;
    }
    m_queue->Rewind();
    evalNext(*m_queue, result);
}

TPSEvResult TPSEvaluator::Evaluate()
{
    TPSEvResult r;
    Evaluate(r);
    return r;
}

void TPSEvaluator::AddError(int pos, const QString &message)
{
    // Positions are 1-based, so 0 means no error yet; only the first error found is kept.
    if (m_errorPosition == 0) {
        m_errorPosition = pos;
        m_errorMessage = message;
    }
}

bool TPSEvaluator::TooDeep(int b, int depth)
{
    if (depth <= MaxDepth)
        return false;
    AddError(b + 1, QStringLiteral("Expressão aninhada demais"));
    // The error element fills the operand's place, so the queue still holds one element per
    // operand when compiling stops.
    m_queue->Add(std::make_unique<TPSEvElementError>());
    return true;
}

namespace {

// Tracks quotes, brackets and parenthesis depth over a left-to-right scan.
// A "[...]" field name is opaque, so names may hold operator characters.
struct Nesting {
    bool inString = false;
    bool inBracket = false;
    int depth = 0;

    // Feeds one character; true when it stands at depth 0 outside quotes and
    // brackets and is none of their delimiters.
    bool free(QChar c)
    {
        // Inside brackets only "]" matters, so quotes and parentheses in a field name are ignored.
        if (inBracket) {
            if (c == u']')
                inBracket = false;
            return false;
        }
        // A quote toggles text mode; a doubled quote toggles twice and so leaves the mode
        // unchanged.
        if (c == u'\'') {
            inString = !inString;
            return false;
        }
        if (inString)
            return false;
        if (c == u'[') {
            inBracket = true;
            return false;
        }
        if (c == u'(') {
            ++depth;
            return false;
        }
        if (c == u')') {
            --depth;
            return false;
        }
        // A surplus ")" makes depth negative, and no later character is then free.
        return depth == 0;
    }
};

// An operator may stand at position i of [b, e) when free and neither the
// first nor the last character, so a leading sign belongs to the operand.
struct Scanner {
    Scanner(const QString &text, int begin, int end) : w(text), b(begin), e(end) {}
    const QString &w;
    int b;
    int e;
    Nesting nest;

    // Call for every i in order.
    bool step(int i) { return nest.free(w[i]) && i > b && i < e - 1; }
};

inline bool isBlank(QChar c)
{
    return c == u' ';
}

bool wordAt(const QString &w, int i, int e, QLatin1StringView word)
{
    // " word " with the word starting at i
    const int n = int(word.size());
    // The word needs a blank on each side and something after it: in "a or b" the "o" at 2
    // qualifies, but "a or" ends at the word and does not. Because step requires i > b, i - 1
    // stays inside the text.
    if (i + n >= e || !isBlank(w[i - 1]) || !isBlank(w[i + n]))
        return false;
    return QStringView(w).mid(i, n).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

void TPSEvaluator::SwapSigns(int b, int e, QChar x, QChar y)
{
    Nesting nest;
    // Only free characters are exchanged; signs inside parentheses, quotes or brackets keep their
    // meaning.
    for (int i = b; i < e; ++i) {
        const QChar c = m_work[i];
        if (!nest.free(c))
            continue;
        if (c == x)
            m_work[i] = y;
        else if (c == y)
            m_work[i] = x;
    }
}

void TPSEvaluator::CompileExpression(int b, int e, int depth)
{
    if (TooDeep(b, depth))
        return;
    Scanner s(m_work, b, e);
    // The first free comparison operator splits the range, and both sides compile one level down
    // as simple expressions. A second comparison on either side is therefore not split again and
    // ends as an unknown name.
    for (int i = b; i < e; ++i) {
        if (!s.step(i))
            continue;
        const QChar c = m_work[i];
        const QChar next = i + 1 < e ? m_work[i + 1] : QChar();
        TPSEvOperator op;
        int len = 1;
        if (c == u'!') {
            // "!" is an operator only as "!~"; alone it is skipped.
            if (next != u'~')
                continue;
            op = opNotLike;
            len = 2;
        } else if (c == u'<') {
            // Two-character operators are found by looking one character ahead: "<>", "<=" and
            // ">=" take len 2, so the right operand starts after both characters.
            if (next == u'>') {
                op = opNotEqual;
                len = 2;
            } else if (next == u'=') {
                op = opLessEqual;
                len = 2;
            } else {
                op = opLess;
            }
        } else if (c == u'=') {
            op = opEqual;
        } else if (c == u'>') {
            if (next == u'=') {
                op = opGreaterEqual;
                len = 2;
            } else {
                op = opGreater;
            }
        } else if (c == u'~') {
            op = opLike;
        } else {
            continue;
        }
        // Prefix order: the operator enters the queue before its left and right operands.
        m_queue->Add(std::make_unique<TPSEvElementOperator>(op));
        CompileSimple(b, i, depth + 1);
        CompileSimple(i + len, e, depth + 1);
        return;
    }
    CompileSimple(b, e, depth + 1);
}

void TPSEvaluator::CompileSimple(int b, int e, int depth)
{
    CompileChain(b, e, depth, true);
}

void TPSEvaluator::CompileTerm(int b, int e, int depth)
{
    CompileChain(b, e, depth, false);
}

// The additive level ("+", "-", " or ") over terms, or the multiplicative one
// ("*", "/", " and ") over factors. The first operator splits; the rest is
// compiled at the same level, after "-" (or "/") with the signs "+" and "-"
// (or "*" and "/") of its top level exchanged, so that a chain evaluates
// from left to right: 10 - 4 - 3 is 10 - (4 + 3).
void TPSEvaluator::CompileChain(int b, int e, int depth, bool additive)
{
    if (TooDeep(b, depth))
        return;
    const QChar plus = additive ? u'+' : u'*';
    const QChar minus = additive ? u'-' : u'/';
    const QLatin1StringView word = additive ? QLatin1StringView("or") : QLatin1StringView("and");
    auto operand = [&](int from, int to) {
        if (additive)
            CompileTerm(from, to, depth + 1);
        else
            CompileFactor(from, to, depth + 1);
    };
    Scanner s(m_work, b, e);
    for (int i = b; i < e; ++i) {
        if (!s.step(i))
            continue;
        const QChar c = m_work[i];
        TPSEvOperator op;
        int restBegin = i + 1;
        if (c == plus) {
            op = additive ? opPlus : opMul;
        } else if (c == minus) {
            op = additive ? opMinus : opDiv;
        } else if (c.toLower() == word[0] && wordAt(m_work, i, e, word)) {
            // "or" and "and" count only as words with a blank on each side, so "color" holds no
            // "or".
            op = additive ? opOr : opAnd;
            restBegin = i + int(word.size());
        } else {
            continue;
        }
        // A multiplicative chain of two operators or more is compiled whole by
        // CompileProductChain; a lone "*" or "/", or one mixed with " and ", continues here.
        if ((op == opMul || op == opDiv) && CompileProductChain(b, e, depth))
            return;
        m_queue->Add(std::make_unique<TPSEvElementOperator>(op));
        operand(b, i);
        // After "-" the rest's top-level signs are exchanged: 10 - 4 + 3 compiles as 10 - (4 - 3),
        // which gives 9, as the text reads from left to right.
        if (op == opMinus || op == opDiv)
            SwapSigns(restBegin, e, plus, minus);
        CompileChain(restBegin, e, depth + 1, additive);
        return;
    }
    // With no free operator at this level, the whole range is one operand of the next level down.
    operand(b, e);
}

// A chain of "*" and "/" alone (no " and "), of two operators or more: "x * y / z * w"
// compiled as ((x * y) / z) * w, each step computed as written, from the left, as a
// server computes it. A quotient that does not end is never a divisor nor a factor
// computed ahead (v * 5 / 6 is the rounding of 5v / 6, not v times the rounding of
// 5 / 6; v / 100 * 15 is exactly v * 0.15), and a zero factor after a quotient gives
// zero, not a division by zero. The operators go into the queue from the last, then
// the factors in order. False, nothing compiled, for any other chain.
bool TPSEvaluator::CompileProductChain(int b, int e, int depth)
{
    std::vector<int> operators;
    Scanner s(m_work, b, e);
    for (int i = b; i < e; ++i) {
        if (!s.step(i))
            continue;
        // Any " and " in the range leaves the chain to CompileChain.
        const QChar c = m_work[i];
        if (c == u'*' || c == u'/')
            operators.push_back(i);
        else if (c.toLower() == u'a' && wordAt(m_work, i, e, QLatin1StringView("and")))
            return false;
    }
    // A single operator is left to CompileChain; chains with too many operators for the depth
    // limit also fall back there and are split one operator at a time.
    const int n = int(operators.size());
    // The tree leans left: its first factor lies below every operator, and the
    // evaluation walks that deep, so the depth limit counts them.
    if (n < 2 || depth + n + 1 > MaxDepth)
        return false;
    // For "x * y / z * w" the queue holds "*", "/", "*" and then x, y, z, w: the last operator is
    // the root and its left operand is the next operator, giving ((x * y) / z) * w.
    for (auto i = operators.rbegin(); i != operators.rend(); ++i)
        m_queue->Add(std::make_unique<TPSEvElementOperator>(m_work[*i] == u'*' ? opMul : opDiv));
    int from = b;
    for (int k = 0; k <= n; ++k) {
        const int to = k < n ? operators[size_t(k)] : e;
        // The first factor sits below all n operators and factor k below n - k + 1 of them: with n
        // = 2, x and y compile at depth + 3 and z at depth + 2.
        CompileFactor(from, to, depth + 1 + (k == 0 ? n : n - k + 1));
        from = to + 1;
    }
    return true;
}

void TPSEvaluator::CompileFactor(int b, int e, int depth)
{
    if (TooDeep(b, depth))
        return;
    const int start = b;
    // Blanks around the operand are trimmed; if nothing is left, "Operando ausente" is reported at
    // the range's first position.
    while (b < e && isBlank(m_work[b]))
        ++b;
    while (e > b && isBlank(m_work[e - 1]))
        --e;
    if (b >= e) {
        AddError(start + 1, QStringLiteral("Operando ausente"));
        m_queue->Add(std::make_unique<TPSEvElementError>());
        return;
    }
    const QChar c = m_work[b];
    const QChar last = m_work[e - 1];
    // A leading "not" negates the rest, with no blank required after it.
    if (e - b >= 3 && QStringView(m_work).mid(b, 3).compare(QLatin1StringView("not"), Qt::CaseInsensitive) == 0) {
        m_queue->Add(std::make_unique<TPSEvElementNegate>());
        CompileFactor(b + 3, e, depth + 1);
    } else if (c == u'-') {
        m_queue->Add(std::make_unique<TPSEvElementNegate>());
        CompileFactor(b + 1, e, depth + 1);
    } else if (c == u'+') {
        CompileFactor(b + 1, e, depth + 1);
    } else if (c >= u'0' && c <= u'9') {
        // A leading digit starts a number; a leading ASCII letter starts a call or a plain name.
        CompileNumber(b, e);
    } else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
        CompileCall(b, e, depth + 1);
    } else if (c == u'\'') {
        if (last == u'\'') {
            // A quoted text is taken between its outer quotes as it stands; quotes inside it are
            // not unescaped.
            m_queue->Add(std::make_unique<TPSEvElementString>(e - b >= 2 ? m_work.mid(b + 1, e - b - 2) : QString()));
        } else {
            AddError(b + 1, QStringLiteral("Texto sem aspas de fechamento"));
            m_queue->Add(std::make_unique<TPSEvElementError>());
        }
    } else if (c == u'(') {
        if (e - b >= 2 && last == u')') {
            // A parenthesized operand compiles again from the comparison level.
            CompileExpression(b + 1, e - 1, depth + 1);
        } else {
            AddError(b + 1, QStringLiteral("Parêntese sem fechamento"));
            m_queue->Add(std::make_unique<TPSEvElementError>());
        }
    } else if (c == u'[') {
        if (e - b >= 2 && last == u']') {
            // A bracketed name keeps its case, while an unbracketed one reaches ResolveField
            // upper-cased through ResolveName.
            ResolveField(m_work.mid(b + 1, e - b - 2), b + 1);
        } else {
            AddError(b + 1, QStringLiteral("Colchete sem fechamento"));
            m_queue->Add(std::make_unique<TPSEvElementError>());
        }
    } else {
        AddError(b + 1, QStringLiteral("Caractere inesperado: %1").arg(c));
        m_queue->Add(std::make_unique<TPSEvElementError>());
    }
}

void TPSEvaluator::CompileNumber(int b, int e)
{
    int digits = 0;
    while (b + digits < e && m_work[b + digits].isDigit() && m_work[b + digits].unicode() < 128)
        ++digits;
    // Up to 9 plain ASCII digits fit in an int and become an integer constant: 999999999 does,
    // while 1234567890 takes the double path.
    if (digits == e - b && digits <= 9) {
        m_queue->Add(std::make_unique<TPSEvElementConstant>(TPSEvResult::Integer(m_work.mid(b, digits).toInt())));
        return;
    }
    // Only digits, ".", signs and "E" may appear; any other character queues an error rather than
    // throwing.
    for (int i = b; i < e; ++i) {
        const char16_t c = m_work[i].unicode();
        const bool ok = (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'E' || c == u'e';
        if (!ok) {
            AddError(i + 1, QStringLiteral("Número inválido"));
            m_queue->Add(std::make_unique<TPSEvElementError>());
            return;
        }
    }
    // The decimal mark of an expression is always ".".
    const QByteArray text = m_work.mid(b, e - b).toLatin1();
    // The original's conversion: digits [ "." digits ] [ E [sign] digits ].
    bool grammar = true;
    {
        // "1.5", "2e-3" and "7." pass the grammar; "1e", "1.2.3" and "1e5e" fail it.
        int i = 0;
        const int n = int(text.size());
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i < n && text[i] == '.') {
            ++i;
            while (i < n && text[i] >= '0' && text[i] <= '9')
                ++i;
        }
        if (i < n && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < n && (text[i] == '+' || text[i] == '-'))
                ++i;
            const int start = i;
            while (i < n && text[i] >= '0' && text[i] <= '9')
                ++i;
            if (i == start)
                grammar = false;
        }
        if (i != n)
            grammar = false;
    }
    double value = 0.0;
    if (grammar) {
        const auto res = std::from_chars(text.constData(), text.constData() + text.size(), value);
        grammar = res.ec == std::errc() && res.ptr == text.constData() + text.size() && std::isfinite(value);
    }
    // A malformed number both records its error and throws TPSEvConvertError, which ends
    // SetExpression.
    if (!grammar) {
        const QString shown = m_work.mid(b, e - b);
        AddError(b + 1, QStringLiteral("'%1' não é um valor numérico válido").arg(shown));
        throw TPSEvConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(shown), b + 1);
    }
    // A decimal literal is exact ("1.15" is 115 hundredths), so that arithmetic with decimal
    // columns keeps every digit; one beyond 38 digits stays a double.
    TPSEvResult constante = TPSEvResult::Float(value);
    TPSEvDecimal exato;
    // The decimal is kept only when its double equals the parsed value, so the two forms never
    // disagree.
    if (TPSEvDecimal::FromText(QString::fromLatin1(text), exato) && exato.ToDouble() == value)
        constante.SetDecimal(exato);
    m_queue->Add(std::make_unique<TPSEvElementConstant>(constante));
}

void TPSEvaluator::CompileCall(int b, int e, int depth)
{
    // The first "(" in the range splits the name from the arguments; without one, the text is a
    // plain name.
    const int paren = int(m_work.indexOf(u'(', b));
    if (paren < 0 || paren >= e) {
        ResolveName(m_work.mid(b, e - b), b + 1, -1, -1, depth);
        return;
    }
    if (m_work[e - 1] != u')') {
        AddError(b + 1, QStringLiteral("Chamada sem parêntese de fechamento"));
        m_queue->Add(std::make_unique<TPSEvElementError>());
        return;
    }
    ResolveName(m_work.mid(b, paren - b), b + 1, paren + 1, e - 1, depth);
}

void TPSEvaluator::ResolveName(const QString &name, int namePos, int argBegin, int argEnd, int depth)
{
    const QString upper = name.toUpper();
    // "F()" counts as having no arguments, just as "F" does.
    const bool hasArgs = argBegin >= 0 && argEnd > argBegin;
    const TPSFunctionLibrary &library = FunctionLibrary();
    // An unknown name with arguments is an error; without arguments it is looked up as a field.
    if (!library.Find(upper)) {
        if (hasArgs) {
            AddError(namePos, QStringLiteral("Função desconhecida: %1").arg(upper));
            m_queue->Add(std::make_unique<TPSEvElementError>());
        } else {
            ResolveField(upper, namePos);
        }
        return;
    }
    // The function element, its arguments and the end marker enter the queue in the order
    // TPSEvElementFunction::GetValue reads them back.
    m_queue->Add(library.CreateElement(upper));
    if (hasArgs) {
        // Split at every free ","; the last character never splits.
        Nesting nest;
        int start = argBegin;
        // Only free commas split, so "F(G(a, b), c)" gives two arguments.
        for (int i = argBegin; i < argEnd - 1; ++i) {
            if (nest.free(m_work[i]) && m_work[i] == u',') {
                CompileExpression(start, i, depth + 1);
                start = i + 1;
            }
        }
        CompileExpression(start, argEnd, depth + 1);
    }
    m_queue->Add(std::make_unique<TPSEvElementArgumentEnd>());
}

void TPSEvaluator::ResolveField(const QString &name, int namePos)
{
    // Without a dataset list, every name is an unknown field.
    if (Datasets) {
        const qsizetype dot = name.indexOf(u'.');
        const QString datasetName = dot >= 0 ? name.left(dot) : QString();
        const QString fieldName = dot >= 0 ? name.mid(dot + 1) : name;
        for (TPSEvDataset *ds : *Datasets) {
            if (!ds)
                continue;
            // "ds.field" looks only in the first dataset whose component name matches; a plain
            // name takes the first dataset in list order that has the field.
            if (dot >= 0 && ds->ComponentName().compare(datasetName, Qt::CaseInsensitive) != 0)
                continue;
            const int index = ds->FieldIndex(fieldName);
            if (index >= 0) {
                m_queue->Add(std::make_unique<TPSEvElementDataField>(ds, index));
                return;
            }
            if (dot >= 0)
                break;  // only the first dataset of that name is searched
        }
    }
    AddError(namePos, QStringLiteral("Campo desconhecido: %1").arg(name));
    m_queue->Add(std::make_unique<TPSEvElementError>());
}

} // namespace ombrix::query
