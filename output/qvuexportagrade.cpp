/*
 * Writes a grid's rows to delimited text, dBase with a memo file when one is needed, HTML, and a
 * local table, and holds column helpers the data exports also use. Each export follows one path: a
 * TArquivosDestino on the target, a writer lambda that GraveDispositivo runs on the aside path,
 * then conclua for the written files or the error. The text and dBase exports read a cell straight
 * from its typed Column when the store fits. They use the row that Rows::columnRow gives, and
 * otherwise go cell by cell through Rows. The streaming exports write through a BlockWriter and
 * check for interruption every 1024 rows.
 */
#include "output/qvuexportagrade.h"

#include "output/qvuexporte.h"
#include "output/qvugravacao.h"
#include "platform/blockwriter.h"
#include "platform/dataset/column.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/displayformat.h"
#include "platform/fmt/formatfloat.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

using namespace ombrix::dataset;

// Indexes of the fields marked visible, in field order. Every export that follows the grid writes
// only these.
QList<int> CamposVisiveis(const Rows &Linhas)
{
    QList<int> campos;
    for (int f = 0; f < Linhas.fieldCount(); ++f)
        if (Linhas.field(f).visible)
            campos << f;
    return campos;
}

// Counts the 0 and # characters that come after a point. Quoted text is skipped, and scanning
// stops at ';' (the next section) or at an exponent. Example: "#,##0.00" gives 2 and "0" gives 0.
// "dd/mm/yyyy" gives -1 at its first letter, and a mask with no 0 or # also gives -1.
int DecimaisMascara(const QString &Mascara)
{
    bool numero = false, ponto = false;
    int decimais = 0;
    QChar aspas;
    for (QChar c : Mascara) {
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            aspas = c;
            continue;
        }
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('E') || c == QLatin1Char('e'))
            break;  // scientific: what follows is the exponent
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            numero = true;
            if (ponto)
                ++decimais;
        } else if (c == QLatin1Char('.')) {
            ponto = true;
        } else if (c.isLetter()) {
            return -1;  // a date or time mask
        }
    }
    return numero ? decimais : -1;
}

// Integers get a fixed width without any row being read: 20 for LargeInt and 11 otherwise, kept
// within LarguraMaxima, with no decimals. Other kinds scan every non-null row for the widest
// integer part and the longest fraction.
TFormatoNumerico FormatoNumerico(const Rows &Linhas, int Campo, int LarguraMaxima)
{
    const Field &f = Linhas.field(Campo);
    TFormatoNumerico r;
    if (isIntegerKind(f.kind)) {
        r.Largura = std::min(LarguraMaxima, f.kind == FieldKind::LargeInt ? 20 : 11);
        return r;
    }
    // What the values need: digits before and after the point.
    int inteiros = 1, escala = 0;
    const qint64 n = Linhas.rowCount();
    for (qint64 l = 0; l < n; ++l) {
        if (Linhas.isNull(l, Campo))
            continue;
        QString t = Linhas.text(l, Campo);
        // A text in exponent form is rewritten with six fixed decimals so its digits can be
        // counted. Leading zeros of the integer part and trailing zeros of the fraction are not
        // counted, so "-007.250" counts 1 integer digit and a scale of 2.
        if (t.contains(QLatin1Char('E'), Qt::CaseInsensitive))
            t = QString::number(Linhas.asFloat(l, Campo), 'f', 6);
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
            t.remove(0, 1);
        const qsizetype p = t.indexOf(QLatin1Char('.'));
        QStringView parteInteira = p < 0 ? QStringView(t) : QStringView(t).left(p);
        while (parteInteira.size() > 1 && parteInteira.front() == QLatin1Char('0'))
            parteInteira = parteInteira.mid(1);
        inteiros = std::max<int>(inteiros, int(parteInteira.size()));
        if (p >= 0) {
            QStringView frac = QStringView(t).mid(p + 1);
            while (!frac.isEmpty() && frac.back() == QLatin1Char('0'))
                frac.chop(1);
            escala = std::max<int>(escala, int(frac.size()));
        }
    }
    const bool exato = isDecimalKind(f.kind);
    // An exact decimal also reserves the integer digits its declared size allows. Example: size 10
    // with 2 decimals keeps at least 8 integer digits.
    if (exato && f.size > 0)
        inteiros = std::max(inteiros, f.size - std::max(0, f.decimals));
    // Decimals come from the mask first, then from an exact decimal's declared decimals, else from
    // the scale found in the values. The result is then kept within 0..15.
    const int mascara = DecimaisMascara(f.displayFormat);
    if (mascara >= 0)
        r.Decimais = mascara;
    else if (exato && f.size > 0)
        r.Decimais = std::max(0, f.decimals);
    else
        r.Decimais = escala;
    r.Decimais = std::clamp(r.Decimais, 0, 15);
    // sign, integer digits, point and decimals; the decimals give way when it is too wide
    r.Largura = 1 + inteiros + (r.Decimais > 0 ? 1 + r.Decimais : 0);
    // Example: 5 integer digits and 2 decimals give a width of 1 + 5 + 1 + 2 = 9. With
    // LarguraMaxima 8 the width becomes 8 and the decimals 8 - 2 - 5 = 1. The integer digits are
    // never reduced.
    if (r.Largura > LarguraMaxima) {
        r.Largura = LarguraMaxima;
        r.Decimais = std::clamp(LarguraMaxima - 2 - inteiros, 0, r.Decimais);
    }
    return r;
}

