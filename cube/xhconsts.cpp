/*
 * Display-text tables indexed by the engine's enumerations, with accessors that turn their UTF-8
 * text into QString. Also parses ";"-separated lists with positions counted from 1, builds
 * case-folded text keys, compares text with Brazilian Portuguese collation, and does the
 * printf-like and number formatting the messages use. The only state kept is the two collators
 * made on first use.
 */
#include "cube/xhconsts.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <cmath>

namespace ombrix::cube {

// Indexed by TFunction; the five custom functions share one text.
const std::array<const char *, FunctionCount> FunctionNames = {
    "Soma", "Contagem", "Média", "Min", "Max", "Variância", "Desvio padrão", "Desvio médio",
    "Obliquidade", "Curtose", "Mediana",
    "Função de agregação customizada", "Função de agregação customizada",
    "Função de agregação customizada", "Função de agregação customizada",
    "Função de agregação customizada"};

const std::array<const char *, SubFunctionCount> SubFunctionNames = {
    "Valor", "Rank por Linha", "Rank por Coluna", "% LINHA", "% COLUNA",
    "Compare com a linha anterior", "Compare com a coluna anterior",
    "Soma acumulativa Linha", "Soma acumulativa Coluna"};

const std::array<const char *, 4> SortTypeNames = {
    "Ordernar pela ordem do banco de dados", "Ordernar por nome",
    "Ordenar pelo nome (decrescente)", "Ordernação customizada"};

const std::array<const char *, 3> TotalAppearanceNames = {
    "Mostrar total no início", "Mostrar total no fim", "Não mostrar total"};

// Indexed by CubeMessageCode values; entries holding "%s" are meant to be filled through
// formatMessage.
const std::array<const char *, CubeMessageCount> CubeMessages = {
    "OK",
    "Não existe conexão com o banco de dados",
    "Mapa de dimensão não definido",
    "Nenhuma dimensão definida",
    "Nenhum sumário definido",
    "Não foi possível executar a query.\r\n\r\nErro original:\r\n",
    "Não foi possível conectar no banco de dados",
    "Não foi possível abrir uma fonte lookup",
    "Erro ao ler tabela lookup",
    "A tabela lookup tem um campo errado\r\nFonte Lookup: %s\r\nCampo: %s",
    "Tabela lookup vazia\r\nFonte Lookup: %s",
    "Não foi possível alocar sumário\r\nSumário: %s\r\n\r\nErro Original:\r\n",
    "Não existem dimensões carregadas",
    "Erro ao ler dados da dimensão\r\nFonte de dados: %s\r\n\r\n",
    "Fonte de dados é muito extensa",
    "Não é possível definir a tabela lookup porque o campo não é uma dimensão",
    "Não foi possível abrir o Microsoft Excel.\r\nInstale o Microsoft Office.",
    "Nenhum dado de Cubo definido.\r\nDefine a propriedade DataSet",
    "Nenhum Sumário ativo",
    "Sumário não foi encontrado",
    "Não foi possível ativar o sumário (%s)",
    "Tipo de dimensão incorreto: %s",
    "Muitas dimensões definidas. Não pode haver mais de 32 dimensões ativas no grid.",
    "Capacidade do cubo muito extensa. Diminua o número de dimensões ativas ou a capacidade de dimensões.",
    "Não é possível salvar o grid para o stream",
    "Erro lendo tabela factível"};

// std::array::at throws std::out_of_range for an index outside a table instead of reading past it.
QString FunctionName(TFunction f) { return QString::fromUtf8(FunctionNames.at(f)); }
QString SubFunctionName(int number) { return QString::fromUtf8(SubFunctionNames.at(number)); }
QString TotalAppearanceName(TTotalAppearance t) { return QString::fromUtf8(TotalAppearanceNames.at(t)); }
QString SortTypeName(TDimSortType t) { return QString::fromUtf8(SortTypeNames.at(t)); }
QString CubeMessage(int code) { return QString::fromUtf8(CubeMessages.at(code)); }

// Only code points up to 32 (space and the ASCII controls) are trimmed; other Unicode blanks stay
// in the item.
static bool isBlankOrControl(QChar c) { return c.unicode() <= 32; }

QString NextListItem(const QString &list, int &position)
{
    // Example with "a; b;c": from 1 the scan stops at the ";" in position 2, giving "a" and
    // position 3. From 3 it gives "b" (trimmed) and position 6. From 6 it runs off the end, giving
    // "c" and position 8. A start past the end gives an empty item.
    const int start = position;  // 1-based
    int i = start;
    while (i <= list.size() && list.at(i - 1) != QLatin1Char(';'))
        ++i;
    QString item = list.mid(start - 1, i - start);
    int a = 0, b = item.size();
    while (a < b && isBlankOrControl(item.at(a)))
        ++a;
    while (b > a && isBlankOrControl(item.at(b - 1)))
        --b;
    position = i + 1;
    return item.mid(a, b - a);
}

int ListItemPosition(const QString &item, const QString &list)
{
    // Each NextListItem call moves position forward by at least one, so the loop ends. The
    // returned position is where the segment starts, before its blanks are trimmed. An empty item
    // matches an empty segment such as the one between ";;".
    int position = 1;
    while (position <= list.size()) {
        const int at = position;
        if (NextListItem(list, position) == item)
            return at;
    }
    return -1;
}

// Case folding alone, with no Unicode normalization; the hash folds the same way, so keys equal
// under textKeyEquals hash equally.
QString textKey(const QString &s) { return s.toCaseFolded(); }
bool textKeyEquals(const QString &a, const QString &b)
{
    return a.toCaseFolded() == b.toCaseFolded();
}
size_t textKeyHash(const QString &s, size_t seed) { return qHash(s.toCaseFolded(), seed); }

int localeCompare(const QString &a, const QString &b, bool caseSensitive)
{
    // Both collators are built once, on the first call; the collator's result, of any size, is
    // reduced to -1, 0 or 1.
    static const auto make = [](Qt::CaseSensitivity cs) {
        QCollator col(QLocale(QLocale::Portuguese, QLocale::Brazil));
        col.setCaseSensitivity(cs);
        return col;
    };
    static const QCollator sensitive = make(Qt::CaseSensitive);
    static const QCollator insensitive = make(Qt::CaseInsensitive);
    const int c = (caseSensitive ? sensitive : insensitive).compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString formatMessage(const char *pattern, const QStringList &args)
{
    const QString p = QString::fromUtf8(pattern);
    QString out;
    // Each "%s", "%d" or "%x" takes the next argument in turn whatever its letter. A missing
    // argument gives empty text, "%%" gives one "%", and any other "%" is copied as it is.
    // Example: "Campo: %s" with {"X"} gives "Campo: X".
    int next = 0;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('%') && i + 1 < p.size()) {
            const QChar k = p.at(i + 1);
            if (k == QLatin1Char('s') || k == QLatin1Char('d') || k == QLatin1Char('x')) {
                out += next < args.size() ? args.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
            if (k == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString formatG(double v)
{
    // Example: Qt prints 1.5e+20 as "1.5e+20", which becomes "1,5E20", and 1e-05 becomes "1E-5".
    // Without an exponent only the point is replaced.
    QString s = QString::number(v, 'g', 15);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        bool neg = exp.startsWith(QLatin1Char('-'));
        if (exp.startsWith(QLatin1Char('+')) || neg)
            exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString formatThousands(double v)
{
    // nearbyint follows the current rounding mode (ties to even by default), so 2.5 gives "2".
    // Example: 1234567.4 gives "1.234.567". A value rounding to zero from below, such as -0.4,
    // gives "0" with no sign.
    const double r = std::nearbyint(v);
    QString digits = QString::number(std::fabs(r), 'f', 0);
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits.at(i);
    }
    return (r < 0 ? QStringLiteral("-") : QString()) + out;
}

} // namespace ombrix::cube
