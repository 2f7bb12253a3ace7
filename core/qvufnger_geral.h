#pragma once
// General helpers of the general-function unit: temporary files and folders, filling
// and searching of texts, number and date conversions with fixed formats (decimal comma,
// "dd/mm/yyyy", whatever the regional settings), numeric masks, colour names, the
// tokenizer, system checks, unique-key expansion over the dictionary and change flags.
// (The recursive enabling of controls, HabilitaControles, is in core/qvfcontroles.h.)
//
// The conversions are pure functions: they never touch a process-wide locale, so they
// are safe on the query worker thread too. The helpers that keep unit-wide state
// (CriaArquivoTemporario, ProximaParte, the change flags) belong to
// the GUI thread.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/xml/erros.h"

class QFont;

// Raised by the conversions on a text they cannot read. The message is meant for the user.
// It is the same conversion error the saved-format readers raise, so one handler serves both.
class EConvertError : public ombrix::ErroConversao
{
public:
    using ombrix::ErroConversao::ErroConversao;
};

// Raised by the unique-key routines when the dictionary does not describe a table's key.
class EIdUnicoInvalido : public ombrix::Erro
{
public:
    explicit EIdUnicoInvalido(const QString &mensagem);
};

// ---------------------------------------------------------------------------------------
// Unit-wide state

// Base paths (without extension) of the temporary files of this run: the files made by
// CriaArquivoTemporario and the files extracted from viewer packages. When the main form
// closes, ApagaArquivosExtraidos removes every file of such a base name.
extern QStringList ListaArquivosExtraidos;
// Position of ProximaParte in its text (1-based).
extern int PosicaoParte;
// The open format, and the cube or its charts, have unsaved changes.
extern bool FormatoAlteradoFlag;
extern bool CuboAlteradoFlag;

// ---------------------------------------------------------------------------------------
// Files, folders and paths

// The private per-user temporary folder, with its closing separator. When it cannot be
// used, a private folder "tmp" under the per-user cache folder; empty when neither can.
QString DiretorioTemporario();
// The private per-user temporary folder, or an empty text when it cannot be used.
QString PastaTemporaria();

// Creates an empty file "t" + a random number below 9999999 + Extensao (such as ".tmp")
// in the private temporary folder, exclusively (never an existing name, never through a
// link). Up to 501 names are tried. The path without the extension goes onto
// ListaArquivosExtraidos. Returns the full path, or an empty text when no file was made.
QString CriaArquivoTemporario(const QString &Extensao);

// Deletes, for each base path of ListaArquivosExtraidos, every file in its folder named
// the base's name followed by "." and anything or by "_" and anything; then empties the
// list. Only bases inside the private temporary folder are acted on; others are skipped
// and logged. Returns the number of files deleted.
int ApagaArquivosExtraidos();

// Appends "/" unless the path already ends with "/" or "\".
QString IncluiBarra(const QString &Caminho);
inline QString FinalizaComBarra(const QString &Caminho) { return IncluiBarra(Caminho); }

// The file name without folder (either separator) and without its last extension.
QString NomeSemExtensao(const QString &Caminho);

// The program's configuration file (one file for the ".INI" and ".Ini" spellings).
QString NomeArquivoIni();

// Creates every missing folder of an absolute path. False when the path is not absolute
// (after converting either separator) or a folder could not be made.
bool CriaPastas(const QString &Caminho);

// Writes the text to the file as lines (split at CR LF, LF CR, LF or CR), each ended by
// CR LF, in UTF-8, replacing the file atomically. False on a write error.
bool GravaTextoEmArquivo(const QString &Texto, const QString &Caminho);

// ---------------------------------------------------------------------------------------
// Texts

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

// Tokenizer over PosicaoParte: Reinicia sets the position to 1. Returns the text from the
// position up to the next Separador and moves past the separator's first character; with
// no separator left, returns the rest and moves past the end (later calls give "").
QString ProximaParte(const QString &Texto, const QString &Separador, bool Reinicia);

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

// ---------------------------------------------------------------------------------------
// Numbers and dates with fixed formats

// Reads "dd/mm/yyyy" with an optional time "hh:mm[:ss[.zzz]]" after a blank, or a time
// alone (on 30/12/1899, the zero date). Days, months and hours may have one digit; a
// year of one or two digits is placed in the 100 years around the present (50 back).
// Raises EConvertError on anything else. The value is local time; a local time that
// does not exist (a summer-time gap) keeps its date and time as UTC.
QDateTime TextoParaDataHora(const QString &Texto);
// "dd/mm/yyyy", followed by a blank and "hh:mm:ss" when the time is not midnight.
QString DataHoraParaTexto(const QDateTime &Valor);
QString DataHoraParaTexto(const QDate &Valor);

