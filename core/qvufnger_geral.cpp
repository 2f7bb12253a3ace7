/*
 * Shared helpers: temporary files, paths, padding and searching texts, reading and writing dates
 * (dd/MM/yyyy) and numbers (comma decimal), rounding, display masks, colour names, expansion of
 * unique keys and the change flags. State lives in process-wide globals. CriaArquivoTemporario
 * records each file's base in ListaArquivosExtraidos, and ApagaArquivosExtraidos deletes those
 * files and empties the list. PosicaoParte carries ProximaParte's position from one call to the
 * next. The parsers throw EConvertError, and the key functions throw EIdUnicoInvalido.
 */
#include "core/qvufnger_geral.h"

#include "platform/fmt/formatfloat.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/machine.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>


// Errors of unique keys are marked as configuration errors.
EIdUnicoInvalido::EIdUnicoInvalido(const QString &mensagem)
    : ombrix::Erro(mensagem, ombrix::TipoErro::Configuracao)
{
}

// Bases (path without extension) of every temporary file made by CriaArquivoTemporario, kept until
// ApagaArquivosExtraidos deletes their files and clears the list.
QStringList ListaArquivosExtraidos;
// 1-based position of ProximaParte in its text, shared by every caller between calls.
int PosicaoParte = 1;
bool FormatoAlteradoFlag = false;
bool CuboAlteradoFlag = false;

namespace {

// Trim as the original platform did: every character up to blank goes at both ends.
QString aparaBrancos(const QString &s)
{
    // Characters at or below blank, control characters included, are cut at both ends: "\t a \n"
    // gives "a".
    qsizetype ini = 0;
    qsizetype fim = s.size();
    while (ini < fim && s.at(ini).unicode() <= ' ')
        ++ini;
    while (fim > ini && s.at(fim - 1).unicode() <= ' ')
        --fim;
    return s.mid(ini, fim - ini);
}

// Test hook set by defineSorteioParaTeste; while it is empty the global generator is used.
std::function<quint32()> g_sorteio;

quint32 sorteia()
{
    // Both paths give values below 9999999, so a temporary name has at most seven digits after
    // "t".
    if (g_sorteio)
        return g_sorteio() % 9999999u;
    return QRandomGenerator::global()->bounded(9999999u);
}

bool ehDigito(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// 1-based: does Sub occur in full at position Pos of Texto?
bool ocorreEm(const QString &Texto, const QString &Sub, qsizetype Pos)
{
    // Pos + size - 1 is the last position Sub would take, and it must not pass the end of Texto.
    // With "abc" and "bc", position 2 matches and 3 does not.
    if (Pos < 1 || Pos + Sub.size() - 1 > Texto.size())
        return false;
    return QStringView(Texto).mid(Pos - 1, Sub.size()) == Sub;
}

} // namespace

void ombrix::geral::defineSorteioParaTeste(std::function<quint32()> Sorteio)
{
    g_sorteio = std::move(Sorteio);
}

// ---------------------------------------------------------------------------------------
// Files, folders and paths

QString DiretorioTemporario()
{
    const QString dir = ombrix::paths::privateTempDir();
    if (!dir.isEmpty())
        return dir;
    // The private temporary folder cannot be used: a private folder under the cache.
    const QString alt = ombrix::paths::cacheDir() + QStringLiteral("tmp");
    // The fallback folder is made private before use. When that fails there is no temporary
    // folder, and callers get an empty name.
    if (ombrix::paths::ensurePrivateDir(alt))
        return alt + QLatin1Char('/');
    return {};
}

QString PastaTemporaria() { return ombrix::paths::privateTempDir(); }

QString CriaArquivoTemporario(const QString &Extensao)
{
    // The extension is appended to a bare name: it must not lead out of the folder.
    if (Extensao.contains(QLatin1Char('/')) || Extensao.contains(QLatin1Char('\\'))
        || Extensao.contains(QChar(0)))
        return {};
    const QString dir = DiretorioTemporario();
    if (dir.isEmpty())
        return {};
    // Up to 501 random names are tried. Opening fails on a name that already exists, so a clash
    // simply tries another.
    for (int tentativa = 0; tentativa < 501; ++tentativa) {
        const QString base = dir + QLatin1Char('t')
                             + QString::number(sorteia());
        const QString caminho = base + Extensao;
        QFile f(caminho);
        // NewOnly: O_CREAT | O_EXCL, so an existing name or a planted link is never used.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            f.close();
            // The base without the extension is recorded, so cleanup also removes files made
            // beside it with that base and a "." or "_" after it.
            ListaArquivosExtraidos.append(base);
            return caminho;
        }
    }
    return {};
}

