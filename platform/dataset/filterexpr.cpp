/*
 * Compiles a filter text once into a tree of nodes and then evaluates that tree against each
 * record. A hand-written tokenizer and recursive-descent parser build the tree, binding field
 * names to field indexes. Literals compared with a field are converted to that field's kind, so a
 * bad date or number is reported when the filter is set. During evaluation each node fills one
 * Val, reading cells straight from the dataset's columns and passing texts on as views where it
 * can, and null follows SQL's three-valued logic. matches keeps a record only when the root yields
 * true or a non-zero number, and parse errors travel as a thrown int that compile turns into a
 * message.
 */
#include "platform/dataset/filterexpr.h"

#include "platform/dataset/collation.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/displayformat.h"

#include <cmath>
#include <vector>

namespace ombrix::dataset {

namespace {

// A value met while a condition is tested. Texts are views into the dataset or into
// `owned`; `fold` asks comparisons to treat them upper- (1) or lower-cased (2).
struct Val {
    // Only the member that matches type is meaningful; Null is also the result of an unknown
    // condition.
    enum Type { Null, Bool, Num, Str, Stamp } type = Null;
    double num = 0;
    qint64 stamp = 0;
    bool b = false;
    QStringView sv;
    // Holds text that the evaluation produced itself, and sv then points into it.
    QString owned;
    int fold = 0;
    // Set on Stamp values from date-only sources, so valText prints them without a time.
    bool dateOnly = false;

    void setStr(QStringView v, int f = 0) { type = Str; sv = v; fold = f; }
    void setOwned(QString s, int f = 0)
    {
        type = Str;
        owned = std::move(s);
        sv = owned;
        fold = f;
    }
};

// ASCII letters fold by arithmetic ('a' minus 32 gives 'A'); other characters go through QChar's
// one-to-one case mapping, so a fold never changes the length.
inline char16_t foldChar(char16_t c, int fold)
{
    if (fold == 0) return c;
    if (c < 0x80) {
        if (fold == 1 && c >= u'a' && c <= u'z') return c - 32;
        if (fold == 2 && c >= u'A' && c <= u'Z') return c + 32;
        return c;
    }
    return fold == 1 ? QChar(c).toUpper().unicode() : QChar(c).toLower().unicode();
}

// Whole-string folding, used for ordering; unlike foldChar, QString's case mapping may change the
// length.
QString folded(QStringView s, int fold)
{
    if (fold == 1) return s.toString().toUpper();
    if (fold == 2) return s.toString().toLower();
    return s.toString();
}

// Lengths are compared before folding, which works because foldChar maps one character to one
// character; when neither side folds, a plain comparison is enough.
bool textEquals(QStringView a, int fa, QStringView b, int fb)
{
    if (a.size() != b.size()) return false;
    if (fa == 0 && fb == 0) return a == b;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldChar(a[i].unicode(), fa) != foldChar(b[i].unicode(), fb)) return false;
    return true;
}

// SQL LIKE: '%' any run, '_' one character.
bool likeMatch(QStringView s, int fs, QStringView p, int fp)
{
    // Greedy scan with one backtrack point: starP is the last '%' seen and starS the text position
    // it started absorbing at. On a mismatch the '%' swallows one more character and matching
    // resumes just after it. Example: 'abcd' LIKE 'a%d' matches 'a', puts the star at 'b', fails
    // 'd' against 'b' and then 'c', and finally matches 'd' at the end.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == u'%') {
            starP = pi++;
            starS = si;
        } else if (pi < p.size()
                   && (p[pi] == u'_' || foldChar(p[pi].unicode(), fp) == foldChar(s[si].unicode(), fs))) {
            ++pi;
            ++si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'%') ++pi;
    // Leftover '%' signs match the empty rest, so 'ab' LIKE 'ab%' holds.
    return pi == p.size();
}

// Text form used when LIKE or '+' meets a non-text operand: numbers through plainNumber, booleans
// as True/False, and stamps as a date or as date and time.
QString valText(const Val &v)
{
    switch (v.type) {
    case Val::Str: return v.sv.toString();
    case Val::Num: return plainNumber(v.num);
    case Val::Bool: return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case Val::Stamp:
        return v.dateOnly ? plainDate(datetime::stampDate(v.stamp))
                          : plainDateTime(datetime::stampDate(v.stamp), datetime::stampTime(v.stamp));
    default: return QString();
    }
}

bool textToNum(QStringView s, double *out)
{
    QString t = s.trimmed().toString();
    bool ok = false;
    *out = t.toDouble(&ok);
    // The C-locale parse is tried first, and only if it fails is every comma turned into a point,
    // so '1,5' reads as 1.5.
    if (!ok) *out = t.replace(u',', u'.').toDouble(&ok);
    return ok;
}

