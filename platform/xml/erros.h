#pragma once
// Exceptions raised by the format text toolkit.
#include "platform/erro.h"

#include <QString>

namespace ombrix {

// Base of the toolkit's errors: carries the Portuguese message.
class ErroFormato : public Erro {
public:
    explicit ErroFormato(const QString &mensagem, TipoErro tipo = TipoErro::Formato)
        : Erro(mensagem, tipo) {}
};

// A stored text that must be a number (strict integer) and is not.
class ErroConversao : public ErroFormato {
public:
    explicit ErroConversao(const QString &mensagem) : ErroFormato(mensagem, TipoErro::Conversao) {}
};

// A value read from an element that holds child elements, and similar misuse of the tree.
class ErroXml : public ErroFormato {
public:
    using ErroFormato::ErroFormato;
};

} // namespace ombrix