int ApagaArquivosExtraidos()
{
    int apagados = 0;
    const QString temp = DiretorioTemporario();
    // Canonical paths resolve links and "..", so a stored base counts as inside only if its real
    // folder is the temporary folder or below it.
    const QString tempCanon = temp.isEmpty() ? QString() : QFileInfo(temp).canonicalFilePath();
    for (const QString &base : std::as_const(ListaArquivosExtraidos)) {
        const QFileInfo fi(base);
        const QString nome = fi.fileName();
        const QString pasta = QFileInfo(fi.absolutePath()).canonicalFilePath();
        const bool dentro = !tempCanon.isEmpty() && !pasta.isEmpty()
                            && (pasta == tempCanon || pasta.startsWith(tempCanon + QLatin1Char('/')));
        if (nome.isEmpty() || !dentro) {
            GravaLog(QStringLiteral("ApagaArquivosExtraidos - ignorado fora da pasta temporaria: ") + base);
            continue;
        }
        const QDir d(pasta);
        const QStringList arquivos = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &arq : arquivos) {
            // Base "t123" removes "t123.txt" and "t123_2.png" but not "t1234.txt".
            if (arq.startsWith(nome + QLatin1Char('.')) || arq.startsWith(nome + QLatin1Char('_'))) {
                if (QFile::remove(d.filePath(arq)))
                    ++apagados;
            }
        }
    }
    // The list is emptied even for entries that were skipped or files that could not be removed.
    ListaArquivosExtraidos.clear();
    return apagados;
}

QString IncluiBarra(const QString &Caminho)
{
    if (Caminho.endsWith(QLatin1Char('/')) || Caminho.endsWith(QLatin1Char('\\')))
        return Caminho;
    return Caminho + QLatin1Char('/');
}

QString NomeSemExtensao(const QString &Caminho)
{
    // The last separator of either kind ends the folder, and the last dot starts the extension:
    // "a/b.c.d" gives "b.c", "x" gives "x", ".ini" gives "".
    const qsizetype barra = std::max(Caminho.lastIndexOf(QLatin1Char('/')),
                                     Caminho.lastIndexOf(QLatin1Char('\\')));
    QString nome = Caminho.mid(barra + 1);
    const qsizetype ponto = nome.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0)
        nome.truncate(ponto);
    return nome;
}

QString NomeArquivoIni() { return ombrix::paths::programIniPath(); }

bool CriaPastas(const QString &Caminho)
{
    QString p = Caminho;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only absolute paths are made, with every missing parent; a relative or empty path returns
    // false.
    if (p.isEmpty() || !QDir::isAbsolutePath(p))
        return false;
    return QDir().mkpath(p);
}

bool GravaTextoEmArquivo(const QString &Texto, const QString &Caminho)
{
    // Lines as a string list reads them: a break is CR, LF or CR LF; a final break does
    // not start another line.
    QString saida;
    saida.reserve(Texto.size() + Texto.size() / 16);
    qsizetype i = 0;
    const qsizetype n = Texto.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && Texto.at(j) != QLatin1Char('\r') && Texto.at(j) != QLatin1Char('\n'))
            ++j;
        saida += QStringView(Texto).mid(i, j - i);
        saida += QLatin1String("\r\n");
        // CR LF, a lone CR and a lone LF each end one line. "\n\r" counts as two breaks, so
        // "a\n\rb" gives "a", an empty line and "b". Every line, the last too, gets CR LF: "a" is
        // written as "a\r\n".
        if (j < n && Texto.at(j) == QLatin1Char('\r'))
            ++j;
        if (j < n && Texto.at(j) == QLatin1Char('\n'))
            ++j;
        i = j;
    }
    // QSaveFile writes to a temporary file, and commit replaces the target only if all went well;
    // on false the old file is left as it was.
    QSaveFile f(Caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(saida.toUtf8());
    return f.commit();
}

