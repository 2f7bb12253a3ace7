// The command-line query as a whole process: ombrix_consulta reads 1,000,000 orders with
// seven fields, two of them shown through their lookup tables (client and branch names),
// from PostgreSQL, and writes them to /dev/null; psql runs the same statement (the one
// the program prints with --so-sql) as "COPY (...) TO STDOUT". Prints the wall time and
// the CPU time of both (medians of 5 rounds, each the program and then psql, one after the
// other) and the program's peak memory (a fixed limit:
// the rows are written as they are read), beside the size of the rows as psql writes them.
// The orders are added to the sample's PEDIDOS above the sample's own numbers and taken
// out again at the end (and at the start, should an earlier run have been stopped).
// Needs the environment of tests/common/testdb.h (scripts/lib/servers.sh).
//   bench_consulta [rows]
#include "tests/common/testdb.h"

#include "bench/figuras.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

using namespace ombrix;
using ombrix::test::Server;

namespace {

// Orders of the benchmark are numbered from here on; the sample's stay below.
constexpr int kPrimeiro = 50000000;

bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    std::fprintf(stderr, "erro: %s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql));
    return false;
}

bool limpa(QSqlDatabase &db)
{
    return run(db, QStringLiteral("DELETE FROM PEDIDOS WHERE NUMPED >= %1").arg(kPrimeiro));
}

bool cria(QSqlDatabase &db, int rows)
{
    return limpa(db)
        && run(db, QStringLiteral(
                   "INSERT INTO PEDIDOS (NUMPED, CODCLI, CODFIL, DATPED, DATENT, STATUS, VALTOT, OBSERV) "
                   "SELECT %1 + g, c.CODCLI, c.CODFIL, DATE '2020-01-01' + g % 2000, "
                   "TIMESTAMP '2020-01-01' + g * INTERVAL '1 minute', (ARRAY['A','C','F'])[1 + g % 3], "
                   "((g % 100000) / 100.0)::numeric(12,2), NULL "
                   "FROM generate_series(0, %2 - 1) g "
                   "JOIN (SELECT CODCLI, CODFIL, (row_number() OVER (ORDER BY CODCLI)) - 1 AS i FROM CLIENTES) c "
                   "ON c.i = g % (SELECT count(*) FROM CLIENTES)")
                   .arg(kPrimeiro).arg(rows))
        && run(db, QStringLiteral("ANALYZE PEDIDOS"));
}

struct Rodada {
    double parede = -1; // seconds of wall time; negative when the run failed
    double cpu = 0;     // seconds of user and system time
    QByteArray saida;   // standard output, when kept
};

double cpuDosFilhos()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Peak resident memory of the largest child waited for so far, in MiB.
double picoDosFilhosMb()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss / 1024.0;
}

Rodada executa(const QString &programa, const QStringList &args, const QProcessEnvironment &env, bool guardaSaida)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!guardaSaida) p.setStandardOutputFile(QProcess::nullDevice());
    const double cpu0 = cpuDosFilhos();
    QElapsedTimer t;
    t.start();
    p.start(programa, args);
    Rodada r;
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "erro: %s: %s\n", qPrintable(programa), p.readAllStandardError().constData());
        return r;
    }
    r.parede = t.nsecsElapsed() / 1e9;
    r.cpu = cpuDosFilhos() - cpu0;
    if (guardaSaida) r.saida = p.readAllStandardOutput();
    return r;
}

struct Medianas {
    double parede = 0, cpu = 0;
};

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Five rounds, each the program and then the reference, one after the other, so that a
// busy machine weighs on both sides alike; medians of wall and CPU time of each side.
// False when a round failed.
bool rodadasAlternadas(const std::function<Rodada()> &nossa, const std::function<Rodada()> &referencia,
                       Medianas &nosso, Medianas &ref)
{
    constexpr int kRodadas = 5;
    std::vector<double> w[2], c[2];
    for (int i = 0; i < kRodadas; ++i) {
        for (int lado = 0; lado < 2; ++lado) {
            const Rodada r = lado == 0 ? nossa() : referencia();
            if (r.parede < 0) return false;
            w[lado].push_back(r.parede);
            c[lado].push_back(r.cpu);
        }
    }
    nosso = {mediana(w[0]), mediana(c[0])};
    ref = {mediana(w[1]), mediana(c[1])};
    return true;
}