namespace {

// Same contract as in the data exports. It returns the written files, or an empty list with the
// error copied to Erro.
QStringList conclua(TArquivosDestino &d, QString *Erro)
{
    if (!d.Conclua()) {
        if (Erro)
            *Erro = d.Erro();
        return {};
    }
    return d.Arquivos();
}

// ---- cp1252 ----------------------------------------------------------------------------

// The characters of 0x80 to 0x9F in code page 1252 (0 where the code page has none).
constexpr char16_t kCp1252Alto[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                      0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// ASCII and 0xA0..0xFF pass unchanged, and 0x80..0x9F is looked up in the table. Anything else
// becomes '?', surrogate halves included. The table's zero entries never match, because 0 is
// caught by the first test.
char byteCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252Alto[i] == c)
            return char(0x80 + i);
    return '?';
}

// Writes one byte per UTF-16 unit, so the array grows by exactly s.size(). A character outside the
// BMP therefore gives two '?'.
void acrescenteCp1252(QByteArray &b, const QString &s)
{
    const qsizetype n = b.size();
    b.resize(n + s.size());
    char *d = b.data() + n;
    for (QChar c : s)
        *d++ = byteCp1252(c.unicode());
}

// ---- dBase -----------------------------------------------------------------------------

struct TCampoDbf {
    // Index of the source field in Rows.
    int Origem = 0;
    // Upper-cased, at most 10 bytes, unique within the table.
    QByteArray Nome;
    char Tipo = 'C';
    // Bytes the field takes in each record. Decimais matters only for 'N'.
    int Tamanho = 1, Decimais = 0;
};

// How a dBase field is read row by row: straight from the typed column that holds it for
// every row, when its store gives the cell's value as the row interface does, else cell
// by cell.
enum class TLeituraDbf { PorCelula, Texto, Inteiro, Numero, Logico, Data };

// A typed read is chosen only when the store matches the dBase type. Time is excluded from text
// because it needs its display text. Exact decimals always go by cell, so that their own digits
// reach decimalDbf.
TLeituraDbf leituraDbf(const TCampoDbf &c, const Field &campo, const Column *col)
{
    if (!col)
        return TLeituraDbf::PorCelula;
    const Column::Store s = col->store();
    switch (c.Tipo) {
    case 'C':
        return campo.kind != FieldKind::Time && s == Column::Store::Text ? TLeituraDbf::Texto : TLeituraDbf::PorCelula;
    case 'N':
        if (isIntegerKind(campo.kind))
            return s == Column::Store::Int32 || s == Column::Store::Int64 ? TLeituraDbf::Inteiro : TLeituraDbf::PorCelula;
        if (isDecimalKind(campo.kind))
            return TLeituraDbf::PorCelula;
        return s == Column::Store::Float ? TLeituraDbf::Numero : TLeituraDbf::PorCelula;
    case 'L':
        return s == Column::Store::Bool ? TLeituraDbf::Logico : TLeituraDbf::PorCelula;
    case 'D':
        return s == Column::Store::Date ? TLeituraDbf::Data : TLeituraDbf::PorCelula;
    default:
        return TLeituraDbf::PorCelula;
    }
}

// A text in code page 1252, left-aligned and cut to its field (the field is blank).
void textoDbf(char *d, int largura, QStringView t)
{
    // The record is already filled with blanks, so only the first min(length, width) units are
    // written; a longer text is cut.
    const qsizetype n = std::min<qsizetype>(t.size(), largura);
    for (qsizetype i = 0; i < n; ++i)
        d[i] = byteCp1252(t[i].unicode());
}

// A date as dBase writes it, YYYYMMDD (an invalid date leaves the field blank).
void dataDbf(char *d, QDate dt)
{
    if (!dt.isValid())
        return;
    char buf[16];
    // Formatting into a buffer and copying exactly 8 bytes keeps the terminating zero out of the
    // next field.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", dt.year(), dt.month(), dt.day());
    std::memcpy(d, buf, 8);
}

