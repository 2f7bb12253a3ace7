// Loads a CSV, builds a cube and prints a pivot as text (the usage text below says how).
// Numbers in the CSV use "." as decimal point; empty fields are nulls.
// Exit codes: 0 done, 1 the file or the cube failed, 2 the command line is wrong.
#include "cube/xhformula.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

using namespace ombrix::cube;

namespace {

const char *const Usage =
    "Uso: cubecli ARQUIVO.csv --rows A,B [--cols C] --sums X,Y [opções]\n"
    "Lê o CSV (primeira linha: nomes dos campos; separador \",\"; números com ponto decimal;\n"
    "campo vazio é nulo), monta o cubo e mostra a tabela dinâmica como texto.\n"
    "  --rows A,B          campos nas linhas\n"
    "  --cols C            campos nas colunas\n"
    "  --sums X,Y          campos somados (sumários)\n"
    "  --functions 0,5     funções de cada sumário (padrão 0):\n"
    "%1"
    "  --subs 0,3          subfunções (padrão 0):\n"
    "%2"
    "  --expand A          expande todos os níveis do campo A (pode ser repetido)\n"
    "  --formula 'Nome=expr'  sumário calculado sobre os outros sumários, citados entre\n"
    "                      aspas duplas e com vírgula decimal (ex.: 'Margem=\"Lucro\"/\"Valor\"*100';\n"
    "                      pode ser repetido)\n"
    "  --limit N           mostra no máximo N linhas (padrão 60); todas as colunas são mostradas\n"
    "  --help              mostra este texto\n"
    "Saída: 0 quando deu certo, 1 quando o arquivo ou o cubo falhou, 2 quando a linha de\n"
    "comando está errada.\n";

// Builds one line per function index from 0 to FunctionCount - 1, with the index right-aligned to
// width 2 and then its name, and does the same for the subfunctions. It then fills both lists into
// Usage with a single two-argument arg(), which replaces %1 and %2 in one pass, so the help always
// matches the counts the cube declares.
QString usageText()
{
    QString functions, subs;
    for (int f = 0; f < FunctionCount; ++f)
        functions += QStringLiteral("                        %1 %2\n").arg(f, 2).arg(FunctionName(TFunction(f)));
    for (int s = 0; s < SubFunctionCount; ++s)
        subs += QStringLiteral("                        %1 %2\n").arg(s, 2).arg(SubFunctionName(s));
    return QString::fromUtf8(Usage).arg(functions, subs);
}

// Used for command-line mistakes: prints the problem and the whole usage text to stderr and yields
// exit code 2.
int usageError(const QString &problem)
{
    QTextStream err(stderr);
    err << "Erro: " << problem << "\n\n" << usageText();
    return 2;
}

// Used once the command line is accepted, when the file or the cube fails: prints only the problem
// and yields exit code 1.
int failure(const QString &problem)
{
    QTextStream(stderr) << "Erro: " << problem << "\n";
    return 1;
}

// The lines of a CSV file, read in large blocks: `line` receives every line without
// its end ("\n" or "\r\n") as a view into a buffer valid during the call, the first
// line even when the file is empty. A UTF-8 mark at the start is skipped.
template <class Line>
bool forEachLine(QFile &f, Line &&line)
{
    // loadCsv runs this twice on the same open file, so each pass must start again from the first
    // byte.
    if (!f.seek(0))
        return false;
    // Starts with 4 MiB (1 << 22 bytes); it grows only for a line that does not fit.
    std::vector<char> buf(size_t(1) << 22);
    size_t have = 0;
    // first: the UTF-8 mark test is still pending. any: whether a line has been handed out yet, so
    // an empty file still yields one empty line.
    bool first = true, any = false;
    auto take = [&](const char *from, const char *to) {
        // Drops a single '\r' so that CRLF and LF files give the same views.
        if (to > from && to[-1] == '\r')
            --to;
        any = true;
        line(std::string_view(from, size_t(to - from)));
    };
    for (;;) {
        // The buffer is full of one unfinished line. For example, with a 5 MiB line the first read
        // leaves have at 4 MiB, and the buffer doubles to 8 MiB before the next read.
        if (have == buf.size())   // a line longer than the buffer
            buf.resize(buf.size() * 2);
        const qint64 got = f.read(buf.data() + have, qint64(buf.size() - have));
        if (got < 0)
            return false;
        have += size_t(got);
        const char *p = buf.data();
        const char *const e = p + have;
        if (first) {
            // Reads on until three bytes are there for the mark test. A file shorter than three
            // bytes reaches end of file (got == 0) and is taken as it is.
            if (have < 3 && got > 0)
                continue;
            first = false;
            if (have >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
                p += 3;
        }
        while (const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(e - p)))) {
            take(p, nl);
            p = nl + 1;
        }
        // End of file: a last line with no newline is still delivered. If the file ends in a
        // newline, p == e and no extra empty line follows.
        if (got == 0) {
            if (p < e || !any)
                take(p, e);
            return true;
        }
        // The unfinished tail moves to the front, and the next read appends after it.
        have = size_t(e - p);
        std::memmove(buf.data(), p, have);
    }
}

