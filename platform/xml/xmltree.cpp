#include "platform/xml/xmltree.h"

#include "platform/xml/erros.h"
#include "platform/xml/xmlwriter.h"
#include "platform/gravacao.h"
#include "platform/leitura.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>

#include <cstring>

namespace ombrix::xml {

XNode::XNode(const QString &nome, const QString &texto) : m_nome(nome), m_texto(texto) {}

XNode::~XNode() = default;

QString XNode::valor() const
{
    if (!m_filhos.empty())
        throw ErroXml(QStringLiteral("O elemento \"%1\" contém outros elementos e não tem um valor de texto.")
                          .arg(m_nome));
    return m_texto;
}

XNode *XNode::firstChild(const QString &nome) const
{
    for (const auto &f : m_filhos)
        if (f->m_nome == nome)
            return f.get();
    return nullptr;
}

XNode *XNode::nextSibling() const
{
    if (!m_pai)
        return nullptr;
    const size_t prox = size_t(m_indice) + 1;
    return prox < m_pai->m_filhos.size() ? m_pai->m_filhos[prox].get() : nullptr;
}

XNode *XNode::appendChild(const QString &nome, const QString &texto)
{
    return appendChild(std::make_unique<XNode>(nome, texto));
}

XNode *XNode::appendChild(std::unique_ptr<XNode> filho)
{
    filho->m_pai = this;
    filho->m_indice = int(m_filhos.size());
    m_filhos.push_back(std::move(filho));
    return m_filhos.back().get();
}

void XNode::removeChild(int i)
{
    m_filhos.erase(m_filhos.begin() + i);
    for (size_t k = size_t(i); k < m_filhos.size(); ++k)
        m_filhos[k]->m_indice = int(k);
}

std::unique_ptr<XNode> XNode::clone() const
{
    auto copia = std::make_unique<XNode>(m_nome, m_texto);
    for (const auto &f : m_filhos)
        copia->appendChild(f->clone());
    return copia;
}

XDocument::XDocument() : m_encoding(QStringLiteral("ISO-8859-1")) {}

XDocument::~XDocument() = default;

XNode *XDocument::setRoot(std::unique_ptr<XNode> raiz)
{
    m_raiz = std::move(raiz);
    return m_raiz.get();
}

XNode *XDocument::createRoot(const QString &nome)
{
    return setRoot(std::make_unique<XNode>(nome));
}

void XDocument::clear()
{
    m_raiz.reset();
    m_encoding = QStringLiteral("ISO-8859-1");
}

namespace {

// Looks over the raw bytes for a start tag with too many attributes, before the parser
// spends time on it (its check of repeated names grows with their square). Knows
// comments, CDATA sections, processing instructions and quoted values; works on the code
// units of the document's encoding (one byte, or two for UTF-16 with or without its mark).
// The document is looked over part by part, just ahead of the parser.
class VarreduraAtributos {
public:
    VarreduraAtributos(const QByteArray &bytes, int maximo)
        : m_b(reinterpret_cast<const uchar *>(bytes.constData())), m_maximo(maximo)
    {
        const qsizetype n = bytes.size();
        if (n >= 2 && ((m_b[0] == 0xFF && m_b[1] == 0xFE) || (m_b[0] == '<' && m_b[1] == 0))) {
            m_passo = 2;
        } else if (n >= 2 && ((m_b[0] == 0xFE && m_b[1] == 0xFF) || (m_b[0] == 0 && m_b[1] == '<'))) {
            m_passo = 2;
            m_alto = 1;
        }
        m_unidades = n / m_passo;
    }

