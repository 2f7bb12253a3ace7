// Reading 1,000,000 rows x 10 columns (integers, numeric(12,2), texts, a date and a
// timestamp) from PostgreSQL and from MariaDB into a dataset, against the time each
// server's command-line client takes for the same query (psql: COPY (...) TO STDOUT;
// mariadb: batch mode), both written to /dev/null. The rows are generated once into a
// scratch table of the sample database (a table the client's own session can see) and
// dropped at the end. The same rows are also read through a statement with a bind (as an
// analysis with filters runs). Five rounds, each the client, then the dataset without and
// with the bind, one after the other, so that a busy machine weighs on both sides alike;
// medians of the rounds; prints one "figure | ours | reference | ratio |
// goal" row per server (goals: PostgreSQL 1.0x psql, MariaDB 1.8x mariadb), how the rows
// were read (the server's client library or the Qt driver), the memory the dataset of
// those rows takes and the process peak, and exits 1 when a goal is missed.
// Needs the environment of tests/common/testdb.h (scripts/lib/servers.sh).
//   bench_fetch [rows] [PostgreSQL|MariaDB]
#include "platform/dataset/sqlfill.h"
#include "tests/common/testdb.h"

#include "bench/figuras.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <functional>

using namespace ombrix;
using ombrix::test::Server;

