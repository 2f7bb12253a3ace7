#include "query/qvuabc.h"

#include "platform/erro.h"

TResultadoABC ClassifiqueABC(ombrix::dataset::Dataset &, const TParametrosABC &)
{
    throw ombrix::Erro(QStringLiteral("A classificação ABC ainda não está disponível nesta versão."));
}
