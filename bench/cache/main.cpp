// Benchmark of the local metadata cache: a dictionary of 500 tables x 40 columns, with
// domains and 50 value-list tables, is written into a schema of its own ("bench_cache")
// on the test PostgreSQL server; the cache is then rebuilt from it and opened again.
// Prints one "name=value" figure per line. Needs the environment of tests/common/testdb.h
// (scripts/lib/servers.sh). Targets: rebuild < 10 s, open of an existing cache < 0.5 s.
#include "core/qvdmain.h"
#include "core/qvucache.h"
#include "core/qvucontexto.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_tipos.h"
#include "output/qvuexporte.h"
#include "platform/transactionguard.h"
#include "tests/common/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Sizes of the generated dictionary: 500 tables × 40 columns give 20,000 OX_LAY rows, and 50 lists
// × 100 items give 5,000 list rows. Each table also gets 3 groups and 2 relation rows, and 10
// domain values.
const int kTabelas = 500, kColunas = 40, kListas = 50, kItensLista = 100;
// The schema is dropped and created again on each run, and main puts it first in the search path
// of the cache's connection.
const QString kEsquema = QStringLiteral("bench_cache");

// Runs one statement on its own query. On failure it prints the driver's error and only the first
// 300 characters of the SQL, because a batch of 1,000 rows would otherwise flood stderr.
bool executa(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "erro: %s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql.left(300)));
        return false;
    }
    return true;
}

// INSERTs of many rows at once.
bool insereLotes(QSqlDatabase &db, const QString &cabeca, const QStringList &linhas)
{
    // Sends the rows in groups of 1,000 under one header. For example, 20,000 layout rows make 20
    // INSERTs, and 1,500 group rows make 2, the last with 500. An empty list sends nothing and
    // returns true. The first failed batch stops the rest.
    for (int i = 0; i < linhas.size(); i += 1000)
        if (!executa(db, cabeca + QStringLiteral(" VALUES ") + linhas.mid(i, 1000).join(u',')))
            return false;
    return true;
}