// The fields of a line, split at every comma.
using Fields = std::vector<std::string_view>;
// Always yields at least one field: "" gives one empty field and "a,,b" gives three, the middle
// one empty. There is no quoting, so every comma splits.
void splitFields(std::string_view text, Fields &fields)
{
    fields.clear();
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        fields.push_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
}

// Strict forms read directly; anything else goes through QString's own
// conversions, so that every value is taken as QString would take it.
bool parseInteger(std::string_view v, qint64 &out)
{
    const bool minus = !v.empty() && v[0] == '-';
    const std::string_view digits = v.substr(minus ? 1 : 0);
    // At most 18 digits cannot overflow qint64 (999,999,999,999,999,999 < 9.22e18). Forms such as
    // "+5" or a 19-digit value go to QString instead.
    if (!digits.empty() && digits.size() <= 18
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 n = 0;
        for (const char c : digits)
            n = n * 10 + (c - '0');
        out = minus ? -n : n;
        return true;
    }
    bool ok = false;
    out = QString::fromUtf8(v.data(), qsizetype(v.size())).toLongLong(&ok);
    return ok;
}

bool parseNumber(std::string_view v, double &out)
{
    // Checks the plain grammar digits[.digits][e[+-]digits]. Only a value that passes it is handed
    // to from_chars.
    size_t i = v.empty() || v[0] != '-' ? 0 : 1;
    auto digits = [&] {
        const size_t from = i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9')
            ++i;
        return i > from;
    };
    bool plain = digits();
    if (plain && i < v.size() && v[i] == '.') {
        ++i;
        plain = digits();
    }
    if (plain && i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        plain = digits();
    }
    if (plain && i == v.size()) {
        const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
        if (r.ec == std::errc() && r.ptr == v.data() + v.size())
            return true;
    }
    // Also reached when from_chars rejects a plain-looking value, such as one out of range.
    bool ok = false;
    out = QString::fromUtf8(v.data(), qsizetype(v.size())).toDouble(&ok);
    return ok;
}

// Characters below '0' wrap around to large unsigned values, so one comparison checks both ends of
// the range.
inline bool isDigit(char c) { return unsigned(c - '0') < 10; }

// The short forms of the two parsers above, read where the field starts: an
// integer of at most 18 digits, or a number of at most 15 digits with an optional
// fraction and no exponent. Such a number is the quotient of two doubles that are
// exact, so the division rounds it as from_chars would. They return the field's
// end, or nullptr when the field is not of the short form.
const char *shortInteger(const char *p, const char *e, qint64 &out)
{
    // Callers only call it where p < e and *p is not a comma, so *p can be read.
    const bool minus = *p == '-';
    const char *s = p + (minus ? 1 : 0);
    const char *const from = s;
    std::uint64_t n = 0;
    while (s < e && isDigit(*s))
        n = n * 10 + std::uint64_t(*s++ - '0');
    // Fails when there is no digit, more than 18 digits, or something other than a comma after the
    // digits. For example "12.5" or "12a" return nullptr and go the general way.
    if (s == from || s - from > 18 || (s < e && *s != ','))
        return nullptr;
    out = minus ? -qint64(n) : qint64(n);
    return s;
}

