/*
 * Trims, pads, filters and searches texts using 1-based positions with 0 for "not found". The
 * backward search checks each candidate position with ocorreEm.
 */
#include "core/qvufnger_textos.h"

namespace {

// 1-based: does Sub occur in full at position Pos of Texto?
bool ocorreEm(const QString &Texto, const QString &Sub, qsizetype Pos)
{
    // Example: Texto "abc", Sub "bc", Pos 2 ends at 2 + 2 - 1 = 3, within the length, so the slice
    // is compared.
    if (Pos < 1 || Pos + Sub.size() - 1 > Texto.size())
        return false;
    return QStringView(Texto).mid(Pos - 1, Sub.size()) == Sub;
}

} // namespace

// Trim as the original platform did: every character up to blank goes at both ends.
QString AparaBrancos(const QString &s)
{
    qsizetype ini = 0;
    qsizetype fim = s.size();
    // Only code units up to U+0020 count as blank, so a non-breaking space stays. An all-blank
    // text gives an empty result.
    while (ini < fim && s.at(ini).unicode() <= ' ')
        ++ini;
    while (fim > ini && s.at(fim - 1).unicode() <= ' ')
        --fim;
    return s.mid(ini, fim - ini);
}

QString PreencheEsquerda(const QString &Texto, QChar Caracter, int Tamanho)
{
    const QString t = AparaBrancos(Texto);
    if (Tamanho <= t.size())
        return t;
    return QString(Tamanho - t.size(), Caracter) + t;
}

QString CompletaDireita(const QString &Texto, QChar Caracter, int Tamanho)
{
    const QString t = AparaBrancos(Texto);
    if (Tamanho <= t.size())
        return t;
    return t + QString(Tamanho - t.size(), Caracter);
}

QString CompletaTexto(bool AEsquerda, const QString &Texto, QChar Caracter, int Tamanho)
{
    if (Tamanho <= Texto.size())
        return Texto;
    const QString enchimento(Tamanho - Texto.size(), Caracter);
    return AEsquerda ? enchimento + Texto : Texto + enchimento;
}

QString SomenteNumeros(const QString &Texto)
{
    QString r;
    for (QChar c : Texto)
        if (EhDigito(c))
            r += c;
    return r;
}

int ContaCaracter(const QString &Texto, const QString &Caracter)
{
    if (Caracter.size() != 1)
        return 0;
    return int(Texto.count(Caracter.at(0)));
}

bool ComparaInicio(const QString &A, const QString &B, int N)
{
    if (N <= 0)
        return A.compare(B, Qt::CaseInsensitive) == 0;
    // left(N) of a shorter text is the whole text, so "AB" against "ABC" with N 3 counts as
    // different.
    return QStringView(A).left(N).compare(QStringView(B).left(N), Qt::CaseInsensitive) == 0;
}

int PosicaoOcorrencia(const QString &Texto, const QString &SubTexto, int Inicio, int N)
{
    if (N <= 0 || SubTexto.isEmpty())
        return 0;
    int achadas = 0;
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
    // Example: "abab", "ab", Inicio 0 starts at 4 - 2 + 2 = 4, where ocorreEm fails for running
    // past the end, then matches at 3. Inicio -1 starts at 3 directly.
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

QString ProximaParte(const QString &Texto, const QString &Separador, bool Reinicia, int &PosicaoParte)
{
    if (Reinicia)
        PosicaoParte = 1;
    if (PosicaoParte < 1)
        PosicaoParte = 1;
    // A position past the end, as on any call with an empty Texto, gives "" and leaves the
    // position at length + 1.
    if (PosicaoParte > Texto.size()) {
        PosicaoParte = int(Texto.size()) + 1;
        return {};
    }
    const qsizetype de = PosicaoParte - 1;
    const qsizetype p = Separador.isEmpty() ? -1 : Texto.indexOf(Separador, de);
    if (p < 0) {
        PosicaoParte = int(Texto.size()) + 1;
        return Texto.mid(de);
    }
    // Example: "a;b" with ";" from position 1 finds p = 1, returns "a" and sets the position to 3,
    // just after the separator's first character.
    PosicaoParte = int(p) + 2;
    return Texto.mid(de, p - de);
}
