#pragma once
// Logging the tools in to the sample databases of the test servers.
#include "tests/common/testdb.h"
#include "tools/qvusenha.h"

namespace ombrix::test {

inline QString prefixoAmbiente(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("OMBRIX_PG_");
    case Server::MariaDB: return QStringLiteral("OMBRIX_MY_");
    case Server::Firebird: return QStringLiteral("OMBRIX_FB_");
    }
    return {};
}

// The sample database of one password generation (A: OX_USU with SENHA).
inline QString bancoFerramenta(Server s, bool geracaoA = false)
{
    return qEnvironmentVariable(qPrintable(prefixoAmbiente(s) + (geracaoA ? QStringLiteral("DB_A") : QStringLiteral("DB"))));
}

// The login dialog's server text: host:port/database (Firebird: the database's path).
inline QString servidorFerramenta(Server s, bool geracaoA = false)
{
    return QStringLiteral("127.0.0.1:") + qEnvironmentVariable(qPrintable(prefixoAmbiente(s) + QStringLiteral("PORT"))) +
           QLatin1Char('/') + bancoFerramenta(s, geracaoA);
}

// The schema owner's login entry (the database user has the tools' right).
inline TEntradaSenha entradaDono(Server s, bool geracaoA = false)
{
    const auto p = serverParams(s);
    return {loginKind(s), servidorFerramenta(s, geracaoA), p.user, p.password};
}

// An administrator's connection to the database of one generation.
inline QSqlDatabase abreAdministrador(Server s, bool geracaoA, const QString &nome)
{
    return openServer(s, nome, nullptr, true, bancoFerramenta(s, geracaoA));
}

} // namespace ombrix::test