namespace {

const QString kTable = QStringLiteral("bench_fetch");
const QString kSelect = QStringLiteral(
    "SELECT id, grande, qtd, preco, total, nome, codigo, dia, momento, obs FROM bench_fetch");

bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    std::fprintf(stderr, "erro: %s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql));
    return false;
}

bool createPg(QSqlDatabase &db, int rows)
{
    return run(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(kTable))
        && run(db, QStringLiteral(
                   "CREATE UNLOGGED TABLE %1 AS SELECT g AS id, g::bigint * 7919 AS grande, g % 1000 AS qtd, "
                   "((g % 100000) / 100.0)::numeric(12,2) AS preco, (g * 1.25)::numeric(12,2) AS total, "
                   "('cliente ' || g)::varchar(40) AS nome, substr(md5(g::text), 1, 10)::varchar(10) AS codigo, "
                   "date '2020-01-01' + g % 2000 AS dia, "
                   "timestamp '2020-01-01' + g * interval '1 minute' AS momento, "
                   "'observação ' || (g % 97) AS obs FROM generate_series(1, %2) g")
                   .arg(kTable).arg(rows))
        && run(db, QStringLiteral("ANALYZE %1").arg(kTable));
}

bool createMy(QSqlDatabase &db, int rows)
{
    return run(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(kTable))
        && run(db, QStringLiteral("SET SESSION max_recursive_iterations = %1").arg(rows + 10))
        && run(db, QStringLiteral(
                   "CREATE TABLE %1 (id INT, grande BIGINT, qtd INT, preco DECIMAL(12,2), total DECIMAL(12,2), "
                   "nome VARCHAR(40), codigo VARCHAR(10), dia DATE, momento DATETIME, obs TEXT) "
                   "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4")
                   .arg(kTable))
        && run(db, QStringLiteral(
                   "INSERT INTO %1 WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %2) "
                   "SELECT g, g * 7919, g MOD 1000, (g MOD 100000) / 100, g * 1.25, CONCAT('cliente ', g), "
                   "LEFT(MD5(g), 10), DATE_ADD('2020-01-01', INTERVAL g MOD 2000 DAY), "
                   "TIMESTAMPADD(MINUTE, g, '2020-01-01 00:00:00'), CONCAT('observação ', g MOD 97) FROM s")
                   .arg(kTable).arg(rows));
}

constexpr int kRounds = 5;

double median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Seconds that an external client takes, its output thrown away; negative on failure.
double client(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "erro: %s: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

bool meca(Server server, int rows)
{
    const QString name = test::serverName(server);
    QString err;
    QSqlDatabase db = test::openServer(server, QStringLiteral("bench_fetch_") + name, &err);
    if (!db.isOpen()) {
        std::printf("%s: servidor indisponível (%s)\n", qPrintable(name), qPrintable(err));
        return false;
    }
    QElapsedTimer t;
    t.start();
    if (!(server == Server::PostgreSQL ? createPg(db, rows) : createMy(db, rows))) return false;
    std::printf("%s: tabela de %d linhas criada em %.2f s\n", qPrintable(name), rows, t.nsecsElapsed() / 1e9);

    const test::ServerParams p = test::serverParams(server);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString program;
    QStringList args;
    if (server == Server::PostgreSQL) {
        env.insert(QStringLiteral("PGPASSWORD"), p.password);
        program = QStringLiteral("psql");
        args = {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), p.host, QStringLiteral("-p"),
                QString::number(p.port), QStringLiteral("-U"), p.user, QStringLiteral("-d"), p.database,
                QStringLiteral("-c"), QStringLiteral("COPY (%1) TO STDOUT").arg(kSelect)};
    } else {
        env.insert(QStringLiteral("MYSQL_PWD"), p.password);
        program = QStringLiteral("mariadb");
        args = {QStringLiteral("--no-defaults"), QStringLiteral("-h"), p.host, QStringLiteral("-P"),
                QString::number(p.port), QStringLiteral("-u"), p.user, QStringLiteral("-B"), QStringLiteral("-e"),
                kSelect, p.database};
    }
    bool failed = false;
    int loaded = 0;
    double memoria = 0, colunas = 0;
    dataset::FetchPath caminho = dataset::FetchPath::Driver;
    // One round: the seconds to fill a dataset with the statement (and its binds).
    auto fill = [&](const QString &sql, const QVariantList &binds) {
        const double antes = ombrix::bench::picoMemoriaMb();
        dataset::Dataset ds;
        QElapsedTimer e;
        e.start();
        try {
            dataset::openQuery(ds, db, sql, binds, false, &caminho);
        } catch (const dataset::DatasetError &x) {
            std::fprintf(stderr, "erro: %s\n", qPrintable(x.mensagem()));
            failed = true;
        }
        const double s = e.nsecsElapsed() / 1e9;
        failed |= ds.rowCount() != rows;
        loaded = ds.rowCount();
        colunas = double(ds.memoryBytes()) / (1024.0 * 1024.0);
        memoria = std::max(memoria, ombrix::bench::picoMemoriaMb() - antes);
        return s;
    };
    std::vector<double> client_, semValores, comValores;
    dataset::FetchPath caminhoSemValores = caminho;
    for (int r = 0; r < kRounds && !failed; ++r) {
        client_.push_back(client(program, args, env));
        failed |= client_.back() < 0;
        semValores.push_back(fill(kSelect, {}));
        caminhoSemValores = caminho;
        // the same rows through a statement with a bind (the filters of an analysis)
        comValores.push_back(fill(kSelect + QStringLiteral(" WHERE id > ?"), {0}));
    }
    run(db, QStringLiteral("DROP TABLE %1").arg(kTable));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fetch_") + name);
    if (failed || loaded != rows) {
        std::printf("%s: falhou (%d linhas lidas)\n", qPrintable(name), loaded);
        return false;
    }
    const double tClient = median(client_), tFill = median(semValores), tBinds = median(comValores);
    const bool pg = server == Server::PostgreSQL;
    const QByteArray figura = QStringLiteral("fetch %1 linhas, %2, vs %3").arg(rows).arg(name)
                                  .arg(pg ? QStringLiteral("psql COPY") : QStringLiteral("mariadb -B")).toUtf8();
    ombrix::bench::cabecalhoComparacao();
    ombrix::bench::comparacao(figura.constData(), tFill, tClient, "s", pg ? 1.0 : 1.8, pg ? "≤ 1.0×" : "≤ 1.8×");
    const QByteArray figuraValores = figura + " (consulta com valores)";
    ombrix::bench::comparacao(figuraValores.constData(), tBinds, tClient, "s", pg ? 1.0 : 1.8, pg ? "≤ 1.0×" : "≤ 1.8×");
    // The dataset's own columns, and what the first round added to the process peak (the
    // dataset plus whatever the read held besides: driver buffers; later rounds reuse the
    // freed memory). A server measured after another starts from that one's peak.
    auto via = [](dataset::FetchPath p) {
        return p == dataset::FetchPath::ClientLibrary ? "pela biblioteca do servidor" : "pelo driver Qt";
    };
    std::printf("%s: lido %s (com valores: %s); dataset de %d linhas: %.0f MiB nas colunas, %.0f MiB somados ao "
                "pico do processo (pico %.0f MiB)\n",
                qPrintable(name), via(caminhoSemValores), via(caminho), rows, colunas, memoria,
                ombrix::bench::picoMemoriaMb());
    return ombrix::bench::limitesCumpridos();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    bool ok = true;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (Server s : {Server::PostgreSQL, Server::MariaDB}) {
        if (!only.isEmpty() && test::serverName(s).compare(only, Qt::CaseInsensitive) != 0) continue;
        if (!test::serverConfigured(s)) {
            std::printf("%s: não configurado (source .run/test/env.sh)\n", qPrintable(test::serverName(s)));
            ok = false;
            continue;
        }
        ok &= meca(s, rows);
    }
    return ok ? 0 : 1;
}