bool textToStamp(QStringView s, qint64 *out, bool *dateOnly)
{
    QDate d;
    QTime t;
    // A date, with or without a time, wins over a bare time; a trimmed text of exactly 10
    // characters counts as a date alone.
    if (datetime::parseDateTime(s, &d, &t)) {
        *out = datetime::stamp(d, t);
        *dateOnly = s.trimmed().size() == 10;
        return true;
    }
    // A bare time becomes its milliseconds since midnight, with no date part.
    if (datetime::parseTime(s, &t)) {
        *out = t.msecsSinceStartOfDay();
        *dateOnly = false;
        return true;
    }
    return false;
}

bool textToBool(QStringView s, bool *out)
{
    QString t = s.trimmed().toString().toUpper();
    // After trimming, and regardless of case, T, TRUE and S mean true and F, FALSE and N mean
    // false; anything else is not a boolean.
    if (t == u"T" || t == u"TRUE" || t == u"S") { *out = true; return true; }
    if (t == u"F" || t == u"FALSE" || t == u"N") { *out = false; return true; }
    return false;
}

// Compares two non-null values: -1, 0, 1; 2 when they cannot be compared.
int compareVals(const Val &a, const Val &b, bool orderOnly)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    // Two texts: equality tests fold character by character, while ordering uses the text
    // collation and folds whole strings first when either side asks for it.
    if (a.type == Val::Str && b.type == Val::Str) {
        if (!orderOnly) return textEquals(a.sv, a.fold, b.sv, b.fold) ? 0 : 1;
        const TextCollation &c = TextCollation::get(false);
        if (a.fold == 0 && b.fold == 0) return c.compare(a.sv, b.sv);
        return c.compare(folded(a.sv, a.fold), folded(b.sv, b.fold));
    }
    if (a.type == b.type) {
        switch (a.type) {
        case Val::Num: return cmp(a.num, b.num);
        case Val::Stamp: return cmp(a.stamp, b.stamp);
        case Val::Bool: return cmp(int(a.b), int(b.b));
        default: return 2;
        }
    }
    // mixed kinds met at run time (calculated values, expressions)
    if ((a.type == Val::Num || a.type == Val::Bool) && (b.type == Val::Num || b.type == Val::Bool))
        return cmp(a.type == Val::Num ? a.num : double(a.b), b.type == Val::Num ? b.num : double(b.b));
    // A text against another kind is converted to that kind and compared as o against s, then the
    // sign is flipped back when the text was on the left. Example: '10' < 9 compares 9 with 10,
    // giving -1, which is flipped to 1, so the test is false.
    if (a.type == Val::Str || b.type == Val::Str) {
        const Val &s = a.type == Val::Str ? a : b;
        const Val &o = a.type == Val::Str ? b : a;
        int sign = a.type == Val::Str ? -1 : 1;  // result is o vs s; flip when s is left
        int r = 2;
        if (o.type == Val::Num) {
            double d = 0;
            if (textToNum(s.sv, &d)) r = cmp(o.num, d);
        } else if (o.type == Val::Stamp) {
            qint64 st = 0;
            bool dateOnly = false;
            if (textToStamp(s.sv, &st, &dateOnly)) r = cmp(o.stamp, st);
        } else if (o.type == Val::Bool) {
            bool bb = false;
            if (textToBool(s.sv, &bb)) r = cmp(int(o.b), int(bb));
        }
        // A text that does not convert leaves the pair incomparable.
        if (r == 2) return 2;
        return sign < 0 ? -r : r;
    }
    // Numbers against stamps, and any other pairing not handled above, cannot be compared.
    return 2;
}

// Only a true boolean or a non-zero number counts as true; null, texts and stamps never keep a
// record.
bool truthy(const Val &v)
{
    switch (v.type) {
    case Val::Bool: return v.b;
    case Val::Num: return v.num != 0;
    default: return false;
    }
}

} // namespace

// Each node writes its result into a Val the caller supplies, so texts read from the dataset are
// passed on as views instead of copies.
struct FilterExpression::Node {
    virtual ~Node() = default;
    virtual void eval(const Dataset &ds, int row, Val &out) const = 0;
    // isLiteral and fieldIndex let the parser recognise literals and plain field references when
    // it converts literal kinds.
    virtual bool isLiteral() const { return false; }
    virtual int fieldIndex() const { return -1; }
};

namespace {
using Node = FilterExpression::Node;
using NodeP = std::unique_ptr<Node>;

struct Literal : Node {
    Val v;
    void eval(const Dataset &, int, Val &out) const override
    {
        // Copies field by field and shares the literal's text through sv instead of copying owned;
        // the literal lives as long as the tree, so the view stays valid.
        out.type = v.type;
        out.num = v.num;
        out.b = v.b;
        out.stamp = v.stamp;
        out.fold = v.fold;
        out.dateOnly = v.dateOnly;
        out.sv = v.sv;
    }
    bool isLiteral() const override { return true; }
};

struct FieldRef : Node {
    int field = -1;
    FieldKind kind = FieldKind::String;
    int fieldIndex() const override { return field; }
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        int r = 0;
        // cell gives the column holding the field and sets r to the index to read within it; texts
        // come back as views into that column.
        const Column &c = ds.cell(row, field, &r);
        out.fold = 0;
        if (c.isNull(r)) {
            out.type = Val::Null;
            return;
        }
        switch (c.store()) {
        case Column::Store::Text: out.type = Val::Str; out.sv = c.textAt(r); break;
        case Column::Store::Bool: out.type = Val::Bool; out.b = c.intAt(r) != 0; break;
        case Column::Store::Date:
            out.type = Val::Stamp; out.stamp = c.stampAt(r); out.dateOnly = true; break;
        case Column::Store::Time: case Column::Store::Stamp:
            out.type = Val::Stamp; out.stamp = c.stampAt(r); out.dateOnly = false; break;
        // Blob contents cannot be compared, so a Blob acts as null.
        case Column::Store::Blob: out.type = Val::Null; break;
        // Any other store is read as a number through floatAt.
        default: out.type = Val::Num; out.num = c.floatAt(r); break;
        }
    }
};

