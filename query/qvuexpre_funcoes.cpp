// The function library of the expression evaluator: the registry and the
// functions an expression can call.

#include "core/qvufnger_geral.h"
#include "platform/fmt/formatfloat.h"
#include "platform/machine.h"
#include "query/qvuexpre.h"
#include "query/qvuexpre_aux.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrix::query {

using ombrix::agora;

// ---- registry ---------------------------------------------------------------

TPSLibrary::~TPSLibrary() = default;

// Appends the entry, owned by the library. Duplicate names are not rejected: since Find scans in
// registration order, the first entry with a name wins and any later one is never found.
void TPSLibrary::AddFunction(TPSEvElementClass elementClass, const QString &name, const QString &description,
                             const QString &argumentCodes, const QString &vendor)
{
    auto entry = std::make_unique<TPSLibraryEntry>();
    entry->Description = description;
    entry->ArgumentCodes = argumentCodes;
    entry->ElementClass = elementClass;
    entry->Name = name;
    entry->Vendor = vendor;
    m_entries.push_back(std::move(entry));
}

// A linear scan with a case-insensitive comparison, so "trim" finds TRIM. Answers nullptr when no
// entry matches.
const TPSLibraryEntry *TPSLibrary::Find(const QString &name) const
{
    for (const auto &e : m_entries)
        if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

// Calls the entry's factory and takes ownership of the raw pointer it returns. An unknown name
// gives a TPSEvElementError element instead of null.
std::unique_ptr<TPSEvElement> TPSLibrary::CreateElement(const QString &name) const
{
    if (const TPSLibraryEntry *e = Find(name))
        return std::unique_ptr<TPSEvElement>(e->ElementClass());
    return std::make_unique<TPSEvElementError>();
}

// Indexes follow registration order. Anything outside 0 .. Count() - 1 gives nullptr.
const TPSLibraryEntry *TPSLibrary::GetEntry(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_entries[size_t(index)].get();
}

// ---- functions --------------------------------------------------------------

namespace {

// 2^63, the first magnitude a qint64 cannot hold; toInt64 uses it as an exclusive bound.
constexpr double TwoPow63 = 9223372036854775808.0;

// Shared argument checks. Each function checks its count and kinds first and
// answers the error kind when they do not match.
class Fn : public TPSEvElementFunction
{
protected:
    int Count() const { return int(Arguments.size()); }
    TPSEvKind K(int i) const { return Arguments[i].Kind; }
    bool IsNum(int i) const { return K(i) == ekInteger || K(i) == ekFloat; }
    // An integer argument is widened to double here. A float argument is read as it is.
    double Num(int i) const { return K(i) == ekInteger ? double(Arguments[i].IntValue) : Arguments[i].FloatValue; }
    // Argument i as an exact decimal (an integer or an exact float); false otherwise.
    bool Exato(int i, TPSEvDecimal &d) const { return Arguments[i].ExactValue(d); }
    const QString &Str(int i) const { return Arguments[i].StringValue; }
    double Flt(int i) const { return Arguments[i].FloatValue; }
    qint32 Int(int i) const { return Arguments[i].IntValue; }
    // True only for exactly as many arguments as listed, each of the listed kind in order. A float
    // where an integer is listed fails, so no conversion between kinds happens here.
    bool Is(std::initializer_list<TPSEvKind> kinds) const
    {
        if (Count() != int(kinds.size()))
            return false;
        int i = 0;
        for (TPSEvKind k : kinds)
            if (K(i++) != k)
                return false;
        return true;
    }
    bool OneNum() const { return Count() == 1 && IsNum(0); }
};

class CaughtFn : public Fn
{
public:
    CaughtFn() { m_caught = true; }
};

// Throwing TPSEvFloatError is how every function here reports a numeric fault. Being noreturn lets
// callers continue as if the value were valid.
[[noreturn]] void invalidOp()
{
    throw TPSEvFloatError("Operação de ponto flutuante inválida");
}

// A float to a 64-bit integer, raising outside its range.
qint64 toInt64(double v)
{
    // The negated comparison also sends NaN to the fault, since every comparison with NaN is
    // false. A magnitude of 2^63 or more raises, -2^63 included. The cast then truncates toward
    // zero.
    if (!(std::fabs(v) < TwoPow63))
        invalidOp();
    return qint64(v);
}

// Throws for a serial that gives no valid date. Several callers call it only for this check and
// ignore the date.
QDate dateOf(double serial)
{
    const QDate d = fmt::SerialToDate(serial);
    if (!d.isValid())
        throw TPSEvFloatError("Data inválida");
    return d;
}

QString two(int v)
{
    // Pads to at least two digits without cutting: 7 gives "07", 123 stays "123".
    return QString::number(v).rightJustified(2, u'0');
}

QString shortDate(const QDate &d)
{
    return fmt::FormatDateTime(QString::fromLatin1(fmt::ShortDateFormat), fmt::DateToSerial(d));
}

bool isAsciiLower(QChar c) { return c >= u'a' && c <= u'z'; }
bool isAsciiUpper(QChar c) { return c >= u'A' && c <= u'Z'; }

// Only ASCII letters change; 32 is the ASCII case offset. "ção" becomes "çãO".
QString asciiUpper(QString s)
{
    for (QChar &c : s)
        if (isAsciiLower(c))
            c = QChar(c.unicode() - 32);
    return s;
}

QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (isAsciiUpper(c))
            c = QChar(c.unicode() + 32);
    return s;
}

// -- date and time --

class TPSEvTimeFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        // Returning without setting r is how a wrong argument count answers the error kind. Every
        // later Compute uses the same pattern.
        if (Count() != 0)
            return;
        r.SetString(fmt::FormatDateTime(QString::fromLatin1(fmt::LongTimeFormat), agora()));
    }
};

class TPSEvDateFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 0)
            return;
        // Only the date part of the current moment is converted, so the serial carries no time of
        // day.
        r.SetFloat(fmt::DateToSerial(agora().date()));
    }
};

class TPSEvStrToDateFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString}))
            return;
        double v = 0.0;
        // An empty text gives the serial 0.0 instead of a failure. A text that does not parse
        // leaves r unset, which is the error kind.
        if (Str(0).isEmpty() || aux::TextToDate(Str(0), agora().date(), v))
            r.SetFloat(v);
    }
};

class TPSEvStrToTimeFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString}))
            return;
        double v = 0.0;
        if (Str(0).isEmpty() || aux::TextToTime(Str(0), v))
            r.SetFloat(v);
    }
};

class TPSEvStrToDateTimeFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString}))
            return;
        double v = 0.0;
        if (Str(0).isEmpty() || aux::TextToDateTime(Str(0), agora().date(), v))
            r.SetFloat(v);
    }
};

// Formats a float date by a fixed pattern; "c" leaves out a midnight time.
class DateTextFn : public CaughtFn
{
protected:
    explicit DateTextFn(const char *pattern) : m_pattern(QString::fromLatin1(pattern)) {}
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekFloat}))
            return;
        // Called only to raise the date fault for a serial outside the calendar before it is
        // formatted.
        dateOf(Flt(0));
        r.SetString(fmt::FormatDateTime(m_pattern, Flt(0)));
    }
    QString m_pattern;
};

class TPSEvDateToStrFunction : public DateTextFn
{
public:
    TPSEvDateToStrFunction() : DateTextFn(fmt::ShortDateFormat) {}
};

class TPSEvTimeToStrFunction : public DateTextFn
{
public:
    TPSEvTimeToStrFunction() : DateTextFn(fmt::LongTimeFormat) {}
};

class TPSEvDateTimeToStrFunction : public DateTextFn
{
public:
    TPSEvDateTimeToStrFunction() : DateTextFn("c") {}
};

class TPSEvYEARFunction : public DateTextFn
{
public:
    TPSEvYEARFunction() : DateTextFn("yyyy") {}
};

class TPSEvMONTHFunction : public DateTextFn
{
public:
    TPSEvMONTHFunction() : DateTextFn("mm") {}
};

class TPSEvDAYFunction : public DateTextFn
{
public:
    TPSEvDAYFunction() : DateTextFn("dd") {}
};

class TPSEvDAYWEEKFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekFloat}))
            return;
        // The text is the weekday number, then "-(", the long day name and ")".
        const int dow = fmt::DayOfWeekSundayFirst(dateOf(Flt(0)));
        r.SetString(QString::number(dow) + QStringLiteral("-(") + fmt::LongDayName(dow) + u')');
    }
};

class TPSEvAGEFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekFloat}))
            return;
        const QDate d = dateOf(Flt(0));
        const QDate today = agora().date();
        // Counts whole months between the two months and divides by 12, ignoring the day of the
        // month. Month 8 of year Y and today in month 3 of year Y+24 give (288 - 5) / 12 = 23.
        // Integer division truncates toward zero, so a date a few months ahead also gives 0.
        r.SetInteger((12 * today.year() + today.month() - 12 * d.year() - d.month()) / 12);
    }
};

class TPSEvFormatDataHoraFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString, ekFloat}))
            return;
        // The pattern comes first and the serial second. The serial is checked before formatting.
        dateOf(Flt(1));
        r.SetString(fmt::FormatDateTime(Str(0), Flt(1)));
    }
};

class TPSEvWEEKMONTHFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekFloat}))
            return;
        // Weeks run Monday to Sunday and belong to the month of their Thursday.
        const QDate d = dateOf(Flt(0));
        // dayOfWeek runs from Monday = 1 to Sunday = 7, so 4 - dayOfWeek moves to that week's
        // Thursday; a Sunday goes back three days. When that Thursday lies in a neighbouring
        // month, the number counts weeks in that month. A Thursday on day 1 to 7 gives week 1.
        const QDate thursday = d.addDays(4 - d.dayOfWeek());
        r.SetString(QString::number((thursday.day() - 1) / 7 + 1) + QStringLiteral("a. Sem"));
    }
};

// -- mathematics --

// An exact decimal made whole by the rule, as a 64-bit integer (the float fault beyond).
qint64 inteiroDe(const TPSEvDecimal &d, TArredondamento modo)
{
    // Rounds at zero places by the rule, then requires the coefficient to lie in [-2^63, 2^63).
    // Outside that range it raises the same fault as toInt64.
    const TPSEvDecimal w = ArredondaDecimal(d, 0, modo);
    const __int128 c = w.Coef;
    if (c >= (__int128(1) << 63) || c < -(__int128(1) << 63))
        invalidOp();
    return qint64(c);
}

// An integer unchanged; a float made whole by `whole` (an exact one by `modo`): an
// integer within 32 bits, an exact float beyond them (up to 64 bits; the float fault
// past them).
class WholeFn : public Fn
{
protected:
    // The float function and the decimal rule are meant to agree: towardZero with Trunca, halfEven
    // with MeioParaPar. That way a float rounds the same whether or not it carries an exact
    // decimal.
    WholeFn(double (*whole)(double), TArredondamento modo) : m_whole(whole), m_modo(modo) {}
    qint64 whole(const TPSEvResult &a) const
    {
        // An exact float is rounded on its decimal, so a value such as 2.5 is rounded as written,
        // not on its binary approximation.
        return a.Exact ? inteiroDe(a.Decimal, m_modo) : toInt64(m_whole(a.FloatValue));
    }
    void Compute(TPSEvResult &r) override
    {
        if (!OneNum())
            return;
        if (K(0) == ekInteger)
            r.SetInteger(Int(0));
        else
            r.SetWhole(whole(Arguments[0]));
    }
    // One number gives an integer (or the float fault; an exact float past 32 bits,
    // which the steps that read it take the general way).
    bool FixedKind(const quint8 *args, int argCount, TPSEvKind &kind) const override
    {
        // Reports ekInteger as the fixed result kind, and claims a fixed kind only for a single
        // integer or float argument.
        kind = ekInteger;
        return argCount == 1 && (args[0] == ekInteger || args[0] == ekFloat);
    }
    // The column form of Compute, applied row by row over the first count rows. A fault raised by
    // toInt64 or inteiroDe on any row leaves the whole call.
    void CallColumns(const TPSEvColumn *const *args, int argCount, TPSEvColumn &out, int count) override
    {
        if (argCount != 1) {
            // A wrong argument count marks every one of the count rows as an error. This relies on
            // out.Kinds having at least count slots.
            std::fill_n(out.Kinds.begin(), count, quint8(ekError));
            return;
        }
        const TPSEvColumn &a = *args[0];
        for (int i = 0; i < count; ++i) {
            const size_t k = size_t(i);
            switch (a.Kinds[k]) {
            case ekInteger:
                out.Kinds[k] = ekInteger;
                out.Ints[k] = a.Ints[k];
                break;
            case ekFloat:
                out.SetWhole(i, a.IsExact(i) ? inteiroDe(a.Decimals[k], m_modo) : toInt64(m_whole(a.Floats[k])));
                break;
            default:
                out.Kinds[k] = ekError;
                break;
            }
        }
    }
    double (*m_whole)(double);
    TArredondamento m_modo;
};

double towardZero(double v)
{
    return std::trunc(v);
}

double halfEven(double v)
{
    // 2.5 gives 2 and 3.5 gives 4 under the default mode. Another mode set on the thread would
    // change this.
    return std::nearbyint(v);  // the default rounding mode sends halves to the even neighbour
}

class TPSEvIntFunction : public WholeFn
{
public:
    // This same class is registered as both INT and TRUNC.
    TPSEvIntFunction() : WholeFn(towardZero, TArredondamento::Trunca) {}
};

class TPSEvFracFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (!OneNum())
            return;
        TPSEvDecimal d, f;
        // An exact float keeps its sign: -1.75 gives -0.75, computed as -1.75 - (-1). An integer
        // argument gives the float 0.0. Any other float is computed in double.
        if (K(0) == ekFloat && Exato(0, d) && SubtraiDecimal(d, ArredondaDecimal(d, 0, TArredondamento::Trunca), f))
            r.SetDecimal(f);
        else
            r.SetFloat(K(0) == ekInteger ? 0.0 : Flt(0) - std::trunc(Flt(0)));
    }
};

class TPSEvSQRTFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (!OneNum())
            return;
        const double v = Num(0);
        // -0.0 is not below zero, so it passes, and sqrt returns -0.0.
        if (v < 0 || std::isnan(v))
            invalidOp();
        r.SetFloat(std::sqrt(v));
    }
};

class TPSEvDivFunction : public Fn
{
    static qint64 operand(const TPSEvResult &a)
    {
        if (a.Kind == ekInteger)
            return qint64(a.IntValue);
        // Floats are made whole half to even before dividing, so DIV(7.5, 2) uses 8 / 2.
        return a.Exact ? inteiroDe(a.Decimal, TArredondamento::MeioParaPar) : toInt64(std::nearbyint(a.FloatValue));
    }
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 2 || !IsNum(0) || !IsNum(1))
            return;
        const qint64 x = operand(Arguments[0]);
        const qint64 y = operand(Arguments[1]);
        if (y == 0) {
            // A zero divisor answers missing, not the float fault.
            r.SetMissing();
            return;
        }
        // This is the one quotient of qint64 values that overflows, so it raises the fault.
        if (x == std::numeric_limits<qint64>::min() && y == -1)
            invalidOp();
        // C++ integer division truncates toward zero: -7 / 2 gives -3.
        r.SetWhole(x / y);
    }
};

class TPSEvRoundFunction : public WholeFn
{
public:
    TPSEvRoundFunction() : WholeFn(halfEven, TArredondamento::MeioParaPar) {}
};

class TPSEvRoundDecFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 2 || !IsNum(0) || K(1) != ekInteger)
            return;
        TPSEvDecimal d;
        // Negative places, or a value with no exact decimal, take the double path.
        // ArredondaDecimal returns the value unchanged when it has no more places than asked, so
        // ROUNDDEC(1.5, 3) stays 1.5.
        if (Int(1) >= 0 && Exato(0, d))
            r.SetDecimal(ArredondaDecimal(d, Int(1), TArredondamento::MeioParaPar));
        else
            r.SetFloat(ArredondaDec(Num(0), Int(1)));
    }
};

class TPSEvTruncDecFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 2 || !IsNum(0) || K(1) != ekInteger)
            return;
        TPSEvDecimal d;
        if (Int(1) >= 0 && Exato(0, d))
            r.SetDecimal(ArredondaDecimal(d, Int(1), TArredondamento::Trunca));
        else
            r.SetFloat(TruncaDec(Num(0), Int(1)));
    }
};

class TPSEvAbsFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (!OneNum())
            return;
        TPSEvDecimal d;
        // Negating a decimal coefficient is exact, so the absolute value loses no digit.
        if (Exato(0, d))
            r.SetDecimal(d.Coef < 0 ? NegaDecimal(d) : d);
        else
            r.SetFloat(std::fabs(Num(0)));
    }
};

// -- logic and information --

class TPSEvIfFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 3 || K(0) != ekBoolean)
            return;
        // Copies the whole result of the chosen argument, so the kind of IF follows the branch
        // taken.
        r = Arguments[Arguments[0].BoolValue ? 1 : 2];
    }
};

class TPSEvTrue : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() == 0)
            r.SetBoolean(true);
    }
};

class TPSEvFalse : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() == 0)
            r.SetBoolean(false);
    }
};

class TPSEvLIE : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Is({ekBoolean}))
            r.SetBoolean(!Arguments[0].BoolValue);
    }
};

class TPSEvTypeOfFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 1)
            return;
        // The table is read by the kind's numeric value, so its order must follow TPSEvKind up to
        // ekError. Any kind after ekError reads as "ERROR".
        static const char *const names[] = {"INTEGER", "FLOAT", "STRING", "BOOLEAN", "ERROR"};
        r.SetString(QString::fromLatin1(names[K(0) <= ekError ? K(0) : ekError]));
    }
};

// -- text --

class TPSEvStrFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 1)
            return;
        switch (K(0)) {
        case ekInteger: r.SetString(QString::number(Int(0))); break;
        // Floats are written in general form with 15 significant digits. String and error
        // arguments leave r unset.
        case ekFloat: r.SetString(fmt::FloatToStrGeneral(Flt(0), 15)); break;
        case ekBoolean: r.SetString(Arguments[0].BoolValue ? QStringLiteral("True") : QStringLiteral("False")); break;
        default: break;
        }
    }
};

class TPSEvUpperFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Is({ekString}))
            r.SetString(asciiUpper(Str(0)));
    }
};

class TPSEvLowerFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Is({ekString}))
            r.SetString(asciiLower(Str(0)));
    }
};

class TPSEvPrettyFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString}))
            return;
        const QString &s = Str(0);
        // "mARIA sILVA" gives "Maria silva". An empty text is returned as it is.
        r.SetString(s.isEmpty() ? s : asciiUpper(s.left(1)) + asciiLower(s.mid(1)));
    }
};

class TPSEvCopyFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString, ekInteger, ekInteger}))
            return;
        const QString &s = Str(0);
        // The start is 1-based and raised to at least 1, so COPY("abcdef", 0, 2) gives "ab". A
        // start past the end or a negative length gives an empty text. A length past the end is
        // cut by mid: COPY("abc", 2, 10) gives "bc".
        const qint64 start = qMax<qint64>(Int(1), 1);
        const qint32 len = Int(2);
        if (start > s.size() || len < 0)
            r.SetString(QString());
        else
            r.SetString(s.mid(start - 1, len));
    }
};

class TPSEvLCopyFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        // A count of zero or less gives an empty text. A count past the length returns the whole
        // text.
        if (Is({ekString, ekInteger}))
            r.SetString(Int(1) <= 0 ? QString() : Str(0).left(Int(1)));
    }
};

class TPSEvRCopyFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Is({ekString, ekInteger}))
            r.SetString(Int(1) <= 0 ? QString() : Str(0).right(Int(1)));
    }
};

class TPSEvFormatNumericFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() == 2 && K(0) == ekString && IsNum(1))
            r.SetString(fmt::FormatFloat(Str(0), Num(1)));
    }
};

bool trimmed(QChar c)
{
    // Every code unit up to 32 counts as blank, so control characters go too. Other Unicode
    // spaces, such as U+00A0, stay.
    return c.unicode() <= 32;
}

class TPSEvTrimFunction : public Fn
{
protected:
    // b and e bound a half-open range. The right loop stops at b, so a text that is all blank
    // gives an empty result.
    void trim(TPSEvResult &r, bool left, bool right)
    {
        if (!Is({ekString}))
            return;
        const QString &s = Str(0);
        qsizetype b = 0;
        qsizetype e = s.size();
        if (left)
            while (b < e && trimmed(s[b]))
                ++b;
        if (right)
            while (e > b && trimmed(s[e - 1]))
                --e;
        r.SetString(s.mid(b, e - b));
    }
    void Compute(TPSEvResult &r) override { trim(r, true, true); }
};

class TPSEvTrimLeftFunction : public TPSEvTrimFunction
{
    void Compute(TPSEvResult &r) override { trim(r, true, false); }
};

class TPSEvTrimRightFunction : public TPSEvTrimFunction
{
    void Compute(TPSEvResult &r) override { trim(r, false, true); }
};

class TPSEvStrToNumFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString}))
            return;
        r.SetFloat(TextoParaNumero(Str(0)));
    }
};

class TPSEvLengthFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        // QString::size counts UTF-16 code units, so a character outside the BMP counts as 2.
        if (Is({ekString}))
            r.SetInteger(qint32(Str(0).size()));
    }
    bool FixedKind(const quint8 *args, int argCount, TPSEvKind &kind) const override
    {
        kind = ekInteger;
        return argCount == 1 && args[0] == ekString;
    }
    void CallColumns(const TPSEvColumn *const *args, int argCount, TPSEvColumn &out, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const size_t k = size_t(i);
            // The argument count is checked per row, so a wrong count marks every row as an error.
            if (argCount == 1 && args[0]->Kinds[k] == ekString) {
                out.Kinds[k] = ekInteger;
                out.Ints[k] = qint32(args[0]->Strings[k].size());
            } else {
                out.Kinds[k] = ekError;
            }
        }
    }
};

class TPSEvInstrLeftFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Is({ekString, ekString, ekInteger}))
            r.SetInteger(PosicaoOcorrencia(Str(0), Str(1), 1, Int(2)));
    }
};

class TPSEvInstrRightFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (Is({ekString, ekString, ekInteger}))
            r.SetInteger(PosicaoOcorrencia(Str(0), Str(1), -1, Int(2)));
    }
};

class TPSEvReplaceFunction : public Fn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekString, ekString, ekString}))
            return;
        QString s = Str(0);
        // An empty search text leaves the string as it is.
        if (!Str(1).isEmpty())
            s.replace(Str(1), Str(2), Qt::CaseSensitive);
        r.SetString(s);
    }
};

