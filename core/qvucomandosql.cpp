/*
 * Walks the statement's characters and puts the next parameter, as a literal of the session's
 * dialect, in place of each "?"; once the parameters run out, any further "?" is copied as it is.
 */
#include "core/qvucomandosql.h"

#include "core/qvufnger_dialeto.h"

QString TextoComandoLiteral(const TComandoSQL &Comando, const TContextoSessao &Contexto)
{
    QString r;
    int k = 0;
    for (const QChar ch : Comando.Texto) {
        if (ch == QLatin1Char('?') && k < Comando.Parametros.size())
            r += LiteralValorSQL(Contexto, Comando.Parametros.at(k++));
        else
            r += ch;
    }
    return r;
}
