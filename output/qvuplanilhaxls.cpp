/*
 * Builds an Excel 97-2003 workbook in memory and saves it. LivroXls first turns each sheet's cells
 * into BIFF8 cell records. While doing so it collects the number formats, palette colours, fonts,
 * cell formats (XF) and shared strings those cells need. Only then does it write the globals block
 * that declares them, append the sheets, and patch each sheet's offset into its BOUNDSHEET record.
 * arquivoComposto wraps the resulting byte stream as the single "Workbook" stream of an OLE2
 * compound file, and GraveXls hands those bytes to the destination file.
 */
#include "output/qvuplanilhaxls.h"

#include "output/qvubytes.h"
#include "output/qvugravacao.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ombrix::planilha {

namespace {

// Workbook strings: an XLUnicodeString with a 16-bit or an 8-bit count (sheet names),
// characters as UTF-16.
struct Bytes : TBytesLE {
    // Uses a 16-bit character count (not a byte count) and flags byte 1, which means uncompressed
    // UTF-16; the number-format masks are written this way.
    void texto16(const QString &s)
    {
        u16(quint16(s.size()));
        u8(1);
        utf16(s);
    }
    // Same layout with an 8-bit count, so the string must have at most 255 characters. Callers cut
    // sheet names to 31 and font names to 255 before calling.
    void texto8(const QString &s)
    {
        u8(quint8(s.size()));
        u8(1);
        utf16(s);
    }
};

// Every record built here fits within this size. Only the string table grows large enough to need
// splitting, which tabelaTextos does with CONTINUE records.
constexpr int kMaxDados = 8224;  // payload of one BIFF8 record

// Appends one record: a 2-byte type, a 2-byte payload length, then the payload, all little-endian.
void registro(QByteArray &saida, quint16 tipo, const QByteArray &dados)
{
    Bytes h;
    h.u16(tipo);
    h.u16(quint16(dados.size()));
    saida += h.b;
    saida += dados;
}

// The BOF record of the globals (0x0005) or of a sheet (0x0010), BIFF8.
QByteArray bof(quint16 tipo)
{
    // The first word, 0x0600, is the BIFF8 version; the second is the substream type passed in.
    Bytes b;
    b.u16(0x0600);
    b.u16(tipo);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    return b.b;
}

// ---- formats of the cells (XF records) -------------------------------------------------
struct TChaveXf {
    // Each distinct combination of these fields gets one XF record. The ordering exists only so
    // the struct can be a std::map key; the XF index itself comes from the order in which keys are
    // first seen.
    bool Negrito = false;
    int Formato = 0;  // number-format index
    int Cor = -1;     // palette index of the fill; -1 none
    int Fonte = -1;   // index of a font of its own; -1: Arial 10 (bold or not)
    bool Bordas = false;
    bool operator<(const TChaveXf &o) const
    {
        return std::tie(Negrito, Formato, Cor, Fonte, Bordas) < std::tie(o.Negrito, o.Formato, o.Cor, o.Fonte, o.Bordas);
    }
};

// Builds one 20-byte XF record. fonte is a FONT index as written in the globals, formato a FORMAT
// id, and cor a palette index or -1 for no fill.
QByteArray xf(int fonte, int formato, bool estilo, int cor, bool bordas = false)
{
    Bytes x;
    x.u16(quint16(fonte));
    x.u16(quint16(formato));
    x.u16(estilo ? 0xFFF5 : 0x0001);  // style XF / cell XF locked, parent 0
    x.u8(0x20);                       // general alignment, bottom
    x.u8(0);                          // rotation
    x.u8(0);                          // indent
    // Cell XF: its own number format, font and fill (and borders).
    x.u8(estilo ? 0 : (bordas ? 0x6C : 0x4C));
    // Thin lines on the four sides, in the window-text colour.
    x.u32(bordas ? quint32(0x1111u | (64u << 16) | (64u << 23)) : 0u);
    const quint32 corBordas = bordas ? quint32(64u | (64u << 7)) : 0u;
    // With a fill, the palette index goes into the low 7 bits of the last word (the pattern
    // foreground colour). Without a fill, no pattern bits are set.
    if (cor >= 0) {
        x.u32(quint32(0x04000000) | corBordas);   // fill pattern 1 (solid)
        x.u16(quint16(cor | (64 << 7)));
    } else {
        x.u32(corBordas);
        x.u16(quint16(64 | (65 << 7)));
    }
    return x.b;
}

// A FONT record: size in points, colour as a palette index (0x7FFF: window text).
QByteArray fonte(bool negrito, const QString &nome = QStringLiteral("Arial"), int pontos = 10, int cor = 0x7FFF)
{
    Bytes f;
    // Height is stored in twips, 20 per point, so 9 points gives 180. Sizes outside 1..409 points
    // are clamped first. Weight is 700 for bold and 400 otherwise.
    f.u16(quint16(std::clamp(pontos, 1, 409) * 20));  // in twips
    f.u16(0);
    f.u16(quint16(cor));
    f.u16(negrito ? 700 : 400);
    f.u16(0);
    f.u8(0);
    f.u8(0);
    f.u8(0);
    f.u8(0);
    f.texto8(nome.left(255));
    return f.b;
}

// A font of a cell's own: name, points, bold, colour (palette index).
struct TChaveFonte {
    // Map key for the cells' own fonts: cells with the same name, size, bold and colour share one
    // FONT record.
    QString Nome;
    int Pontos = 10;
    bool Negrito = false;
    int Cor = 0x7FFF;
    bool operator<(const TChaveFonte &o) const
    {
        return std::tie(Nome, Pontos, Negrito, Cor) < std::tie(o.Nome, o.Pontos, o.Negrito, o.Cor);
    }
};

// Serial in Excel's 1900 date system: whole days since 1899-12-30 plus the fraction of the day.
// For example, 1900-01-01 12:00 gives 2 + 43200000/86400000 = 2.5. The DATEMODE record in the
// globals selects this system.
double serialData(const QDateTime &dt)
{
    static const QDate base(1899, 12, 30);
    const qint64 dias = base.daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return double(dias) + frac;
}

// The string table, written in records of at most kMaxDados bytes: a string's header
// stays in one record and its characters continue in the next with a new flags byte.
QByteArray tabelaTextos(const QStringList &textos, int usos)
{
    QByteArray saida;
    QByteArray atual;
    quint16 tipo = 0x00FC;
    Bytes cab;
    // The SST header counts every cell reference (usos) first, then the distinct strings.
    cab.u32(quint32(usos));
    cab.u32(quint32(textos.size()));
    atual = cab.b;
    // Closing a record emits it and makes every later record a CONTINUE.
    auto fecha = [&] {
        registro(saida, tipo, atual);
        atual.clear();
        tipo = 0x003C;  // CONTINUE
    };
    for (const QString &s : textos) {
        // A string's 3-byte header must not be split, and at least one 2-byte character should fit
        // after it; otherwise the current record is closed first.
        if (atual.size() + 3 + 2 > kMaxDados)
            fecha();
        Bytes h;
        h.u16(quint16(s.size()));
        h.u8(1);
        atual += h.b;
        int i = 0;
        while (i < s.size()) {
            // Each character takes 2 bytes, so cabe is how many characters still fit. Trace: a
            // 5000-character string opening the SST starts after the 8 header bytes and its own 3,
            // so 4106 characters fill the record to 8223 bytes. cabe then becomes 0, a CONTINUE
            // opens with a new flags byte, and the remaining 894 characters go there.
            int cabe = (kMaxDados - atual.size()) / 2;
            if (cabe <= 0) {
                fecha();
                atual.append(char(1));
                cabe = (kMaxDados - 1) / 2;
            }
            const int n = std::min<int>(cabe, int(s.size()) - i);
            Bytes c;
            for (int k = 0; k < n; ++k)
                c.u16(s.at(i + k).unicode());
            atual += c.b;
            i += n;
        }
    }
    // The last record is closed even when there are no strings, which leaves an SST holding just
    // its 8-byte header.
    fecha();
    return saida;
}

// ---- the OLE2 compound file with one "Workbook" stream ---------------------------------
constexpr quint32 kLivre = 0xFFFFFFFF, kFimCadeia = 0xFFFFFFFE, kSetorFat = 0xFFFFFFFD, kSetorDifat = 0xFFFFFFFC;

// Builds one 128-byte directory entry: the name as UTF-16 in 64 bytes, its byte length including
// the terminating zero (0 for an unused entry), type, colour, no siblings, the child entry, then
// the start sector and the stream size.
QByteArray entradaDiretorio(const QString &nome, quint8 tipo, quint32 filho, quint32 inicio, quint32 tamanho)
{
    Bytes e;
    QByteArray n(64, '\0');
    for (int i = 0; i < nome.size(); ++i)
        qToLittleEndian(quint16(nome.at(i).unicode()), n.data() + 2 * i);
    e.b += n;
    e.u16(nome.isEmpty() ? 0 : quint16((nome.size() + 1) * 2));
    e.u8(tipo);
    e.u8(1);  // black
    e.u32(kLivre);
    e.u32(kLivre);
    e.u32(filho);
    e.b += QByteArray(16 + 4 + 8 + 8, '\0');
    e.u32(inicio);
    e.u32(tamanho);
    e.u32(0);
    return e.b;
}

QByteArray arquivoComposto(QByteArray livro)
{
    // Streams below the mini-stream cut-off would go into the mini stream: padding the
    // workbook (after its last EOF record) keeps every stream in ordinary sectors.
    if (livro.size() < 4096)
        livro.append(QByteArray(4096 - livro.size(), '\0'));
    // Sectors are 512 bytes and the workbook is padded to whole sectors. For example, 5000 bytes
    // become 10 sectors (5120 bytes), while the directory still records 5000 as the stream size.
    const quint32 tamanho = quint32(livro.size());
    const quint32 setoresLivro = (tamanho + 511) / 512;
    livro.append(QByteArray(int(setoresLivro * 512 - tamanho), '\0'));

    // FAT and DIFAT sectors cover every sector, themselves included.
    quint32 fat = 1, difat = 0;
    // Adding FAT or DIFAT sectors can itself need more FAT entries, so the counts are recomputed
    // until they stop changing. Each FAT sector maps 128 sectors, the header lists the first 109
    // FAT sectors, and each DIFAT sector lists 127 more plus a link. Example: a 4096-byte workbook
    // is 8 sectors; with the directory and 1 FAT sector that makes 10, which one FAT sector
    // covers, so the loop ends at once.
    for (;;) {
        const quint32 total = setoresLivro + 1 + fat + difat;
        const quint32 precisaFat = (total + 127) / 128;
        const quint32 precisaDifat = precisaFat > 109 ? (precisaFat - 109 + 126) / 127 : 0;
        if (precisaFat == fat && precisaDifat == difat)
            break;
        fat = precisaFat;
        difat = precisaDifat;
    }
    // Layout: the workbook from sector 0, then the single directory sector, then the FAT sectors,
    // then any DIFAT sectors.
    const quint32 setorDir = setoresLivro;
    const quint32 primeiroFat = setorDir + 1;
    const quint32 primeiroDifat = primeiroFat + fat;

    std::vector<quint32> tabela(size_t(fat) * 128, kLivre);
    // The workbook is one chain of consecutive sectors and the directory is a chain of one. FAT
    // and DIFAT sectors carry their special markers, and the rest of the last FAT sector stays
    // free.
    for (quint32 s = 0; s < setoresLivro; ++s)
        tabela[s] = s + 1 < setoresLivro ? s + 1 : kFimCadeia;
    tabela[setorDir] = kFimCadeia;
    for (quint32 s = 0; s < fat; ++s)
        tabela[primeiroFat + s] = kSetorFat;
    for (quint32 s = 0; s < difat; ++s)
        tabela[primeiroDifat + s] = kSetorDifat;

    Bytes h;
    // Writes a version 3 compound-file header: byte order mark, 512-byte sectors (shift 9),
    // 64-byte mini sectors (shift 6), the FAT count, the directory's sector, a mini-stream cut-off
    // of 4096 with no mini FAT, the DIFAT start and count, and the first 109 FAT sector numbers.
    h.b = QByteArray::fromHex("D0CF11E0A1B11AE1");
    h.b += QByteArray(16, '\0');
    h.u16(0x003E);
    h.u16(0x0003);
    h.u16(0xFFFE);
    h.u16(9);
    h.u16(6);
    h.b += QByteArray(6, '\0');
    h.u32(0);
    h.u32(fat);
    h.u32(setorDir);
    h.u32(0);
    h.u32(4096);
    h.u32(kFimCadeia);
    h.u32(0);
    h.u32(difat ? primeiroDifat : kFimCadeia);
    h.u32(difat);
    for (quint32 i = 0; i < 109; ++i)
        h.u32(i < fat ? primeiroFat + i : kLivre);

    QByteArray saida = h.b;
    saida += livro;
    // The root's child is entry 1, the Workbook stream, and the root holds no mini stream. The two
    // empty entries fill out the 512-byte directory sector, which holds four 128-byte entries.
    QByteArray dir = entradaDiretorio(QStringLiteral("Root Entry"), 5, 1, kFimCadeia, 0);
    dir += entradaDiretorio(QStringLiteral("Workbook"), 2, kLivre, 0, tamanho);
    dir += entradaDiretorio(QString(), 0, kLivre, 0, 0);
    dir += entradaDiretorio(QString(), 0, kLivre, 0, 0);
    saida += dir;
    Bytes f;
    for (quint32 v : tabela)
        f.u32(v);
    saida += f.b;
    Bytes d;
    // Each DIFAT sector continues the list of FAT sectors from number 109 on, and ends with the
    // next DIFAT sector or the end-of-chain marker.
    for (quint32 s = 0; s < difat; ++s) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 k = 109 + s * 127 + i;
            d.u32(k < fat ? primeiroFat + k : kLivre);
        }
        d.u32(s + 1 < difat ? primeiroDifat + s + 1 : kFimCadeia);
    }
    saida += d.b;
    return saida;
}

} // namespace

