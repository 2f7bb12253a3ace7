/*
 * Holds, for each dialect code, the reading rules from ombrix::dataset and four name lists, which
 * todas() merges as Funcoes, Prefixos, Pacotes and Catalogos. leituras() keeps one fixed record
 * each for Oracle, InterBase, SQL Server, PostgreSQL and MySQL. LeituraDialetoSQL finds a code's
 * record by searching that table. Outro has no row of its own, so it gets a record built once by
 * todas() that takes every rule set and every row's names, so a server of unknown kind is read
 * against all known dialects at once.
 */
#include "core/qvufnger_dialeto_leitura.h"

#include <array>

using ombrix::dataset::RegrasSQL;

namespace {

// The table is a function-local static built on the first call and returned by reference, so its
// records live for the whole program and are never rebuilt. The 5 in the array type must match the
// number of rows written below.
const std::array<TLeituraDialetoSQL, 5> &leituras()
{
    // Each row gives, in order: the code, its rule set, function names, name prefixes (entries
    // such as "XP_" or "PG_ADVISORY_" end in "_"), package names and catalog names. These
    // positions must follow the struct's member order, which todas() relies on too. All names are
    // written in upper case, and an empty {} means the dialect has no names of that kind.
    static const std::array<TLeituraDialetoSQL, 5> l{{
        {TCodigoDialeto::Oracle,
         {RegrasSQL::Oracle},
         // a cursor's statement runs where XMLTYPE, DBMS_XMLGEN and the like take it
         {QStringLiteral("CURSOR")},
         {},
         {QStringLiteral("DBMS_LOCK"), QStringLiteral("DBMS_SESSION"), QStringLiteral("DBMS_PIPE"),
          QStringLiteral("DBMS_ALERT"), QStringLiteral("DBMS_XMLGEN"), QStringLiteral("DBMS_XMLQUERY"),
          QStringLiteral("DBMS_SQL"), QStringLiteral("DBMS_SCHEDULER"), QStringLiteral("DBMS_JOB"),
          QStringLiteral("UTL_FILE"), QStringLiteral("UTL_HTTP"), QStringLiteral("UTL_TCP"), QStringLiteral("UTL_SMTP"),
          QStringLiteral("UTL_INADDR"), QStringLiteral("HTTPURITYPE")},
         {QStringLiteral("V$SQL"), QStringLiteral("V$SQLAREA"), QStringLiteral("V$SQLTEXT"),
          QStringLiteral("V$SQLTEXT_WITH_NEWLINES"), QStringLiteral("V$SQLSTATS"), QStringLiteral("V$SQL_BIND_CAPTURE"),
          QStringLiteral("V$OPEN_CURSOR"), QStringLiteral("V$SESSION"), QStringLiteral("GV$SQL"),
          QStringLiteral("GV$SQLAREA"), QStringLiteral("GV$SQLTEXT"), QStringLiteral("GV$SQLTEXT_WITH_NEWLINES"),
          QStringLiteral("GV$SQLSTATS"), QStringLiteral("GV$SQL_BIND_CAPTURE"), QStringLiteral("GV$OPEN_CURSOR"),
          QStringLiteral("GV$SESSION"), QStringLiteral("DBA_HIST_SQLTEXT")}},
        {TCodigoDialeto::InterBase,
         {RegrasSQL::Firebird},
         {QStringLiteral("GEN_ID"), QStringLiteral("RDB$SET_CONTEXT")},
         {},
         {},
         {QStringLiteral("MON$STATEMENTS")}},
        {TCodigoDialeto::SQLServer,
         {RegrasSQL::SQLServer},
         {QStringLiteral("OPENROWSET"), QStringLiteral("OPENDATASOURCE"), QStringLiteral("OPENQUERY"),
          QStringLiteral("FN_GET_SQL"), QStringLiteral("DM_EXEC_SQL_TEXT"), QStringLiteral("DM_EXEC_INPUT_BUFFER")},
         // the extended procedures
         {QStringLiteral("XP_")},
         {},
         {QStringLiteral("SYSPROCESSES"), QStringLiteral("DM_EXEC_REQUESTS"), QStringLiteral("DM_EXEC_QUERY_STATS"),
          QStringLiteral("SQL_LOGINS")}},
        {TCodigoDialeto::PostgreSQL,
         {RegrasSQL::PostgreSQL},
         {QStringLiteral("PG_TERMINATE_BACKEND"), QStringLiteral("PG_CANCEL_BACKEND"), QStringLiteral("PG_SLEEP"),
          QStringLiteral("PG_SLEEP_FOR"), QStringLiteral("PG_SLEEP_UNTIL"), QStringLiteral("PG_READ_FILE"),
          QStringLiteral("PG_READ_BINARY_FILE"), QStringLiteral("PG_STAT_FILE"), QStringLiteral("PG_RELOAD_CONF"),
          QStringLiteral("PG_ROTATE_LOGFILE"), QStringLiteral("PG_PROMOTE"), QStringLiteral("PG_SWITCH_WAL"),
          QStringLiteral("PG_NOTIFY"), QStringLiteral("PG_DROP_REPLICATION_SLOT"), QStringLiteral("PG_START_BACKUP"),
          QStringLiteral("PG_STOP_BACKUP"), QStringLiteral("PG_BACKUP_START"), QStringLiteral("PG_BACKUP_STOP"),
          QStringLiteral("PG_IMPORT_SYSTEM_COLLATIONS"), QStringLiteral("PG_LOG_BACKEND_MEMORY_CONTEXTS"),
          QStringLiteral("SET_CONFIG"), QStringLiteral("SETVAL"), QStringLiteral("NEXTVAL"), QStringLiteral("LOREAD"),
          QStringLiteral("LOWRITE"),
          // a statement given as a text, run by the function
          QStringLiteral("TS_STAT"), QStringLiteral("TS_REWRITE")},
         // large objects, other servers, locks, directory listings, the admin pack,
         // replication, statistics resets, other sessions' activity and the statements
         // run from a text (query_to_xml and its family: ..._and_xmlschema, ...xmlschema)
         {QStringLiteral("LO_"), QStringLiteral("DBLINK"), QStringLiteral("PG_ADVISORY_"), QStringLiteral("PG_TRY_ADVISORY_"),
          QStringLiteral("PG_LS_"), QStringLiteral("PG_FILE_"), QStringLiteral("PG_LOGICAL_"),
          QStringLiteral("PG_REPLICATION_"), QStringLiteral("PG_CREATE_"), QStringLiteral("PG_STAT_RESET"),
          QStringLiteral("PG_WAL_REPLAY_"), QStringLiteral("PG_STAT_GET_ACTIVITY"),
          QStringLiteral("PG_STAT_GET_BACKEND_"), QStringLiteral("QUERY_TO_XML"), QStringLiteral("CURSOR_TO_XML"),
          QStringLiteral("TABLE_TO_XML"), QStringLiteral("SCHEMA_TO_XML"), QStringLiteral("DATABASE_TO_XML")},
         {},
         {QStringLiteral("PG_STATS"), QStringLiteral("PG_STATISTIC"), QStringLiteral("PG_STATS_EXT"),
          QStringLiteral("PG_STATS_EXT_EXPRS"), QStringLiteral("PG_STATISTIC_EXT_DATA"), QStringLiteral("PG_STAT_ACTIVITY"),
          QStringLiteral("PG_STAT_STATEMENTS"), QStringLiteral("PG_STAT_STATEMENTS_INFO"), QStringLiteral("PG_AUTHID"),
          QStringLiteral("PG_SHADOW"), QStringLiteral("PG_USER_MAPPING"), QStringLiteral("PG_USER_MAPPINGS")}},
        {TCodigoDialeto::MySQL,
         {RegrasSQL::BarraInvertida},
         {QStringLiteral("SLEEP"), QStringLiteral("BENCHMARK"), QStringLiteral("GET_LOCK"), QStringLiteral("RELEASE_LOCK"),
          QStringLiteral("RELEASE_ALL_LOCKS"), QStringLiteral("MASTER_POS_WAIT"), QStringLiteral("MASTER_GTID_WAIT"),
          QStringLiteral("LOAD_FILE"), QStringLiteral("SYS_EXEC"), QStringLiteral("SYS_EVAL"), QStringLiteral("NEXTVAL"),
          QStringLiteral("SETVAL")},
         {},
         {},
         {QStringLiteral("PROCESSLIST"), QStringLiteral("EVENTS_STATEMENTS_CURRENT"),
          QStringLiteral("EVENTS_STATEMENTS_HISTORY"), QStringLiteral("EVENTS_STATEMENTS_HISTORY_LONG"),
          QStringLiteral("GENERAL_LOG"), QStringLiteral("SLOW_LOG")}},
    }};
    // Rows are found by their Codigo field, not by their index, so the row order does not have to
    // follow the enum's numbers.
    return l;
}

// A server of no known kind: every server's readings and names.
TLeituraDialetoSQL todas()
{
    // Starts as Outro with every rule set and four empty lists. The loop then appends each row's
    // lists in table order.
    TLeituraDialetoSQL t{TCodigoDialeto::Outro, ombrix::dataset::TodasRegrasSQL(), {}, {}, {}, {}};
    // Appending keeps duplicates. NEXTVAL and SETVAL sit in both the PostgreSQL and MySQL rows, so
    // the merged Funcoes holds each of them twice.
    for (const TLeituraDialetoSQL &l : leituras()) {
        t.Funcoes << l.Funcoes;
        t.Prefixos << l.Prefixos;
        t.Pacotes << l.Pacotes;
        t.Catalogos << l.Catalogos;
    }
    return t;
}

} // namespace

// A linear search over the five rows; if a code appeared twice, the first row would win. Outro is
// the only enum value without a row, so only it reaches the merged record. So would any other code
// that has no row.
const TLeituraDialetoSQL &LeituraDialetoSQL(TCodigoDialeto Codigo)
{
    for (const TLeituraDialetoSQL &l : leituras())
        if (l.Codigo == Codigo)
            return l;
    // Built once, on the first lookup that misses, as a local static (its initialization is
    // thread-safe since C++11). The reference returned stays valid from then on.
    static const TLeituraDialetoSQL outro = todas();
    return outro;
}
