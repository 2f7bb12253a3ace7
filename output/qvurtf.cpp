#include "output/qvurtf.h"

#include <algorithm>
#include <vector>

namespace ombrix::relatorio {

namespace {
// Windows-1252 0x80..0x9F; the five unassigned bytes stay as their own code.
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Groups whose text is not part of the document's text.
bool destinoIgnorado(QStringView w)
{
    // Compared as whole words, so a longer word such as "headery" is not caught by "header".
    static const char *const nomes[] = {"fonttbl",   "colortbl",     "stylesheet",        "info",
                                        "pict",      "object",       "header",            "headerl",
                                        "headerr",   "headerf",      "footer",            "footerl",
                                        "footerr",   "footerf",      "listtable",         "listoverridetable",
                                        "rsidtbl",   "generator",    "themedata",         "colorschememapping",
                                        "datastore", "latentstyles", "xmlnstbl",          "filetbl",
                                        "revtbl",    "pgdsctbl",     "fldinst",           "footnote",
                                        "annotation", "atnid",       "atnauthor",         "bkmkstart",
                                        "bkmkend",   "nonshppict",   "private",           "mmathPr"};
    for (const char *n : nomes)
        if (w == QLatin1String(n))
            return true;
    return false;
}

// A control word that stands for characters.
bool textoDaPalavra(QStringView w, QString &Saida)
{
    struct Par {
        const char *Palavra;
        char16_t Texto;
    };
    // Each word yields one character: \cell and \tab give a tab, and \par, \line, \sect, \page and
    // \row give a line feed, so table rows come out as tab-separated lines.
    static const Par pares[] = {{"par", u'\n'},       {"line", u'\n'},     {"sect", u'\n'},      {"page", u'\n'},
                                {"row", u'\n'},       {"cell", u'\t'},     {"tab", u'\t'},       {"emdash", 0x2014},
                                {"endash", 0x2013},   {"lquote", 0x2018},  {"rquote", 0x2019},   {"ldblquote", 0x201C},
                                {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"emspace", u' '},    {"enspace", u' '},
                                {"qmspace", u' '}};
    for (const Par &p : pares)
        if (w == QLatin1String(p.Palavra)) {
            Saida = QChar(p.Texto);
            return true;
        }
    return false;
}

// Value of one hexadecimal digit in either case, or -1, so the \'hh reader can tell how many
// digits it consumed.
int hex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool letra(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

struct Grupo {
    bool Ignora = false;
    int Uc = 1;  // fallback characters after \uN
};
} // namespace

// Only 0x80..0x9F go through the table; every other byte keeps its own code point.
QChar CaractereCp1252(unsigned char Byte)
{
    if (Byte >= 0x80 && Byte < 0xA0)
        return QChar(kCp1252[Byte - 0x80]);
    return QChar(char16_t(Byte));
}

bool EhRtf(const QString &Texto)
{
    qsizetype i = 0;
    while (i < Texto.size() && Texto.at(i).isSpace())
        ++i;
    // Leading whitespace is skipped, then the text must begin with "{\rtf" exactly, case included:
    // "{\rtf1" passes, " {\RTF" does not.
    return QStringView(Texto).mid(i).startsWith(QLatin1String("{\\rtf"));
}

// Only the first 64 bytes are read, as Latin-1, which is enough for an ASCII signature after
// blanks.
bool EhRtf(const QByteArray &Bytes) { return EhRtf(QString::fromLatin1(Bytes.left(64))); }

QString TextoDeRtf(const QString &Rtf, const TLimitesRtf &Limites)
{
    if (!EhRtf(Rtf))
        return Rtf;
    const QStringView s(Rtf);
    const qsizetype n = s.size();
    QString saida;
    std::vector<Grupo> pilha{Grupo{}};
    int excedentes = 0;     // groups opened beyond the depth limit
    int pendentes = 0;      // fallback characters still to skip after \uN
    bool inicioGrupo = false;  // nothing read yet in the group just opened
    auto emita = [&](QChar c) {
        if (pendentes > 0) {
            --pendentes;
            return;
        }
        if (!pilha.back().Ignora && saida.size() < Limites.TamanhoMaximo)
            saida.append(c);
    };
    qsizetype i = 0;
    // Stops as soon as the output is full, so the rest of a huge input is never scanned.
    while (i < n && saida.size() < Limites.TamanhoMaximo) {
        const QChar c = s[i];
        if (c == u'{') {
            ++i;
            pendentes = 0;
            // Once the stack holds more than ProfundidadeMaxima entries, further opening braces
            // are only counted, and their text is read under the enclosing group's state.
            if (int(pilha.size()) > Limites.ProfundidadeMaxima) {
                ++excedentes;
                continue;
            }
            pilha.push_back(pilha.back());
            inicioGrupo = true;
            continue;
        }
        if (c == u'}') {
            ++i;
            pendentes = 0;
            inicioGrupo = false;
            // A closing brace first matches a counted deep group, so the stack stays in step with
            // the braces that did push.
            if (excedentes > 0)
                --excedentes;
            else if (pilha.size() > 1)
                pilha.pop_back();
            // A closing brace too many is ignored.
            continue;
        }
        if (c != u'\\') {
            ++i;
            inicioGrupo = false;
            // Raw CR and LF are only source layout; a line break must come from \par, \line or a
            // backslash before the newline.
            if (c != u'\r' && c != u'\n')
                emita(c);
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= n)
            break;
        const QChar d = s[i];
        // \* counts only as the first thing after "{", so the flag is captured before this control
        // clears it.
        const bool comecoDoGrupo = inicioGrupo;
        inicioGrupo = false;
        if (!letra(d)) {
            ++i;
            switch (d.unicode()) {
            case u'\'': {
                const int a = i < n ? hex(s[i]) : -1;
                const int b = a >= 0 && i + 1 < n ? hex(s[i + 1]) : -1;
                i += (a >= 0) + (b >= 0);
                if (b >= 0)
                    emita(CaractereCp1252(static_cast<unsigned char>(a * 16 + b)));
                break;
            }
            case u'\\':
            case u'{':
            case u'}':
                emita(d);
                break;
            case u'~':
                emita(QChar(0x00A0));
                break;
            case u'_':
                emita(QChar(u'-'));
                break;
            case u'*':
                if (comecoDoGrupo)
                    pilha.back().Ignora = true;
                break;
            case u'\n':
            case u'\r':
                emita(QChar(u'\n'));
                break;
            default:  // \- (optional hyphen), \: and the rest print nothing
                break;
            }
            continue;
        }
        const qsizetype inicio = i;
        while (i < n && letra(s[i]))
            ++i;
        const QStringView palavra = s.mid(inicio, i - inicio);
        bool temNumero = false;
        qint64 numero = 0;
        bool negativo = false;
        // A minus belongs to the parameter only when a digit follows it.
        if (i < n && s[i] == u'-' && i + 1 < n && digito(s[i + 1])) {
            negativo = true;
            ++i;
        }
        const qsizetype inicioNumero = i;
        while (i < n && digito(s[i])) {
            // Only the first ten digits are added, so the value fits in qint64; further digits are
            // consumed and ignored.
            if (i - inicioNumero < 10)
                numero = numero * 10 + (s[i].unicode() - u'0');
            temNumero = true;
            ++i;
        }
        if (negativo)
            numero = -numero;
        // One space after a control word is its delimiter, not text.
        if (i < n && s[i] == u' ')
            ++i;

        if (palavra == QLatin1String("bin")) {
            // Binary data: skipped as it stands.
            i += std::min<qsizetype>(std::max<qint64>(0, numero), n - i);
            continue;
        }
        if (palavra == QLatin1String("u") && temNumero) {
            qint64 u = numero;
            if (u < 0)
                u += 65536;
            if (u >= 0 && u <= 0xFFFF) {
                // Pending fallbacks are cleared so this character itself prints; then the group's
                // Uc count of characters is skipped. A value out of range prints nothing but still
                // owes its fallback.
                pendentes = 0;
                emita(QChar(char16_t(u)));
            }
            pendentes = pilha.back().Uc;
            continue;
        }
        if (palavra == QLatin1String("uc")) {
            // Only the current group's count changes; the outer value returns at this group's "}".
            pilha.back().Uc = int(std::clamp<qint64>(numero, 0, 16));
            continue;
        }
        if (destinoIgnorado(palavra)) {
            // Marks the whole group, not just the word, so everything up to its closing brace is
            // dropped, including nested groups, which copy the flag.
            pilha.back().Ignora = true;
            continue;
        }
        QString texto;
        if (textoDaPalavra(palavra, texto)) {
            pendentes = 0;
            emita(texto.at(0));
        }
    }
    return saida;
}

QString TextoDeRtf(const QByteArray &Rtf, const TLimitesRtf &Limites)
{
    QString texto;
    // Each byte becomes exactly one character, so the reserve is exact.
    texto.reserve(Rtf.size());
    for (char b : Rtf)
        texto.append(CaractereCp1252(static_cast<unsigned char>(b)));
    return TextoDeRtf(texto, Limites);
}

} // namespace ombrix::relatorio
