#include "platform/xml/xmltree.h"

#include "platform/xml/erros.h"
#include "platform/xml/xmlwriter.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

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

bool XDocument::carregue(const QByteArray &bytes, QString *erro)
{
    QXmlStreamReader r(bytes);
    r.setNamespaceProcessing(false);
    std::unique_ptr<XNode> raiz;
    XNode *atual = nullptr;
    int profundidade = 0;
    QString encoding;
    auto falha = [&](const QString &msg) {
        if (erro)
            *erro = msg;
        return false;
    };

    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            encoding = r.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            return falha(QStringLiteral("Linha %1: documento com DTD não é aceito.").arg(r.lineNumber()));
        case QXmlStreamReader::StartElement: {
            if (++profundidade > ProfundidadeMaxima)
                return falha(QStringLiteral("Linha %1: elementos aninhados demais.").arg(r.lineNumber()));
            const QString nome = r.qualifiedName().toString();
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
            if (atual)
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
    if (r.hasError())
        return falha(QStringLiteral("Linha %1, coluna %2: %3")
                         .arg(r.lineNumber())
                         .arg(r.columnNumber())
                         .arg(r.errorString()));
    if (!raiz)
        return falha(QStringLiteral("Documento XML sem elemento raiz."));
    m_raiz = std::move(raiz);
    m_encoding = encoding.isEmpty() ? QStringLiteral("UTF-8") : encoding;
    return true;
}

bool XDocument::carregueArquivo(const QString &caminho, QString *erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    if (f.size() > TamanhoMaximoArquivo) {
        if (erro)
            *erro = QStringLiteral("Arquivo XML grande demais (%1 bytes).").arg(f.size());
        return false;
    }
    return carregue(f.readAll(), erro);
}

QByteArray XDocument::salve() const
{
    return EscrevaDocumentoXml(m_raiz.get(), m_encoding);
}

bool XDocument::salveArquivo(const QString &caminho, QString *erro) const
{
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(salve()) < 0 || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}

} // namespace ombrix::xml