std::vector<TCampoDbf> camposDbf(const Rows &linhas)
{
    std::vector<TCampoDbf> campos;
    QSet<QByteArray> usados;
    for (int f = 0; f < linhas.fieldCount(); ++f) {
        const Field &c = linhas.field(f);
        // The file holds what the grid shows, as the other exports of the result do: a
        // hidden field (a date column's day, month and year parts the cube reads, a column
        // the user hid) is left out. The columns keep their field names, upper-cased.
        if (!c.visible)
            continue;
        TCampoDbf d;
        d.Origem = f;
        QByteArray base;
        acrescenteCp1252(base, c.name.toUpper());
        // The name is upper-cased, converted to code page 1252 and cut to 10 bytes. An empty name
        // becomes "CAMPO".
        base = base.left(10);
        if (base.isEmpty())
            base = "CAMPO";
        QByteArray nome = base;
        // A taken name gets a number suffix, and the base is cut so the whole stays at 10 bytes.
        // Example: two fields named ORDER_DATE_X give ORDER_DATE and ORDER_DAT1.
        for (int k = 1; usados.contains(nome); ++k) {
            const QByteArray suf = QByteArray::number(k);
            nome = base.left(10 - suf.size()) + suf;
        }
        usados.insert(nome);
        d.Nome = nome;
        switch (c.kind) {
        case FieldKind::String:
            // A string sized 1..254 keeps its size as a C field. A larger one becomes a memo,
            // whose 10 bytes hold a block number. An unsized string becomes a C field of 254.
            if (c.size > 254 || c.size <= 0) {
                d.Tipo = c.size <= 0 ? 'C' : 'M';
                d.Tamanho = c.size <= 0 ? 254 : 10;
            } else {
                d.Tamanho = c.size;
            }
            break;
        case FieldKind::Memo:
        case FieldKind::Blob:
            d.Tipo = 'M';
            d.Tamanho = 10;
            break;
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Word:
        case FieldKind::AutoInc:
        case FieldKind::LargeInt:
        case FieldKind::BCD:
        case FieldKind::FMTBcd:
        case FieldKind::Float:
        case FieldKind::Currency: {
            // The width and decimals come from FormatoNumerico with its default limit, which scans
            // the rows.
            const TFormatoNumerico n = FormatoNumerico(linhas, f);
            d.Tipo = 'N';
            d.Tamanho = n.Largura;
            d.Decimais = n.Decimais;
            break;
        }
        case FieldKind::Boolean:
            d.Tipo = 'L';
            d.Tamanho = 1;
            break;
        case FieldKind::Date:
        // Date-times keep only their date part. Time is stored as 8 characters of display text.
        case FieldKind::DateTime:
        case FieldKind::TimeStamp:
            d.Tipo = 'D';
            d.Tamanho = 8;
            break;
        case FieldKind::Time:
            d.Tipo = 'C';
            d.Tamanho = 8;
            break;
        }
        campos.push_back(d);
    }
    return campos;
}

// Builds a memo file in memory in 512-byte blocks. Block 0 is the header, completed by Bytes, and
// each memo starts on a fresh block.
class TMemoDbt
{
public:
    TMemoDbt() { m_bytes = QByteArray(512, '\0'); }
    // The block of a new memo.
    quint32 Acrescente(const QByteArray &texto)
    {
        // The new memo's block number is the count of blocks so far, so the first memo lands in
        // block 1.
        const quint32 bloco = quint32(m_bytes.size() / 512);
        char cab[8] = {char(0xFF), char(0xFF), 0x08, 0x00};
        // The stored length counts the 8-byte header plus the text.
        qToLittleEndian(quint32(texto.size() + 8), cab + 4);
        m_bytes.append(cab, 8);
        m_bytes += texto;
        // Readers that read past the stated length stop at the field terminator.
        m_bytes.append("\x1f\x1f", 2);
        // Pads to the next multiple of 512, and the outer modulo turns a full 512 into 0. Example:
        // 512 + 8 + 100 + 2 = 622 bytes gets 402 bytes of padding, reaching 1024.
        m_bytes.append(QByteArray((512 - m_bytes.size() % 512) % 512, '\0'));
        return bloco;
    }
    QByteArray Bytes(const QByteArray &nomeTabela)
    {
        // Writes the block count, which is the next free block, at offset 0, and up to 8 bytes of
        // the table name at offset 8. It must run after the last Acrescente.
        qToLittleEndian(quint32(m_bytes.size() / 512), m_bytes.data());
        const QByteArray n = nomeTabela.left(8);
        std::memcpy(m_bytes.data() + 8, n.constData(), size_t(n.size()));
        m_bytes[16] = 0;
        m_bytes[17] = 0;
        m_bytes[18] = 2;
        m_bytes[19] = 1;
        qToLittleEndian(quint16(512), m_bytes.data() + 20);
        return m_bytes;
    }

private:
    QByteArray m_bytes;
};

