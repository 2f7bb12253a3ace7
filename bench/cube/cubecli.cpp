// Loads a CSV, builds a cube and prints a pivot as text (the usage text below says how).
// Numbers in the CSV use "." as decimal point; empty fields are nulls.
// Exit codes: 0 done, 1 the file or the cube failed, 2 the command line is wrong.
#include "cube/xhformula.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"
#include "platform/dataset/column.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <charconv>
#include <functional>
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

QString usageText()
{
    QString functions, subs;
    for (int f = 0; f < FunctionCount; ++f)
        functions += QStringLiteral("                        %1 %2\n").arg(f, 2).arg(FunctionName(TFunction(f)));
    for (int s = 0; s < SubFunctionCount; ++s)
        subs += QStringLiteral("                        %1 %2\n").arg(s, 2).arg(SubFunctionName(s));
    return QString::fromUtf8(Usage).arg(functions, subs);
}

int usageError(const QString &problem)
{
    QTextStream err(stderr);
    err << "Erro: " << problem << "\n\n" << usageText();
    return 2;
}

int failure(const QString &problem)
{
    QTextStream(stderr) << "Erro: " << problem << "\n";
    return 1;
}

// The records of a CSV file, read in blocks: `header` receives the first line's
// fields, then `record` every later non-empty line's fields (views into a buffer
// valid during the call). Lines end at "\n" or "\r\n"; a UTF-8 mark is skipped.
using Fields = std::vector<std::string_view>;
bool forEachRecord(QFile &f, const std::function<void(const Fields &)> &header,
                   const std::function<void(qint64, const Fields &)> &record)
{
    if (!f.seek(0))
        return false;
    std::string buf;
    Fields fields;
    qint64 line = -1, row = 0;
    bool first = true;
    auto split = [&](std::string_view text) {
        fields.clear();
        size_t from = 0;
        for (;;) {
            const size_t comma = text.find(',', from);
            fields.push_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
    };
    auto take = [&](std::string_view text) {
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (++line == 0) {
            split(text);
            header(fields);
        } else if (!text.empty()) {
            split(text);
            record(row++, fields);
        }
    };
    constexpr qint64 block = qint64(1) << 20;
    size_t start = 0;
    for (;;) {
        buf.erase(0, start);
        start = 0;
        const size_t had = buf.size();
        buf.resize(had + size_t(block));
        const qint64 got = f.read(buf.data() + had, block);
        if (got < 0)
            return false;
        buf.resize(had + size_t(got));
        if (first && buf.size() >= 3 && buf.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            buf.erase(0, 3);
            first = false;
        } else if (first && (buf.size() >= 3 || got == 0)) {
            first = false;
        }
        size_t nl;
        while ((nl = buf.find('\n', start)) != std::string::npos) {
            take(std::string_view(buf).substr(start, nl - start));
            start = nl + 1;
        }
        if (got == 0) {
            if (start < buf.size() || line < 0)
                take(std::string_view(buf).substr(start));
            return true;
        }
    }
}

// Strict forms read directly; anything else goes through QString's own
// conversions, so that every value is taken as QString would take it.
bool parseInteger(std::string_view v, qint64 &out)
{
    const bool minus = !v.empty() && v[0] == '-';
    const std::string_view digits = v.substr(minus ? 1 : 0);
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
    bool ok = false;
    out = QString::fromUtf8(v.data(), qsizetype(v.size())).toDouble(&ok);
    return ok;
}

// The CSV in typed columns, read in one pass: a column is integer until a value
// is no integer, then number until a value is no number, then text. A column that
// turns to text after its first rows has those rows read again as text.
std::unique_ptr<MemoryRowSource> loadCsv(const QString &path, QString &error)
{
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        error = QFileInfo::exists(path) ? QStringLiteral("\"%1\" não é um arquivo.").arg(path)
                                        : QStringLiteral("Arquivo não encontrado: \"%1\".").arg(path);
        return nullptr;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Não foi possível ler \"%1\": %2").arg(path, f.errorString());
        return nullptr;
    }
    struct Column {
        TFieldType type = ftInteger;
        qint64 textFrom = 0;   // rows before it still to be read as text
        ombrix::dataset::cellmemory::Vector<qint64> ints;
        ombrix::dataset::cellmemory::Vector<double> numbers;
        ombrix::dataset::cellmemory::Vector<std::int32_t> codes;
        ombrix::dataset::cellmemory::Vector<std::uint8_t> null;
        QHash<QByteArray, std::int32_t> codeOfText;
        std::vector<QString> texts;   // by code
    };
    QStringList names;
    std::vector<Column> cols;
    auto codeOf = [&](Column &c, std::string_view v) {
        const QByteArray raw = QByteArray::fromRawData(v.data(), qsizetype(v.size()));
        auto it = c.codeOfText.constFind(raw);
        if (it != c.codeOfText.constEnd())
            return it.value();
        const auto code = std::int32_t(c.texts.size());
        c.texts.push_back(QString::fromUtf8(raw));
        c.codeOfText.insert(QByteArray(v.data(), qsizetype(v.size())), code);
        return code;
    };
    auto header = [&](const Fields &fields) {
        for (const std::string_view name : fields)
            names << QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed();
        cols.resize(size_t(names.size()));
    };
    qint64 rows = 0;
    auto record = [&](qint64 row, const Fields &fields) {
        rows = row + 1;
        for (size_t k = 0; k < cols.size(); ++k) {
            Column &c = cols[k];
            const std::string_view v = k < fields.size() ? fields[k] : std::string_view();
            c.null.push_back(v.empty());
            if (c.type == ftInteger) {
                qint64 n = 0;
                if (v.empty() || parseInteger(v, n)) {
                    c.ints.push_back(n);
                    continue;
                }
                c.type = ftFloat;
                c.numbers.assign(c.ints.begin(), c.ints.end());
                c.ints = {};
            }
            if (c.type == ftFloat) {
                double d = 0;
                if (v.empty() || parseNumber(v, d)) {
                    c.numbers.push_back(d);
                    continue;
                }
                c.type = ftString;
                c.textFrom = row;
                c.numbers = {};
                c.codes.assign(size_t(row), 0);
            }
            c.codes.push_back(v.empty() ? 0 : codeOf(c, v));
        }
    };
    bool read = forEachRecord(f, header, record);
    // Columns that turned to text late: their first rows again, as text.
    std::vector<int> late;
    for (size_t k = 0; k < cols.size(); ++k)
        if (cols[k].type == ftString && cols[k].textFrom > 0)
            late.push_back(int(k));
    if (read && !late.empty())
        read = forEachRecord(f, [](const Fields &) {}, [&](qint64 row, const Fields &fields) {
            for (const int k : late) {
                Column &c = cols[size_t(k)];
                if (row < c.textFrom && size_t(k) < fields.size() && !fields[size_t(k)].empty())
                    c.codes[size_t(row)] = codeOf(c, fields[size_t(k)]);
            }
        });
    if (!read) {
        error = QStringLiteral("Não foi possível ler \"%1\": %2").arg(path, f.errorString());
        return nullptr;
    }
    auto out = std::make_unique<MemoryRowSource>();
    for (size_t k = 0; k < cols.size(); ++k)
        out->addColumn(names[qsizetype(k)], cols[k].type);
    out->resizeRows(rows);
    for (size_t k = 0; k < cols.size(); ++k) {
        Column &c = cols[k];
        const int col = int(k);
        std::vector<std::int32_t> codeMap;
        for (const QString &text : c.texts)
            codeMap.push_back(out->textCode(col, text));
        for (qint64 r = 0; r < rows; ++r) {
            if (c.null[size_t(r)])
                out->setNull(r, col);
            else if (c.type == ftInteger)
                out->setInt(r, col, c.ints[size_t(r)]);
            else if (c.type == ftFloat)
                out->setDouble(r, col, c.numbers[size_t(r)]);
            else
                out->setTextCode(r, col, codeMap[size_t(c.codes[size_t(r)])]);
        }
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
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << usageText();
        return 0;
    }
    if (args[1].startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("o primeiro argumento é o arquivo CSV, não \"%1\".").arg(args[1]));
    QStringList rowDims, colDims, sums, expand, formulas;
    QList<int> functions{0}, subs{0};
    int limit = 60;
    QString problem;
    for (int i = 2; i < args.size() && problem.isEmpty(); ++i) {
        const QString a = args[i];
        auto next = [&] {
            if (i + 1 < args.size())
                return args[++i];
            problem = QStringLiteral("falta o valor de %1.").arg(a);
            return QString();
        };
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
            if (problem.isEmpty() && (!ok || limit < 0))
                problem = QStringLiteral("--limit %1: use um número de linhas.").arg(v);
        } else {
            problem = QStringLiteral("opção desconhecida: %1").arg(a);
        }
    }
    if (!problem.isEmpty())
        return usageError(problem);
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
        for (int i = 0; i < grid.SummarySettings().Count(); ++i) {
            TSummaryInfo *item = grid.SummarySettings().Items(i);
            item->SetVisible(false);
            for (int f : functions)
                for (int s : subs)
                    item->Functions[size_t(f)].Sub[size_t(s)].Visible = true;
        }
        for (const QString &f : formulas) {
            const int eq = int(f.indexOf(QLatin1Char('=')));
            TSummaryInfo *item = grid.SummarySettings().AddCalculated(f.left(eq).trimmed(), f.mid(eq + 1));
            // A formula that does not parse would show blank cells: say why instead.
            try {
                TFormulaParser check(item->Formula(), &grid.SummarySettings(), item);
            } catch (const EParseError &e) {
                return failure(QStringLiteral("fórmula \"%1\" inválida: %2").arg(f, e.mensagem()));
            }
        }
        grid.SummariesChanged(false);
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
    for (int r = 0; r < grid.RowLeafCount() && r < limit; ++r) {
        out << pathCaption(grid, grid.RowLeaf(r)).leftJustified(36);
        for (int c = 0; c < grid.DataColumnCount(); ++c) {
            double v = 0;
            out << (grid.GetDataCellValue(r, c, v) ? QString::number(v, 'f', 2) : QString()).rightJustified(14);
        }
        out << '\n';
    }
    return 0;
}
