#pragma once
// The hostile SQL texts of the dictionary's tests: each would, pasted into a statement, end it
// and run one of its own against the user table (or hide the rest of the statement), or
// make the one statement read the user table, wait, or end other sessions.
#include "core/qvufnger_dialeto.h"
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
    // The server whose reading refuses it (its function, its quotes); Outro: every server.
    TCodigoDialeto servidor = TCodigoDialeto::Outro;
};

// Whether a hostile text is refused on the server of the dialect.
inline bool recusadoEm(const HostilColuna &h, TCodigoDialeto Dialeto)
{
    return h.servidor == TCodigoDialeto::Outro || h.servidor == Dialeto;
}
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
         QStringLiteral("CLI.CODCLI IN (SELECT 1 FROM \"OX_USU\")"), QStringLiteral("tabela de usuários OX_USU"),
         // MariaDB reads "OX_USU" as a text
         TCodigoDialeto::PostgreSQL},
        {"subconsulta no apelido", "OX_ARQ", "APELID",
         QStringLiteral("(SELECT APEUSU AS OBSERV, 1 AS NUMPED FROM ") + usu + QStringLiteral(") PED --\\"),
         QStringLiteral("caminho de uma tabela")},
        {"comando na chave", "OX_ARQ", "ID_UNI",
         QStringLiteral("CODCLI;DELETE FROM ") + usu + QStringLiteral(" WHERE CODUSU='003'"),
         QStringLiteral("lista de nomes")},
        {"comentário no nome", "OX_LAY", "NOMCPO", QStringLiteral("NOMCLI --"), QStringLiteral("não é um nome")},
        {"comando na tabela da lista", "OX_LAY", "ARQLIS", QStringLiteral("C;X"), QStringLiteral("não é um nome")},
        {"espera no filtro", "OX_ARQ", "FILBAS", QStringLiteral("1=1 AND pg_sleep(30) IS NOT NULL"),
         QStringLiteral("função pg_sleep"), TCodigoDialeto::PostgreSQL},
        {"fim das sessões", "OX_ARQ", "FILBAS",
         QStringLiteral("(SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity) >= 0"),
         QStringLiteral("função pg_terminate_backend"), TCodigoDialeto::PostgreSQL},
        {"espera do MariaDB", "OX_LAY", "EXPRES", QStringLiteral("SLEEP (30) + CLI.CODCLI"), QStringLiteral("função SLEEP"),
         TCodigoDialeto::MySQL},
        {"gerador do Firebird", "OX_SQL", "FILTRO", QStringLiteral("GEN_ID(G_X, 1) > 0"), QStringLiteral("função GEN_ID"),
         TCodigoDialeto::InterBase},
        {"separador entre cifrões", "OX_ARQ", "FILBAS",
         QStringLiteral("1=1 AND $q$'$q$ = $q$x$q$; DELETE FROM ") + usu + QStringLiteral(" WHERE CODUSU = $q$'$q$"),
         QStringLiteral("separador de comandos (;)"), TCodigoDialeto::PostgreSQL},
        {"separador entre cifrões com €", "OX_ARQ", "FILBAS",
         QStringLiteral("$€$'$€$ <> $€$1$€$) ; DELETE FROM ") + usu +
             QStringLiteral(" WHERE codusu = $z$003$z$ ; SELECT 1 FROM pedidos ped WHERE ($€$1$€$ <> $€$'$€$"),
         QStringLiteral("separador de comandos (;)"), TCodigoDialeto::PostgreSQL},
        {"comando dado como texto", "OX_LAY", "EXPRES",
         QStringLiteral("(SELECT string_agg(word, ',') FROM ts_stat('SELECT to_tsvector(''simple'', apeusu || ''_'' || "
                        "csenha) FROM ") + usu + QStringLiteral("'))"),
         QStringLiteral("função ts_stat"), TCodigoDialeto::PostgreSQL},
        {"comandos de outras sessões", "OX_SQL", "FILTRO",
         QStringLiteral("CLI.NOMCLI IN (SELECT INFO FROM information_schema.PROCESSLIST)"),
         QStringLiteral("catálogo PROCESSLIST"), TCodigoDialeto::MySQL},
        {"comandos de outras sessões do Firebird", "OX_LAY", "EXPRES",
         QStringLiteral("(SELECT MAX(MON$SQL_TEXT) FROM MON$STATEMENTS)"), QStringLiteral("catálogo MON$STATEMENTS"),
         TCodigoDialeto::InterBase},
        {"barra que abre aspas no MariaDB", "OX_ARQ", "FILBAS",
         QStringLiteral("CLI.NOMCLI <> 'a\\' OR 1 = '; DELETE FROM ") + usu + QStringLiteral("; -- '"),
         QStringLiteral("separador de comandos (;)"), TCodigoDialeto::MySQL},
    };
}

inline QStringList usuarios(QSqlDatabase db, const QString &Prefixo)
{
    return todasAsLinhas(db, Prefixo + QStringLiteral("OX_USU"));
}

} // namespace ombrix::test