// An exact decimal text ("826.905") right-aligned in its field, rounded to its decimals
// on its own digits as the grid shows it (halves away from zero).
void decimalDbf(char *d, int largura, int decimais, const QString &Texto)
{
    // The mask is "0", or "0." followed by one 0 per decimal ("0.00" for two), so FormatDecimal
    // rounds the text on its own digits. A result wider than the field fills it with '*'.
    QString mascara = QStringLiteral("0");
    if (decimais > 0)
        mascara += QLatin1Char('.') + QString(decimais, QLatin1Char('0'));
    const QByteArray t = ombrix::fmt::FormatDecimal(mascara, Texto).replace(QLatin1Char(','), QLatin1Char('.')).toLatin1();
    if (t.size() > largura) {
        std::memset(d, '*', size_t(largura));
        return;
    }
    std::memset(d, ' ', size_t(largura - t.size()));
    std::memcpy(d + largura - t.size(), t.constData(), size_t(t.size()));
}

// A number right-aligned in its field with its decimals, the exact decimal rounding of
// the double as the C printer gives it ("%*.*f").
void numeroDbf(char *d, int largura, int decimais, double v)
{
    char buf[400];
    // Fixed notation with the field's decimals. A to_chars failure counts as too wide. Example:
    // 3.14159 with 2 decimals in width 6 gives "  3.14".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimais);
    const int n = r.ec == std::errc() ? int(r.ptr - buf) : largura + 1;
    if (n > largura) {  // does not fit: the field is filled with asterisks, as dBase does
        std::memset(d, '*', size_t(largura));
        return;
    }
    std::memset(d, ' ', size_t(largura - n));
    std::memcpy(d + largura - n, buf, size_t(n));
}

// An integer right-aligned in its field: the bytes numeroDbf writes for it, without going
// through the floating-point printer (only for integers a double holds exactly).
void inteiroDbf(char *d, int largura, qint64 v)
{
    // Values beyond ±2^53 are not held exactly by a double, so they go through numeroDbf instead.
    // This also keeps the minimum qint64 away from the negation below.
    if (v > (qint64(1) << 53) || v < -(qint64(1) << 53)) {
        numeroDbf(d, largura, 0, double(v));
        return;
    }
    char buf[24];
    char *fim = buf + sizeof buf, *p = fim;
    quint64 u = v < 0 ? quint64(-v) : quint64(v);
    // Digits are built backward from the end of the buffer, then the sign is added. Example: -42
    // in width 5 gives "  -42".
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *--p = '-';
    const int n = int(fim - p);
    if (n > largura) {
        std::memset(d, '*', size_t(largura));
        return;
    }
    std::memset(d, ' ', size_t(largura - n));
    std::memcpy(d + largura - n, p, size_t(n));
}

} // namespace

namespace {

// How a column's cells are written: straight from the typed column that holds them (by its
// store), or cell by cell through the row interface.
enum class TEscritaColuna { PorCelula, Texto, Inteiro, Numero, Logico, Data };

// The writing of a store for a field, as the dataset's display text: a text field's texts
// quoted, an integer field without a mask as its digits; the stores and fields that are
// not written from the store go cell by cell.
TEscritaColuna escritaDaColuna(Column::Store Store, bool Inteiro, bool ComMascara)
{
    // Date stores always write as dates. An Int32 store of an unmasked integer field writes
    // digits, while a masked one goes as Numero so the mask formats it. Text, Float and Bool
    // stores holding an unmasked integer field go by cell.
    switch (Store) {
    case Column::Store::Text:
        return Inteiro ? TEscritaColuna::PorCelula : TEscritaColuna::Texto;
    case Column::Store::Int32:
    case Column::Store::Int64:
        return ComMascara ? TEscritaColuna::Numero : TEscritaColuna::Inteiro;
    case Column::Store::Float:
        return Inteiro ? TEscritaColuna::PorCelula : TEscritaColuna::Numero;
    case Column::Store::Bool:
        return Inteiro ? TEscritaColuna::PorCelula : TEscritaColuna::Logico;
    case Column::Store::Date:
        return TEscritaColuna::Data;
    default:
        return TEscritaColuna::PorCelula;
    }
}

} // namespace

