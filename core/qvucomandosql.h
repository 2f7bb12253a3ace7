#pragma once
// A statement with the values bound to its "?" placeholders, and its text with those values
// written as literals of a session's dialect (for a log, "Última SQL", a stored text).
#include "core/qvucontexto.h"

#include <QString>
#include <QVariantList>

struct TComandoSQL {
    QString Texto;
    QVariantList Parametros;
};

// The statement with its bound values written as literals of the session's dialect, for
// text that is logged or stored (every "?" takes the next value).
QString TextoComandoLiteral(const TComandoSQL &Comando, const TContextoSessao &Contexto);
