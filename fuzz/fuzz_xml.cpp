// Fuzz target of the XML element tree: a document that parses must write out, parse
// again to the same tree, and write the same bytes again; a document that fails leaves
// the tree as it was.
#include "platform/xml/erros.h"
#include "platform/xml/xmlpath.h"
#include "platform/xml/xmltree.h"

#include <cstdint>
#include <cstdlib>

using ombrix::xml::XDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XDocument doc;
    doc.createRoot(QStringLiteral("ANTES"));
    QString erro;
    if (!doc.carregue(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &erro)) {
        if (erro.isEmpty() || doc.root()->name() != QLatin1String("ANTES"))
            abort();
        return 0;
    }
    const QByteArray escrito = doc.salve();
    XDocument relido;
    if (!relido.carregue(escrito, &erro))
        abort();
    if (relido.salve() != escrito)
        abort();
    try {
        ObtemValorChave(QStringLiteral("CABECALHO|VERSAO"), doc.root());
        FindNodeFromValor(QStringLiteral("TABELAS|TABELA|NOME"), QStringLiteral("VIRTUAL"), doc.root());
        for (auto *n = ObtemXMLNodeFromChave(QStringLiteral("COLUNAS|COLUNA"), doc.root()); n; n = n->nextSibling())
            ObtemValorChave(QStringLiteral("NOME"), n);
    } catch (const ombrix::ErroXml &) {
    }
    return 0;
}