QByteArray LivroXls(const std::vector<TPlanilhaXls> &Planilhas)
{
    // Number formats: the built-in date ones and one record per distinct mask.
    QHash<QString, int> formatos;
    QStringList mascaras;
    // An empty mask means format 0 (general). Each new mask gets the next id from 164, and a
    // repeated mask returns the id it got first.
    auto formato = [&](const QString &m) {
        if (m.isEmpty())
            return 0;
        auto it = formatos.find(m);
        if (it != formatos.end())
            return *it;
        const int id = 164 + int(mascaras.size());
        mascaras << m;
        formatos.insert(m, id);
        return id;
    };
    // Because they are registered before any cell, these two masks always hold ids 164 and 165.
    const int fmtData = formato(QStringLiteral("dd/mm/yyyy"));
    const int fmtDataHora = formato(QStringLiteral("dd/mm/yyyy hh:mm:ss"));

    // Fill colours go into the palette from slot 8 on (56 slots).
    QHash<QRgb, int> cores;
    std::vector<QRgb> paleta;
    // Invalid colours give -1. Colours are compared by RGB only, with alpha dropped. The first new
    // colour gets palette index 8, the next 9, and so on. Once 56 are taken, any further colour
    // gets -1: no fill, or the automatic colour in a font.
    auto cor = [&](const QColor &c) {
        if (!c.isValid())
            return -1;
        const QRgb v = c.rgb() & 0xFFFFFF;
        auto it = cores.find(v);
        if (it != cores.end())
            return *it;
        if (paleta.size() >= 56)
            return -1;
        const int id = 8 + int(paleta.size());
        paleta.push_back(v);
        cores.insert(v, id);
        return id;
    };

    // Fonts of the cells' own come after the five standard ones (index 4 is skipped).
    std::map<TChaveFonte, int> fontes;
    // A cell with no font name, no text colour and size 10 uses the standard fonts (-1). Otherwise
    // the key uses Arial for an empty name and includes the cell's bold flag. The first such font
    // gets index 6.
    auto indiceFonte = [&](const TCelulaXls &c) {
        if (c.Fonte.isEmpty() && !c.CorTexto.isValid() && c.TamanhoFonte == 10)
            return -1;
        TChaveFonte k;
        k.Nome = c.Fonte.isEmpty() ? QStringLiteral("Arial") : c.Fonte;
        k.Pontos = c.TamanhoFonte;
        k.Negrito = c.Negrito;
        if (c.CorTexto.isValid()) {
            const int i = cor(c.CorTexto);
            k.Cor = i < 0 ? 0x7FFF : i;
        }
        auto it = fontes.find(k);
        if (it != fontes.end())
            return it->second;
        const int id = 6 + int(fontes.size());
        fontes.emplace(k, id);
        return id;
    };

    std::map<TChaveXf, int> xfs;
    auto indiceXf = [&](const TChaveXf &k) {
        auto it = xfs.find(k);
        if (it != xfs.end())
            return it->second;
        const int id = 15 + int(xfs.size());
        xfs.emplace(k, id);
        return id;
    };
    indiceXf(TChaveXf{});  // 15: the default cell format

    QHash<QString, int> indiceTexto;
    QStringList textos;
    int usos = 0;

    // Sheets first (their cells decide the formats and strings of the globals).
    std::vector<QByteArray> folhas;
    // Each sheet is written as BOF, DIMENSIONS, COLINFO widths, cell records, WINDOW2 and EOF.
    for (const TPlanilhaXls &p : Planilhas) {
        QByteArray s;
        registro(s, 0x0809, bof(0x0010));
        // DIMENSIONS stores one past the last row and column, so a sheet without cells gets 0 and
        // 0.
        int ultLinha = -1, ultColuna = -1;
        for (const TCelulaXls &c : p.Celulas) {
            ultLinha = std::max(ultLinha, c.Linha);
            ultColuna = std::max(ultColuna, c.Coluna);
        }
        Bytes dim;
        dim.u32(0);
        dim.u32(quint32(ultLinha + 1));
        dim.u16(0);
        dim.u16(quint16(ultColuna + 1));
        dim.u16(0);
        registro(s, 0x0200, dim.b);
        // At most 256 widths are written. Each is clamped to 0..255 characters, stored in 1/256 of
        // a character (12.5 gives 3200), and gets XF 15.
        for (size_t i = 0; i < p.LargurasColunas.size() && i < 256; ++i) {
            Bytes ci;
            ci.u16(quint16(i));
            ci.u16(quint16(i));
            ci.u16(quint16(std::clamp(p.LargurasColunas[i], 0.0, 255.0) * 256));
            ci.u16(15);
            ci.u16(0);
            ci.u16(0);
            registro(s, 0x007D, ci.b);
        }
        for (const TCelulaXls &c : p.Celulas) {
            // Cells outside the BIFF8 grid of 65536 rows and 256 columns are left out.
            if (c.Linha < 0 || c.Linha > 65535 || c.Coluna < 0 || c.Coluna > 255)
                continue;
            TChaveXf k;
            k.Negrito = c.Negrito;
            k.Cor = cor(c.CorFundo);
            k.Fonte = indiceFonte(c);
            k.Bordas = c.Bordas;
            const QVariant &v = c.Valor;
            const int tipo = v.typeId();
            Bytes r;
            r.u16(quint16(c.Linha));
            r.u16(quint16(c.Coluna));
            // An empty cell gets a BLANK record only when it is bold, filled or bordered; a plain
            // empty cell writes nothing.
            if (v.isNull() || !v.isValid()) {
                if (!c.Negrito && k.Cor < 0 && !c.Bordas)
                    continue;
                r.u16(quint16(indiceXf(k)));
                registro(s, 0x0201, r.b);
            } else if (tipo == QMetaType::Bool) {
                r.u16(quint16(indiceXf(k)));
                r.u8(v.toBool() ? 1 : 0);
                r.u8(0);
                registro(s, 0x0205, r.b);
            } else if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime) {
                const QDateTime dt = tipo == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                k.Formato = c.Mascara.isEmpty() ? (tipo == QMetaType::QDate ? fmtData : fmtDataHora) : formato(c.Mascara);
                r.u16(quint16(indiceXf(k)));
                r.f64(serialData(dt));
                registro(s, 0x0203, r.b);
            } else if (tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::UInt ||
                       tipo == QMetaType::ULongLong || tipo == QMetaType::Double || tipo == QMetaType::Float ||
                       tipo == QMetaType::Short || tipo == QMetaType::UShort) {
                k.Formato = formato(c.Mascara);
                r.u16(quint16(indiceXf(k)));
                r.f64(v.toDouble());
                registro(s, 0x0203, r.b);
            } else {
                QString t = v.toString();
                if (t.size() > 32767)
                    t.truncate(32767);
                r.u16(quint16(indiceXf(k)));
                auto it = indiceTexto.find(t);
                int id;
                if (it == indiceTexto.end()) {
                    id = int(textos.size());
                    textos << t;
                    indiceTexto.insert(t, id);
                } else {
                    id = *it;
                }
                ++usos;
                r.u32(quint32(id));
                registro(s, 0x00FD, r.b);
            }
        }
        // WINDOW2 followed by EOF closes the sheet.
        Bytes w2;
        w2.u16(0x06B6);
        w2.u16(0);
        w2.u16(0);
        w2.u32(64);
        w2.u16(0);
        w2.u16(0);
        w2.u32(0);
        registro(s, 0x023E, w2.b);
        registro(s, 0x000A, {});
        folhas.push_back(s);
    }

    // The globals.
    QByteArray g;
    // The globals are written in this order: BOF, CODEPAGE 1200 (UTF-16), WINDOW1, DATEMODE 0,
    // FONTs, FORMATs, XFs, STYLE, PALETTE, BOUNDSHEETs, SST, EOF.
    registro(g, 0x0809, bof(0x0005));
    Bytes cp;
    cp.u16(1200);
    registro(g, 0x0042, cp.b);
    Bytes w1;
    w1.u16(0);
    w1.u16(0);
    w1.u16(0x3000);
    w1.u16(0x2000);
    w1.u16(0x0038);
    w1.u16(0);
    w1.u16(0);
    w1.u16(1);
    w1.u16(600);
    registro(g, 0x003D, w1.b);
    Bytes dm;
    dm.u16(0);
    registro(g, 0x0022, dm.b);
    // Fonts 0 to 3 and 5 (index 4 is never used): 1 is the bold one.
    for (bool n : {false, true, false, false, false})
        registro(g, 0x0031, fonte(n));
    {
        // The cells' own fonts are written in the order of the indices indiceFonte handed out, so
        // each record lands at its index.
        std::vector<std::pair<int, TChaveFonte>> porIndice;
        for (const auto &[k, id] : fontes)
            porIndice.emplace_back(id, k);
        std::sort(porIndice.begin(), porIndice.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[id, k] : porIndice)
            registro(g, 0x0031, fonte(k.Negrito, k.Nome, k.Pontos, k.Cor));
    }
    for (int i = 0; i < int(mascaras.size()); ++i) {
        Bytes f;
        f.u16(quint16(164 + i));
        f.texto16(mascaras.at(i));
        registro(g, 0x041E, f.b);
    }
    // XFs 0 to 14 are style XFs. Cell XFs follow from 15 in id order; each uses the cell's own
    // font, or font 1 when bold and font 0 otherwise.
    for (int i = 0; i < 15; ++i)
        registro(g, 0x00E0, xf(0, 0, true, -1));
    std::vector<std::pair<int, TChaveXf>> ordem;
    for (const auto &[k, id] : xfs)
        ordem.emplace_back(id, k);
    std::sort(ordem.begin(), ordem.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[id, k] : ordem)
        registro(g, 0x00E0, xf(k.Fonte >= 0 ? k.Fonte : k.Negrito ? 1 : 0, k.Formato, false, k.Cor, k.Bordas));
    Bytes st;
    st.u16(0x8000);
    st.u8(0);
    st.u8(0xFF);
    registro(g, 0x0293, st.b);
    // The PALETTE is written only when some colour was used; entry i holds palette index 8+i.
    if (!paleta.empty()) {
        Bytes pal;
        pal.u16(56);
        for (int i = 0; i < 56; ++i) {
            // Slots not used keep Excel's default colours for the first eight of them.
            static const QRgb padrao[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                           0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
            const QRgb v = i < int(paleta.size()) ? paleta[size_t(i)] : padrao[i % 8];
            pal.u8(quint8(qRed(v)));
            pal.u8(quint8(qGreen(v)));
            pal.u8(quint8(qBlue(v)));
            pal.u8(0);
        }
        registro(g, 0x0092, pal.b);
    }
    // BOUNDSHEET records point at each sheet's BOF: their size is known beforehand.
    std::vector<int> posicoesPonteiro;
    // Sheets without a name become Plan1, Plan2, … by position. The sheet offset is written as 0
    // for now and patched later; its place is the record's payload start, 4 bytes after the record
    // header.
    for (size_t i = 0; i < Planilhas.size(); ++i) {
        Bytes bs;
        bs.u32(0);
        bs.u16(0);
        QString nome = Planilhas[i].Nome.left(31);
        if (nome.isEmpty())
            nome = QStringLiteral("Plan%1").arg(i + 1);
        bs.texto8(nome);
        posicoesPonteiro.push_back(int(g.size()) + 4);
        registro(g, 0x0085, bs.b);
    }
    g += tabelaTextos(textos, usos);
    registro(g, 0x000A, {});

    // The globals' size is final at this point, so each sheet's BOF offset from the start of the
    // stream is patched into its BOUNDSHEET as the sheets are appended.
    QByteArray livro = g;
    for (size_t i = 0; i < folhas.size(); ++i) {
        qToLittleEndian(quint32(livro.size()), livro.data() + posicoesPonteiro[i]);
        livro += folhas[i];
    }
    return arquivoComposto(livro);
}

// An empty list still yields a workbook with one sheet named Plan1 and no cells. A failure in
// checking the target, writing, or completing copies destino's message into Erro when Erro is
// given.
bool GraveXls(const QString &Arquivo, const std::vector<TPlanilhaXls> &Planilhas, QString *Erro)
{
    TArquivosDestino destino(Arquivo);
    if (!destino.Valido()) {
        if (Erro)
            *Erro = destino.Erro();
        return false;
    }
    const std::vector<TPlanilhaXls> vazia{TPlanilhaXls{}};
    if (!destino.Grave(destino.Caminho(Arquivo), LivroXls(Planilhas.empty() ? vazia : Planilhas)) ||
        !destino.Conclua()) {
        if (Erro)
            *Erro = destino.Erro();
        return false;
    }
    return true;
}

} // namespace ombrix::planilha