QStringList ExporteTexto(const Rows &Linhas, const QString &Caminho, const TOpcoesExportacaoTexto &Opcoes, QString *Erro,
                         const QString &Separador)
{
    TArquivosDestino d(Caminho);
    const QList<int> campos = CamposVisiveis(Linhas);
    // The separator is converted to UTF-8 once. A one-byte separator is appended as a single byte
    // in the row loop.
    const QByteArray sep = Separador.toUtf8();
    d.GraveDispositivo(d.Caminho(Caminho), [&](QIODevice &dev) {
        ombrix::BlockWriter b(dev);
        // A text in UTF-8, in double quotes (a quote inside doubled) when asked; a lone
        // surrogate as "?". Where its bytes begin.
        constexpr auto solto = ombrix::BlockWriter::LoneSurrogate::QuestionMark;
        auto texto = [&](QStringView s, bool aspas) {
            if (!aspas)
                return b.appendUtf8(s, solto);
            // Each UTF-16 unit takes at most 3 UTF-8 bytes, plus 2 for the quotes. A doubled quote
            // needs 2 bytes but was counted as 3, so everything fits and ini stays valid.
            char *ini = b.reserve(s.size() * 3 + 2); // room for all of it: no write in between
            b.append('"');
            // Each inner quote is doubled, so a"b is written as "a""b".
            for (qsizetype q; (q = s.indexOf(u'"')) >= 0; s = s.sliced(q + 1)) {
                b.appendUtf8(s.first(q), solto);
                b.append("\"\"", 2);
            }
            b.appendUtf8(s, solto);
            b.append('"');
            return ini;
        };
        // An integer written without an intermediate array.
        auto inteiro = [&](qint64 v) {
            // 24 bytes hold any qint64 in decimal, which is at most 20 characters with the sign.
            char *p = b.reserve(24);
            b.advance(std::to_chars(p, p + 24, v).ptr);
        };
        // Per column: how its cells are written, its mask and a cache of the texts of the
        // values met so far (dates and prices repeat in a grid: each distinct one is
        // formatted once). A column whose values hardly repeat stops caching after a
        // first sample.
        struct TColunaTexto {
            TEscritaColuna Escrita = TEscritaColuna::PorCelula;
            const Column *Coluna = nullptr;
            bool Texto = false, Inteiro = false;
            QString Mascara;
            std::optional<ombrix::fmt::NumberMask> Numero;
            QHash<quint64, QByteArray> Vistos;
            bool Memoriza = true;
            qint64 Consultas = 0, Acertos = 0;
        };
        // Indexed by field number, so hidden fields keep an unused default slot.
        std::vector<TColunaTexto> colunas(size_t(Linhas.fieldCount()));
        bool porColuna = false;
        for (int f : campos) {
            const Field &campo = Linhas.field(f);
            TColunaTexto &c = colunas[size_t(f)];
            c.Texto = isTextKind(campo.kind);
            // Inteiro is set only for an integer field without a mask, so a masked integer is
            // always formatted through its mask.
            c.Inteiro = isIntegerKind(campo.kind) && campo.displayFormat.isEmpty();
            c.Mascara = campo.displayFormat;
            if (!c.Mascara.isEmpty())
                c.Numero.emplace(c.Mascara);
            c.Coluna = Linhas.column(f);
            // A field with no typed column stays PorCelula and is written through celula.
            if (!c.Coluna)
                continue;
            c.Escrita = escritaDaColuna(c.Coluna->store(), c.Inteiro, !c.Mascara.isEmpty());
            // Records whether any column is read straight, so that columnRow is asked only when
            // needed.
            porColuna = porColuna || c.Escrita != TEscritaColuna::PorCelula;
        }
        // The hit ratio is checked only on a miss. After 4096 lookups, fewer than half of them
        // hits stops caching for the column and drops the cache; for example, 1000 hits out of
        // 4096 stops it. Otherwise a cache of 65536 entries is emptied. The bytes cached are those
        // texto just wrote, from its returned start to the writer's position.
        auto memorizado = [&](TColunaTexto &c, quint64 chave, auto &&formate) {
            if (!c.Memoriza) {
                texto(formate(), false);
                return;
            }
            ++c.Consultas;
            auto i = c.Vistos.constFind(chave);
            if (i != c.Vistos.constEnd()) {
                ++c.Acertos;
                b.append(i->constData(), i->size());
                return;
            }
            if (c.Consultas >= 4096 && c.Acertos * 2 < c.Consultas) {
                c.Memoriza = false;
                c.Vistos.clear();
            } else if (c.Vistos.size() >= 65536) {
                c.Vistos.clear();
            }
            const char *ini = texto(formate(), false);
            if (c.Memoriza)
                c.Vistos.insert(chave, QByteArray(ini, b.position() - ini));
        };
        auto numero = [&](TColunaTexto &c, double v) {
            quint64 chave;
            // The key is the double's bit pattern, so 0.0 and -0.0 are cached apart.
            std::memcpy(&chave, &v, sizeof chave);
            memorizado(c, chave, [&] { return c.Numero ? c.Numero->format(v) : plainNumber(v); });
        };
        // Date keys are the Julian day.
        auto data = [&](TColunaTexto &c, qint64 jd) {
            memorizado(c, quint64(jd), [&] {
                const QDate dt = QDate::fromJulianDay(jd);
                return c.Mascara.isEmpty() ? plainDate(dt) : formatDateTime(c.Mascara, dt, QTime(0, 0));
            });
        };
        // A cell of a typed column, written as the dataset's display text.
        auto celulaTipada = [&](TColunaTexto &c, const Column *col, int cr, TEscritaColuna e) {
            // A null typed cell writes nothing, leaving an empty field between separators.
            if (col->isNull(cr))
                return;
            switch (e) {
            case TEscritaColuna::Texto:
                texto(col->textAt(cr), c.Texto);
                break;
            case TEscritaColuna::Inteiro:
                inteiro(col->intAt(cr));
                break;
            case TEscritaColuna::Numero:
                numero(c, col->floatAt(cr));
                break;
            case TEscritaColuna::Logico:
                if (col->intAt(cr))
                    b.append("True", 4);
                else
                    b.append("False", 5);
                break;
            case TEscritaColuna::Data:
                data(c, col->intAt(cr));
                break;
            case TEscritaColuna::PorCelula:
                break;
            }
        };
        // A cell of a field without a typed column for every row: the typed column of the
        // cell when the rows hand one out (computed fields) and its store is one of those
        // above, else the cell's display text.
        auto celula = [&](TColunaTexto &c, qint64 r, int f) {
            int cr = 0;
            // Rows::cell may hand out a typed column and row for this one cell even when the field
            // has no column for every row.
            if (const Column *col = Linhas.cell(r, f, &cr)) {
                const TEscritaColuna e = escritaDaColuna(col->store(), c.Inteiro, !c.Mascara.isEmpty());
                if (e != TEscritaColuna::PorCelula) {
                    celulaTipada(c, col, cr, e);
                    return;
                }
            }
            // A null cell leaves its place empty; an empty text is written "".
            if (c.Texto) {
                if (!Linhas.isNull(r, f))
                    texto(Linhas.displayText(r, f), true);
            } else if (c.Inteiro) {
                if (!Linhas.isNull(r, f))
                    inteiro(Linhas.asInteger(r, f));
            } else {
                // Other fields write their display text unquoted, whether null or not.
                texto(Linhas.displayText(r, f), false);
            }
        };
        // Every title is quoted, with '~' turned into a space. The row-number column is titled
        // "#".
        if (Opcoes.ExportaCabecalho) {
            bool primeiro = true;
            if (Opcoes.ExportaNumeroLinha) {
                b.append("\"#\"", 3);
                primeiro = false;
            }
            for (int f : campos) {
                if (!primeiro)
                    b.append(sep.constData(), sep.size());
                primeiro = false;
                texto(Linhas.field(f).label().replace(QLatin1Char('~'), QLatin1Char(' ')), true);
            }
            b.append("\r\n", 2);
        }
        const qint64 n = Linhas.rowCount();
        // The loop stops when the writer fails, or when the destination is interrupted; that check
        // runs on every 1024th row.
        for (qint64 r = 0; r < n && b.ok() && ((r & 1023) || !d.Interrompido()); ++r) {
            // The row inside the typed columns, fetched once per row for all straight columns.
            const int cr = porColuna ? Linhas.columnRow(r) : 0;
            bool primeiro = true;
            if (Opcoes.ExportaNumeroLinha) {
                inteiro(r + 1);
                primeiro = false;
            }
            for (int f : campos) {
                if (primeiro)
                    primeiro = false;
                else if (sep.size() == 1)
                    b.append(sep[0]);
                else
                    b.append(sep.constData(), sep.size());
                TColunaTexto &c = colunas[size_t(f)];
                if (c.Escrita != TEscritaColuna::PorCelula)
                    celulaTipada(c, c.Coluna, cr, c.Escrita);
                else
                    celula(c, r, f);
            }
            b.append("\r\n", 2);
        }
        // Success needs both the final flush and a destination still valid after the loop, so an
        // interruption fails the file.
        return b.flush() && d.Valido();
    });
    return conclua(d, Erro);
}

