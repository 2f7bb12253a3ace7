#pragma once
// Exceptions raised by the format text toolkit.
#include <QString>
#include <stdexcept>

namespace ombrix {

// Base of the toolkit's errors: carries the Portuguese message.
class ErroFormato : public std::runtime_error {
public:
    explicit ErroFormato(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString &mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// A stored text that must be a number (strict integer) and is not.
class ErroConversao : public ErroFormato {
public:
    using ErroFormato::ErroFormato;
};

// A value read from an element that holds child elements, and similar misuse of the tree.
class ErroXml : public ErroFormato {
public:
    using ErroFormato::ErroFormato;
};

} // namespace ombrix