// ---------------------------------------------------------------------------------------
// Texts

QString PreencheEsquerda(const QString &Texto, QChar Caracter, int Tamanho)
{
    // The text is trimmed first, and a text already Tamanho long or longer comes back trimmed but
    // not cut: "  12 ", '0', 5 gives "00012".
    const QString t = aparaBrancos(Texto);
    if (Tamanho <= t.size())
        return t;
    return QString(Tamanho - t.size(), Caracter) + t;
}

QString CompletaDireita(const QString &Texto, QChar Caracter, int Tamanho)
{
    const QString t = aparaBrancos(Texto);
    if (Tamanho <= t.size())
        return t;
    return t + QString(Tamanho - t.size(), Caracter);
}

QString CompletaTexto(bool AEsquerda, const QString &Texto, QChar Caracter, int Tamanho)
{
    // Unlike the two functions above, this one does not trim the text.
    if (Tamanho <= Texto.size())
        return Texto;
    const QString enchimento(Tamanho - Texto.size(), Caracter);
    return AEsquerda ? enchimento + Texto : Texto + enchimento;
}

QString SomenteNumeros(const QString &Texto)
{
    QString r;
    for (QChar c : Texto)
        if (ehDigito(c))
            r += c;
    return r;
}

int ContaCaracter(const QString &Texto, const QString &Caracter)
{
    // Only a one-character Caracter is counted; any other length returns 0.
    if (Caracter.size() != 1)
        return 0;
    return int(Texto.count(Caracter.at(0)));
}

bool ComparaInicio(const QString &A, const QString &B, int N)
{
    // N of zero or less compares the whole texts; otherwise the first N characters, ignoring case.
    // A text shorter than N is compared whole, so "ab" and "abc" with N 3 differ.
    if (N <= 0)
        return A.compare(B, Qt::CaseInsensitive) == 0;
    return QStringView(A).left(N).compare(QStringView(B).left(N), Qt::CaseInsensitive) == 0;
}

int PosicaoOcorrencia(const QString &Texto, const QString &SubTexto, int Inicio, int N)
{
    if (N <= 0 || SubTexto.isEmpty())
        return 0;
    int achadas = 0;
    // A positive Inicio searches forward from that 1-based position for the Nth occurrence,
    // counting overlapping ones: "aaa", "aa", 1, 2 gives 2.
    if (Inicio > 0) {
        qsizetype de = Inicio - 1;
        while (de < Texto.size()) {
            const qsizetype p = Texto.indexOf(SubTexto, de);
            if (p < 0)
                return 0;
            if (++achadas == N)
                return int(p + 1);
            de = p + 1; // occurrences may overlap
        }
        return 0;
    }
    // Inicio of zero or less counts from the end. With 0, the first position tried is one past the
    // last possible start, which ocorreEm rejects; each unit below 0 starts one position further
    // left. "abcab", "ab", 0, 1 tries 5, then matches at 4.
    for (qsizetype pos = Texto.size() - SubTexto.size() + 2 + Inicio; pos >= 1; --pos) {
        if (ocorreEm(Texto, SubTexto, pos) && ++achadas == N)
            return int(pos);
    }
    return 0;
}

int PosicaoDesde(const QString &Texto, const QString &SubTexto, int Inicio)
{
    return PosicaoOcorrencia(Texto, SubTexto, Inicio, 1);
}

QString ProximaParte(const QString &Texto, const QString &Separador, bool Reinicia)
{
    // "a;b" with ";" gives "a" (position 3), then "b" (position 4), then empty. A trailing ";"
    // yields no empty last part.
    if (Reinicia)
        PosicaoParte = 1;
    if (PosicaoParte < 1)
        PosicaoParte = 1;
    if (PosicaoParte > Texto.size()) {
        PosicaoParte = int(Texto.size()) + 1;
        return {};
    }
    const qsizetype de = PosicaoParte - 1;
    // An empty separator never matches, so the rest of the text comes back as one part.
    const qsizetype p = Separador.isEmpty() ? -1 : Texto.indexOf(Separador, de);
    if (p < 0) {
        PosicaoParte = int(Texto.size()) + 1;
        return Texto.mid(de);
    }
    PosicaoParte = int(p) + 2;
    return Texto.mid(de, p - de);
}