const char *shortNumber(const char *p, const char *e, double &out)
{
    // Every power up to 1e15 is exact in a double.
    static constexpr double Power[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
                                       1e14, 1e15};
    const bool minus = *p == '-';
    const char *s = p + (minus ? 1 : 0);
    const char *const from = s;
    std::uint64_t n = 0;
    while (s < e && isDigit(*s))
        n = n * 10 + std::uint64_t(*s++ - '0');
    const auto whole = s - from;
    std::ptrdiff_t fraction = 0;
    // A point counts only after at least one whole digit. "5." has an empty fraction and returns
    // nullptr.
    if (whole > 0 && s < e && *s == '.') {
        const char *const point = ++s;
        while (s < e && isDigit(*s))
            n = n * 10 + std::uint64_t(*s++ - '0');
        fraction = s - point;
        if (fraction == 0)
            return nullptr;
    }
    // With at most 15 digits, n < 10^15 < 2^53 is exact. For example "12.345" gives n = 12345 and
    // fraction = 3, so 12345 / 1e3.
    if (whole == 0 || whole + fraction > 15 || (s < e && *s != ','))
        return nullptr;
    const double v = double(n) / Power[fraction];
    out = minus ? -v : v;
    return s;
}

// The distinct spellings of a text column with their codes (in the order they
// first appear): an open-addressing table of small slots (a code and part of
// its spelling's hash), small enough to stay in the cache for many spellings.
class Spellings {
public:
    // Probes linearly from h & m_mask until it reaches an empty slot (code < 0). It compares the
    // stored tag before the text, and a miss appends the spelling with the next code. On the first
    // call m_slots is empty, so the loop is skipped and rehash builds 64 slots.
    std::int32_t codeOf(std::string_view v)
    {
        const size_t h = qHash(QByteArrayView(v.data(), qsizetype(v.size())), 0);
        const auto tag = std::uint32_t(h >> 32);
        size_t i = h & m_mask;
        for (; !m_slots.empty() && m_slots[i].code >= 0; i = (i + 1) & m_mask)
            if (m_slots[i].tag == tag && text(m_slots[i].code) == v)
                return m_slots[i].code;
        const auto code = std::int32_t(m_ends.size());
        m_bytes.append(v);
        m_ends.push_back(m_bytes.size());
        m_hashes.push_back(h);
        // Keeps at most half the slots full so that probing always ends at an empty slot. When it
        // rehashes, the new code is reinserted from m_hashes; otherwise it goes in the empty slot
        // i where the probe stopped.
        if (m_ends.size() * 2 > m_slots.size())
            rehash();
        else
            m_slots[i] = Slot{tag, code};
        return code;
    }
    std::int32_t count() const { return std::int32_t(m_ends.size()); }
    // A code's spelling spans from the previous code's end to its own. For example, "ab" then "c"
    // give m_bytes "abc" and ends {2, 3}, so text(1) is byte 2 alone.
    std::string_view text(std::int32_t code) const
    {
        const size_t from = code ? m_ends[size_t(code) - 1] : 0;
        return std::string_view(m_bytes.data() + from, m_ends[size_t(code)] - from);
    }

private:
    struct Slot {
        std::uint32_t tag;
        std::int32_t code;
    };
    void rehash()
    {
        // The size stays a power of two (64, then doubled), so m_mask selects the start slot. Code
        // -1 marks an empty slot.
        m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), Slot{0, -1});
        m_mask = m_slots.size() - 1;
        for (size_t code = 0; code < m_hashes.size(); ++code) {
            size_t i = m_hashes[code] & m_mask;
            while (m_slots[i].code >= 0)
                i = (i + 1) & m_mask;
            m_slots[i] = Slot{std::uint32_t(m_hashes[code] >> 32), std::int32_t(code)};
        }
    }
    std::string m_bytes;           // the spellings one after the other
    std::vector<size_t> m_ends;    // by code: where its spelling ends in m_bytes
    // Full hashes are kept so that a rehash does not hash the texts again.
    std::vector<size_t> m_hashes;  // by code
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// The CSV in typed columns, read in one pass: a column is integer until a value
// is no integer, then number until a value is no number, then text. A column that
// turns to text after its first rows has those rows read again as text.
std::unique_ptr<MemoryRowSource> loadCsv(const QString &path, QString &error)
{
    QFile f(path);
    // Separates a missing path from one that exists but is not a regular file, such as a
    // directory.
    if (!QFileInfo(path).isFile()) {
        error = QFileInfo::exists(path) ? QStringLiteral("\"%1\" não é um arquivo.").arg(path)
                                        : QStringLiteral("Arquivo não encontrado: \"%1\".").arg(path);
        return nullptr;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Não foi possível ler \"%1\": %2").arg(path, f.errorString());
        return nullptr;
    }
    // Only the vector for the current type is filled. null holds one byte per row. A null text row
    // holds code 0, the same as the first spelling, and only the null flag tells them apart.
    struct Column {
        TFieldType type = ftInteger;
        // The row at which the column turned to text. Codes for earlier rows are placeholders of 0
        // until the second pass.
        qint64 textFrom = 0;   // rows before it still to be read as text
        std::vector<qint64> ints;
        std::vector<double> numbers;
        std::vector<std::int32_t> codes;
        std::vector<std::uint8_t> null;
        Spellings texts;
    };
    QStringList names;
    std::vector<Column> cols;
    // A value in the general way: the column's type may change on it.
    auto take = [](Column &c, std::string_view v, qint64 row) {
        c.null.push_back(v.empty());
        if (c.type == ftInteger) {
            qint64 n = 0;
            if (v.empty() || parseInteger(v, n)) {
                c.ints.push_back(n);
                return;
            }
            c.type = ftFloat;
            c.numbers.reserve(c.ints.capacity());
            c.numbers.assign(c.ints.begin(), c.ints.end());
            c.ints = {};
        }
        if (c.type == ftFloat) {
            double d = 0;
            if (v.empty() || parseNumber(v, d)) {
                c.numbers.push_back(d);
                return;
            }
            c.type = ftString;
            c.textFrom = row;
            c.codes.reserve(c.numbers.capacity());
            c.codes.assign(size_t(row), 0);
            c.numbers = {};
        }
        c.codes.push_back(v.empty() ? 0 : c.texts.codeOf(v));
    };
    // The rows the file holds, guessed from the length of its first lines, so
    // that the columns are allocated once.
    auto reserve = [&](qint64 rows, qint64 bytes) {
        // For example, a 100,000,000-byte file whose first 4096 rows took 200,000 bytes gives 500
        // × 4096 × 1.1 + 1024 = 2,253,824 rows. The guess is made only once a file has 4096 data
        // rows.
        const auto expected = size_t(double(f.size()) / double(std::max<qint64>(bytes, 1)) * double(rows) * 1.1) + 1024;
        for (Column &c : cols) {
            c.null.reserve(expected);
            if (c.type == ftInteger)
                c.ints.reserve(expected);
            else if (c.type == ftFloat)
                c.numbers.reserve(expected);
            else
                c.codes.reserve(expected);
        }
    };
    constexpr qint64 Sample = 4096;
    qint64 rows = 0, sampled = 0;
    bool header = true;
    bool read = forEachLine(f, [&](std::string_view text) {
        // The header fixes the column count. Fields past it on later lines are ignored.
        if (header) {
            header = false;
            Fields fields;
            splitFields(text, fields);
            for (const std::string_view name : fields)
                names << QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed();
            cols.resize(size_t(names.size()));
            return;
        }
        // Empty lines are skipped and not counted as rows; the second pass skips them too so that
        // row numbers match.
        if (text.empty())
            return;
        if (rows < Sample) {
            // Adds 1 for the newline that forEachLine removed.
            sampled += qint64(text.size()) + 1;
            if (rows + 1 == Sample)
                reserve(Sample, sampled);
        }
        const qint64 row = rows++;
        const char *p = text.data();
        const char *const e = p + text.size();
        // Each field first tries the short parser of the column's current type. When that does not
        // apply (end stays nullptr), or the field is empty, take() parses it the general way and
        // may change the type. A line with too few fields leaves p at e, so its remaining columns
        // get nulls.
        for (Column &c : cols) {
            // p: where the field starts (e when the line has no more fields).
            const char *end = nullptr;
            if (p < e && *p != ',') {
                if (c.type == ftInteger) {
                    qint64 n;
                    if ((end = shortInteger(p, e, n))) {
                        c.null.push_back(0);
                        c.ints.push_back(n);
                    }
                } else if (c.type == ftFloat) {
                    double d;
                    if ((end = shortNumber(p, e, d))) {
                        c.null.push_back(0);
                        c.numbers.push_back(d);
                    }
                } else {
                    // A text column never changes type, so its field is coded directly.
                    end = static_cast<const char *>(std::memchr(p, ',', size_t(e - p)));
                    if (!end)
                        end = e;
                    c.null.push_back(0);
                    c.codes.push_back(c.texts.codeOf(std::string_view(p, size_t(end - p))));
                }
            }
            if (!end) {
                end = static_cast<const char *>(std::memchr(p, ',', size_t(e - p)));
                if (!end)
                    end = e;
                take(c, std::string_view(p, size_t(end - p)), row);
            }
            // Moves past the comma, or stays at e so that later columns read as empty.
            p = end < e ? end + 1 : e;
        }
    });
    // Columns that turned to text late: their first rows again, as text.
    std::vector<size_t> late;
    for (size_t k = 0; k < cols.size(); ++k)
        if (cols[k].type == ftString && cols[k].textFrom > 0)
            late.push_back(k);
    if (read && !late.empty()) {
        // next starts at -1 for the header and becomes 0 after it. Empty lines leave it unchanged.
        qint64 next = -1;   // the header's
        Fields fields;
        read = forEachLine(f, [&](std::string_view text) {
            if (next < 0 || text.empty()) {
                next = std::max<qint64>(next, 0);
                return;
            }
            const qint64 row = next++;
            splitFields(text, fields);
            for (const size_t k : late) {
                Column &c = cols[k];
                // Only rows before textFrom whose field was not empty get a code; null rows keep
                // their 0.
                if (row < c.textFrom && k < fields.size() && !fields[k].empty())
                    c.codes[size_t(row)] = c.texts.codeOf(fields[k]);
            }
        });
    }
    // Covers a read failure in either pass.
    if (!read) {
        error = QStringLiteral("Não foi possível ler \"%1\": %2").arg(path, f.errorString());
        return nullptr;
    }
    auto out = std::make_unique<MemoryRowSource>();
    for (size_t k = 0; k < cols.size(); ++k) {
        Column &c = cols[k];
        const QString &name = names[qsizetype(k)];
        if (c.type == ftInteger) {
            out->addIntegerColumn(name, std::move(c.ints), std::move(c.null));
        } else if (c.type == ftFloat) {
            out->addNumberColumn(name, std::move(c.numbers), std::move(c.null));
        } else {
            std::vector<QString> texts;
            texts.reserve(size_t(c.texts.count()));
            // The spellings are converted in code order, so each code indexes the texts vector.
            for (std::int32_t code = 0; code < c.texts.count(); ++code) {
                const std::string_view t = c.texts.text(code);
                texts.push_back(QString::fromUtf8(t.data(), qsizetype(t.size())));
            }
            out->addTextColumn(name, std::move(c.codes), std::move(texts), std::move(c.null));
        }
        // Releases what remains of the column, its spellings included, before the next column is
        // converted.
        c = Column();
    }
    return out;
}