// A plain decimal number with "," as the decimal separator: optional sign, digits, an
// optional "," and decimals, an optional exponent; blanks around are allowed. No
// thousands separators. An empty text gives 0; anything else raises EConvertError.
double TextoParaNumero(const QString &Texto);
// The general format with 15 significant digits and "," as the decimal separator:
// trailing zeros dropped, no grouping, scientific ("1,5E20", "1E-5") when the exponent
// is above 14 or below -4.
QString NumeroParaTexto(double Valor);
// An optional sign and decimal digits (blanks around allowed), within the 32-bit range.
// An empty text gives 0; anything else raises EConvertError.
int TextoParaInteiro(const QString &Texto);

// Int(x) + N(Frac(x) * 10^n) / 10^n, N the nearest integer; a half goes to the even
// neighbour of the whole value (2.5 -> 2, 3.5 -> 4, 7.125 -> 7.12 with 2 decimals).
double ArredondaDec(double Valor, int Decimais);
// Int(x) + Int(Frac(x) * 10^n) / 10^n.
// Both keep the value when n asks for more digits than a double holds, and give Int(x)
// when 10^n underflows to zero; neither returns NaN for a finite value.
double TruncaDec(double Valor, int Decimais);

inline int MesDaData(const QDate &Data) { return Data.month(); }
inline int MesDaData(const QDateTime &Data) { return Data.date().month(); }
inline int AnoDaData(const QDate &Data) { return Data.year(); }
inline int AnoDaData(const QDateTime &Data) { return Data.date().year(); }

// ---------------------------------------------------------------------------------------
// Masks and colours

// The edit picture (EditPicture true) or the display format for a number field with
// Decimais decimals of the dictionary type TipoCampo ("I" and "S" hold 5 digits, the
// others 22). MontaMascaraNumerica(false, 2, "F") is "###,###,###,###,###,##0.00".
QString MontaMascaraNumerica(bool EditPicture, int Decimais, const QString &TipoCampo);

// The Portuguese name of a colour value ($BBGGRR, red in the low byte); "" for others.
QString NomeCor(int Cor);

// An image of the rectangle's size filled with Fundo and crossed by diagonal lines in
// Linha, from (0, 8k) to (8k, 0) for k = 1, 2, ... while 8k <= width + 8.
QImage CriaImagemHachurada(const QRect &Retangulo, const QColor &Linha, const QColor &Fundo);

// ---------------------------------------------------------------------------------------
// System

inline bool IsWindowsNT() { return true; }
inline bool SistemaNT() { return IsWindowsNT(); }
// The computer's name, trimmed.
QString NomeComputador();
// At least one printer is installed and a default printer is set (asked through the
// printer seam; OMBRIX_DEFAULT_PRINTER names one on machines without printers).
bool ExisteImpressora();
// The data-access components of the original platform do not exist here.
inline QString DiretorioOleDB() { return QString(); }
inline bool DCOMHabilitado() { return false; }

// ---------------------------------------------------------------------------------------
// Unique keys of the dictionary (column ID_UNI of the table list OX_ARQ)

// The answer of the table list for one table code: its ID_UNI, or nothing when the code
// is not in the list.
using TBuscaIdUnico = std::function<std::optional<QString>(const QString &CodTab)>;

// ID_UNI as one line: every CR LF, LF CR, LF and CR becomes "~!", and "~!" is appended.
QString LeIdUnico(const QString &IdUni);
// The first line of an ID_UNI text.
QString PrimeiraLinhaIdUnico(const QString &IdUni);
// Expands "T.ID,rest": the first line of table T's ID_UNI, expanded again, followed by
// ",rest". A text without ".ID," comes back unchanged. Raises EIdUnicoInvalido for a
// table code the list lacks, a blank ID_UNI, or a cycle of references.
QString ExpandeIdUnico(const TBuscaIdUnico &Busca, const QString &Chave);
// The expanded first line of the ID_UNI of table CodTab (same errors).
QString ObtemIdUnico(const TBuscaIdUnico &Busca, const QString &CodTab);

// ---------------------------------------------------------------------------------------
// Change flags (read by the format saving to ask whether to save)

// False clears FormatoAlteradoFlag; true sets it unless puFlags.SuspendeAlteracoes.
void MarcaFormatoAlterado(bool Alterado);
bool FormatoAlterado();
// False clears CuboAlteradoFlag only; true sets both flags unless
// puFlags.SuspendeAlteracoes.
void MarcaCuboAlterado(bool Alterado);
bool CuboAlterado();

namespace ombrix::geral {
// Tests only: the numbers that CriaArquivoTemporario draws come from Sorteio (an empty
// function restores the process-wide generator).
void defineSorteioParaTeste(std::function<quint32()> Sorteio);
}