int LarguraTexto(const QFont &Fonte, const QString &Texto)
{
    return QFontMetrics(Fonte).horizontalAdvance(Texto);
}

// ---------------------------------------------------------------------------------------
// Numbers and dates

namespace {

// Reads 1 to maxDig decimal digits at i; false when there is none.
bool leInteiro(const QString &s, qsizetype &i, int maxDig, int &valor, int *qtd = nullptr)
{
    int lidos = 0;
    valor = 0;
    // At most maxDig digits are taken: "123" with maxDig 2 reads 12 and leaves i on "3" for the
    // caller's next check.
    while (i < s.size() && ehDigito(s.at(i)) && lidos < maxDig) {
        valor = valor * 10 + (s.at(i).unicode() - '0');
        ++i;
        ++lidos;
    }
    if (qtd)
        *qtd = lidos;
    return lidos > 0;
}

bool leHora(const QString &s, qsizetype &i, QTime &hora)
{
    int h = 0, m = 0, seg = 0, ms = 0;
    if (!leInteiro(s, i, 2, h))
        return false;
    if (i >= s.size() || s.at(i) != QLatin1Char(':'))
        return false;
    ++i;
    if (!leInteiro(s, i, 2, m))
        return false;
    if (i < s.size() && s.at(i) == QLatin1Char(':')) {
        ++i;
        if (!leInteiro(s, i, 2, seg))
            return false;
        if (i < s.size() && s.at(i) == QLatin1Char('.')) {
            ++i;
            int dig = 0;
            if (!leInteiro(s, i, 3, ms, &dig))
                return false;
            // The fraction is padded to milliseconds: ".5" is 500, ".05" is 50.
            for (; dig < 3; ++dig)
                ms *= 10;
        }
    }
    // QTime rejects fields out of range, such as 24:00 or 12:60, so the text fails.
    hora = QTime(h, m, seg, ms);
    return hora.isValid();
}

QDateTime montaDataHora(const QDate &data, const QTime &hora)
{
    QDateTime dt(data, hora);
    if (!dt.isValid())
        dt = QDateTime(data, hora, Qt::UTC); // a local time inside a summer-time gap
    return dt;
}

[[noreturn]] void erroDataHora(const QString &Texto)
{
    throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(Texto));
}

} // namespace

QDateTime TextoParaDataHora(const QString &Texto)
{
    const QString s = aparaBrancos(Texto);
    qsizetype i = 0;
    QTime hora(0, 0);
    // A time alone: digits followed by ":".
    {
        // Digits followed directly by ":" mean a time alone, such as "12:30", which gets a fixed
        // base date; "12/30" goes on to be read as a date.
        qsizetype k = 0;
        while (k < s.size() && ehDigito(s.at(k)))
            ++k;
        if (k < s.size() && s.at(k) == QLatin1Char(':')) {
            if (!leHora(s, i, hora) || i != s.size())
                erroDataHora(Texto);
            return montaDataHora(QDate(1899, 12, 30), hora);
        }
    }
    int d = 0, m = 0, a = 0, digAno = 0;
    // Day and month take one or two digits, each followed by "/", so "1/2/2020" and "01/02/2020"
    // read alike.
    if (!leInteiro(s, i, 2, d) || i >= s.size() || s.at(i) != QLatin1Char('/'))
        erroDataHora(Texto);
    ++i;
    if (!leInteiro(s, i, 2, m) || i >= s.size() || s.at(i) != QLatin1Char('/'))
        erroDataHora(Texto);
    ++i;
    if (!leInteiro(s, i, 4, a, &digAno))
        erroDataHora(Texto);
    // One- or two-digit years fall in the hundred years that start 50 years before the current
    // one. limite's century is added, and a year still below limite moves forward one century. A
    // three-digit year is taken as written.
    if (digAno <= 2) {
        const int limite = QDate::currentDate().year() - 50;
        a += limite / 100 * 100;
        if (a < limite)
            a += 100;
    }
    const QDate data(a, m, d);
    // QDate rejects impossible days such as 31/02; a year of 0 or less is refused too.
    if (!data.isValid() || a < 1)
        erroDataHora(Texto);
    // After the date only blanks and then a complete time may follow, so "01/02/2020x" fails.
    if (i < s.size()) {
        if (s.at(i).unicode() > ' ')
            erroDataHora(Texto);
        while (i < s.size() && s.at(i).unicode() <= ' ')
            ++i;
        if (!leHora(s, i, hora) || i != s.size())
            erroDataHora(Texto);
    }
    return montaDataHora(data, hora);
}

