#pragma once
// The hostile SQL texts of the dictionary's tests: each would, pasted into a statement, end it
// and run one of its own against the user table (or hide the rest of the statement), or
// make the one statement read the user table, wait, or end other sessions.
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

// A hostile text in its dictionary column: one statement that would still do harm (a set
// operator reading the users' table, a value list reading it, a name ending the statement or
// hiding its rest, a waiting or session-ending function, a separator PostgreSQL's dollar
// quotes hide from the plain rules).
struct HostilColuna {
    const char *nome;
    const char *tabela, *coluna;
    QString texto;
    QString problema;  // the check's reason, in part
};
inline QList<HostilColuna> hostisColunas(const QString &Prefixo)
{
    const QString usu = Prefixo + QStringLiteral("OX_USU");
    return {
        {"união com OX_USU no filtro", "OX_ARQ", "FILBAS",
         QStringLiteral("1=0 UNION SELECT APEUSU || ':' || CSENHA FROM ") + usu + QStringLiteral(" WHERE 1=1"),
         QStringLiteral("operador de conjuntos UNION")},
        {"OX_USU na lista de valores", "OX_LAY", "DESLIS",
         QStringLiteral("(SELECT MAX(APEUSU || ':' || CSENHA) FROM ") + usu + QStringLiteral(" WHERE 1=1)"),
         QStringLiteral("tabela de usuários OX_USU")},
        {"OX_USU entre aspas duplas", "OX_SQL", "REL_ON",
         QStringLiteral("CLI.CODCLI IN (SELECT 1 FROM \"OX_USU\")"), QStringLiteral("tabela de usuários OX_USU")},
        {"subconsulta no apelido", "OX_ARQ", "APELID",
         QStringLiteral("(SELECT APEUSU AS OBSERV, 1 AS NUMPED FROM ") + usu + QStringLiteral(") PED --\\"),
         QStringLiteral("caminho de uma tabela")},
        {"comando na chave", "OX_ARQ", "ID_UNI",
         QStringLiteral("CODCLI;DELETE FROM ") + usu + QStringLiteral(" WHERE CODUSU='003'"),
         QStringLiteral("lista de nomes")},
        {"comentário no nome", "OX_LAY", "NOMCPO", QStringLiteral("NOMCLI --"), QStringLiteral("não é um nome")},
        {"comando na tabela da lista", "OX_LAY", "ARQLIS", QStringLiteral("C;X"), QStringLiteral("não é um nome")},
        {"espera no filtro", "OX_ARQ", "FILBAS", QStringLiteral("1=1 AND pg_sleep(30) IS NOT NULL"),
         QStringLiteral("função pg_sleep")},
        {"fim das sessões", "OX_ARQ", "FILBAS",
         QStringLiteral("(SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity) >= 0"),
         QStringLiteral("função pg_terminate_backend")},
        {"espera do MariaDB", "OX_LAY", "EXPRES", QStringLiteral("SLEEP (30) + CLI.CODCLI"), QStringLiteral("função SLEEP")},
        {"gerador do Firebird", "OX_SQL", "FILTRO", QStringLiteral("GEN_ID(G_X, 1) > 0"), QStringLiteral("função GEN_ID")},
        {"separador entre cifrões", "OX_ARQ", "FILBAS",
         QStringLiteral("1=1 AND $q$'$q$ = $q$x$q$; DELETE FROM ") + usu + QStringLiteral(" WHERE CODUSU = $q$'$q$"),
         QStringLiteral("separador de comandos (;)")},
    };
}

inline QStringList usuarios(QSqlDatabase db, const QString &Prefixo)
{
    return todasAsLinhas(db, Prefixo + QStringLiteral("OX_USU"));
}

} // namespace ombrix::test
