/*
 * Two message sinks. One turns each message into a diagnostic log line; the other records every
 * message for tests. Neither shows anything or waits for a person.
 */
#include "core/qvumensageiro.h"

#include "core/qvufnger_log.h"
#include "core/qvufnger_msg.h"

#include <QStringList>

bool TMensageiroLog::Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo)
{
    // The title and " - " are added only when a title is given, e.g. title "Exportação" and text
    // "Falhou" give "Exportação - Falhou".
    const QString linha = (Titulo.isEmpty() ? QString() : Titulo + QStringLiteral(" - ")) + Texto;
    if (EhErro(Tipo)) {
        RegistraErro(Tipo, Texto);
        GravaLog(QStringLiteral("IncluiMsgLog - ") + linha, true, true);
    } else {
        GravaLog(linha + (EhPergunta(Tipo) ? QStringLiteral(" (Sim)") : QString()));
    }
    return true;
}

bool TMensageiroGravador::Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo)
{
    Registros << TRegistro{Tipo, Texto, Titulo};
    if (!EhPergunta(Tipo))
        return true;
    // Answers are used up in order, one per question; other kinds take none.
    return Respostas.isEmpty() ? true : Respostas.takeFirst();
}

QStringList TMensageiroGravador::Textos(TTipoMensagem Tipo) const
{
    QStringList t;
    for (const TRegistro &r : Registros)
        if (r.Tipo == Tipo)
            t << r.Texto;
    return t;
}
