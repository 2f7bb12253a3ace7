// The total levels of the options, apart from the listing: the run without windows reads
// them and does not load the Qt Gui library that the listing's layout draws with.
#include "output/qvulistagem.h"

namespace ombrix::relatorio {

using ombrix::dataset::Rows;

QList<QPair<QString, int>> NiveisTotalizar(const QList<QPair<QString, int>> &Dinamicos, const Rows *Ordem,
                                           bool *DoBanco)
{
    if (DoBanco)
        *DoBanco = Dinamicos.isEmpty();
    if (!Dinamicos.isEmpty() || !Ordem)
        return Dinamicos;
    QList<QPair<QString, int>> niveis;
    const int caption = Ordem->fieldIndex(QStringLiteral("CAPTION"));
    const int nomtab = Ordem->fieldIndex(QStringLiteral("NOMTAB"));
    const int id = Ordem->fieldIndex(QStringLiteral("ID"));
    if (caption < 0 || id < 0)
        return niveis;
    for (qint64 r = 0; r < Ordem->rowCount(); ++r)
        niveis.append({Ordem->text(r, caption) + QStringLiteral("(") + (nomtab < 0 ? QString() : Ordem->text(r, nomtab)) +
                           QStringLiteral(")"),
                       int(Ordem->asInteger(r, id))});
    return niveis;
}

} // namespace ombrix::relatorio
