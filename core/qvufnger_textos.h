#pragma once
// Filling, searching and splitting of texts.
#include <QString>

#include <type_traits>
#include <utility>

class QFont;

// The text without the characters up to blank (control characters included) at both ends.
QString AparaBrancos(const QString &Texto);
// One of the characters "0" to "9".
inline bool EhDigito(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Trims the text (characters up to blank at both ends) and puts Caracter in front until
// it has Tamanho characters; a longer trimmed text comes back trimmed.
QString PreencheEsquerda(const QString &Texto, QChar Caracter, int Tamanho);
inline QString CompletaEsquerda(const QString &Texto, QChar Caracter, int Tamanho)
{
    return PreencheEsquerda(Texto, Caracter, Tamanho);
}
// As PreencheEsquerda, appending after the trimmed text.
QString CompletaDireita(const QString &Texto, QChar Caracter, int Tamanho);
// Without trimming, adds Caracter on the chosen side until the text has Tamanho
// characters; a text of that length or longer comes back unchanged.
QString CompletaTexto(bool AEsquerda, const QString &Texto, QChar Caracter, int Tamanho);

// Keeps only the characters "0" to "9".
QString SomenteNumeros(const QString &Texto);
// The number of positions of Texto that hold Caracter, a one-character text (any other
// text is never equal to one character: 0).
int ContaCaracter(const QString &Texto, const QString &Caracter);
// The first N characters of A and B are equal ignoring letter case; N = 0: whole texts.
bool ComparaInicio(const QString &A, const QString &B, int N);

// Positions are 1-based; 0 means "not found". An empty SubTexto is never found.
// Inicio > 0: the first occurrence at or after Inicio. Inicio <= 0: searching backwards,
// one position at a time, from length(Texto) - length(SubTexto) + 2 + Inicio; so 0 and -1
// both give the last occurrence.
int PosicaoDesde(const QString &Texto, const QString &SubTexto, int Inicio);
// The N-th occurrence (overlapping occurrences count), forwards from Inicio > 0 or
// backwards as PosicaoDesde for Inicio <= 0. 0 when fewer than N, or N <= 0.
int PosicaoOcorrencia(const QString &Texto, const QString &SubTexto, int Inicio, int N);

// Tokenizer over Posicao, the caller's position in Texto (1-based): Reinicia sets it to 1.
// Returns the text from the position up to the next Separador and moves past the
// separator's first character; with no separator left, returns the rest and moves past
// the end (later calls give "").
QString ProximaParte(const QString &Texto, const QString &Separador, bool Reinicia, int &Posicao);

// A when Flag is true, else B.
template <typename A, typename B>
std::common_type_t<std::decay_t<A>, std::decay_t<B>> IIf(bool Flag, A &&ValorA, B &&ValorB)
{
    if (Flag)
        return std::forward<A>(ValorA);
    return std::forward<B>(ValorB);
}
template <typename A, typename B>
std::common_type_t<std::decay_t<A>, std::decay_t<B>> Condicional(bool Flag, A &&ValorA, B &&ValorB)
{
    return IIf(Flag, std::forward<A>(ValorA), std::forward<B>(ValorB));
}

// Width in pixels of the text drawn with the font on the screen.
int LarguraTexto(const QFont &Fonte, const QString &Texto);