// Three zero-padded digits, so cod(7) is "T007" and lista(12) is "L012"; 500 tables and 50 lists
// fit in three digits.
QString cod(int i) { return QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')); }
QString lista(int i) { return QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')); }

bool criaDicionario(QSqlDatabase &db)
{
    // Prefix for every table name below, for example "bench_cache.OX_LAY".
    const QString s = kEsquema + u'.';
    // CASCADE removes a schema left behind by a run that stopped early, together with all of its
    // tables, so the CREATE cannot collide with it.
    if (!executa(db, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(kEsquema))
        || !executa(db, QStringLiteral("CREATE SCHEMA %1").arg(kEsquema)))
        return false;
    // Each dictionary table copies the definition of the table of the same name in the ombrix
    // schema (PostgreSQL LIKE ... INCLUDING ALL), so that schema must already exist on the server.
    // These DDL statements run before the guard below.
    for (const char *t : {"OX_ARQ", "OX_LAY", "OX_GRU", "OX_SQL", "OX_DOM", "OX_IDF", "OX_CFG", "TD_FIL", "TP_LAY"})
        if (!executa(db, QStringLiteral("CREATE TABLE %1%2 (LIKE ombrix.%2 INCLUDING ALL)").arg(s, QLatin1String(t))))
            return false;
    // The early returns below leave the function without reaching commit().
    ombrix::TransactionGuard transacao(db);
    // Value tuples are gathered per dictionary table and inserted all at once at the end, inside
    // the guarded transaction.
    QStringList arq, lay, gru, rel, dom;
    for (int l = 0; l < kListas; ++l) {
        const QString n = lista(l);
        // Each list is registered as a non-general table whose path is its own LISTA_ table in
        // this schema. Every fifth list (L000, L005, … ten in all) gets a filter such as
        // L005.ATIVO = 'T', with the quotes doubled inside the SQL literal. The others get NULL.
        arq << QStringLiteral("('%1','%1','Lista %1','%2LISTA_%1','F',%3,'OMBRIX','CODIGO')")
                   .arg(n, s, l % 5 == 0 ? QStringLiteral("'%1.ATIVO = ''T'''").arg(n) : QStringLiteral("NULL"));
        // Each list table holds items 1–100, all with ATIVO 'T', so a filtered list still shows
        // all of its items.
        if (!executa(db, QStringLiteral("CREATE TABLE %1LISTA_%2 (CODIGO INTEGER, NOME VARCHAR(60), ATIVO CHAR(1))").arg(s, n)))
            return false;
        QStringList itens;
        for (int k = 1; k <= kItensLista; ++k)
            itens << QStringLiteral("(%1,'Item %1 da lista %2','T')").arg(k).arg(n);
        if (!insereLotes(db, QStringLiteral("INSERT INTO %1LISTA_%2 (CODIGO, NOME, ATIVO)").arg(s, n), itens))
            return false;
    }
    for (int t = 0; t < kTabelas; ++t) {
        const QString c = cod(t);
        arq << QStringLiteral("('%1','%1','Tabela %2','TABELA_%2','T',NULL,'OMBRIX','C00')").arg(c).arg(t);
        // Three groups per table, coded "01" to "03"; column k goes to group k % 3 + 1.
        for (int g = 1; g <= 3; ++g)
            gru << QStringLiteral("('%1','%2','Grupo %3')").arg(c, QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'))).arg(g);
        for (int k = 0; k < kColunas; ++k) {
            const QString nome = QStringLiteral("C%1").arg(k, 2, 10, QLatin1Char('0'));
            QString tipfil = QStringLiteral("I"), arqlis = QStringLiteral("NULL"), codlis = arqlis, deslis = arqlis;
            // Columns C01 and C02 are domain columns, with five OX_DOM values each and NUMDOM 5.
            if (k == 1 || k == 2) {
                tipfil = QStringLiteral("D");
                for (int v = 1; v <= 5; ++v)
                    dom << QStringLiteral("('%1','%2',%3,' ',' ','Valor %3',%3,'F')").arg(c, nome).arg(v);
            } else if (k == 3 || k == 4) {
                const QString l = lista((t * 2 + k) % kListas);
                tipfil = QStringLiteral("V");
                arqlis = QStringLiteral("'%1'").arg(l);
                codlis = QStringLiteral("'%1.CODIGO = %2.%3'").arg(l, c, nome);
                deslis = QStringLiteral("'%1.NOME'").arg(l);
            }
            // The first arg fills %1 (used twice) and %2. The next fills %3 with SEQUEN k*10, and
            // the last fills %4–%9. arqlis, codlis and deslis carry their own quotes or the bare
            // word NULL, which is why %6–%8 stand unquoted.
            lay << QStringLiteral("('%1','%2',%3,'Coluna %4 da tabela %1','%4','%1.%4','N',9,0,'N','%5','F',%6,%7,%8,%9)")
                       .arg(c, QStringLiteral("%1").arg(k % 3 + 1, 2, 10, QLatin1Char('0')))
                       .arg(k * 10)
                       .arg(nome, tipfil, arqlis, codlis, deslis, tipfil == QLatin1String("D") ? QStringLiteral("5") : QStringLiteral("NULL"));
        }
        // Each table Tn is joined to the next one both ways, C00 to C05. The last table wraps
        // around: for t = 499 the partner is T000.
        rel << QStringLiteral("('%1','1','%2','N','%1.C00 = %2.C05')").arg(c, cod((t + 1) % kTabelas))
            << QStringLiteral("('%2','N','%1','1','%2.C05 = %1.C00')").arg(c, cod((t + 1) % kTabelas));
    }
    // The && chain stops at the first failed INSERT. OX_IDF and OX_CFG get a single row each.
    bool ok = insereLotes(db, QStringLiteral("INSERT INTO %1OX_ARQ (CODTAB, CODFIS, NOMTAB, PATH, GERAL, FILBAS, APELID, ID_UNI)").arg(s), arq)
              && insereLotes(db, QStringLiteral("INSERT INTO %1OX_GRU (CODTAB, CODGRU, DESGRU)").arg(s), gru)
              && insereLotes(db, QStringLiteral("INSERT INTO %1OX_LAY (CODTAB, CODGRU, SEQUEN, NOMUSU, NOMCPO, EXPRES, TIPCPO, TAMCPO, "
                                                "NUMDEC, TIPDAD, TIPFIL, TOTALIZADO, ARQLIS, CODLIS, DESLIS, NUMDOM)").arg(s), lay)
              && insereLotes(db, QStringLiteral("INSERT INTO %1OX_SQL (CODORI, RELORI, CODDES, RELDES, REL_ON)").arg(s), rel)
              && insereLotes(db, QStringLiteral("INSERT INTO %1OX_DOM (CODARQ, NOMCPO, CODINT, CODCHR, CODSTR, DESDOM, SEQUEN, ESTREL)").arg(s), dom)
              && executa(db, QStringLiteral("INSERT INTO %1OX_IDF (CODLOJ, VERMET, VERBAS, DATCAR) VALUES ('001', 7.5, 1, CURRENT_TIMESTAMP)").arg(s))
              && executa(db, QStringLiteral("INSERT INTO %1OX_CFG (NOMEMP) VALUES ('Empresa de Medida')").arg(s));
    // commit() is reached only if every insert succeeded.
    return ok && transacao.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set before QApplication is built, so the benchmark runs without a
    // display. A value already in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    using ombrix::test::Server;
    // Exit codes: 2 when there is no server, 1 when the dictionary or the cache fails, 3 when a
    // time target is missed, and 0 otherwise.
    if (!ombrix::test::serverConfigured(Server::PostgreSQL)) {
        std::fprintf(stderr, "PostgreSQL de teste não configurado (scripts/lib/servers.sh)\n");
        return 2;
    }
    QString erro;
    QSqlDatabase adm = ombrix::test::openServer(Server::PostgreSQL, QStringLiteral("adm"), &erro, true);
    if (!adm.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    // Keeps the notices of DROP ... CASCADE out of the output.
    QSqlQuery(adm).exec(QStringLiteral("SET client_min_messages TO warning"));
    QElapsedTimer relogio;
    relogio.start();
    if (!criaDicionario(adm))
        return 1;
    std::printf("dicionario_tabelas=%d\ndicionario_colunas=%d\ndicionario_carga_s=%.3f\n", kTabelas, kTabelas * kColunas,
                relogio.elapsed() / 1000.0);

    // The connection's result is not checked; the session commands are sent regardless.
    QSqlDatabase db = ombrix::test::openServer(Server::PostgreSQL, QStringLiteral("ombrix_principal"), &erro, true);
    // PostgreSQL resolves unqualified names in bench_cache first, then in public.
    QSqlQuery(db).exec(QStringLiteral("SET search_path TO %1, public").arg(kEsquema));
    for (const QString &c : ComandosSessao(TCodigoDialeto::PostgreSQL))
        QSqlQuery(db).exec(c);
    // A command-line program: messages go to the diagnostic log.
    TMensageiroLog mensagens;
    TContextoSessao sessao = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
    sessao.Mensagens = &mensagens;

    // The temporary folder starts empty and is removed when main ends, so each run begins with no
    // cache on disk.
    QTemporaryDir base;
    TdmLogoAppForm dm;
    dm.Sessao.Contexto = &sessao;
    TCacheMetadados cache(dm);
    cache.Contexto = sessao;
    cache.UsuarioLogado = QStringLiteral("MEDIDA");
    cache.PastaBase = base.path();
    cache.UsaBatchMove = puConfiguracoes.UsaBTM;
    cache.ExporteTabelaLocal = [](ombrix::dataset::Dataset &d, const QString &c) { ExecuteExporteParaTabelaLocal(d, c); };

    relogio.restart();
    // With an empty folder, TrataCache must rebuild; Reconstruido being false here counts as a
    // failure.
    bool ok = cache.TrataCache() && cache.Reconstruido;
    const double reconstrucao = relogio.elapsed() / 1000.0;
    // Row counts are read right after the rebuild, before the second TrataCache runs on the same
    // dm.
    const int colunas = dm.Cache.tb_LayOut->rowCount(), listas = dm.Cache.tb_ListaVariavel->rowCount();
    relogio.restart();
    // The second call on the same folder must open the existing cache without rebuilding. Its time
    // is measured against the 0.5 s target.
    ok = ok && cache.TrataCache() && !cache.Reconstruido;
    const double abertura = relogio.elapsed() / 1000.0;
    relogio.restart();
    // Timed on its own and left out of ok.
    cache.PrepareTabelaColunas();
    const double colunasOx = relogio.elapsed() / 1000.0;

    // the same rebuild copying row by row (configuration without batch move)
    QTemporaryDir base2;
    // A second cache on the same dm with a new empty folder and batch move off. It must also
    // rebuild, and a failure there makes the run fail too, but its time has no target.
    TCacheMetadados linhaALinha(dm);
    linhaALinha.Contexto = sessao;
    linhaALinha.UsuarioLogado = QStringLiteral("MEDIDA");
    linhaALinha.PastaBase = base2.path();
    linhaALinha.UsaBatchMove = false;
    linhaALinha.ExporteTabelaLocal = cache.ExporteTabelaLocal;
    relogio.restart();
    ok = ok && linhaALinha.TrataCache() && linhaALinha.Reconstruido;
    const double reconstrucaoLinhas = relogio.elapsed() / 1000.0;

    std::printf("cache_ox_lay_linhas=%d\ncache_ox_lis_linhas=%d\n", colunas, listas);
    std::printf("cache_reconstrucao_linha_a_linha_s=%.3f\n", reconstrucaoLinhas);
    std::printf("cache_reconstrucao_s=%.3f (meta < 10)\n", reconstrucao);
    std::printf("cache_abertura_s=%.3f (meta < 0.5)\n", abertura);
    std::printf("ox_col_criacao_s=%.3f\n", colunasOx);
    // The schema is dropped before the result is judged, including when ok is false.
    executa(adm, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(kEsquema));
    if (!ok) {
        std::fprintf(stderr, "o cache não foi reconstruído e reaberto como esperado\n");
        return 1;
    }
    // Misses only the time targets: for example, a rebuild of 12.4 s with every step succeeding
    // exits with 3.
    return reconstrucao < 10 && abertura < 0.5 ? 0 : 3;
}