QString DataHoraParaTexto(const QDateTime &Valor)
{
    const QDate d = Valor.date();
    const QTime t = Valor.time();
    QString r = d.toString(QStringLiteral("dd/MM/yyyy"));
    // Midnight is left out, so a date alone reads back through TextoParaDataHora unchanged.
    if (t.isValid() && t != QTime(0, 0))
        r += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return r;
}

QString DataHoraParaTexto(const QDate &Valor) { return Valor.toString(QStringLiteral("dd/MM/yyyy")); }

double TextoParaNumero(const QString &Texto)
{
    const QString s = aparaBrancos(Texto);
    // A blank text is 0, not an error.
    if (s.isEmpty())
        return 0.0;
    const auto erro = [&Texto]() {
        return EConvertError(QStringLiteral("'%1' não é um número válido").arg(Texto));
    };
    // The text is rewritten in ASCII for std::from_chars: the decimal comma becomes ".", "+" is
    // dropped and "E" becomes "e". Only a comma marks decimals and no group separator is read:
    // "1,5e3" gives 1500, while "1.5" and "1.000,5" fail.
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    qsizetype i = 0;
    if (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')) {
        if (s.at(i) == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    int digitos = 0;
    while (i < s.size() && ehDigito(s.at(i))) {
        ascii += char(s.at(i).unicode());
        ++i;
        ++digitos;
    }
    if (i < s.size() && s.at(i) == QLatin1Char(',')) {
        ascii += '.';
        ++i;
        while (i < s.size() && ehDigito(s.at(i))) {
            ascii += char(s.at(i).unicode());
            ++i;
            ++digitos;
        }
    }
    // At least one digit in the integer or the fraction part is needed: ",5" is 0.5, while "-" or
    // "," alone fails.
    if (digitos == 0)
        throw erro();
    if (i < s.size() && (s.at(i) == QLatin1Char('E') || s.at(i) == QLatin1Char('e'))) {
        ascii += 'e';
        ++i;
        if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
            ascii += char(s.at(i).unicode());
            ++i;
        }
        int expDig = 0;
        while (i < s.size() && ehDigito(s.at(i))) {
            ascii += char(s.at(i).unicode());
            ++i;
            ++expDig;
        }
        if (expDig == 0)
            throw erro();
    }
    if (i != s.size())
        throw erro();
    double valor = 0.0;
    const char *ini = ascii.data();
    const char *fim = ini + ascii.size();
    const auto [ptr, ec] = std::from_chars(ini, fim, valor);
    if (ec == std::errc::result_out_of_range) {
        // Too small reads as zero, too large is an error. The magnitude is the place of
        // the first significant digit relative to the decimal point, plus the exponent.
        const size_t posE = ascii.find('e');
        const std::string mant = ascii.substr(0, posE);
        const long exp = posE == std::string::npos ? 0 : std::strtol(ascii.c_str() + posE + 1, nullptr, 10);
        const size_t ponto = std::min(mant.find('.'), mant.size());
        const size_t primeiro = mant.find_first_of("123456789");
        // "1e400": the mantissa "1" has its point at 1 and its first digit at 0, so lugar is 1 and
        // 1 + 400 > 0 throws. "0,001e-400": lugar is 1 - 4 = -3, the sum is -403, and the result
        // is a zero with the text's sign.
        const long lugar = long(ponto) - long(primeiro); // > 0: in the integer part
        if (lugar + exp > 0)
            throw erro();
        return ascii.front() == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || ptr != fim || !std::isfinite(valor))
        throw erro();
    return valor;
}

QString NumeroParaTexto(double Valor)
{
    // General format with 15 significant digits.
    return ombrix::fmt::FloatToStrGeneral(Valor, 15);
}

int TextoParaInteiro(const QString &Texto)
{
    const QString s = aparaBrancos(Texto);
    if (s.isEmpty())
        return 0;
    qsizetype i = 0;
    bool negativo = false;
    if (s.at(0) == QLatin1Char('+') || s.at(0) == QLatin1Char('-')) {
        negativo = s.at(0) == QLatin1Char('-');
        ++i;
    }
    // A sign alone is not a number.
    if (i >= s.size())
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!ehDigito(s.at(i)))
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
        v = v * 10 + (s.at(i).unicode() - '0');
        // Stopping once past 2147483648 keeps v from overflowing on long digit strings yet lets
        // "-2147483648" through; "2147483648" then fails the INT_MAX check below.
        if (v > 2147483648LL)
            throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
    }
    if (negativo)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(Texto));
    return int(v);
}

