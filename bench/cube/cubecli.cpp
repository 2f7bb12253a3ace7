// Loads a CSV, builds a cube and prints a pivot as text (the usage text below says how).
// Numbers in the CSV use "." as decimal point; empty fields are nulls.
// Exit codes: 0 done, 1 the file or the cube failed, 2 the command line is wrong.
#include "cube/xhformula.h"
#include "cube/xhgridinfo.h"
#include "cube/xhpivotcube.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>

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

std::unique_ptr<MemoryRowSource> loadCsv(const QString &path, QString &error)
{
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        error = QFileInfo::exists(path) ? QStringLiteral("\"%1\" não é um arquivo.").arg(path)
                                        : QStringLiteral("Arquivo não encontrado: \"%1\".").arg(path);
        return nullptr;
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("Não foi possível ler \"%1\": %2").arg(path, f.errorString());
        return nullptr;
    }
    QTextStream in(&f);
    const QStringList header = in.readLine().split(QLatin1Char(','));
    std::vector<QStringList> rows;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            rows.push_back(line.split(QLatin1Char(',')));
    }
    auto src = std::make_unique<MemoryRowSource>();
    std::vector<TFieldType> types;
    for (int c = 0; c < header.size(); ++c) {
        bool allInt = true, allNum = true;
        for (const QStringList &r : rows) {
            const QString v = c < r.size() ? r[c] : QString();
            if (v.isEmpty())
                continue;
            bool ok = false;
            v.toLongLong(&ok);
            allInt = allInt && ok;
            v.toDouble(&ok);
            allNum = allNum && ok;
        }
        types.push_back(allInt ? ftInteger : allNum ? ftFloat : ftString);
        src->addColumn(header[c].trimmed(), types.back());
    }
    src->resizeRows(qint64(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < header.size(); ++c) {
            const QString v = c < rows[r].size() ? rows[r][c] : QString();
            if (v.isEmpty())
                src->setNull(qint64(r), c);
            else if (types[size_t(c)] == ftInteger)
                src->setInt(qint64(r), c, v.toLongLong());
            else if (types[size_t(c)] == ftFloat)
                src->setDouble(qint64(r), c, v.toDouble());
            else
                src->setText(qint64(r), c, v);
        }
    return src;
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