// Three-valued logic as in SQL: a comparison with a null is unknown, and an
// unknown condition does not keep the record.
struct AndOr : Node {
    bool isAnd = true;
    NodeP a, b;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        a->eval(ds, row, out);
        bool xNull = out.type == Val::Null;
        bool x = truthy(out);
        // When the first operand is known and already settles the result (false for AND, true for
        // OR), the second operand is not evaluated.
        if (!xNull && (isAnd ? !x : x)) {
            out.type = Val::Bool;
            out.b = x;
            return;
        }
        b->eval(ds, row, out);
        bool yNull = out.type == Val::Null;
        bool y = truthy(out);
        if (!yNull && (isAnd ? !y : y)) {
            out.type = Val::Bool;
            out.b = y;
            return;
        }
        // When neither side decided the result, an unknown side makes it unknown. Example: null
        // AND true gives null, while null AND false was already settled as false above.
        if (xNull || yNull) {
            out.type = Val::Null;
            out.b = false;
            return;
        }
        // Both sides are known and neither was decisive, so the result equals the second operand.
        out.type = Val::Bool;
        out.b = y;
    }
};

struct Not : Node {
    NodeP a;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        a->eval(ds, row, out);
        bool isNull = out.type == Val::Null;
        bool x = truthy(out);
        out.type = isNull ? Val::Null : Val::Bool;  // not(null) stays unknown
        out.b = !x;
    }
};

// Two operands; a null operand makes the result null.
struct Binary : Node {
    NodeP a, b;
    // Both operands are always evaluated; the function returns false, with out already set to
    // null, when either one is null.
    bool operands(const Dataset &ds, int row, Val &x, Val &y, Val &out) const
    {
        a->eval(ds, row, x);
        b->eval(ds, row, y);
        if (x.type == Val::Null || y.type == Val::Null) {
            out.type = Val::Null;
            out.b = false;
            return false;
        }
        return true;
    }
};

struct Compare : Binary {
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        Val x, y;
        if (!operands(ds, row, x, y, out)) return;
        out.type = Val::Bool;
        // Equality and inequality use folding-aware matching, while the ordering operators ask for
        // collation order.
        int c = compareVals(x, y, op != Eq && op != Ne);
        // Incomparable values satisfy only <>, so 'abc' = 5 is false and 'abc' <> 5 is true.
        if (c == 2) {
            out.b = op == Ne;
            return;
        }
        switch (op) {
        case Eq: out.b = c == 0; break;
        case Ne: out.b = c != 0; break;
        case Lt: out.b = c < 0; break;
        case Le: out.b = c <= 0; break;
        case Gt: out.b = c > 0; break;
        case Ge: out.b = c >= 0; break;
        }
    }
};

struct Like : Binary {
    bool negate = false;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        Val x, y;
        if (!operands(ds, row, x, y, out)) return;
        // Non-text operands are matched through their text form, so a number can be tested with
        // LIKE '12%'.
        if (x.type != Val::Str) x.setOwned(valText(x));
        if (y.type != Val::Str) y.setOwned(valText(y));
        out.type = Val::Bool;
        out.b = likeMatch(x.sv, x.fold, y.sv, y.fold) != negate;
    }
};

struct IsNull : Node {
    bool negate = false;
    NodeP a;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        Val x;
        a->eval(ds, row, x);
        // an empty text counts as empty ("Vazio") as well
        bool n = x.type == Val::Null || (x.type == Val::Str && x.sv.isEmpty());
        out.type = Val::Bool;
        out.b = n != negate;
    }
};

struct In : Node {
    bool negate = false;
    NodeP a;
    std::vector<NodeP> list;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        Val x, y;
        a->eval(ds, row, x);
        // A null left side makes the whole test unknown, so neither IN nor NOT IN keeps the
        // record; null list items are skipped.
        if (x.type == Val::Null) {
            out.type = Val::Null;
            out.b = false;
            return;
        }
        bool found = false;
        for (const NodeP &n : list) {
            n->eval(ds, row, y);
            // With orderOnly false, texts match by folding-aware equality and other kinds match by
            // value.
            if (y.type != Val::Null && compareVals(x, y, false) == 0) {
                found = true;
                break;
            }
        }
        out.type = Val::Bool;
        out.b = found != negate;
    }
};

