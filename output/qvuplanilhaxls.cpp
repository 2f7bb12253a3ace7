#include "output/qvuplanilhaxls.h"

namespace ombrix::planilha {

bool GraveXls(const QString &, const std::vector<TPlanilhaXls> &, QString *Erro)
{
    if (Erro)
        *Erro = QStringLiteral("Gravação de planilhas não disponível.");
    return false;
}

} // namespace ombrix::planilha