    // Looks at every construct that starts before the byte `ate` (reading past it where
    // one goes on). The line of the first tag with too many attributes, or 0.
    int avance(qsizetype ate)
    {
        const qsizetype limite = std::min(m_unidades, ate / m_passo + 1);
        while (m_i < limite) {
            const uint c = u(m_i);
            if (c != '<') {
                m_linha += c == '\n';
                ++m_i;
                continue;
            }
            qsizetype fim;
            if (comeca(m_i, "<!--")) {
                fim = procure(m_i + 4, "-->") + 3;
            } else if (comeca(m_i, "<![CDATA[")) {
                fim = procure(m_i + 9, "]]>") + 3;
            } else if (comeca(m_i, "<?")) {
                fim = procure(m_i + 2, "?>") + 2;
            } else if (comeca(m_i, "<!")) {
                m_i = m_unidades; // a DTD, which the parser refuses anyway
                return 0;
            } else {
                // A tag: count the "=" outside quoted values up to its ">".
                int atributos = 0;
                uint aspas = 0;
                qsizetype k = m_i + 1;
                for (; k < m_unidades; ++k) {
                    const uint d = u(k);
                    if (aspas) {
                        if (d == aspas)
                            aspas = 0;
                    } else if (d == '"' || d == '\'') {
                        aspas = d;
                    } else if (d == '=') {
                        if (++atributos > m_maximo) {
                            conteLinhas(m_i, k);
                            return m_linha;
                        }
                    } else if (d == '>') {
                        break;
                    }
                }
                fim = k + 1;
            }
            conteLinhas(m_i, fim);
            m_i = fim;
        }
        return 0;
    }

private:
    uint u(qsizetype i) const
    {
        if (i >= m_unidades)
            return 0;
        if (m_passo == 1)
            return m_b[i];
        const qsizetype p = i * 2;
        return m_b[p + 1 - m_alto] ? 0x100 : m_b[p + m_alto]; // beyond ASCII: nothing looked for
    }
    bool comeca(qsizetype i, const char *t) const
    {
        for (; *t; ++t, ++i)
            if (u(i) != uchar(*t))
                return false;
        return true;
    }
    qsizetype procure(qsizetype i, const char *t) const
    {
        while (i < m_unidades && !comeca(i, t))
            ++i;
        return i;
    }
    void conteLinhas(qsizetype de, qsizetype ate)
    {
        for (qsizetype k = de; k < ate && k < m_unidades; ++k)
            m_linha += u(k) == '\n';
    }

    const uchar *m_b;
    int m_maximo;
    int m_passo = 1, m_alto = 0;
    qsizetype m_unidades = 0;
    qsizetype m_i = 0;
    int m_linha = 1;
};

} // namespace

namespace {
// The offset of the first byte that does not belong to a well-formed UTF-8 sequence, or -1.
qsizetype primeiroByteInvalidoUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        int seguem = 0;
        uint minimo = 0, cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            seguem = 1, minimo = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            seguem = 2, minimo = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            seguem = 3, minimo = 0x10000, cp = c & 0x07;
        } else {
            return i;
        }
        if (n - i <= seguem)
            return i;
        for (int k = 1; k <= seguem; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += seguem + 1;
    }
    return -1;
}
} // namespace