QString pathCaption(const TGridInfo &g, const TLabelNode *leaf)
{
    if (!leaf)
        return QStringLiteral("(todos)");
    QStringList parts;
    for (const TLabelNode *l = leaf; l; l = l->Parent)
        parts.prepend(g.LabelCaption(l));
    return parts.join(QStringLiteral(" / "));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usageError(QStringLiteral("falta o arquivo CSV."));
    // --help or -h anywhere on the line wins, even over other mistakes.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << usageText();
        return 0;
    }
    if (args[1].startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("o primeiro argumento é o arquivo CSV, não \"%1\".").arg(args[1]));
    QStringList rowDims, colDims, sums, expand, formulas;
    // The defaults give function 0 with subfunction 0.
    QList<int> functions{0}, subs{0};
    int limit = 60;
    QString problem;
    // The loop stops at the first problem recorded.
    for (int i = 2; i < args.size() && problem.isEmpty(); ++i) {
        const QString a = args[i];
        // Takes the following argument as this option's value. At the end of the line it records
        // the problem and returns an empty string.
        auto next = [&] {
            if (i + 1 < args.size())
                return args[++i];
            problem = QStringLiteral("falta o valor de %1.").arg(a);
            return QString();
        };
        // Each comma-separated value must lie in 0..count-1. A bad value is still appended, but
        // the problem it sets stops the loop.
        auto ints = [&](const QString &s, int count) {
            QList<int> out;
            for (const QString &p : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const int v = p.trimmed().toInt(&ok);
                if (!ok || v < 0 || v >= count)
                    problem = QStringLiteral("%1 %2: \"%3\" não é um número de 0 a %4.").arg(a, s, p).arg(count - 1);
                out << v;
            }
            return out;
        };
        // --rows, --cols, --sums, --functions and --subs replace an earlier value; --expand and
        // --formula add to the list.
        if (a == QLatin1String("--rows")) rowDims = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--cols")) colDims = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--sums")) sums = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--functions")) functions = ints(next(), FunctionCount);
        else if (a == QLatin1String("--subs")) subs = ints(next(), SubFunctionCount);
        else if (a == QLatin1String("--expand")) expand << next();
        else if (a == QLatin1String("--formula")) formulas << next();
        else if (a == QLatin1String("--limit")) {
            bool ok = false;
            const QString v = next();
            limit = v.toInt(&ok);
            // The isEmpty() test keeps next()'s "missing value" message from being replaced. A
            // limit of 0 is allowed and prints no rows.
            if (problem.isEmpty() && (!ok || limit < 0))
                problem = QStringLiteral("--limit %1: use um número de linhas.").arg(v);
        } else {
            problem = QStringLiteral("opção desconhecida: %1").arg(a);
        }
    }
    if (!problem.isEmpty())
        return usageError(problem);
    // The name before '=' must not be empty: indexOf gives 0 for "=x" and -1 when there is no '='.
    for (const QString &f : formulas)
        if (f.indexOf(QLatin1Char('=')) <= 0)
            return usageError(QStringLiteral("--formula \"%1\": use \"Nome=expressão\".").arg(f));

    QString error;
    auto src = loadCsv(args[1], error);
    if (!src)
        return failure(error);
    // Every field named on the command line must be a column of the file: an unknown
    // name would otherwise leave the cube without that dimension, silently.
    QStringList columns;
    for (int c = 0; c < src->fieldCount(); ++c)
        columns << src->field(c).name;
    // Names match case-insensitively after trimming and are replaced with the file's own spelling.
    // Formula names are not checked here.
    for (QStringList *list : {&rowDims, &colDims, &sums, &expand})
        for (QString &name : *list) {
            const QString wanted = name.trimmed();
            const auto found = std::find_if(columns.cbegin(), columns.cend(), [&](const QString &c) {
                return c.compare(wanted, Qt::CaseInsensitive) == 0;
            });
            if (found == columns.cend())
                return failure(QStringLiteral("campo desconhecido: \"%1\". Campos do arquivo: %2.")
                                   .arg(name, columns.join(QStringLiteral(", "))));
            name = *found;
        }
    TPivotCube cube;
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cube.SetOptions(o);
    cube.SetDataSet(src.get());
    TGridInfo grid;
    try {
        // From here the calls run in this order: map sync, row and column dimensions, summaries,
        // activation, then the grid and its summary settings.
        cube.SyncDimensionMap();
        for (const QString &d : rowDims)
            if (!cube.SetFieldAsDimension(d, dgRow))
                return failure(QStringLiteral("o campo \"%1\" não pode ir nas linhas.").arg(d));
        for (const QString &d : colDims)
            if (!cube.SetFieldAsDimension(d, dgCol))
                return failure(QStringLiteral("o campo \"%1\" não pode ir nas colunas.").arg(d));
        for (const QString &s : sums)
            if (!cube.SetFieldAsSummary(s))
                return failure(QStringLiteral("o campo \"%1\" não pode ser somado.").arg(s));
        cube.SetActive(true);
        grid.SetCube(&cube);
        // Each summary is first switched off, then every function × subfunction pair named is made
        // visible. For example, "--functions 0,5 --subs 0,3" gives four data columns per summary.
        for (int i = 0; i < grid.SummarySettings().Count(); ++i) {
            TSummaryInfo *item = grid.SummarySettings().Items(i);
            item->SetVisible(false);
            for (int f : functions)
                for (int s : subs)
                    item->Functions[size_t(f)].Sub[size_t(s)].Visible = true;
        }
        for (const QString &f : formulas) {
            // Splits at the first '=', so the expression may itself contain '='.
            const int eq = int(f.indexOf(QLatin1Char('=')));
            TSummaryInfo *item = grid.SummarySettings().AddCalculated(f.left(eq).trimmed(), f.mid(eq + 1));
            // A formula that does not parse would show blank cells: say why instead.
            try {
                // The parser is built only to check the formula; its EParseError is reported with
                // exit code 1.
                TFormulaParser check(item->Formula(), &grid.SummarySettings(), item);
            } catch (const EParseError &e) {
                return failure(QStringLiteral("fórmula \"%1\" inválida: %2").arg(f, e.mensagem()));
            }
        }
        grid.SummariesChanged(false);
        // An --expand field that has no dimension state, for example one on neither rows nor
        // columns, is passed over.
        for (const QString &e : expand)
            if (TDimensionState *st = grid.DimStates().FindByName(e))
                grid.ExpandAll(st);
    } catch (const ombrix::Erro &e) {
        return failure(e.mensagem());
    }
    QTextStream out(stdout);
    // Column headers: one line per data column.
    const int per = grid.DataColumnsPerLeaf();
    QStringList heads;
    for (int c = 0; c < grid.DataColumnCount() && per > 0; ++c) {
        int si = 0, sub = 0, fn = 0;
        // Fills in the summary settings index, the subfunction and the function of data column c.
        grid.GetColumnSummary(c, si, sub, fn);
        const TSummaryInfo *item = grid.SummarySettings().FindBySettingsIndex(si);
        heads << QStringLiteral("%1 | %2 %3 %4").arg(pathCaption(grid, grid.DataColumnLeaf(c)),
                                                     item ? item->DisplayName : QString(),
                                                     FunctionName(TFunction(fn)), SubFunctionName(sub));
    }
    out << "colunas:\n";
    for (int c = 0; c < heads.size(); ++c)
        out << "  [" << c << "] " << heads[c] << '\n';
    out << "linhas: " << grid.RowLeafCount() << '\n';
    // Only the first limit rows are printed, but the count above is the full one.
    for (int r = 0; r < grid.RowLeafCount() && r < limit; ++r) {
        out << pathCaption(grid, grid.RowLeaf(r)).leftJustified(36);
        for (int c = 0; c < grid.DataColumnCount(); ++c) {
            double v = 0;
            // A cell without a value prints blank; the others use two decimals, right-aligned in
            // 14 characters.
            out << (grid.GetDataCellValue(r, c, v) ? QString::number(v, 'f', 2) : QString()).rightJustified(14);
        }
        out << '\n';
    }
    return 0;
}