namespace {

// Scaling by 10^n leaves the double range for |n| beyond about 308: 10^n becomes infinite
// (or zero) and the formula gives NaN. Past the point where the scaled fraction is already
// a whole number the double has no digit left to drop, so the value is kept as it is; a
// scale that underflows to zero drops the whole fraction, as every negative count does.
constexpr double inteiroExato = 9007199254740992.0; // 2^53

bool semDigitoADescartar(double fracaoEscalada)
{
    return !std::isfinite(fracaoEscalada) || std::abs(fracaoEscalada) >= inteiroExato;
}

} // namespace

double ArredondaDec(double Valor, int Decimais)
{
    // 0.125 with 2 decimals: fracao 12.5 rounds to 12, giving 0.12. With 0 decimals, 2.5 gives 2
    // and 3.5 gives 4. trunc goes toward zero, so negative values mirror: -0.125 gives -0.12.
    const double inteiro = std::trunc(Valor);
    const double escala = std::pow(10.0, Decimais);
    // A scale that underflows to zero, from a very negative Decimais, keeps only the integer part.
    if (escala == 0.0)
        return inteiro;
    const double fracao = (Valor - inteiro) * escala;
    if (semDigitoADescartar(fracao))
        return Valor;
    // A half goes to the even neighbour of the whole value. With decimals, the last digit
    // kept belongs to the fraction, so rounding the scaled fraction decides it; without,
    // the integer part decides, and rounding the fraction alone would send 3.5 to 3.
    if (Decimais == 0 && std::abs(fracao) == 0.5)
        return std::nearbyint(Valor);
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return inteiro + std::nearbyint(fracao) / escala;
}

// Cuts toward zero: with 2 decimals, 1.999 gives 1.99 and -1.999 gives -1.99, up to binary
// representation.
double TruncaDec(double Valor, int Decimais)
{
    const double inteiro = std::trunc(Valor);
    const double escala = std::pow(10.0, Decimais);
    if (escala == 0.0)
        return inteiro;
    const double fracao = (Valor - inteiro) * escala;
    if (semDigitoADescartar(fracao))
        return Valor;
    return inteiro + std::trunc(fracao) / escala;
}

// ---------------------------------------------------------------------------------------
// Masks and colours