// Runs the benchmark on PostgreSQL; the rows are in PEDIDOS while it runs.
bool mede(int rows)
{
    const test::ServerParams p = test::serverParams(Server::PostgreSQL);
    QTemporaryDir casa;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMBRIX_HOME"), casa.path());
    env.insert(QStringLiteral("OMBRIX_SENHA"), QStringLiteral("Ana#2026"));
    const QStringList consulta = {"--fonte", "PED", "--campo", "PED.NUMPED", "--campo", "PED.CODCLI",
                                  "--campo", "PED.CODFIL", "--campo", "PED.STATUS", "--campo", "PED.DATPED",
                                  "--campo", "PED.DATENT", "--campo", "PED.VALTOT"};
    const QStringList login = {"--tipo", test::loginKind(Server::PostgreSQL), "--endereco",
                               QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database),
                               "--usuario-banco", p.user, "--senha-banco", p.password, "--usuario", "ANA"};
    const QString programa = QStringLiteral(OMBRIX_CONSULTA);

    // A first run fills the program's metadata cache, from which --so-sql prints the statement.
    if (executa(programa, login + consulta, env, false).parede < 0) return false;
    const Rodada sql = executa(programa, consulta + QStringList{"--so-sql", "--dialeto", "3", "--usuario", "ANA"}, env,
                               true);
    const QString comando = QString::fromUtf8(sql.saida).trimmed().remove(QRegularExpression(QStringLiteral(";$")));
    if (sql.parede < 0 || comando.isEmpty()) return false;
    std::printf("comando: %s\n", qPrintable(comando));

    QProcessEnvironment envPsql = QProcessEnvironment::systemEnvironment();
    envPsql.insert(QStringLiteral("PGPASSWORD"), p.password);
    const QStringList psql = {"-X", "-q", "-h", p.host, "-p", QString::number(p.port), "-U", p.user, "-d", p.database,
                              "-c", QStringLiteral("COPY (%1) TO STDOUT").arg(comando)};
    Medianas nosso, ref;
    if (!rodadasAlternadas([&] { return executa(programa, login + consulta, env, false); },
                           [&] { return executa(QStringLiteral("psql"), psql, envPsql, false); }, nosso, ref))
        return false;
    // The largest child waited for is the program (psql's peak is a fraction of it).
    const double pico = picoDosFilhosMb();
    const double nossoParede = nosso.parede, nossoCpu = nosso.cpu, refParede = ref.parede, refCpu = ref.cpu;
    const Rodada texto = executa(QStringLiteral("psql"), psql, envPsql, true);
    const double tamanhoMb = texto.saida.size() / (1024.0 * 1024.0);
    const int linhas = int(texto.saida.count('\n'));
    if (linhas < rows) {
        std::printf("falhou: psql leu %d linhas de %d\n", linhas, rows);
        return false;
    }

    const QByteArray figura = QStringLiteral("ombrix_consulta %1 pedidos × 7 campos, 2 junções, vs psql COPY")
                                  .arg(linhas).toUtf8();
    ombrix::bench::cabecalhoComparacao();
    ombrix::bench::comparacao(figura.constData(), nossoParede, refParede, "s", 1.0, "≤ 1.0×");
    // CPU time has no goal of its own: printed beside the wall time.
    std::printf("| ombrix_consulta, tempo de CPU vs psql | %.3f s | %.3f s | %.2f× | informativo |\n", nossoCpu, refCpu,
                refCpu > 0 ? nossoCpu / refCpu : 0.0);
    // The rows are written as they are read: the peak does not grow with them.
    std::printf("| ombrix_consulta, linhas como o psql as escreve | %.1f MiB | | | informativo |\n", tamanhoMb);
    ombrix::bench::comparacao("ombrix_consulta, pico de memória", pico, 64.0, "MiB", 1.0, "≤ 64 MiB");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    if (!test::serverConfigured(Server::PostgreSQL)) {
        std::printf("PostgreSQL: não configurado (source .run/test/env.sh)\n");
        return 1;
    }
    bool ok = false;
    {
        QString err;
        QSqlDatabase db = test::openServer(Server::PostgreSQL, QStringLiteral("bench_consulta"), &err);
        if (!db.isOpen()) {
            std::printf("PostgreSQL: servidor indisponível (%s)\n", qPrintable(err));
            return 1;
        }
        QElapsedTimer t;
        t.start();
        if (cria(db, rows)) {
            std::printf("PostgreSQL: %d pedidos acrescentados em %.2f s\n", rows, t.nsecsElapsed() / 1e9);
            ok = mede(rows);
        }
        ok &= limpa(db);
        run(db, QStringLiteral("ANALYZE PEDIDOS"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_consulta"));
    return ok && ombrix::bench::limitesCumpridos() ? 0 : 1;
}
