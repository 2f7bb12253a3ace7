#pragma once
// The hostile SQL texts of the dictionary's tests: each would, pasted into a statement, end it
// and run one of its own against the user table (or hide the rest of the statement).
#include "tests/tools/ferramentas.h"

#include <QList>
#include <QString>

namespace ombrix::test {

struct Hostil {
    const char *nome;
    QString texto;
    QString problema;  // the check's reason, in part
};
inline QList<Hostil> hostis(const QString &Prefixo)
{
    const QString apaga = QStringLiteral("DELETE FROM ") + Prefixo + QStringLiteral("OX_USU WHERE CODUSU='003'");
    return {
        {"separador", QStringLiteral("1=1; ") + apaga + QStringLiteral("; --"), QStringLiteral("(;)")},
        {"comentário de linha", QStringLiteral("1=1 -- x\n; ") + apaga, QStringLiteral("(--)")},
        {"comentário de bloco", QStringLiteral("1=1 /* x */; ") + apaga, QStringLiteral("(/*)")},
        {"aspas abertas", QStringLiteral("CODTAB = '; ") + apaga + QStringLiteral("; --"), QStringLiteral("aspas")},
    };
}

inline QStringList usuarios(QSqlDatabase db, const QString &Prefixo)
{
    return todasAsLinhas(db, Prefixo + QStringLiteral("OX_USU"));
}

} // namespace ombrix::test