QString MontaMascaraNumerica(bool EditPicture, int Decimais, const QString &TipoCampo)
{
    // Field kinds "I" and "S" get 5 digit places and any other kind 22; with decimals one place
    // goes to the point, and g integer places remain.
    const int total = (TipoCampo == QLatin1String("I") || TipoCampo == QLatin1String("S")) ? 5 : 22;
    const int n = Decimais;
    int g = total - n;
    if (n > 0)
        --g;

    // Replaces a closing "," by "}"; when nothing was listed the group is closed as is.
    const auto fechaGrupo = [](QString &r) {
        if (r.endsWith(QLatin1Char(',')))
            r.chop(1);
        r += QLatin1Char('}');
    };

    QString r;
    // Edit picture: an optional sign, then alternatives from "*g#" down to "*1#". With decimals,
    // an optional ";" follows with up to n digits. "I" with 0 decimals gives
    // "{[+,-]*5#,*4#,*3#,*2#,*1#}".
    if (EditPicture) {
        r = QStringLiteral("{[+,-]");
        for (int k = g; k >= 1; --k)
            r += QLatin1Char('*') + QString::number(k) + QLatin1String("#,");
        fechaGrupo(r);
        if (n > 0) {
            r += QLatin1String("[;,{");
            for (int j = n; j >= 1; --j)
                r += QLatin1Char('*') + QString::number(j) + QLatin1String("#,");
            fechaGrupo(r);
            r += QLatin1Char(']');
        }
        return r;
    }

    // "I" with 0 decimals: g 5, q 1, p 1 give "#," and "###,". The chop leaves "#,##", and the
    // final "0" makes "#,##0". Decimals add "." and n zeros.
    const int q = g / 3;
    const int p = q % 3;
    if (p >= 1)
        r = QString(p, QLatin1Char('#')) + QLatin1Char(',');
    for (int k = 0; k < q; ++k)
        r += QLatin1String("###,");
    r.chop(2);
    r += QLatin1Char('0');
    if (n > 0)
        r += QLatin1Char('.') + QString(n, QLatin1Char('0'));
    return r;
}

// Red sits in the low byte and blue in the high one: 0x0000FF is Vermelho, 0xFF0000 is Azul. A
// colour not listed gets an empty name.
QString NomeCor(int Cor)
{
    switch (Cor) {
    case 0x000000: return QStringLiteral("Preto");
    case 0x000080: return QStringLiteral("Marron");
    case 0x008000: return QStringLiteral("Verde");
    case 0x008080: return QStringLiteral("Verde Oliva");
    case 0x800000: return QStringLiteral("Azul Escuro");
    case 0x800080: return QStringLiteral("Roxo");
    case 0x808000: return QStringLiteral("Verde Mar");
    case 0x808080: return QStringLiteral("Cinza Escuro");
    case 0xC0C0C0: return QStringLiteral("Cinza Claro");
    case 0xA4A0A0: return QStringLiteral("Cinza Médio");
    case 0x0000FF: return QStringLiteral("Vermelho");
    case 0x00FF00: return QStringLiteral("Verde Limão");
    case 0x00FFFF: return QStringLiteral("Amarelo");
    case 0xFF0000: return QStringLiteral("Azul");
    case 0xFF00FF: return QStringLiteral("Rosa");
    case 0xFFFF00: return QStringLiteral("Azul-Piscina");
    case 0xFFFFFF: return QStringLiteral("Branco");
    case 0xC0DCC0: return QStringLiteral("Verde Dinheiro");
    case 0xF0CAA6: return QStringLiteral("Azul-Céu");
    case 0xF0FBFF: return QStringLiteral("Creme");
    default: return {};
    }
}

QImage CriaImagemHachurada(const QRect &Retangulo, const QColor &Linha, const QColor &Fundo)
{
    const int w = Retangulo.width();
    const int h = Retangulo.height();
    // An empty or inverted rectangle gives a null image.
    if (w <= 0 || h <= 0)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Fundo);
    QPainter p(&img);
    p.setPen(QPen(Linha, 0));
    // Each line runs from (0, 8k) to (8k, 0), so the diagonals are 8 pixels apart; k grows while
    // 8k stays at most w + 8.
    for (int k = 1; 8 * k <= w + 8; ++k)
        p.drawLine(0, 8 * k, 8 * k, 0);
    p.end();
    return img;
}

// ---------------------------------------------------------------------------------------
// System

QString NomeComputador() { return aparaBrancos(ombrix::paths::computerName()); }

bool ExisteImpressora()
{
    ombrix::MachineResponder &r = ombrix::machine();
    // Both a listed printer and a default one are required.
    return !r.printerNames().isEmpty() && !r.defaultPrinterName().isEmpty();
}

// ---------------------------------------------------------------------------------------
// Unique keys