// -- ranges --

QString padded(qint64 v, int digits)
{
    // Pads the magnitude, then puts the sign in front: padded(-5, 3) gives "-005".
    QString s = QString::number(v < 0 ? -v : v);
    if (digits > 0)
        s = s.rightJustified(digits, u'0');
    return v < 0 ? u'-' + s : s;
}

class TPSEvRANGEVALUEFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (Count() != 3 || !IsNum(0) || K(1) != ekInteger || K(2) != ekInteger)
            return;
        const qint32 interval = Int(1);
        const qint32 digits = Int(2);
        // A non-positive interval or negative digits leave r unset, which is the error kind.
        if (interval <= 0 || digits < 0)
            return;
        const double v = Num(0);
        // The 1e18 bound comes before the division, so lower and upper stay within qint64.
        if (!(std::fabs(v) < 1e18))
            invalidOp();
        const double q = v / interval;
        qint64 lower = toInt64(std::trunc(q)) * interval;
        // Truncation moves negatives up, so one interval is taken back. For v = -7 and interval 5:
        // q = -1.4, trunc gives -5, then -10, which yields "-10 <= X < -5". For v = 12, interval 5
        // and digits 3 the result is "010 <= X < 015".
        if (v < 0 && q != std::trunc(q))
            lower -= interval;
        const qint64 upper = lower + interval;
        // The pad width is capped at 255.
        const int width = qMin(digits, 255);
        r.SetString(padded(lower, width) + QStringLiteral(" <= X < ") + padded(upper, width));
    }
};

class TPSEvRANGEWEEKYEARFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekFloat}))
            return;
        const QDate d = dateOf(Flt(0));
        // QDate::weekNumber gives the ISO 8601 week, so days early in January can read 52 or 53.
        // Monday is found the same way WEEKMONTH finds Thursday.
        const QDate monday = d.addDays(1 - d.dayOfWeek());
        r.SetString(two(d.weekNumber()) + QStringLiteral(" (") + shortDate(monday) + QStringLiteral(" - ")
                    + shortDate(monday.addDays(6)) + u')');
    }
};

class TPSEvRANGEQUINZENAFunction : public CaughtFn
{
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekFloat}))
            return;
        const QDate d = dateOf(Flt(0));
        const bool first = d.day() <= 15;
        const QDate from(d.year(), d.month(), first ? 1 : 16);
        const QDate to(d.year(), d.month(), first ? 15 : d.daysInMonth());
        // Halves are numbered 2·month - 1 and 2·month: day 20 of month 3 gives "06", running from
        // day 16 to the month's last day.
        r.SetString(two(2 * d.month() - (first ? 1 : 0)) + QStringLiteral(" (") + shortDate(from)
                    + QStringLiteral(" - ") + shortDate(to) + u')');
    }
};

class PeriodFn : public CaughtFn
{
protected:
    PeriodFn(int months, const char16_t *name) : m_months(months), m_name(QString::fromUtf16(name)) {}
    void Compute(TPSEvResult &r) override
    {
        if (!Is({ekFloat}))
            return;
        const int m = dateOf(Flt(0)).month();
        // (m + n - 1) / n is the ceiling of m / n: month 5 with n = 3 gives 7 / 3 = 2, then "2º
        // Trimestre".
        r.SetString(QString::number((m + m_months - 1) / m_months) + m_name);
    }
    int m_months;
    QString m_name;
};

class TPSEvRANGEBIMESTREFunction : public PeriodFn
{
public:
    TPSEvRANGEBIMESTREFunction() : PeriodFn(2, u"º Bimestre") {}
};

class TPSEvRANGETRIMESTREFunction : public PeriodFn
{
public:
    TPSEvRANGETRIMESTREFunction() : PeriodFn(3, u"º Trimestre") {}
};

class TPSEvRANGEQUADRIMESTREFunction : public PeriodFn
{
public:
    TPSEvRANGEQUADRIMESTREFunction() : PeriodFn(4, u"º Quadrimestre") {}
};

template <class T>
TPSEvElementFunction *make()
{
    // The factory stored as an entry's element class. CreateElement takes ownership of the pointer
    // it returns.
    return new T;
}

} // namespace

