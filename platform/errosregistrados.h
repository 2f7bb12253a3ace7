#pragma once
// Part of the error base (platform/erro.h), in a header of its own.
#include "platform/erro.h"

#include <QString>
#include <optional>

namespace ombrix {

// The errors an operation reports as messages (a box, the run tree, the log) instead of
// throwing: collected here for the edge that runs it, which clears them before a step and
// afterwards takes what came as one Erro.
class ErrosRegistrados {
public:
    // Adds a text (CR LF between texts; an empty text still marks an error).
    void registra(const QString &texto)
    {
        m_houve = true;
        if (!m_texto.isEmpty())
            m_texto += QStringLiteral("\r\n");
        m_texto += texto;
    }
    void limpa()
    {
        m_houve = false;
        m_texto.clear();
    }
    // An error or a warning was registered since the last clearing.
    bool houve() const { return m_houve; }
    // The registered texts, joined by CR LF.
    const QString &texto() const { return m_texto; }

    // Runs a step from a clean state: nothing when it registered no error, else what it
    // registered as one error.
    template <class Passo>
    std::optional<Erro> durante(Passo &&passo, TipoErro tipo = TipoErro::Geral)
    {
        limpa();
        passo();
        if (!m_houve)
            return std::nullopt;
        return Erro(m_texto, tipo);
    }

private:
    bool m_houve = false;
    QString m_texto;
};

// The error state of the running program's current operation (GUI thread; the message
// routines of core/qvufnger_msg.h fill it).
inline ErrosRegistrados &errosRegistrados()
{
    static ErrosRegistrados estado;
    return estado;
}

} // namespace ombrix