QStringList ExporteDBF(const Rows &Linhas, const QString &Caminho, QString *Erro)
{
    TArquivosDestino d(Caminho);
    const std::vector<TCampoDbf> campos = camposDbf(Linhas);
    bool temMemo = false;
    // The record size is one byte for the deletion flag plus every field's width.
    int tamRegistro = 1;
    for (const TCampoDbf &c : campos) {
        temMemo = temMemo || c.Tipo == 'M';
        tamRegistro += c.Tamanho;
    }
    const QString asideDbf = d.Caminho(Caminho);
    TMemoDbt memo;
    const qint64 n = Linhas.rowCount();
    d.GraveDispositivo(asideDbf, [&](QIODevice &dev) {
        QByteArray cab(32, '\0');
        const QDate hoje = QDate::currentDate();
        // The first byte differs for tables with and without memos. Bytes 1 to 3 hold today's year
        // minus 1900, the month and the day.
        cab[0] = char(temMemo ? 0x8B : 0x03);
        cab[1] = char(hoje.year() - 1900);
        cab[2] = char(hoje.month());
        cab[3] = char(hoje.day());
        // The record count, then the header length, then the record length, all little-endian. The
        // header length is 32 bytes, plus 32 per descriptor, plus 1 for the terminator; 3 fields
        // give 32 + 96 + 1 = 129.
        qToLittleEndian(quint32(n), cab.data() + 4);
        qToLittleEndian(quint16(32 + 32 * campos.size() + 1), cab.data() + 8);
        qToLittleEndian(quint16(tamRegistro), cab.data() + 10);
        cab[29] = char(0x57);  // language driver: ANSI, code page 1252
        for (const TCampoDbf &c : campos) {
            QByteArray fd(32, '\0');
            // Each descriptor holds the name zero-padded, the type at byte 11, the width at 16 and
            // the decimals at 17.
            std::memcpy(fd.data(), c.Nome.constData(), size_t(c.Nome.size()));
            fd[11] = c.Tipo;
            fd[16] = char(c.Tamanho);
            fd[17] = char(c.Decimais);
            cab += fd;
        }
        cab += '\x0D';
        ombrix::BlockWriter b(dev);
        b.append(cab);
        std::vector<const Column *> colunas(campos.size(), nullptr);
        std::vector<TLeituraDbf> leituras(campos.size(), TLeituraDbf::PorCelula);
        bool porColuna = false;
        for (size_t i = 0; i < campos.size(); ++i) {
            colunas[i] = Linhas.column(campos[i].Origem);
            leituras[i] = leituraDbf(campos[i], Linhas.field(campos[i].Origem), colunas[i]);
            porColuna = porColuna || leituras[i] != TLeituraDbf::PorCelula;
        }
        for (qint64 r = 0; r < n && b.ok() && ((r & 1023) || !d.Interrompido()); ++r) {
            // The whole record is reserved and blanked, so fields left alone stay blank. The first
            // byte, the deletion flag, stays a space, and p then starts after it.
            char *const registro = b.reserve(tamRegistro);
            char *p = registro;
            std::memset(p, ' ', size_t(tamRegistro));
            ++p;
            const int cr = porColuna ? Linhas.columnRow(r) : 0;
            for (size_t i = 0; i < campos.size(); ++i) {
                const TCampoDbf &c = campos[i];
                const int f = c.Origem;
                if (const TLeituraDbf l = leituras[i]; l != TLeituraDbf::PorCelula) {
                    const Column *col = colunas[i];
                    // A null typed cell stays blank, except a logical one, which gets '?'.
                    if (col->isNull(cr)) {
                        if (c.Tipo == 'L')
                            *p = '?';
                    } else {
                        switch (l) {
                        case TLeituraDbf::Texto: textoDbf(p, c.Tamanho, col->textAt(cr)); break;
                        case TLeituraDbf::Inteiro: inteiroDbf(p, c.Tamanho, col->intAt(cr)); break;
                        case TLeituraDbf::Numero: numeroDbf(p, c.Tamanho, c.Decimais, col->floatAt(cr)); break;
                        case TLeituraDbf::Logico: *p = col->intAt(cr) ? 'T' : 'F'; break;
                        case TLeituraDbf::Data: dataDbf(p, QDate::fromJulianDay(col->intAt(cr))); break;
                        case TLeituraDbf::PorCelula: break;
                        }
                    }
                    p += c.Tamanho;
                    continue;
                }
                if (!Linhas.isNull(r, f)) {
                    switch (c.Tipo) {
                    case 'C': {
                        QByteArray t;
                        // Time uses its display text, and other kinds the row's text. The result
                        // is cut to the field's width.
                        acrescenteCp1252(t, Linhas.field(f).kind == FieldKind::Time ? Linhas.displayText(r, f)
                                                                                    : Linhas.text(r, f));
                        std::memcpy(p, t.constData(), size_t(std::min<qsizetype>(t.size(), c.Tamanho)));
                        break;
                    }
                    case 'M': {
                        QByteArray t;
                        // Blobs keep their raw bytes; texts are converted to code page 1252.
                        if (Linhas.field(f).kind == FieldKind::Blob)
                            t = Linhas.value(r, f).toByteArray();
                        else
                            acrescenteCp1252(t, Linhas.text(r, f));
                        // An empty memo stores no block and leaves the field blank. Otherwise the
                        // field holds the block number right-aligned in 10 characters.
                        if (!t.isEmpty()) {
                            char buf[16];
                            std::snprintf(buf, sizeof buf, "%10u", memo.Acrescente(t));
                            std::memcpy(p, buf, 10);
                        }
                        break;
                    }
                    case 'N':
                        // Integers skip the double, exact decimals are rounded on their own text,
                        // and other numbers go through the double.
                        if (isIntegerKind(Linhas.field(f).kind))
                            inteiroDbf(p, c.Tamanho, Linhas.asInteger(r, f));
                        else if (isDecimalKind(Linhas.field(f).kind))
                            decimalDbf(p, c.Tamanho, c.Decimais, Linhas.text(r, f));
                        else
                            numeroDbf(p, c.Tamanho, c.Decimais, Linhas.asFloat(r, f));
                        break;
                    case 'L': {
                        int cr = 0;
                        const Column *col = Linhas.cell(r, f, &cr);
                        if (col && col->store() == Column::Store::Bool)
                            *p = col->intAt(cr) ? 'T' : 'F';
                        else
                            *p = Linhas.value(r, f).toBool() ? 'T' : 'F';
                        break;
                    }
                    case 'D': {
                        // straight from the typed column when it holds days, else from the value
                        int cr = 0;
                        const Column *col = Linhas.cell(r, f, &cr);
                        QDate dt;
                        if (col && col->store() == Column::Store::Date) {
                            dt = QDate::fromJulianDay(col->intAt(cr));
                        } else {
                            const QVariant v = Linhas.value(r, f);
                            dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                        }
                        dataDbf(p, dt);
                        break;
                    }
                    }
                } else if (c.Tipo == 'L') {
                    *p = '?';
                }
                p += c.Tamanho;
            }
            // Marks the whole reserved record as written.
            b.advance(registro + tamRegistro);
        }
        // The end-of-file byte follows the last record.
        b.append('\x1A');
        return b.flush() && d.Valido();
    });
    // The memo file is written only when some field is a memo and the table succeeded. Its
    // extension follows the case of the target's suffix: "x.dbf" and an empty suffix give ".dbt",
    // while "X.DBF" or "x.Dbf" give ".DBT".
    if (temMemo && d.Valido()) {
        const QFileInfo fi(Caminho);
        const QString dbt = fi.path() + QLatin1Char('/') + fi.completeBaseName() +
                            (fi.suffix() == fi.suffix().toLower() ? QStringLiteral(".dbt") : QStringLiteral(".DBT"));
        QByteArray nome;
        // The table name in the memo header is the upper-cased base name, of which Bytes keeps the
        // first 8 bytes.
        acrescenteCp1252(nome, fi.completeBaseName().toUpper());
        d.Grave(d.Caminho(dbt), memo.Bytes(nome));
    }
    return conclua(d, Erro);
}