void RegistraFuncoes(TPSFunctionLibrary &lib)
{
    const QString vendor = QStringLiteral("Ombrix");
    // Names and argument codes are Latin-1. Help texts are UTF-16 so accented words survive, and
    // each holds the call form before "|" and its description after.
    auto add = [&](TPSEvElementClass cls, const char *name, const char16_t *help, const char *codes) {
        lib.AddFunction(cls, QString::fromLatin1(name), QString::fromUtf16(help), QString::fromLatin1(codes), vendor);
    };
    add(make<TPSEvTimeFunction>, "TIME", u"TIME|Retorna a hora corrente como uma string", "1");
    add(make<TPSEvDateFunction>, "DATE", u"DATE|Retorna a data corrente como um numérico", "1");
    add(make<TPSEvStrToDateFunction>, "STRTODATE", u"STRTODATE(<X>)|Converte uma data de caracteres em numérico.", "1S");
    add(make<TPSEvDateToStrFunction>, "DATETOSTR", u"DATETOSTR(<X>)|Converte uma data de numérico em caracteres.", "1N");
    add(make<TPSEvStrToTimeFunction>, "STRTOTIME", u"STRTOTIME(<X>)|Converte a hora de caracteres em numérico.", "1S");
    add(make<TPSEvTimeToStrFunction>, "TIMETOSTR", u"TIMETOSTR(<X>)|Converte a hora de numérico em caracteres.", "1N");
    add(make<TPSEvDateTimeToStrFunction>, "DATETIMETOSTR",
        u"DATETIMETOSTR(<X>)|Converte a data e hora de numérico em caracteres.", "1N");
    add(make<TPSEvStrToDateTimeFunction>, "STRTODATETIME",
        u"STRTODATETIME(<X>)|Converte a data e hora de caracteres em numérico.", "1S");
    add(make<TPSEvYEARFunction>, "YEAR", u"YEAR(<X>)|Extrai o ano de uma data.", "1N");
    add(make<TPSEvMONTHFunction>, "MONTH", u"MONTH(<X>)|Extrai o mês de uma data.", "1N");
    add(make<TPSEvDAYFunction>, "DAY", u"DAY(<X>)|Extrai o dia de uma data.", "1N");
    add(make<TPSEvDAYWEEKFunction>, "DAYWEEK", u"DAYWEEK(<X>)|Extrai o dia da semana por extenso de uma data <X>", "1N");
    add(make<TPSEvAGEFunction>, "AGE", u"AGE(<X>)|Retorna a idade em anos de uma determinada data <X>", "1N");
    add(make<TPSEvFormatDataHoraFunction>, "FORMATDATETIME",
        u"FORMATDATETIME(<F>,<D>)|Formata uma Data <D> usando a máscara de <F>", "1SS");
    add(make<TPSEvWEEKMONTHFunction>, "WEEKMONTH", u"WEEKMONTH(<X>)|Retorna qual a semana no mês de uma data <X>", "1N");
    add(make<TPSEvIntFunction>, "INT", u"INT(<X>)|Retorna a parte inteira de <X>", "2N");
    add(make<TPSEvFracFunction>, "FRAC", u"FRAC(<X>)|Retorna a parte fracionária de <X>", "2N");
    add(make<TPSEvSQRTFunction>, "SQRT", u"SQRT(<X>)|Retorna a raiz quadrada de <X>", "2N");
    add(make<TPSEvDivFunction>, "DIV", u"DIV(<X>, <Y> |Retorna a parte inteira da divisão ", "2NN");
    add(make<TPSEvRoundFunction>, "ROUND", u"ROUND(<X>)|Arredonda o valor <x>", "2N");
    add(make<TPSEvRoundDecFunction>, "ROUNDDEC", u"ROUNDDEC(<X>, <Y>)|Arredonda o valor <X> em <Y> casas decimais", "2NN");
    // TRUNC reuses TPSEvIntFunction, so it behaves exactly as INT.
    add(make<TPSEvIntFunction>, "TRUNC", u"TRUNC(<X>)|Trunca o valor <x>", "2N");
    add(make<TPSEvTruncDecFunction>, "TRUNCDEC", u"TRUNCDEC(<X>, <Y>)|Trunca o valor <X> em <Y> casas decimais", "2NN");
    add(make<TPSEvAbsFunction>, "ABS", u"ABS(<X>)|Retorna o valor absoluto de <X>", "2N");
    add(make<TPSEvIfFunction>, "IF", u"IF(<Exp>, <X>, <Y>)|Retorna <X> ou <Y> dependendo do booleano <Exp>", "3BVV");
    add(make<TPSEvTrue>, "TRUE", u"TRUE|Valor booleano", "3");
    add(make<TPSEvFalse>, "FALSE", u"FALSE|Valor booleano", "3");
    add(make<TPSEvLIE>, "LIE", u"LIE(BOOL)|Inverte o sinal do valor booleano", "3B");
    add(make<TPSEvTypeOfFunction>, "TYPEOF", u"TYPEOF(<Exp>)|Retorna o tipo do dado de <Exp>", "4N");
    add(make<TPSEvStrFunction>, "STR", u"STR(<X>)|Converte um numérico <X> em caracteres", "5N");
    add(make<TPSEvUpperFunction>, "UPPER", u"UPPER(<X>)|Converte uma string em letras maiúsculas", "5S");
    add(make<TPSEvLowerFunction>, "LOWER", u"LOWER(<X>)|Converte uma string em letras minúsculas", "5S");
    add(make<TPSEvPrettyFunction>, "PRETTY",
        u"PRETTY(<X>)|Converte o Primeiro caracter em maiúsculo e o restante em minúsculo", "5S");
    add(make<TPSEvCopyFunction>, "COPY", u"COPY(<X>,  <St>,<Len>)|Retorna uma substring de uma string <X>", "5SNN");
    add(make<TPSEvLCopyFunction>, "LCOPY",
        u"LCOPY(<X>, <Len>)|Retorna a parte esquerda de uma string <X> até <Len> caracteres", "5SN");
    add(make<TPSEvRCopyFunction>, "RCOPY",
        u"RCOPY(<X>, <Len>)|Retorna a parte direita de uma string <X> até <len> caracteres", "5SN");
    add(make<TPSEvFormatNumericFunction>, "FORMATNUMERIC",
        u"FORMATNUMERIC(<F>,<N>|Formata um número <N> usando uma máscara <F>", "5SN");
    add(make<TPSEvTrimFunction>, "TRIM", u"TRIM(<X>)|Tira espaços do início e do fim da frase.", "5S");
    add(make<TPSEvTrimLeftFunction>, "TRIMLEFT", u"TRIMLEFT(<X>)|Tira espaços do início da frase.", "5S");
    add(make<TPSEvTrimRightFunction>, "TRIMRIGHT", u"TRIMRIGHT(<X>)|Tira espaços do fim da frase.", "5S");
    add(make<TPSEvStrToNumFunction>, "NUM", u"NUM(<X>)|Converte caracteres em um valor numérico.", "5S");
    add(make<TPSEvLengthFunction>, "LENGTH", u"LENGTH(<X>)|Retorna a quantidade de caracteres em uma string <X>", "5S");
    add(make<TPSEvInstrLeftFunction>, "INSTRLEFT",
        u"INSTRLEFT(<X>, <Y>, <N>)|Posição da substring <Y> dentro da string <X>. Em <N> ocorrências", "5SSN");
    add(make<TPSEvInstrRightFunction>, "INSTRRIGHT",
        u"INSTRRIGHT(<X>, <Y>, <N>)|Posição da substring <Y> dentro da string <X>. Em <N> ocorrências", "5SSN");
    add(make<TPSEvReplaceFunction>, "REPLACE",
        u"REPLACE(<X>, <Y>, <Z>)|Procura pela substring <Y> e substitui por <Z> dentro da string <X>", "5SSS");
    add(make<TPSEvRANGEVALUEFunction>, "RANGEVALUE",
        u"RANGEVALUE(<V>, <I>, <Q> )|Retorna a faixa para o valor <V> usando <I> Intervalo e <Q> Qtd dígitos", "6NNN");
    add(make<TPSEvRANGEWEEKYEARFunction>, "RANGEWEEKYEAR",
        u"RANGEWEEKYEAR(<X>)|Retorna a faixa semanal no ano de uma data <X>", "6N");
    add(make<TPSEvRANGEQUINZENAFunction>, "RANGEQUINZENA",
        u"RANGEQUINZENA(<X>)|Retorna a faixa quinzenal no ano de uma data <X>", "6N");
    add(make<TPSEvRANGEBIMESTREFunction>, "RANGEBIMESTRE",
        u"RANGEBIMESTRE(<X>)|Retorna o bimestre do ano de uma data <X>", "6N");
    add(make<TPSEvRANGETRIMESTREFunction>, "RANGETRIMESTRE",
        u"RANGETRIMESTRE(<X>)|Retorna o trimestre do ano de uma data <X>", "6N");
    add(make<TPSEvRANGEQUADRIMESTREFunction>, "RANGEQUADRIMESTRE",
        u"RANGEQUADRIMESTRE(<X>)|Retorna o quadrimestre do ano de uma data <X>", "6N");
}

const TPSFunctionLibrary &FunctionLibrary()
{
    static TPSFunctionLibrary library;
    // The comma operator fills the library once, on the first call, after it is constructed.
    // Function-local statics are initialised once even with concurrent first calls.
    static const bool filled = (RegistraFuncoes(library), true);
    Q_UNUSED(filled);
    return library;
}

} // namespace ombrix::query