namespace {

// Marks a reference to another table's key, as in "TAB.ID,REST".
const QLatin1String kRefId(".ID,");

QString primeiraLinhaDaTabela(const TBuscaIdUnico &Busca, const QString &CodTab)
{
    // An empty lookup function counts as a table not found.
    const std::optional<QString> idUni = Busca ? Busca(CodTab) : std::nullopt;
    if (!idUni)
        throw EIdUnicoInvalido(
            QStringLiteral("A tabela %1 não está na lista de tabelas do dicionário (OX_ARQ).").arg(CodTab));
    const QString linha = PrimeiraLinhaIdUnico(*idUni);
    // Only the first line of the table's ID_UNI is its key; a blank first line is an error.
    if (aparaBrancos(linha).isEmpty())
        throw EIdUnicoInvalido(
            QStringLiteral("A tabela %1 não tem identificador único (ID_UNI) no dicionário.").arg(CodTab));
    return linha;
}

QString expande(const TBuscaIdUnico &Busca, const QString &Chave, QSet<QString> &visitadas)
{
    // Only the first ".ID," of Chave is expanded, and the part after it, from the comma, is
    // appended as it stands. "CLI.ID,NUM", where CLI's first line is "COD", gives "COD,NUM".
    const qsizetype p = Chave.indexOf(kRefId);
    if (p < 0)
        return Chave;
    const QString tabela = Chave.left(p);
    const QString resto = Chave.mid(p + kRefId.size() - 1); // from the "," on
    // Table names are compared in upper case. A table met again in the same chain throws instead
    // of recursing forever.
    if (visitadas.contains(tabela.toUpper()))
        throw EIdUnicoInvalido(
            QStringLiteral("O identificador único (ID_UNI) da tabela %1 refere-se a si mesmo.").arg(tabela));
    visitadas.insert(tabela.toUpper());
    return expande(Busca, primeiraLinhaDaTabela(Busca, tabela), visitadas) + resto;
}

} // namespace

QString LeIdUnico(const QString &IdUni)
{
    QString r = IdUni;
    // Paired breaks are replaced before single ones, so CR LF or LF CR gives one "~!", not two:
    // "A\r\nB" gives "A~!B~!".
    r.replace(QLatin1String("\r\n"), QLatin1String("~!"));
    r.replace(QLatin1String("\n\r"), QLatin1String("~!"));
    r.replace(QLatin1Char('\n'), QLatin1String("~!"));
    r.replace(QLatin1Char('\r'), QLatin1String("~!"));
    return r + QLatin1String("~!");
}

QString PrimeiraLinhaIdUnico(const QString &IdUni)
{
    // The first line ends at the first CR or LF; with no break the whole text is returned.
    qsizetype fim = 0;
    while (fim < IdUni.size() && IdUni.at(fim) != QLatin1Char('\r') && IdUni.at(fim) != QLatin1Char('\n'))
        ++fim;
    return IdUni.left(fim);
}

QString ExpandeIdUnico(const TBuscaIdUnico &Busca, const QString &Chave)
{
    // A key not tied to a table starts with no table visited.
    QSet<QString> visitadas;
    return expande(Busca, Chave, visitadas);
}

QString ObtemIdUnico(const TBuscaIdUnico &Busca, const QString &CodTab)
{
    // The table itself is seeded as visited, so a key that names its own table throws at once.
    QSet<QString> visitadas{CodTab.toUpper()};
    return expande(Busca, primeiraLinhaDaTabela(Busca, CodTab), visitadas);
}

// ---------------------------------------------------------------------------------------
// Change flags

void MarcaFormatoAlterado(bool Alterado)
{
    // Clearing always takes effect; setting is ignored while puFlags.SuspendeAlteracoes is on.
    if (!Alterado)
        FormatoAlteradoFlag = false;
    else if (!puFlags.SuspendeAlteracoes)
        FormatoAlteradoFlag = true;
}

bool FormatoAlterado() { return FormatoAlteradoFlag; }

void MarcaCuboAlterado(bool Alterado)
{
    if (!Alterado) {
        CuboAlteradoFlag = false;
    } else if (!puFlags.SuspendeAlteracoes) {
        CuboAlteradoFlag = true;
        FormatoAlteradoFlag = true;
    }
}

bool CuboAlterado() { return CuboAlteradoFlag; }

