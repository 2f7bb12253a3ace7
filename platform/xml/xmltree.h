#pragma once
// A small XML element tree for the saved formats.
//
// Only elements and their text are kept (the formats use no attributes). The text of a
// leaf element is kept verbatim, whitespace-only texts included (" " and "" are
// different values in the formats). Text between child elements (indentation) is
// dropped. Documents with a DTD are refused, so no entity can be declared or expanded.
// Reading takes time in proportion to the file and memory within a fixed bound (see the
// limits of XDocument).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

namespace ombrix::xml {

class XNode {
public:
    explicit XNode(const QString &nome, const QString &texto = QString());
    XNode(const XNode &) = delete;
    XNode &operator=(const XNode &) = delete;
    ~XNode();

    const QString &name() const { return m_nome; }

    // The element's own text, empty when it has none. Never raises.
    const QString &text() const { return m_texto; }
    void setText(const QString &texto) { m_texto = texto; }
    void appendText(QStringView texto) { m_texto += texto; }

    // The element's value as the readers see it: its text. Raises ErroXml when the element
    // holds child elements instead of text.
    QString valor() const;

    // True when the element holds child elements or a non-empty text (the DOM's
    // "has child nodes").
    bool hasChildNodes() const { return !m_filhos.empty() || !m_texto.isEmpty(); }
    bool hasChildElements() const { return !m_filhos.empty(); }

    int childCount() const { return int(m_filhos.size()); }
    XNode *child(int i) const { return m_filhos.at(size_t(i)).get(); }
    XNode *parent() const { return m_pai; }

    // First child element of that name (letter case as written), or nullptr.
    XNode *firstChild(const QString &nome) const;
    // The next element below the same parent, whatever its name, or nullptr.
    XNode *nextSibling() const;

    XNode *appendChild(const QString &nome, const QString &texto = QString());
    XNode *appendChild(std::unique_ptr<XNode> filho);
    // Removes child i; later children move up.
    void removeChild(int i);
    std::unique_ptr<XNode> clone() const;

private:
    QString m_nome;
    QString m_texto;
    XNode *m_pai = nullptr;
    int m_indice = -1;
    std::vector<std::unique_ptr<XNode>> m_filhos;
};

// A whole document: the root element and the encoding named in the declaration.
class XDocument {
public:
    // Nesting deeper than this is refused (the formats need fewer than 20 levels).
    static constexpr int ProfundidadeMaxima = 256;
    // Files larger than this are refused before they are read (formats hold a few MB).
    static constexpr qint64 TamanhoMaximoArquivo = 64 * 1024 * 1024;
    // Elements beyond this are refused (a large analysis holds some thousands, about 30
    // bytes each, so this is a format of several MB): with it
    // the tree stays within a fixed size whatever the file.
    static constexpr int ElementosMaximos = 200000;
    // An element with more attributes than this is refused before the parser sees it (the
    // formats write none; the parser's own check of repeated names grows with their square).
    static constexpr int AtributosMaximos = 64;

    XDocument();
    ~XDocument();

    // Parses the bytes. On failure the document is left as it was and `erro` says why.
    bool carregue(const QByteArray &bytes, QString *erro = nullptr);
    bool carregueArquivo(const QString &caminho, QString *erro = nullptr);

    XNode *root() const { return m_raiz.get(); }
    XNode *setRoot(std::unique_ptr<XNode> raiz);
    XNode *createRoot(const QString &nome);
    bool isEmpty() const { return !m_raiz; }
    void clear();

    // The encoding of the declaration read (or to write); "ISO-8859-1" for a new document.
    const QString &encoding() const { return m_encoding; }
    void setEncoding(const QString &encoding) { m_encoding = encoding; }

    // Writes the document in its encoding (see xmlwriter.h).
    QByteArray salve() const;
    // Writes the file through the suite's one writer; a document that carregue would
    // refuse (LimiteExcedido) is not written.
    bool salveArquivo(const QString &caminho, QString *erro = nullptr) const;

    // Why carregue would refuse these bytes as our writer writes them (more bytes, more
    // elements or deeper nesting than it reads), naming the limit; empty when it reads
    // them. A writer asks before it reports a file written. (Every "<" of a document of
    // ours opens a tag: texts carry "&lt;".)
    static QString LimiteExcedido(QByteArrayView bytes);

private:
    std::unique_ptr<XNode> m_raiz;
    QString m_encoding;
};

} // namespace ombrix::xml