QStringList ExporteHtmlGrade(const Rows &Linhas, const QString &Caminho, const QString &Titulo, QString *Erro)
{
    TArquivosDestino d(Caminho);
    const QList<int> campos = CamposVisiveis(Linhas);
    d.GraveDispositivo(d.Caminho(Caminho), [&](QIODevice &dev) {
        // The head, styles and header row are built as one string. The title and the labels are
        // HTML-escaped, and '~' in a label becomes a space.
        QString h = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
                    Titulo.toHtmlEscaped() +
                    QStringLiteral("</title>\n<style>table{border-collapse:collapse;font-family:Arial,sans-serif;"
                                   "font-size:9pt}th,td{border:1px solid #999;padding:1px 4px}th{background:#ddd}"
                                   "</style>\n</head>\n<body>\n<table>\n<thead><tr>");
        for (int f : campos)
            h += QStringLiteral("<th>") + Linhas.field(f).label().replace(QLatin1Char('~'), QLatin1Char(' ')).toHtmlEscaped() +
                 QStringLiteral("</th>");
        h += QStringLiteral("</tr></thead>\n<tbody>\n");
        ombrix::BlockWriter b(dev);
        b.appendUtf8(h, ombrix::BlockWriter::LoneSurrogate::QuestionMark);
        const qint64 n = Linhas.rowCount();
        for (qint64 r = 0; r < n && b.ok() && ((r & 1023) || !d.Interrompido()); ++r) {
            QString l = QStringLiteral("<tr>");
            for (int f : campos) {
                // Right-aligned fields get a right-aligned cell; any other alignment uses the
                // default.
                const Qt::Alignment a = Linhas.field(f).effectiveAlignment();
                l += (a & Qt::AlignRight) ? QStringLiteral("<td style=\"text-align:right\">") : QStringLiteral("<td>");
                l += Linhas.displayText(r, f).toHtmlEscaped() + QStringLiteral("</td>");
            }
            l += QStringLiteral("</tr>\n");
            b.appendUtf8(l, ombrix::BlockWriter::LoneSurrogate::QuestionMark);
        }
        b.append(QByteArrayView("</tbody>\n</table>\n</body>\n</html>\n"));
        return b.flush() && d.Valido();
    });
    return conclua(d, Erro);
}

QStringList ExporteTabelaLocal(Dataset &Dados, const QString &Caminho, QString *Erro)
{
    // The table store names the table after the file: it is written under its own name in
    // the folder aside and moved over the target when complete.
    TArquivosDestino d(Caminho);
    const QString aside = d.Caminho(Caminho);
    // The table is written only while the destination is valid. An ombrix::Erro or a standard
    // exception from the table writer marks the destination failed with its message, so conclua
    // returns an empty list.
    if (d.Valido()) {
        try {
            ExecuteExporteParaTabelaLocal(Dados, aside);
        } catch (const ombrix::Erro &e) {
            d.Falha(e.mensagem());
        } catch (const std::exception &e) {
            d.Falha(QString::fromUtf8(e.what()));
        }
    }
    return conclua(d, Erro);
}
