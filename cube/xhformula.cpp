/*
 * Parses a typed formula over summaries into a token list and evaluates it for one cell at a time.
 * Parsing rewrites a working copy of the text in place: each literal, quoted summary reference,
 * operator, function call, parenthesis pair, comparison or IF it recognises becomes a new token,
 * and its text is replaced by that token's four-character name, until one name is left. Tokens
 * refer to their operands by index, so operands always come before the token that uses them and
 * the last token is the root. Calculate fills summary and correlation tokens from the cell's
 * callbacks and then evaluates the tree recursively, while parse errors are thrown as EParseError
 * with a caret in the formula as typed.
 */
#include "cube/xhformula.h"

#include "cube/xhsummarysettings.h"

#include <cmath>

namespace ombrix::cube {

namespace {

// One entry of the function table: kind is the token kind evaluate switches on, oneArg admits
// NAME(x) with defaultArg as the second operand, and twoArgs admits NAME(x,y).
struct FormulaFunction {
    const char *name;
    int kind;
    bool oneArg;
    double defaultArg;
    bool twoArgs;
};

// reduceFunction walks this table in order and stops at the first pattern found anywhere in the
// text.
const FormulaFunction FormulaFunctions[] = {
    {"SIN", 6, true, 0, false},   {"COS", 7, true, 0, false},  {"EXP", 8, true, 0, false},
    {"LOG", 9, false, 0, true},   {"CORR", 21, true, 0, true}, {"ROUND", 10, true, 1, true},
    {"POWER", 11, false, 0, true}, {"TRUNC", 12, true, 1, true}};

// Matches any token name, "%&" and two wildcard characters.
const QString TokenPattern = QStringLiteral("%&??");
const QString BadSymbol = QStringLiteral("Símbolo de texto incorreto");

} // namespace

int TFormulaParser::PosWild(const QString &pattern, const QString &text, int start)
{
    // Leading wildcards are counted and dropped, the scan starts that many characters later, and
    // the result is moved back by the same count.
    int lead = 0;
    while (lead < pattern.size() && pattern.at(lead) == QLatin1Char('?'))
        ++lead;
    QString rest = pattern.mid(lead);
    // Trailing wildcards are dropped, so they are not checked against the text.
    while (rest.endsWith(QLatin1Char('?')))
        rest.chop(1);
    if (rest.isEmpty())
        return start;
    // p is the 1-based start of rest, and the bound keeps rest's last character inside text.
    for (int p = start + lead; p + int(rest.size()) - 1 <= text.size(); ++p) {
        bool ok = true;
        for (int k = 0; k < rest.size() && ok; ++k) {
            const QChar c = rest.at(k);
            if (c != QLatin1Char('?') && text.at(p + k - 1) != c)
                ok = false;
        }
        if (ok)
            return p - lead;
    }
    return 0;
}

// 1-based wrapper over indexOf: a start below 1 counts as 1, and 0 means not found.
int TFormulaParser::PosFrom(const QString &sought, const QString &text, int start)
{
    if (start < 1)
        start = 1;
    const int i = int(text.indexOf(sought, start - 1));
    return i < 0 ? 0 : i + 1;
}

int TFormulaParser::CountChar(QChar c, const QString &text) { return int(text.count(c)); }

TFormulaParser::TFormulaParser(const QString &formula, const TSummarySettings *settings,
                               const TSummaryInfo *defining, QChar decimalSeparator)
    : m_formula(formula), m_settings(settings), m_defining(defining), m_decimal(decimalSeparator)
{
    parse();
}

void TFormulaParser::fail(const QString &message, int position) const
{
    // The caret: the working-text position widened by the tokens standing
    // before it, mapped back to the formula as typed.
    int pos = position;
    // Each token name still in the working text stands for SourceLength typed characters but takes
    // 4, so the position grows by the difference, e.g. the literal 12345 adds 1.
    for (const TToken &t : m_tokens)
        if (!t.Name.isEmpty() && m_work.contains(t.Name, Qt::CaseSensitive))
            pos += t.SourceLength - 4;
    // With no kept characters the caret is -1.
    int caret = -1;
    if (!m_posMap.empty()) {
        // m_posMap holds, for each kept character, its 1-based position in the typed formula.
        pos = std::clamp(pos, 1, int(m_posMap.size()));
        caret = m_posMap[size_t(pos - 1)];
    }
    throw EParseError(message, caret);
}

// Names run %&aa, %&ab … %&az, %&ba … %&zz, so 676 tokens at most. Returns the new token's index.
int TFormulaParser::newToken(TToken t)
{
    if (m_counter.size() != 2 || m_counter.at(0) > QLatin1Char('z'))
        fail(BadSymbol, 5);   // more tokens than names
    t.Name = QStringLiteral("%&") + m_counter;
    QChar a = m_counter.at(0), b = m_counter.at(1);
    // Worked: counter "az" becomes "ba".
    if (b == QLatin1Char('z')) {
        b = QLatin1Char('a');
        a = QChar(a.unicode() + 1);
    } else {
        b = QChar(b.unicode() + 1);
    }
    m_counter = QString(a) + b;
    m_tokens.push_back(t);
    return int(m_tokens.size()) - 1;
}

// Compares case-insensitively because parse uppercases the text after the summaries are read,
// turning %&aa into %&AA. Throws rather than returns when no token has that name.
int TFormulaParser::tokenAt(int pos) const
{
    const QString name = m_work.mid(pos - 1, 4);
    for (size_t i = 0; i < m_tokens.size(); ++i)
        if (m_tokens[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    fail(BadSymbol, pos);
}

void TFormulaParser::replace(int pos, int length, const QString &name)
{
    m_work.replace(pos - 1, length, name);
}

void TFormulaParser::parse()
{
    m_tokens.clear();
    m_counter = QStringLiteral("aa");
    m_work.clear();
    m_posMap.clear();
    // Line breaks and spaces are dropped, except spaces inside quotes, which belong to summary
    // names.
    bool inQuotes = false;
    for (int i = 0; i < m_formula.size(); ++i) {
        const QChar c = m_formula.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c == QLatin1Char(' ') && !inQuotes)
            continue;
        m_work += c;
        m_posMap.push_back(i + 1);
    }
    // reduceNumber skips digits inside quotes, so summary names keep their digits, and token names
    // hold only letters, so they are never taken for numbers.
    while (reduceNumber()) {
    }
    // Each pass replaces the first quoted reference, and an unpaired quote fails.
    while (m_work.contains(QLatin1Char('"')))
        reduceSummary();
    // Uppercasing makes function names and IF case-insensitive.
    m_work = m_work.toUpper();
    // Each round reduces multiplication and division fully before addition and subtraction,
    // leftmost first, which gives the usual precedence and left associativity. Parentheses,
    // comparisons and IF reduce once per round, and rounds repeat while the text changes. Example:
    // "(1+2)*3" becomes "(%&aa+%&ab)*%&ac", then "(%&ad)*%&ac", then "%&ae*%&ac", and the next
    // round gives "%&af".
    for (;;) {
        const QString before = m_work;
        while (reduceBinary(QStringLiteral("*/"), 1)) {
        }
        while (reduceBinary(QStringLiteral("+-"), 3)) {
        }
        while (reduceFunction()) {
        }
        reduceParens();
        reduceComparison();
        reduceIf();
        if (m_work == before)
            break;
    }
    // Anything other than a single four-character name left means some text could not be reduced.
    if (m_work.size() < 4 || m_work.size() > 4)
        fail(BadSymbol, 5);
    // Throws if those four characters are not a token name, such as a leftover four-letter word.
    tokenAt(1);
}

// start is the 1-based position of the first ASCII digit outside quotes, and 0 means there is
// none.
bool TFormulaParser::reduceNumber()
{
    bool inQuotes = false;
    int start = 0;
    for (int i = 0; i < m_work.size(); ++i) {
        const QChar c = m_work.at(i);
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && c.isDigit() && c.unicode() < 128) {
            start = i + 1;
            break;
        }
    }
    if (!start)
        return false;
    // Digits with at most one decimal separator; growth stops at the first failure.
    int end = start;   // last character of the literal
    int separators = 0;
    while (end + 1 <= m_work.size()) {
        const QChar c = m_work.at(end);
        if (c.isDigit() && c.unicode() < 128) {
            ++end;
        } else if (c == m_decimal && separators == 0) {
            ++separators;
            ++end;
        } else {
            break;
        }
    }
    QString literal = m_work.mid(start - 1, end - start + 1);
    int from = start;
    // A minus joins the literal only at the very start or right after '(', so "-5" and "(-5)"
    // become negative constants while "3-5" stays a subtraction.
    if (start >= 2 && m_work.at(start - 2) == QLatin1Char('-')
        && (start == 2 || m_work.at(start - 3) == QLatin1Char('('))) {
        from = start - 1;
        literal.prepend(QLatin1Char('-'));
    }
    QString plain = literal;
    plain.replace(m_decimal, QLatin1Char('.'));
    // A literal that ends in the separator reads as the integer before it.
    if (plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    TToken t;
    t.Kind = -1;
    t.Value = plain.toDouble();
    // The length includes a folded minus, which keeps carets aligned.
    t.SourceLength = int(literal.size());
    const int id = newToken(t);
    replace(from, int(literal.size()), m_tokens[size_t(id)].Name);
    return true;
}

void TFormulaParser::reduceSummary()
{
    // open and close are the 1-based positions of the quotes.
    const int open = PosFrom(QStringLiteral("\""), m_work, 1);
    const int close = PosFrom(QStringLiteral("\""), m_work, open + 1);
    if (!close)
        fail(BadSymbol + QStringLiteral(": ") + m_work.mid(open, 999), open + 1);
    const QString name = m_work.mid(open, close - open - 1);
    const TSummaryInfo *found = nullptr;
    // m_defining is skipped, so a formula cannot refer to the summary it defines, and with no
    // settings every reference fails.
    if (m_settings)
        for (int i = 0; i < m_settings->Count() && !found; ++i) {
            const TSummaryInfo *item = m_settings->Items(i);
            if (item != m_defining && item->DisplayName.compare(name, Qt::CaseInsensitive) == 0)
                found = item;
        }
    if (!found)
        fail(QStringLiteral("Sumário desconhecido: ") + name, open + 1);
    // Without a function suffix the reference uses stSum; Right carries the function index.
    int last = close;
    int function = stSum;
    // A '.' right after the closing quote must be followed by a quoted function name, matched
    // case-insensitively against FunctionName.
    if (close + 1 <= m_work.size() && m_work.at(close) == QLatin1Char('.')) {
        const int fOpen = close + 2;
        if (fOpen > m_work.size() || m_work.at(fOpen - 1) != QLatin1Char('"'))
            fail(QStringLiteral("Função incorreta: \"\""), close + 1);
        const int fClose = PosFrom(QStringLiteral("\""), m_work, fOpen + 1);
        if (!fClose)
            fail(QStringLiteral("Função incorreta: ") + m_work.mid(fOpen, 999), fOpen);
        const QString fname = m_work.mid(fOpen, fClose - fOpen - 1);
        function = -1;
        for (int f = 0; f < FunctionCount && function < 0; ++f)
            if (FunctionName(TFunction(f)).toUpper() == fname.toUpper())
                function = f;
        if (function < 0)
            fail(QStringLiteral("Função incorreta: ") + fname, fOpen);
        last = fClose;
    }
    TToken t;
    t.Kind = 0;
    t.Summary = found;
    t.Right = function;
    t.SourceLength = last - open + 1;
    const int id = newToken(t);
    replace(open, last - open + 1, m_tokens[size_t(id)].Name);
}

bool TFormulaParser::reduceBinary(const QString &ops, int kindBase)
{
    int best = 0, which = 0;
    for (int k = 0; k < ops.size(); ++k) {
        const int p = PosWild(TokenPattern + ops.at(k) + TokenPattern, m_work, 1);
        if (p && (!best || p < best)) {
            best = p;
            which = k;
        }
    }
    if (!best)
        return false;
    TToken t;
    t.Kind = kindBase + which;
    // The left name is at best, the operator at best+4 and the right name at best+5, nine
    // characters in all.
    t.Left = tokenAt(best);
    t.Right = tokenAt(best + 5);
    // Adds 1 for the operator character.
    t.SourceLength = m_tokens[size_t(t.Left)].SourceLength + m_tokens[size_t(t.Right)].SourceLength + 1;
    const int id = newToken(t);
    replace(best, 9, m_tokens[size_t(id)].Name);
    return true;
}

// Returns after the first reduction; for each function the one-argument form is tried before the
// two-argument form.
bool TFormulaParser::reduceFunction()
{
    for (const FormulaFunction &f : FormulaFunctions) {
        const QString name = QString::fromLatin1(f.name);
        if (f.oneArg) {
            const QString pattern = name + QLatin1Char('(') + TokenPattern + QLatin1Char(')');
            if (const int p = PosWild(pattern, m_work, 1)) {
                // The implied second operand has SourceLength 0, so carets don't move; ROUND(x)
                // becomes ROUND(x,1). It is made before the function token, so the operand index
                // comes first.
                TToken c;
                c.Kind = -1;
                c.Value = f.defaultArg;
                c.SourceLength = 0;
                TToken t;
                t.Kind = f.kind;
                t.Left = tokenAt(p + int(name.size()) + 1);
                t.Right = newToken(c);
                t.SourceLength = m_tokens[size_t(t.Left)].SourceLength + int(name.size()) + 2;
                const int id = newToken(t);
                replace(p, int(pattern.size()), m_tokens[size_t(id)].Name);
                return true;
            }
        }
        if (f.twoArgs) {
            const QString pattern = name + QLatin1Char('(') + TokenPattern + QLatin1Char(',') + TokenPattern + QLatin1Char(')');
            if (const int p = PosWild(pattern, m_work, 1)) {
                TToken t;
                t.Kind = f.kind;
                t.Left = tokenAt(p + int(name.size()) + 1);
                // The second name follows "NAME(", the first name and the comma.
                t.Right = tokenAt(p + int(name.size()) + 6);
                // Adds 3 for the parenthesis, comma and closing parenthesis.
                t.SourceLength = m_tokens[size_t(t.Left)].SourceLength + m_tokens[size_t(t.Right)].SourceLength
                    + int(name.size()) + 3;
                const int id = newToken(t);
                replace(p, int(pattern.size()), m_tokens[size_t(id)].Name);
                return true;
            }
        }
    }
    return false;
}

// Kind 5 passes its operand's value through; one pair is reduced per call.
bool TFormulaParser::reduceParens()
{
    const int p = PosWild(QLatin1Char('(') + TokenPattern + QLatin1Char(')'), m_work, 1);
    if (!p)
        return false;
    TToken t;
    t.Kind = 5;
    t.Left = tokenAt(p + 1);
    t.SourceLength = m_tokens[size_t(t.Left)].SourceLength + 2;
    const int id = newToken(t);
    replace(p, 6, m_tokens[size_t(id)].Name);
    return true;
}

bool TFormulaParser::reduceComparison()
{
    // "<" is tried before "<=", but its pattern needs a name right after '<', so "a<=b" falls to
    // the "<=" entry. Kinds 13 to 18 follow this order.
    static const char *ops[] = {"<", ">", "=", "<=", ">=", "<>"};
    for (int k = 0; k < 6; ++k) {
        const QString op = QString::fromLatin1(ops[k]);
        const int p = PosWild(TokenPattern + op + TokenPattern, m_work, 1);
        if (!p)
            continue;
        TToken t;
        t.Kind = 13 + k;
        t.Left = tokenAt(p);
        t.Right = tokenAt(p + 4 + int(op.size()));
        t.SourceLength = m_tokens[size_t(t.Left)].SourceLength + m_tokens[size_t(t.Right)].SourceLength + int(op.size());
        const int id = newToken(t);
        replace(p, 8 + int(op.size()), m_tokens[size_t(id)].Name);
        return true;
    }
    return false;
}

bool TFormulaParser::reduceIf()
{
    // The three-argument IF is tried first: the condition follows "IF(" at p+3, and the branches
    // are at p+8 and p+13.
    const QString three = QStringLiteral("IF(") + TokenPattern + QLatin1Char(',') + TokenPattern + QLatin1Char(',')
        + TokenPattern + QLatin1Char(')');
    if (const int p = PosWild(three, m_work, 1)) {
        TToken t;
        t.Kind = 20;
        t.Condition = tokenAt(p + 3);
        t.Left = tokenAt(p + 8);
        t.Right = tokenAt(p + 13);
        t.SourceLength = m_tokens[size_t(t.Condition)].SourceLength + m_tokens[size_t(t.Left)].SourceLength
            + m_tokens[size_t(t.Right)].SourceLength + 6;
        const int id = newToken(t);
        replace(p, int(three.size()), m_tokens[size_t(id)].Name);
        return true;
    }
    const QString two = QStringLiteral("IF(") + TokenPattern + QLatin1Char(',') + TokenPattern + QLatin1Char(')');
    if (const int p = PosWild(two, m_work, 1)) {
        TToken t;
        t.Kind = 19;
        t.Condition = tokenAt(p + 3);
        t.Left = tokenAt(p + 8);
        t.SourceLength = m_tokens[size_t(t.Condition)].SourceLength + m_tokens[size_t(t.Left)].SourceLength + 5;
        const int id = newToken(t);
        replace(p, int(two.size()), m_tokens[size_t(id)].Name);
        return true;
    }
    return false;
}

// Lists summary tokens in creation order; a summary referenced twice appears twice.
std::vector<const TSummaryInfo *> TFormulaParser::References() const
{
    std::vector<const TSummaryInfo *> out;
    for (const TToken &t : m_tokens)
        if (t.Kind == 0 && t.Summary)
            out.push_back(t.Summary);
    return out;
}

// Recurses through Left, Right and Condition indexes; false means the cell gets no value.
bool TFormulaParser::evaluate(const std::vector<TToken> &toks, int index, double &out)
{
    const TToken &t = toks[size_t(index)];
    double l = 0, r = 0;
    auto left = [&] { return evaluate(toks, t.Left, l); };
    auto right = [&] { return evaluate(toks, t.Right, r); };
    switch (t.Kind) {
    case -1: out = t.Value; return true;
    case 0: return false;   // answered by Calculate
    case 1: if (!left() || !right()) return false; out = l * r; break;
    case 2: if (!left() || !right() || r == 0) return false; out = l / r; break;
    case 3: if (!left() || !right()) return false; out = l + r; break;
    case 4: if (!left() || !right()) return false; out = l - r; break;
    case 5: if (!left()) return false; out = l; break;
    case 6: if (!left()) return false; out = std::sin(l); break;
    case 7: if (!left()) return false; out = std::cos(l); break;
    case 8: if (!left()) return false; out = std::exp(l); break;
    // LOG(l,r) is the logarithm of l to base r, e.g. LOG(8,2) is 3.
    case 9: if (!left() || !right()) return false; out = std::log(l) / std::log(r); break;
    // ROUND and TRUNC take r as a step: ROUND(1234,100) is nearbyint(12.34)*100 = 1200, and
    // TRUNC(-2.7,1) is -2.
    case 10: if (!left() || !right()) return false; out = std::nearbyint(l / r) * r; break;
    // An exponent of 0 gives 1 without calling pow.
    case 11: if (!left() || !right()) return false; out = r == 0 ? 1.0 : std::pow(l, r); break;
    case 12: if (!left() || !right()) return false; out = std::trunc(l / r) * r; break;
    case 13: case 14: case 15: case 16: case 17: case 18: {
        if (!left() || !right())
            return false;
        bool holds = false;
        switch (t.Kind) {
        case 13: holds = l < r; break;
        case 14: holds = l > r; break;
        case 15: holds = l == r; break;
        case 16: holds = l <= r; break;
        case 17: holds = l >= r; break;
        default: holds = l != r; break;
        }
        // Comparisons yield 1 or 0, and IF reads those values.
        out = holds ? 1 : 0;
        break;
    }
    case 19: {
        double c = 0;
        // Only exactly 1 counts as true, so a two-branch-less IF has no value when its condition
        // is anything else, e.g. 2.
        if (!evaluate(toks, t.Condition, c) || c != 1 || !left())
            return false;
        out = l;
        break;
    }
    case 20: {
        double c = 0;
        if (!evaluate(toks, t.Condition, c))
            return false;
        if (c == 1) {
            if (!left())
                return false;
            out = l;
        } else {
            if (!right())
                return false;
            out = r;
        }
        break;
    }
    default: return false;
    }
    // Results that are infinite or NaN, such as from overflow, leave the cell without a value.
    return std::isfinite(out);
}

bool TFormulaParser::Calculate(const TFormulaCell &cell, double &value) const
{
    if (m_tokens.empty())
        return false;
    // Summary and correlation tokens take their values for this cell; a
    // reference without a value leaves the whole formula without one.
    std::vector<TToken> tokens = m_tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        TToken &t = tokens[i];
        if (t.Kind == 0) {
            double v = 0;
            if (!cell.Value || !cell.Value(t.Summary, t.Right, v))
                return false;
            t.Value = v;
            t.Kind = -1;
        } else if (t.Kind == 21) {
            // Operands are read from m_tokens, not the copy, because their lower indexes have
            // already been turned into constants there. CORR needs both operands to be direct
            // summary references.
            const TToken &a = m_tokens[size_t(t.Left)];
            const TToken &b = m_tokens[size_t(t.Right)];
            double v = 0;
            if (a.Kind != 0 || b.Kind != 0 || !cell.Correlation || !cell.Correlation(a.Summary, b.Summary, v))
                return false;
            t.Value = v;
            t.Kind = -1;
        }
    }
    double out = 0;
    // The last token is the root: each reduction appends its token after its operands and puts its
    // name in the text, and parse leaves a single name.
    const bool ok = evaluate(tokens, int(tokens.size()) - 1, out);
    if (!ok)
        return false;
    value = out;
    return true;
}

} // namespace ombrix::cube
