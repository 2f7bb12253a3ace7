/*
 * Walks the element tree along "|"-separated paths, one element name per step. Each lookup is
 * reported through an optional log sink. ObtemValorChave and FindNodeFromValor recurse one step
 * per call. _ObtemNodeFromChave instead loops over a view of the remaining path. Lookups made
 * before DefinaLogCaminhosXml write no lines.
 */
#include "platform/xml/xmlpath.h"

namespace {

std::function<void(const QString &)> &sinkLog()
{
    // Being a function-local static, the sink exists on first use, whatever the order of static
    // initialization.
    static std::function<void(const QString &)> s;
    return s;
}

void registre(const QString &linha)
{
    if (sinkLog())
        sinkLog()(linha);
}

} // namespace

void DefinaLogCaminhosXml(std::function<void(const QString &)> sink)
{
    sinkLog() = std::move(sink);
}

QString ObtemValorChave(const QString &Chave, const XNode *No, bool Interno)
{
    // An element without children gives empty text and no log line, even when the key names a
    // child.
    if (!No || !No->hasChildNodes())
        return QString();
    const qsizetype barra = Chave.indexOf(QLatin1Char('|'));
    if (barra >= 0) {
        // Only the outermost call logs the whole path. The recursive steps pass Interno as true.
        if (!Interno)
            registre(QStringLiteral("ObtemValorChave - No: ") + Chave);
        const QString resto = Chave.mid(barra + 1);
        const XNode *filho = No->firstChild(Chave.left(barra));
        if (filho)
            return ObtemValorChave(resto, filho, true);
        // The line names the path that remained to be walked below the missing element.
        registre(QStringLiteral("ObtemValorChave - No: ") + resto + QStringLiteral(" nao encontrado"));
        return QString();
    }
    // This is the last step. valor() raises ErroXml when this child has children of its own.
    const XNode *filho = No->firstChild(Chave);
    if (!filho) {
        registre(QStringLiteral("ObtemValorChave - Chave = ") + Chave + QStringLiteral(" nao encontrada"));
        return QString();
    }
    const QString valor = filho->valor();
    registre(QStringLiteral("ObtemValorChave - Chave = ") + Chave + QStringLiteral(" Result = ") + valor);
    return valor;
}

const XNode *_ObtemNodeFromChave(const QString &Chave, const XNode *No, bool ComoElemento)
{
    // The tree has one kind of node: the element and its DOM node are the same object.
    Q_UNUSED(ComoElemento);
    const XNode *atual = No;
    QStringView resto(Chave);
    while (atual) {
        // A leaf reached before the path ends gives nullptr without a log line.
        if (!atual->hasChildNodes())
            return nullptr;
        const qsizetype barra = resto.indexOf(QLatin1Char('|'));
        const QString nome = (barra >= 0 ? resto.left(barra) : resto).toString();
        const XNode *filho = atual->firstChild(nome);
        if (!filho) {
            registre(QStringLiteral("_ObtemNodeFromChave - No ") + nome + QStringLiteral(" nao encontrado!"));
            return nullptr;
        }
        if (barra < 0)
            return filho;
        atual = filho;
        // For "A|B|C" the loop takes the first A, then the first B under it, then returns the
        // first C.
        resto = resto.mid(barra + 1);
    }
    return nullptr;
}

const XNode *ObtemNodeFromChave(const QString &Chave, const XNode *No)
{
    registre(QStringLiteral("ObtemNodeFromChave - No: ") + Chave);
    return _ObtemNodeFromChave(Chave, No, false);
}

const XNode *ObtemXMLNodeFromChave(const QString &Chave, const XNode *No)
{
    registre(QStringLiteral("ObtemXMLNodeFromChave - No: ") + Chave);
    return _ObtemNodeFromChave(Chave, No, true);
}

const XNode *FindNodeFromValor(const QString &Chave, const QString &Valor, const XNode *No, bool Interno)
{
    if (!No)
        return nullptr;
    if (!Interno)
        registre(QStringLiteral("FindNodeFromValor - No: ") + Chave);
    const qsizetype barra = Chave.indexOf(QLatin1Char('|'));
    if (barra >= 0) {
        const QString nome = Chave.left(barra);
        const QString resto = Chave.mid(barra + 1);
        // Every child with the step's name is tried in order, and the first hit deeper down wins.
        // For "A|B", each A is searched for a matching B until one is found.
        for (int i = 0; i < No->childCount(); ++i) {
            const XNode *filho = No->child(i);
            if (filho->name() != nome)
                continue;
            if (const XNode *achado = FindNodeFromValor(resto, Valor, filho, true))
                return achado;
        }
        return nullptr;
    }
    const XNode *filho = No->firstChild(Chave);
    // At the last step only the first child of that name is compared. Its valor() raises ErroXml
    // if it holds child elements.
    if (filho && filho->valor() == Valor)
        return filho;
    return nullptr;
}
