// A saved analysis with many virtual columns run by ombrix_consulta --analise, against the
// same analysis without them: the sample's "Pedidos com coluna virtual" on PostgreSQL, its
// virtual columns replaced by 1,000 (each the order's value times a number), and by none.
// Prints the wall time of both (medians of 5 rounds, each the analysis with the columns and
// then the plain one) and their ratio; the goal is 10 times the plain analysis at most.
// Needs the environment of tests/common/testdb.h (scripts/lib/servers.sh).
//   bench_analise_virtuais [colunas]
#include "tests/common/testdb.h"

#include "bench/figuras.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ombrix;
using ombrix::test::Server;

namespace {

// The sample analysis with its virtual columns replaced by Colunas of them (none: the
// plain analysis).
QByteArray analise(int Colunas)
{
    QFile f(QStringLiteral(OMBRIX_FONTES "/sample/formatos/Exemplos/Pedidos com coluna virtual.QVF"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray xml = f.readAll();
    const qsizetype tabela = xml.indexOf("<NOME>VIRTUAL</NOME>");
    const qsizetype de = xml.indexOf("<COLUNAS>", tabela), ate = xml.indexOf("</COLUNAS>", de);
    if (tabela < 0 || de < 0 || ate < 0)
        return {};
    QByteArray virtuais;
    for (int i = 1; i <= Colunas; ++i)
        virtuais += "<COLUNA><NOME>EXPSAVE" + QByteArray::number(i + 3) + "</NOME><DESCRICAO>V" + QByteArray::number(i)
                    + "</DESCRICAO><EXPRESSAO>\"PED.VALTOT\" * " + QByteArray::number(i)
                    + "</EXPRESSAO><ALINHAMENTO>D</ALINHAMENTO><DECIMAL>2</DECIMAL><EhTOTALIZAVEL>S</EhTOTALIZAVEL>"
                      "</COLUNA>";
    xml.replace(de + 9, ate - de - 9, virtuais);
    return xml;
}

// Seconds of wall time of one run (negative when it failed).
double executa(const QStringList &Argumentos, const QProcessEnvironment &Env)
{
    QProcess p;
    p.setProcessEnvironment(Env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(OMBRIX_CONSULTA), Argumentos);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "erro: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e9;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int colunas = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    if (!test::serverConfigured(Server::PostgreSQL)) {
        std::printf("PostgreSQL: não configurado (source .run/test/env.sh)\n");
        return 1;
    }
    QTemporaryDir casa;
    const QString comVirtuais = casa.filePath(QStringLiteral("virtuais.QVF")), simples = casa.filePath(QStringLiteral("simples.QVF"));
    for (const auto &[arquivo, n] : {std::pair{comVirtuais, colunas}, std::pair{simples, 0}}) {
        QFile f(arquivo);
        const QByteArray xml = analise(n);
        if (xml.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) {
            std::printf("falhou: a análise de exemplo não pôde ser preparada\n");
            return 1;
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMBRIX_HOME"), casa.path());
    env.insert(QStringLiteral("OMBRIX_SENHA"), QStringLiteral("Ana#2026"));
    const QStringList login = test::consultaLogin(Server::PostgreSQL);
    // A first run fills the metadata cache.
    if (executa(login + QStringList{"--analise", simples}, env) < 0)
        return 1;
    std::vector<double> nosso, ref;
    for (int i = 0; i < 5; ++i) {
        const double a = executa(login + QStringList{"--analise", comVirtuais}, env);
        const double b = executa(login + QStringList{"--analise", simples}, env);
        if (a < 0 || b < 0)
            return 1;
        nosso.push_back(a);
        ref.push_back(b);
    }
    ombrix::bench::cabecalhoComparacao();
    const QByteArray figura = QStringLiteral("ombrix_consulta --analise, %1 colunas virtuais vs nenhuma").arg(colunas).toUtf8();
    ombrix::bench::comparacao(figura.constData(), mediana(nosso), mediana(ref), "s", 10, "≤ 10× a análise simples");
    return ombrix::bench::limitesCumpridos() ? 0 : 1;
}