struct Arith : Binary {
    QChar op;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        Val x, y;
        if (!operands(ds, row, x, y, out)) return;
        // '+' with any text operand joins the text forms instead of adding.
        if (op == u'+' && (x.type == Val::Str || y.type == Val::Str)) {
            out.setOwned(valText(x) + valText(y));
            return;
        }
        auto num = [](const Val &v, double *d) {
            if (v.type == Val::Num) { *d = v.num; return true; }
            if (v.type == Val::Bool) { *d = v.b; return true; }
            if (v.type == Val::Str) return textToNum(v.sv, d);
            // A stamp counts as days (the stamp divided by kMsPerDay), so the difference of two
            // stamps is a number of days with a fraction for the time.
            if (v.type == Val::Stamp) { *d = double(v.stamp) / datetime::kMsPerDay; return true; }
            return false;
        };
        double p = 0, q = 0;
        // An operand that converts to no number makes the result null.
        if (!num(x, &p) || !num(y, &q)) {
            out.type = Val::Null;
            return;
        }
        out.type = Val::Num;
        switch (op.unicode()) {
        case u'+': out.num = p + q; break;
        case u'-': out.num = p - q; break;
        case u'*': out.num = p * q; break;
        default:
            // Division by zero yields null rather than infinity.
            if (q == 0) { out.type = Val::Null; return; }
            out.num = p / q;
        }
    }
};

struct Negate : Node {
    NodeP a;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        a->eval(ds, row, out);
        // A text is converted to a number before negation; booleans, stamps and texts that do not
        // convert become null.
        if (out.type == Val::Num) out.num = -out.num;
        else if (out.type == Val::Str) {
            double d = 0;
            if (textToNum(out.sv, &d)) { out.type = Val::Num; out.num = -d; }
            else out.type = Val::Null;
        } else out.type = Val::Null;
    }
};

// name holds the upper-case name that the parser chose, and parseCall has already checked the
// number of args.
struct Func : Node {
    QString name;  // upper case
    std::vector<NodeP> args;
    void eval(const Dataset &ds, int row, Val &out) const override
    {
        // GETDATE and NOW take no arguments and are handled before args[0] is read; the clock is
        // read at each evaluation, so the value can differ between records of one pass.
        if (name == u"GETDATE" || name == u"NOW") {
            QDateTime n = QDateTime::currentDateTime();
            out.type = Val::Stamp;
            out.stamp = datetime::stamp(n.date(), n.time());
            out.dateOnly = false;
            return;
        }
        Val x;
        args[0]->eval(ds, row, x);
        // Every other function returns null when its first argument is null.
        if (x.type == Val::Null) {
            out.type = Val::Null;
            return;
        }
        if (name == u"UPPER" || name == u"LOWER") {
            int f = name == u"UPPER" ? 1 : 2;
            if (x.type == Val::Str) {
                // Text the evaluation owns is folded now; a view into the dataset is kept as it is
                // and only marked with the fold, which comparisons apply character by character.
                if (!x.owned.isEmpty()) out.setOwned(folded(x.sv, f));
                else out.setStr(x.sv, f);
            } else {
                out.setOwned(folded(valText(x), f));
            }
            return;
        }
        if (name == u"TRIM" || name == u"LTRIM" || name == u"RTRIM" || name == u"TRIMLEFT"
            || name == u"TRIMRIGHT") {
            // Trimming only narrows a view; the result is copied when the text was owned, because
            // a view into x's own text would not outlive x.
            QString owned = x.owned;
            QStringView s = x.type == Val::Str ? x.sv : QStringView();
            if (x.type != Val::Str) {
                owned = valText(x);
                s = owned;
            }
            // TRIM cuts both sides, LTRIM and TRIMLEFT keep the right side untouched, and RTRIM
            // and TRIMRIGHT keep the left side untouched.
            bool left = name != u"RTRIM" && name != u"TRIMRIGHT";
            bool right = name != u"LTRIM" && name != u"TRIMLEFT";
            while (left && !s.isEmpty() && s.front().isSpace()) s = s.mid(1);
            while (right && !s.isEmpty() && s.back().isSpace()) s.chop(1);
            if (!owned.isEmpty()) out.setOwned(s.toString(), x.fold);
            else out.setStr(s, x.fold);
            return;
        }
        if (name == u"SUBSTRING") {
            Val st, ln;
            args[1]->eval(ds, row, st);
            QString s = x.type == Val::Str ? x.sv.toString() : valText(x);
            // Positions count from 1, and a negative start or length is clamped to 0. Example:
            // SUBSTRING('abcdef', 2, 3) gives 'bcd', and without a length the rest of the text is
            // taken.
            qsizetype start = qsizetype(st.num) - 1, len = s.size();
            if (args.size() > 2) {
                args[2]->eval(ds, row, ln);
                len = qsizetype(ln.num);
            }
            out.setOwned(s.mid(std::max<qsizetype>(0, start), std::max<qsizetype>(0, len)), x.fold);
            return;
        }
        // date parts
        qint64 st = 0;
        bool dateOnly = false;
        // Date parts accept a stamp or a text that parses as one; anything else yields null.
        if (x.type == Val::Stamp) st = x.stamp;
        else if (x.type != Val::Str || !textToStamp(x.sv, &st, &dateOnly)) {
            out.type = Val::Null;
            return;
        }
        // DATE keeps whole days by truncating the stamp to a multiple of kMsPerDay, and TIME keeps
        // the remainder, the milliseconds into the day.
        QDate d = datetime::stampDate(st);
        QTime t = datetime::stampTime(st);
        out.type = Val::Num;
        if (name == u"YEAR") out.num = d.year();
        else if (name == u"MONTH") out.num = d.month();
        else if (name == u"DAY") out.num = d.day();
        else if (name == u"HOUR") out.num = t.hour();
        else if (name == u"MINUTE") out.num = t.minute();
        else if (name == u"SECOND") out.num = t.second();
        else if (name == u"DATE") { out.type = Val::Stamp; out.stamp = (st / datetime::kMsPerDay) * datetime::kMsPerDay; out.dateOnly = true; }
        else if (name == u"TIME") { out.type = Val::Stamp; out.stamp = st % datetime::kMsPerDay; out.dateOnly = false; }
        else out.type = Val::Null;
    }
};

