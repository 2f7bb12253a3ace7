/*
 * Turns an element tree into the bytes of an XML document in a requested encoding. A Codificador
 * is resolved once from the encoding name and fixes both the declared name and how each code point
 * becomes bytes. escrevaNo walks the tree depth first with it, and escape writes each leaf's text
 * through it, using a decimal character reference for anything the encoding cannot hold.
 */
#include "platform/xml/xmlwriter.h"

#include "platform/xml/cp1252.h"
#include "platform/xml/xmltree.h"

#include <QList>
#include <QStringEncoder>

namespace ombrix::xml {

namespace {

enum class Tipo { Latin1, Utf8, Cp1252, Outro };

// True when Qt knows the encoding and it writes the markup's ASCII characters as the same
// single bytes, so that the declaration and the tags read back in it. UTF-16, UTF-32 and
// the like are not: a document in them would mix ASCII markup with wide text.
bool compativelComAscii(const QString &nome)
{
    // Every ASCII character the writer emits in markup and names. An encoding passes only if
    // encoding this gives exactly its Latin-1 bytes, one identical byte each, which UTF-16 fails.
    static const QString amostra = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"\"?>\r\n\t</&#;> ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz-.0123456789");
    QStringEncoder enc(nome.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return false;
    const QByteArray b = enc.encode(amostra);
    return !enc.hasError() && b == amostra.toLatin1();
}

struct Codificador {
    QString nome;
    Tipo tipo = Tipo::Utf8;

    explicit Codificador(const QString &pedido)
    {
        // Aliases match on the trimmed name in upper case, so " latin1 " selects Latin1, while the
        // declaration keeps the trimmed spelling as given.
        const QString n = pedido.trimmed();
        const QString u = n.toUpper();
        if (u == QLatin1String("ISO-8859-1") || u == QLatin1String("ISO8859-1") || u == QLatin1String("LATIN1")
            || u == QLatin1String("ISO_8859-1")) {
            nome = n;
            tipo = Tipo::Latin1;
        } else if (u == QLatin1String("UTF-8") || u == QLatin1String("UTF8") || n.isEmpty()) {
            nome = n.isEmpty() ? QStringLiteral("UTF-8") : n;
            tipo = Tipo::Utf8;
        } else if (u == QLatin1String("WINDOWS-1252") || u == QLatin1String("CP1252")) {
            nome = n;
            tipo = Tipo::Cp1252;
        } else if (compativelComAscii(n)) {
            nome = n;
            tipo = Tipo::Outro;
        } else {
            // A name Qt does not know, or one that fails compativelComAscii such as UTF-16, falls
            // back to UTF-8 and is declared as such.
            nome = QStringLiteral("UTF-8");
            tipo = Tipo::Utf8;
        }
    }

    // Appends the bytes of one code point, or false when the encoding cannot hold it.
    bool codifique(char32_t cp, QByteArray &saida) const
    {
        switch (tipo) {
        case Tipo::Latin1:
            // Latin-1 holds exactly code points 0 to 255, each as its own byte; U+20AC returns
            // false.
            if (cp > 0xFF)
                return false;
            saida.append(char(cp));
            return true;
        case Tipo::Utf8:
            saida.append(QString::fromUcs4(&cp, 1).toUtf8());
            return true;
        case Tipo::Cp1252: {
            const auto b = CodifiqueCp1252(QString::fromUcs4(&cp, 1));
            if (!b)
                return false;
            saida.append(*b);
            return true;
        }
        case Tipo::Outro: {
            // A fresh encoder per character: the error flag of Qt's encoder does not reset.
            QStringEncoder enc(nome.toLatin1().constData(), QStringConverter::Flag::Stateless);
            const QByteArray b = enc.encode(QString::fromUcs4(&cp, 1));
            if (enc.hasError())
                return false;
            saida.append(b);
            return true;
        }
        }
        return false;
    }
};

bool caracterXmlValido(char32_t cp)
{
    if (cp == 0x9 || cp == 0xA || cp == 0xD)
        return true;
    if (cp < 0x20)
        return false;
    if (cp >= 0xD800 && cp <= 0xDFFF)
        return false;
    return cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

void escape(const QString &texto, const Codificador &cod, QByteArray &saida)
{
    // Works in UCS-4, so a character outside the BMP is encoded or referenced as one code point,
    // not two surrogate halves.
    const auto cps = texto.toUcs4();
    for (char32_t cp : cps) {
        // Characters XML cannot carry are dropped, since not even a reference to them is
        // well-formed.
        if (!caracterXmlValido(cp))
            continue;
        switch (cp) {
        case '&': saida.append("&amp;"); continue;
        case '<': saida.append("&lt;"); continue;
        case '>': saida.append("&gt;"); continue;
        // A reader turns a raw CR into LF, so "a\r\nb" is written "a&#13;\nb" and reads back
        // unchanged.
        case '\r': saida.append("&#13;"); continue;
        default: break;
        }
        if (!cod.codifique(cp, saida))
            saida.append("&#" + QByteArray::number(quint32(cp)) + ';');
    }
}

// Writes one element indented two blanks per level, children at nivel + 1. An element with
// children writes only them, not its text; a leaf with empty text becomes a self-closing tag.
void escrevaNo(const XNode *no, const Codificador &cod, int nivel, QByteArray &saida)
{
    const QByteArray recuo(nivel * 2, ' ');
    QByteArray nome;
    // A name character the encoding cannot hold becomes '_', since references are not allowed
    // inside a tag.
    for (const char32_t cp : no->name().toUcs4())
        if (!cod.codifique(cp, nome))
            nome.append('_'); // element names are the formats' own ASCII names
    saida.append(recuo).append('<').append(nome);
    if (no->hasChildElements()) {
        saida.append(">\r\n");
        for (int i = 0; i < no->childCount(); ++i)
            escrevaNo(no->child(i), cod, nivel + 1, saida);
        saida.append(recuo).append("</").append(nome).append(">\r\n");
    } else if (no->text().isEmpty()) {
        saida.append("/>\r\n");
    } else {
        saida.append('>');
        escape(no->text(), cod, saida);
        saida.append("</").append(nome).append(">\r\n");
    }
}

} // namespace

QByteArray EscapeTextoXml(const QString &texto, const QString &encoding)
{
    QByteArray saida;
    escape(texto, Codificador(encoding), saida);
    return saida;
}

QByteArray EscrevaDocumentoXml(const XNode *raiz, const QString &encoding)
{
    const Codificador cod(encoding);
    // The declaration names the resolved encoding, so a fallback is declared as UTF-8; a null root
    // gives the declaration alone.
    QByteArray saida = "<?xml version=\"1.0\" encoding=\"" + cod.nome.toLatin1() + "\"?>\r\n";
    if (raiz)
        escrevaNo(raiz, cod, 0, saida);
    return saida;
}

} // namespace ombrix::xml
