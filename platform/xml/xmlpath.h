#pragma once
// Path helpers over the format's element tree.
//
// A path ("Chave") is element names joined by "|" ("CUBO|VISOES|VISAOSELECIONADA"),
// matched with their letter case. Each step takes the first child element of that name;
// FindNodeFromValor tries every child of the name at the steps before the last. A
// missing step is no error: the text is empty, the element nullptr, and a log line says
// what was missing. Reading the value of an element that holds child elements raises
// ombrix::ErroXml.
//
// Log lines go to the sink set with DefinaLogCaminhosXml (the program points it at its
// diagnostic log); without a sink nothing is logged.
#include "platform/xml/xmltree.h"

#include <QString>
#include <functional>

using ombrix::xml::XNode;

void DefinaLogCaminhosXml(std::function<void(const QString &)> sink);

QString ObtemValorChave(const QString &Chave, const XNode *No, bool Interno = false);

// Both give the element at the end of the path, or nullptr (the tree has one node kind).
const XNode *ObtemNodeFromChave(const QString &Chave, const XNode *No);
const XNode *ObtemXMLNodeFromChave(const QString &Chave, const XNode *No);
const XNode *_ObtemNodeFromChave(const QString &Chave, const XNode *No, bool ComoElemento);

// The first element at the end of the path whose value equals Valor (depth first), or
// nullptr.
const XNode *FindNodeFromValor(const QString &Chave, const QString &Valor, const XNode *No, bool Interno = false);

// Mutable twins for writers that change the element they find.
inline XNode *ObtemXMLNodeFromChave(const QString &Chave, XNode *No)
{
    return const_cast<XNode *>(ObtemXMLNodeFromChave(Chave, static_cast<const XNode *>(No)));
}
inline XNode *FindNodeFromValor(const QString &Chave, const QString &Valor, XNode *No, bool Interno = false)
{
    return const_cast<XNode *>(FindNodeFromValor(Chave, Valor, static_cast<const XNode *>(No), Interno));
}