// ---- parser ---------------------------------------------------------------------

struct Token {
    enum Kind { End, Ident, Number, String, Op, LParen, RParen, Comma } kind = End;
    QString text;
    // For a Number this is its value; for an Ident, 1 marks a bracketed name, which parsePrimary
    // never reads as a function call or as TRUE, FALSE or NULL.
    double num = 0;
    // Offset of the token's first character, reported one-based in error messages.
    int pos = 0;
};

// Single-token lookahead: m_tok is always the next unconsumed token, and advance reads the one
// after it. Precedence from loosest to tightest: OR, AND, NOT, comparisons (LIKE, IN, IS, = and
// the rest), + and -, * and /, unary sign, then primaries.
class Parser {
public:
    Parser(const QString &text, const Dataset &ds) : m_s(text), m_ds(ds) {}

    NodeP parseAll()
    {
        advance();
        NodeP n = parseOr();
        // Anything left after a complete expression is an error, as in 'A = 1 B'.
        if (m_tok.kind != Token::End) fail(QStringLiteral("texto inesperado '%1'").arg(m_tok.text));
        return n;
    }
    QString error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }

private:
    // Keeps only the first message and unwinds the whole recursive descent by throwing an int,
    // which compile catches; callers rely on fail never returning.
    [[noreturn]] void fail(const QString &msg)
    {
        if (m_error.isEmpty()) m_error = msg + QStringLiteral(" (posição %1)").arg(m_tok.pos + 1);
        throw 0;
    }

    bool isKeyword(const char *kw) const
    {
        // Keywords are identifiers compared without regard to case, so 'and', 'AND' and 'And' are
        // the same.
        return m_tok.kind == Token::Ident && m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        const QString &s = m_s;
        while (m_i < s.size() && s[m_i].isSpace()) ++m_i;
        m_tok = Token();
        m_tok.pos = int(m_i);
        if (m_i >= s.size()) return;
        QChar c = s[m_i];
        if (c.isLetter() || c == u'_') {
            qsizetype j = m_i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'.')) ++j;
            m_tok.kind = Token::Ident;
            m_tok.text = s.mid(m_i, j - m_i);
            m_i = j;
            return;
        }
        if (c == u'[') {
            // Brackets allow names with spaces or symbols; there is no escape for a ']' inside the
            // name.
            qsizetype j = s.indexOf(u']', m_i + 1);
            if (j < 0) fail(QStringLiteral("']' não fechado"));
            m_tok.kind = Token::Ident;
            m_tok.text = s.mid(m_i + 1, j - m_i - 1);
            m_tok.num = 1;  // bracketed: always a field name
            m_i = j + 1;
            return;
        }
        // A number may start with a point when a digit follows, as in .5. A comma glued to digits
        // is a decimal comma: '1,5' becomes 1.5, while '1, 5' stays two numbers.
        if (c.isDigit() || (c == u'.' && m_i + 1 < s.size() && s[m_i + 1].isDigit())) {
            qsizetype j = m_i;
            while (j < s.size() && s[j].isDigit()) ++j;
            // decimal point, or the decimal comma written by the result filter (no blank after it)
            if (j + 1 < s.size() && (s[j] == u'.' || s[j] == u',') && s[j + 1].isDigit()) {
                ++j;
                while (j < s.size() && s[j].isDigit()) ++j;
            } else if (j < s.size() && s[j] == u'.') {
                // A trailing point with no digits, as in '5.', is accepted.
                ++j;
            }
            // An exponent is taken only when digits follow; otherwise the 'e' stays unread and the
            // letter check below rejects it, so '5e' is refused.
            if (j < s.size() && (s[j] == u'e' || s[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < s.size() && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < s.size() && s[k].isDigit()) {
                    while (k < s.size() && s[k].isDigit()) ++k;
                    j = k;
                }
            }
            QString t = s.mid(m_i, j - m_i);
            t.replace(u',', u'.');
            bool ok = false;
            m_tok.num = t.toDouble(&ok);
            if (!ok) fail(QStringLiteral("número inválido '%1'").arg(s.mid(m_i, j - m_i)));
            m_tok.kind = Token::Number;
            m_tok.text = s.mid(m_i, j - m_i);
            m_i = j;
            // A letter glued to a number, as in '12abc', is an error rather than a number followed
            // by a name.
            if (m_i < s.size() && (s[m_i].isLetter() || s[m_i] == u'_'))
                fail(QStringLiteral("número inválido '%1'").arg(m_tok.text + s[m_i]));
            return;
        }
        if (c == u'\'' || c == u'"') {
            QString v;
            qsizetype j = m_i + 1;
            for (;;) {
                if (j >= s.size()) fail(QStringLiteral("texto entre aspas não fechado"));
                if (s[j] == c) {
                    // A doubled quote inside the text stands for one quote, so 'it''s' reads as
                    // it's; either quote character may delimit the text.
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        v += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                v += s[j++];
            }
            m_tok.kind = Token::String;
            m_tok.text = v;
            m_i = j + 1;
            return;
        }
        if (c == u'(') { m_tok.kind = Token::LParen; m_tok.text = c; ++m_i; return; }
        if (c == u')') { m_tok.kind = Token::RParen; m_tok.text = c; ++m_i; return; }
        if (c == u',') { m_tok.kind = Token::Comma; m_tok.text = c; ++m_i; return; }
        // Two-character operators are tried before single ones, so '<=' is not read as '<'
        // followed by '='.
        static const char16_t *ops2[] = {u"<>", u"<=", u">=", u"!=", u"=="};
        for (const char16_t *op : ops2) {
            if (QStringView(s).mid(m_i, 2) == QStringView(op)) {
                m_tok.kind = Token::Op;
                m_tok.text = QString::fromUtf16(op);
                m_i += 2;
                return;
            }
        }
        if (QStringLiteral("=<>+-*/").contains(c)) {
            m_tok.kind = Token::Op;
            m_tok.text = c;
            ++m_i;
            return;
        }
        fail(QStringLiteral("caractere inválido '%1'").arg(c));
    }

    // Left-associative chain: 'a or b or c' builds ((a or b) or c).
    NodeP parseLogic(const char *keyword, bool isAnd, NodeP (Parser::*next)())
    {
        NodeP left = (this->*next)();
        while (isKeyword(keyword)) {
            advance();
            auto n = std::make_unique<AndOr>();
            n->isAnd = isAnd;
            n->a = std::move(left);
            n->b = (this->*next)();
            left = std::move(n);
        }
        return left;
    }
    NodeP parseOr() { return parseLogic("or", false, &Parser::parseAnd); }
    NodeP parseAnd() { return parseLogic("and", true, &Parser::parseNot); }

    // NOT binds looser than comparisons, so NOT A = 1 negates the whole comparison; NOT may
    // repeat.
    NodeP parseNot()
    {
        if (isKeyword("not")) {
            advance();
            auto n = std::make_unique<Not>();
            n->a = parseNot();
            return n;
        }
        return parseCompare();
    }

    NodeP parseCompare()
    {
        NodeP left = parseAdd();
        bool negate = false;
        // A NOT after an operand can only introduce NOT LIKE or NOT IN.
        if (isKeyword("not")) {
            advance();
            negate = true;
            if (!isKeyword("like") && !isKeyword("in")) fail(QStringLiteral("esperado LIKE ou IN após NOT"));
        }
        if (isKeyword("like")) {
            advance();
            auto n = std::make_unique<Like>();
            n->negate = negate;
            n->a = std::move(left);
            n->b = parseAdd();
            return n;
        }
        if (isKeyword("in")) {
            advance();
            auto n = std::make_unique<In>();
            n->negate = negate;
            n->a = std::move(left);
            expect(Token::LParen, "(");
            for (;;) {
                NodeP item = parseAdd();
                // Each item is converted to the left field's kind, so a text item that is no valid
                // value of a numeric, date or boolean field is refused at compile time.
                coerceLiteral(n->a.get(), item.get());
                n->list.push_back(std::move(item));
                if (m_tok.kind == Token::Comma) { advance(); continue; }
                break;
            }
            expect(Token::RParen, ")");
            return n;
        }
        if (isKeyword("is")) {
            advance();
            auto n = std::make_unique<IsNull>();
            if (isKeyword("not")) { advance(); n->negate = true; }
            if (!isKeyword("null")) fail(QStringLiteral("esperado NULL após IS"));
            advance();
            n->a = std::move(left);
            return n;
        }
        // Comparisons do not chain: after one operator and its right side the level returns, so in
        // A = B = C the second '=' is left over and parseAll reports it.
        if (m_tok.kind == Token::Op && QStringList({"=", "==", "<>", "!=", "<", "<=", ">", ">="}).contains(m_tok.text)) {
            QString op = m_tok.text;
            advance();
            // "X = NULL" / "X <> NULL" read as null tests
            if (isKeyword("null")) {
                advance();
                auto n = std::make_unique<IsNull>();
                n->negate = op == u"<>" || op == u"!=";
                n->a = std::move(left);
                return n;
            }
            auto n = std::make_unique<Compare>();
            if (op == u"=" || op == u"==") n->op = Compare::Eq;
            else if (op == u"<>" || op == u"!=") n->op = Compare::Ne;
            else if (op == u"<") n->op = Compare::Lt;
            else if (op == u"<=") n->op = Compare::Le;
            else if (op == u">") n->op = Compare::Gt;
            else n->op = Compare::Ge;
            n->a = std::move(left);
            n->b = parseAdd();
            // The conversion is tried in both directions, so a literal on either side of the
            // operator takes the field's kind.
            coerceLiteral(n->a.get(), n->b.get());
            coerceLiteral(n->b.get(), n->a.get());
            return n;
        }
        return left;
    }

    // A literal compared with a field takes the field's kind now, so that a text
    // that is no date or number for that field is refused when the filter is set.
    void coerceLiteral(Node *fieldSide, Node *litSide)
    {
        // Applies only when one side is a plain field reference and the other a literal; an
        // expression such as UPPER(NAME) leaves the literal unchanged.
        int f = fieldSide->fieldIndex();
        if (f < 0 || !litSide->isLiteral()) return;
        auto *lit = static_cast<Literal *>(litSide);
        FieldKind k = m_ds.field(f).kind;
        if (lit->v.type == Val::Str) {
            QStringView s = lit->v.sv;
            if (isDateTimeKind(k)) {
                qint64 st = 0;
                bool dateOnly = false;
                if (!textToStamp(s, &st, &dateOnly))
                    fail(QStringLiteral("'%1' não é uma data válida para o campo %2").arg(s, m_ds.field(f).name));
                // A Time field compares against a time of day only, so a date-and-time literal
                // keeps just its remainder within the day.
                if (k == FieldKind::Time && st >= datetime::kMsPerDay) st %= datetime::kMsPerDay;
                lit->v.type = Val::Stamp;
                lit->v.stamp = st;
            } else if (isNumericKind(k)) {
                double d = 0;
                if (!textToNum(s, &d))
                    fail(QStringLiteral("'%1' não é um número válido para o campo %2").arg(s, m_ds.field(f).name));
                lit->v.type = Val::Num;
                lit->v.num = d;
            } else if (k == FieldKind::Boolean) {
                bool b = false;
                if (!textToBool(s, &b))
                    fail(QStringLiteral("'%1' não é um valor lógico válido para o campo %2").arg(s, m_ds.field(f).name));
                lit->v.type = Val::Bool;
                lit->v.b = b;
            }
        } else if (lit->v.type == Val::Num && isTextKind(k)) {
            // A number compared with a text field is compared as the digits were written, taken
            // from m_lastNumberText, so CODE = 007 matches the text '007' and not '7'.
            lit->v.setOwned(m_lastNumberText);
        }
    }

    void expect(Token::Kind k, const char *what)
    {
        if (m_tok.kind != k) fail(QStringLiteral("esperado '%1'").arg(QLatin1String(what)));
        advance();
    }

    // Left-associative arithmetic levels: + - over * / over unary.
    NodeP parseArith(const char16_t *op1, const char16_t *op2, NodeP (Parser::*next)())
    {
        NodeP left = (this->*next)();
        // Example: '10 - 3 - 2' builds (10 - 3) - 2, which gives 5.
        while (m_tok.kind == Token::Op && (m_tok.text == op1 || m_tok.text == op2)) {
            auto n = std::make_unique<Arith>();
            n->op = m_tok.text[0];
            advance();
            n->a = std::move(left);
            n->b = (this->*next)();
            left = std::move(n);
        }
        return left;
    }
    NodeP parseAdd() { return parseArith(u"+", u"-", &Parser::parseMul); }
    NodeP parseMul() { return parseArith(u"*", u"/", &Parser::parseUnary); }

    NodeP parseUnary()
    {
        if (m_tok.kind == Token::Op && m_tok.text == u"-") {
            advance();
            NodeP inner = parseUnary();
            // A minus before a numeric literal is folded into the literal, and its written text is
            // kept in step, so a comparison with a text field sees '-5'.
            if (inner->isLiteral() && static_cast<Literal *>(inner.get())->v.type == Val::Num) {
                static_cast<Literal *>(inner.get())->v.num *= -1;
                m_lastNumberText.prepend(u'-');
                return inner;
            }
            auto n = std::make_unique<Negate>();
            n->a = std::move(inner);
            return n;
        }
        if (m_tok.kind == Token::Op && m_tok.text == u"+") {
            advance();
            // A unary plus is dropped.
            return parseUnary();
        }
        return parsePrimary();
    }

    // The view points into the node's own text, so it stays valid for as long as the tree lives.
    NodeP literalString(const QString &s)
    {
        auto n = std::make_unique<Literal>();
        n->v.owned = s;
        n->v.type = Val::Str;
        n->v.sv = n->v.owned;
        return n;
    }

    NodeP parsePrimary()
    {
        Token t = m_tok;
        switch (t.kind) {
        case Token::Number: {
            advance();
            auto n = std::make_unique<Literal>();
            n->v.type = Val::Num;
            n->v.num = t.num;
            // Remembered for coerceLiteral, which may need the number exactly as it was written.
            m_lastNumberText = t.text;
            return n;
        }
        case Token::String:
            advance();
            return literalString(t.text);
        case Token::LParen: {
            advance();
            NodeP n = parseOr();
            expect(Token::RParen, ")");
            return n;
        }
        case Token::Ident: {
            advance();
            QString up = t.text.toUpper();
            // A name followed by '(' is a function call; bracketed names never are.
            if (t.num == 0 && m_tok.kind == Token::LParen) return parseCall(up, t);
            if (t.num == 0 && (up == u"TRUE" || up == u"FALSE")) {
                auto n = std::make_unique<Literal>();
                n->v.type = Val::Bool;
                n->v.b = up == u"TRUE";
                return n;
            }
            // A default Literal has type Null, so every comparison with it is unknown.
            if (t.num == 0 && up == u"NULL") return std::make_unique<Literal>();
            // Any other name must be a field; on failure m_tok is set back to the name so that the
            // error points at it.
            int f = m_ds.fieldIndex(t.text);
            if (f < 0) {
                m_tok = t;
                fail(QStringLiteral("campo '%1' não encontrado").arg(t.text));
            }
            auto n = std::make_unique<FieldRef>();
            n->field = f;
            n->kind = m_ds.field(f).kind;
            return n;
        }
        default:
            if (t.kind == Token::End) fail(QStringLiteral("expressão incompleta"));
            fail(QStringLiteral("texto inesperado '%1'").arg(t.text));
        }
    }

    NodeP parseCall(const QString &name, const Token &t)
    {
        advance();  // (
        auto n = std::make_unique<Func>();
        n->name = name;
        // EXTRACT(part FROM expr) is rewritten into the one-argument function of that part, so
        // EXTRACT(YEAR FROM D) evaluates as YEAR(D).
        if (name == u"EXTRACT") {
            if (m_tok.kind != Token::Ident) fail(QStringLiteral("esperada a parte da data em EXTRACT"));
            QString part = m_tok.text.toUpper();
            static const QStringList parts = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
            if (!parts.contains(part)) fail(QStringLiteral("parte de data desconhecida '%1'").arg(m_tok.text));
            advance();
            if (!isKeyword("from")) fail(QStringLiteral("esperado FROM em EXTRACT"));
            advance();
            n->name = part;
            n->args.push_back(parseOr());
            expect(Token::RParen, ")");
            return n;
        }
        static const QStringList known = {"UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM", "TRIMLEFT",
                                          "TRIMRIGHT", "SUBSTRING", "YEAR", "MONTH", "DAY", "HOUR",
                                          "MINUTE", "SECOND", "DATE", "TIME", "GETDATE", "NOW"};
        // An unknown name fails at the name's own position, because m_tok is set back to it.
        if (!known.contains(name)) {
            m_tok = t;
            fail(QStringLiteral("função desconhecida '%1'").arg(t.text));
        }
        if (m_tok.kind != Token::RParen) {
            for (;;) {
                n->args.push_back(parseOr());
                if (m_tok.kind == Token::Comma) { advance(); continue; }
                break;
            }
        }
        expect(Token::RParen, ")");
        // SUBSTRING takes 2 or 3 arguments, GETDATE and NOW take none, and every other known
        // function takes exactly one; Func::eval indexes args on the strength of these counts.
        size_t want = (name == u"GETDATE" || name == u"NOW") ? 0 : 1;
        if (name == u"SUBSTRING" ? (n->args.size() < 2 || n->args.size() > 3) : n->args.size() != want)
            fail(QStringLiteral("número de argumentos errado em %1").arg(t.text));
        return n;
    }

    // A reference: the text must outlive the parser, which is why compile passes the expression's
    // own copy.
    const QString &m_s;
    const Dataset &m_ds;
    qsizetype m_i = 0;
    Token m_tok;
    QString m_error;
    QString m_lastNumberText;
};

} // namespace

FilterExpression::~FilterExpression() = default;

std::shared_ptr<FilterExpression> FilterExpression::compile(const QString &text, const Dataset &ds,
                                                            QString *error)
{
    std::shared_ptr<FilterExpression> fe(new FilterExpression);
    fe->m_text = text;
    // The parser reads the copy stored in the result, which outlives the parser.
    Parser p(fe->m_text, ds);
    try {
        fe->m_root = p.parseAll();
        return fe;
    } catch (int) {
        if (error) *error = p.error();
    }
    return nullptr;
}

bool FilterExpression::matches(const Dataset &ds, int row) const
{
    Val v;
    // compile returns an expression only when parseAll produced a root, so m_root is set here.
    m_root->eval(ds, row, v);
    return truthy(v);
}

} // namespace ombrix::dataset