bool XDocument::carregue(const QByteArray &bytes, QString *erro)
{
    // The parser gets the document in parts: it decodes only what it reads, so a document
    // refused early costs only its start.
    constexpr qsizetype Parte = 64 * 1024;
    VarreduraAtributos varredura(bytes, AtributosMaximos);
    qsizetype entregue = 0;
    QXmlStreamReader r;
    r.setNamespaceProcessing(false);
    std::unique_ptr<XNode> raiz;
    XNode *atual = nullptr;
    int profundidade = 0;
    int elementos = 0;
    // One copy of each element name, shared by every element that bears it.
    QHash<QStringView, QString> nomes;
    QString encoding;
    auto falha = [&](const QString &msg) {
        if (erro)
            *erro = msg;
        return false;
    };

    for (;;) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError && entregue < bytes.size()) {
            if (const int linha = varredura.avance(entregue + Parte))
                return falha(QStringLiteral("Linha %1: elemento com atributos demais (mais de %2).")
                                 .arg(linha)
                                 .arg(AtributosMaximos));
            r.addData(bytes.mid(entregue, Parte));
            entregue += Parte;
            continue;
        }
        if (r.atEnd() || r.hasError())
            break;
        switch (token) {
        case QXmlStreamReader::StartDocument:
            encoding = r.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            return falha(QStringLiteral("Linha %1: documento com DTD não é aceito.").arg(r.lineNumber()));
        case QXmlStreamReader::StartElement: {
            if (++profundidade > ProfundidadeMaxima)
                return falha(QStringLiteral("Linha %1: elementos aninhados demais.").arg(r.lineNumber()));
            if (++elementos > ElementosMaximos)
                return falha(QStringLiteral("Linha %1: elementos demais (mais de %2).")
                                 .arg(r.lineNumber())
                                 .arg(ElementosMaximos));
            auto it = nomes.constFind(r.qualifiedName());
            if (it == nomes.constEnd()) {
                QString proprio = r.qualifiedName().toString();
                it = nomes.insert(QStringView(proprio), proprio);
            }
            const QString nome = it.value();
            if (!atual) {
                raiz = std::make_unique<XNode>(nome);
                atual = raiz.get();
            } else {
                atual = atual->appendChild(nome);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --profundidade;
            // Text between child elements is layout, not a value.
            if (atual->hasChildElements())
                atual->setText(QString());
            atual = atual->parent();
            break;
        case QXmlStreamReader::Characters:
            // Text beside child elements is dropped at the end: it is not kept meanwhile.
            if (atual && !atual->hasChildElements())
                atual->appendText(r.text());
            break;
        case QXmlStreamReader::EntityReference:
            return falha(QStringLiteral("Linha %1: entidade não declarada \"%2\".")
                             .arg(r.lineNumber())
                             .arg(r.name().toString()));
        default:
            break;
        }
    }
    if (r.hasError()) {
        // The parser decodes a UTF-8 document ahead of what it has parsed and reports bytes
        // that are no UTF-8 where it stood: the message points at the bytes themselves.
        if (const QString e = encoding.isEmpty() ? QStringLiteral("UTF-8") : encoding;
            e.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 || e.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
            if (const qsizetype p = primeiroByteInvalidoUtf8(bytes); p >= 0) {
                const qsizetype inicioLinha = bytes.lastIndexOf('\n', p) + 1;
                return falha(QStringLiteral("Linha %1, coluna %2: bytes que não são UTF-8.")
                                 .arg(bytes.left(p).count('\n') + 1)
                                 .arg(p - inicioLinha + 1));
            }
        return falha(QStringLiteral("Linha %1, coluna %2: %3")
                         .arg(r.lineNumber())
                         .arg(r.columnNumber())
                         .arg(r.errorString()));
    }
    if (!raiz)
        return falha(QStringLiteral("Documento XML sem elemento raiz."));
    m_raiz = std::move(raiz);
    m_encoding = encoding.isEmpty() ? QStringLiteral("UTF-8") : encoding;
    return true;
}

bool XDocument::carregueArquivo(const QString &caminho, QString *erro)
{
    // A regular file within the bound, or refused before a byte is read.
    const std::optional<QByteArray> bytes = LeiaArquivo(caminho, TamanhoMaximoArquivo, erro);
    return bytes && carregue(*bytes, erro);
}

QByteArray XDocument::salve() const
{
    return EscrevaDocumentoXml(m_raiz.get(), m_encoding);
}

bool XDocument::salveArquivo(const QString &caminho, QString *erro) const
{
    const QByteArray bytes = salve();
    if (const QString limite = LimiteExcedido(bytes); !limite.isEmpty()) {
        if (erro)
            *erro = limite;
        return false;
    }
    return GraveArquivo(caminho, bytes, erro);
}

QString XDocument::LimiteExcedido(QByteArrayView bytes)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    if (bytes.size() > TamanhoMaximoArquivo)
        return QStringLiteral("O documento XML teria %1 bytes, mais do que os %2 (%3 MB) que a leitura aceita.")
            .arg(br.toString(qint64(bytes.size())), br.toString(TamanhoMaximoArquivo))
            .arg(TamanhoMaximoArquivo / (1024 * 1024));
    // Counted as the reader counts them: every start tag is an element (an empty one
    // too), one level below the element it stands in.
    qint64 elementos = 0;
    int nivel = 0;
    const char *p = bytes.data();
    const char *const fim = p + bytes.size();
    while (p < fim) {
        const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(fim - p)));
        if (!lt || lt + 1 >= fim)
            break;
        p = lt + 1;
        if (*p == '/') {
            --nivel;
            continue;
        }
        if (*p == '?' || *p == '!')
            continue;
        const char *gt = static_cast<const char *>(std::memchr(p, '>', size_t(fim - p)));
        if (!gt)
            break;
        if (++elementos > ElementosMaximos)
            return QStringLiteral("O documento XML teria mais de %1 elementos, o máximo que a leitura aceita.")
                .arg(br.toString(ElementosMaximos));
        if (nivel + 1 > ProfundidadeMaxima)
            return QStringLiteral("O documento XML teria elementos aninhados em mais de %1 níveis, o máximo que a "
                                  "leitura aceita.")
                .arg(ProfundidadeMaxima);
        if (gt[-1] != '/')
            ++nivel;
        p = gt + 1;
    }
    return {};
}

} // namespace ombrix::xml
