// Evaluates an expression against one record given on the command line:
//   ombrix_avaliar "COLUNA1 * 2 + LENGTH(NOME)" COLUNA1=21 NOME=Ana
// --help prints the usage with the operators and the registered functions (exit 0).

#include "core/qvufnger_geral.h"
#include "platform/fmt/formatfloat.h"
#include "query/qvuexpre.h"
#include "query/qvuexpre_aux.h"

#include <QDate>
#include <QRegularExpression>
#include <QTextStream>

using namespace ombrix::query;

namespace {

// usage() appends one line per registered function after the last line, "Funções registradas:".
const char *const Usage =
    "Uso: ombrix_avaliar \"<expressão>\" [CAMPO=valor ...]\n"
    "     ombrix_avaliar --help\n"
    "Avalia a expressão sobre um registro com os campos informados.\n"
    "\n"
    "Campos. O tipo de um campo pode ser dado após dois-pontos:\n"
    "  CAMPO:I=10            inteiro\n"
    "  CAMPO:F=2.5           real (ponto ou vírgula decimal)\n"
    "  CAMPO:S=texto         texto\n"
    "  CAMPO:B=true          lógico (true/false)\n"
    "  CAMPO:D=31/12/2024    data, com hora opcional (\"31/12/2024 10:30\")\n"
    "Sem tipo: inteiro, real, data dd/mm/aaaa, true/false, ou texto.\n"
    "Nulos: um tipo com o valor vazio dá um campo nulo desse tipo (CAMPO:I= inteiro nulo,\n"
    "CAMPO:D= data nula); CAMPO:N é um campo nulo sem tipo. Um nulo é lido como 0 ou como\n"
    "texto vazio, conforme o tipo. Sem tipo, CAMPO= é um texto vazio.\n"
    "O registro se chama REGISTRO (REGISTRO.CAMPO também vale); [CAMPO] aceita nomes com\n"
    "espaços.\n"
    "\n"
    "Operadores, do que liga menos ao que liga mais:\n"
    "  =  <>  <  <=  >  >=   comparação\n"
    "  ~  !~                 semelhante / não semelhante a um padrão de texto:\n"
    "                        'abc%' começa com abc, '%abc%' contém abc, sem % é igual\n"
    "  +  -  OR              soma, subtração (e junção de textos com +), ou lógico\n"
    "  *  /  AND             multiplicação, divisão, e lógico\n"
    "  -x  NOT x             troca de sinal, negação lógica\n"
    "  ( )                   agrupamento; 'texto' entre aspas simples\n"
    "Operadores do mesmo nível são avaliados da esquerda para a direita.\n"
    "\n"
    "Funções registradas:\n";

// The usage: the fixed text, then one line per function of the registry (call form and
// description, as the function library describes them).
QString usage()
{
    // The fixed text is read as UTF-8 because it holds accented characters.
    QString text = QString::fromUtf8(Usage);
    const TPSFunctionLibrary &library = FunctionLibrary();
    for (int i = 0; i < library.Count(); ++i) {
        const TPSLibraryEntry *entry = library.GetEntry(i);
        // The listing stops at the first index with no entry.
        if (!entry)
            break;
        // A description of the form "call | text" is split at the first bar: the left part is the
        // call form shown, the right part the explanation. Without a bar, the function's name is
        // the form and the whole description is the explanation.
        const qsizetype bar = entry->Description.indexOf(u'|');
        const QString form = bar < 0 ? entry->Name : entry->Description.left(bar).trimmed();
        const QString description = bar < 0 ? entry->Description.trimmed() : entry->Description.mid(bar + 1).trimmed();
        // A field width of -28 left-aligns the form in 28 columns; an empty form falls back to the
        // name.
        text += QStringLiteral("  %1").arg(form.isEmpty() ? entry->Name : form, -28);
        if (!description.isEmpty())
            text += QLatin1Char(' ') + description;
        text += QLatin1Char('\n');
    }
    return text;
}

// Maps a result kind to its label; names must stay in the order of TPSEvKind up to ekError, and
// any larger kind prints as "ERROR".
const char *kindName(TPSEvKind k)
{
    static const char *const names[] = {"INTEGER", "FLOAT", "STRING", "BOOLEAN", "ERROR"};
    return names[k <= ekError ? k : ekError];
}

// Turns one "NAME[:T]=value" argument into a field of row; on false, problem holds the message to
// print.
bool parseField(const QString &arg, TPSEvRecord &row, QString &problem)
{
    // The split is at the first "=", so "X=a=b" gives the name X and the text "a=b"; without "=",
    // the whole argument is the name and the text is empty.
    const qsizetype eq = arg.indexOf(u'=');
    QString name = eq < 0 ? arg : arg.left(eq);
    const QString text = eq < 0 ? QString() : arg.mid(eq + 1);
    QChar type;
    const qsizetype colon = name.lastIndexOf(u':');
    // A type letter is taken only when the colon is the next-to-last character and not the first:
    // "VALOR:I" gives VALOR with type I, while "A:BC" stays a plain name.
    if (colon > 0 && colon == name.size() - 2) {
        type = name.back().toUpper();
        name.truncate(colon);
    }
    if (name.isEmpty()) {
        problem = QStringLiteral("campo sem nome: ") + arg;
        return false;
    }
    const QDate today = QDate::currentDate();
    double serial = 0.0;
    // Up to 9 digits, so toInt cannot overflow: "1234567890" fails here, has no separator for the
    // float pattern, and ends up as text.
    static const QRegularExpression intRe(QStringLiteral("^[+-]?\\d{1,9}$"));
    // A separator with at least one digit before it is required: "2.5", "2," and "1,5e3" match,
    // ".5" does not.
    static const QRegularExpression floatRe(QStringLiteral("^[+-]?\\d+[.,]\\d*([eE][+-]?\\d+)?$"));
    auto asFloat = [&](double &v) {
        QString t = text;
        // Dots become commas before TextoParaNumero, so both decimal separators are accepted; a
        // conversion failure surfaces as EConvertError and gives false.
        t.replace(u'.', u',');
        try {
            v = TextoParaNumero(t);
            return true;
        } catch (const EConvertError &) {
            return false;
        }
    };
    // Untyped values are tried in order: integer, real, date (only when the text has a "/"),
    // true/false, and text otherwise, so "CAMPO=" is an empty text.
    if (type.isNull()) {
        double v = 0.0;
        if (intRe.match(text).hasMatch())
            row.AddField(name, TPSEvFieldType::Integer, text.toInt());
        else if (floatRe.match(text).hasMatch() && asFloat(v))
            row.AddField(name, TPSEvFieldType::Float, v);
        else if (text.contains(u'/') && aux::TextToDateTime(text, today, serial))
            row.AddField(name, TPSEvFieldType::DateTime, serial);
        else if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                 || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            row.AddField(name, TPSEvFieldType::Boolean, text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        else
            row.AddField(name, TPSEvFieldType::String, text);
        return true;
    }
    switch (type.unicode()) {
    case u'I': {
        bool ok = false;
        const int v = text.toInt(&ok);
        // With :I, empty text gives a null integer, while a non-empty text that is not a number,
        // such as "abc", is an error.
        if (!ok && !text.isEmpty()) {
            problem = QStringLiteral("inteiro inválido: ") + arg;
            return false;
        }
        row.AddField(name, TPSEvFieldType::Integer, text.isEmpty() ? QVariant() : QVariant(v));
        return true;
    }
    case u'F': {
        double v = 0.0;
        if (!text.isEmpty() && !asFloat(v)) {
            problem = QStringLiteral("número inválido: ") + arg;
            return false;
        }
        row.AddField(name, TPSEvFieldType::Float, text.isEmpty() ? QVariant() : QVariant(v));
        return true;
    }
    // Text is kept as given; an empty value is an empty text, not a null.
    case u'S':
        row.AddField(name, TPSEvFieldType::String, text);
        return true;
    // Any text other than "true" (any case), such as "yes", gives false; only empty text gives
    // null.
    case u'B':
        row.AddField(name, TPSEvFieldType::Boolean,
                     text.isEmpty() ? QVariant() : QVariant(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0));
        return true;
    case u'D':
        if (!text.isEmpty() && !aux::TextToDateTime(text, today, serial)) {
            problem = QStringLiteral("data inválida: ") + arg;
            return false;
        }
        row.AddField(name, TPSEvFieldType::DateTime, text.isEmpty() ? QVariant() : QVariant(serial));
        return true;
    // A null field of no stated type, added as a String field; any text after "=" is ignored.
    case u'N':
        row.AddField(name, TPSEvFieldType::String, QVariant());
        return true;
    default:
        problem = QStringLiteral("tipo desconhecido: ") + arg;
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // --help or -h writes the usage to stdout with exit 0; no argument at all writes it to stderr
    // with exit 2.
    if (argc >= 2
        && (QString::fromLocal8Bit(argv[1]) == QLatin1String("--help")
            || QString::fromLocal8Bit(argv[1]) == QLatin1String("-h"))) {
        out << usage();
        return 0;
    }
    if (argc < 2) {
        err << usage();
        return 2;
    }
    const QString expression = QString::fromLocal8Bit(argv[1]);
    TPSEvRecord row(QStringLiteral("REGISTRO"));
    // Fields are added in argument order, and the first bad one ends the run with exit 2.
    for (int i = 2; i < argc; ++i) {
        QString problem;
        if (!parseField(QString::fromLocal8Bit(argv[i]), row, problem)) {
            err << "Erro: " << problem << "\n";
            return 2;
        }
    }
    // The evaluator sees a list holding only the one record.
    TPSEvDatasetList list{&row};
    TPSEvaluator ev;
    ev.Datasets = &list;
    auto showPosition = [&](int position, const QString &message) {
        err << "Erro de sintaxe na posição " << position << ": " << message << "\n";
        err << "  " << expression << "\n";
        // The caret goes under the character at a 1-based position: position 5 gives 4 spaces
        // after the same two-space indent as the expression. Positions of 0 or less put it at the
        // first column.
        err << "  " << QString(qMax(0, position - 1), u' ') << "^\n";
    };
    try {
        ev.SetExpression(expression);
    } catch (const TPSEvConvertError &e) {
        showPosition(e.Position, e.mensagem());
        return 2;
    }
    // A parse error found this way is printed, but evaluation still goes ahead; the exit code then
    // comes from the kind of the result.
    if (ev.HasParseError())
        showPosition(ev.ErrorPosition(), ev.ErrorMessage());
    TPSEvResult r;
    try {
        ev.Evaluate(r);
    } catch (const TPSEvFloatError &e) {
        err << "Erro de ponto flutuante: " << e.mensagem() << "\n";
        return 1;
    }
    out << "Tipo: " << kindName(r.Kind) << "\n";
    switch (r.Kind) {
    case ekInteger: out << "Valor: " << r.IntValue << "\n"; break;
    case ekFloat: out << "Valor: " << ombrix::fmt::FloatToStrGeneral(r.FloatValue) << "\n"; break;
    case ekString: out << "Valor: " << r.StringValue << "\n"; break;
    case ekBoolean: out << "Valor: " << (r.BoolValue ? "True" : "False") << "\n"; break;
    // An error result prints only its type line.
    default: break;
    }
    // Exit 1 means the expression evaluated to an error; any other kind gives 0.
    return r.Kind == ekError ? 1 : 0;
}
