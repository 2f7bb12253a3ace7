// What a package makes the viewer do besides reading it: a small package whose analysis,
// rules, column properties or chart make the window work in proportion to a count, opened
// by Selvane as a user opens it (the program's own start-up in a process of its own, see
// tests/viewer/abre_selvane.cpp), each against the same package without that part.
//   bench_pacote_formas [PASTA]   (the packages are left in PASTA when named)
// Prints one row of the comparison table for each shape: its time to open, draw and quit,
// the plain package's time, and their ratio.
#include "bench/figuras.h"
#include "core/qvupropcol.h"
#include "formats/qvupacote.h"
#include "platform/dataset/dataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
namespace pk = ombrix::pacote;

namespace {

// The budget of the runs (PACOTE_MAXIMO_MB), as a user leaves it.
constexpr int OrcamentoMB = 1024;
constexpr int LimiteSegundos = 60;

QByteArray analise(const QByteArray &Virtuais = {})
{
    QByteArray tabelas = "<TABELA><NOME>CLI</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>"
                         "<COLUNA><NOME>NOMCLI</NOME></COLUNA><COLUNA><NOME>LIMCRE</NOME></COLUNA></COLUNAS></TABELA>";
    if (!Virtuais.isEmpty())
        tabelas += "<TABELA><NOME>VIRTUAL</NOME><COLUNAS>" + Virtuais + "</COLUNAS></TABELA>";
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI><CABECALHO><VERSAO>4</VERSAO>"
           "<DATA>13/12/2026 09:00:00</DATA><USUARIO>ANA</USUARIO><MODULO><NOME>Lumera</NOME>"
           "<VERSAO>3.3</VERSAO><RELEASE>a - R3</RELEASE></MODULO></CABECALHO>"
           "<PROPCONSULTA><TITULO>Limites</TITULO></PROPCONSULTA><TABELAS>"
           + tabelas + "</TABELAS></OMBRIXBI>\n";
}

// Quantas virtual columns, each the limit times a number.
QByteArray virtuais(int Quantas)
{
    QByteArray v;
    for (int i = 1; i <= Quantas; ++i)
        v += "<COLUNA><NOME>EXPSAVE" + QByteArray::number(i) + "</NOME><DESCRICAO>V" + QByteArray::number(i)
             + "</DESCRICAO><EXPRESSAO> COLUNA2 * " + QByteArray::number(i) + "</EXPRESSAO><DECIMAL>2</DECIMAL></COLUNA>";
    return v;
}

// Customers and their credit limits: COLUNA1 the name, COLUNA2 the limit.
pk::TConteudoPacote conteudo(int Linhas)
{
    pk::TConteudoPacote c;
    c.OxCol = pk::TabelaColunasPacote();
    c.Vetores = {{"STRCOD", {"CLI"}}, {"LABELGRID", {"Limites"}}, {"VERSAO", {pk::VersaoPacote()}}};
    c.Grade = std::make_shared<Dataset>();
    Field nome("COLUNA1", FieldKind::String, 40);
    nome.displayLabel = QStringLiteral("Cliente");
    Field limite("COLUNA2", FieldKind::FMTBcd, 15, 2);
    limite.displayLabel = QStringLiteral("Limite de Crédito");
    c.Grade->addField(nome);
    c.Grade->addField(limite);
    c.Grade->reserveRows(Linhas);
    for (int i = 0; i < Linhas; ++i)
        c.Grade->appendRow({QStringLiteral("Cliente %1").arg(i), QStringLiteral("%1.%2").arg((i * 7919) % 100000).arg(i % 100, 2, 10, QLatin1Char('0'))});
    c.Grade->open();
    c.Formato = analise();
    return c;
}

QString grave(const QString &Pasta, const char *Nome, const pk::TConteudoPacote &C)
{
    const QString arquivo = Pasta + QLatin1Char('/') + QLatin1String(Nome) + QStringLiteral(".QVD");
    QString erro;
    if (!pk::GravePacote(arquivo, C, &erro)) {
        std::fprintf(stderr, "%s: %s\n", Nome, qPrintable(erro));
        std::exit(2);
    }
    return arquivo;
}

// Seconds from the start of Selvane with the package to its end, the window drawn once
// between (or its refusal, when Recusado); the best of Vezes runs. PicoMiB: the largest
// peak of resident memory the program reported.
double abra(const QString &Pacote, const QString &Casa, int Vezes = 2, bool Recusado = false, double *PicoMiB = nullptr)
{
    double melhor = 1e9;
    for (int v = 0; v < Vezes; ++v) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OMBRIX_HOME"), Casa);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(OMBRIX_ABRE_SELVANE), {Pacote, QString::number(OrcamentoMB)});
        // A shape past a minute is far past its goal: it is reported as a minute, once,
        // so that the benchmark run keeps its own time bounded.
        if (!p.waitForFinished(LimiteSegundos * 1000)) {
            p.kill();
            p.waitForFinished();
            return LimiteSegundos;
        }
        const double s = double(t.nsecsElapsed()) / 1e9;
        const QByteArray saida = p.readAllStandardOutput();
        if (!saida.startsWith(Recusado ? "RECUSADO" : "ABERTO"))
            std::fprintf(stderr, "%s: %s\n", qPrintable(Pacote), saida.left(300).constData());
        if (const qsizetype pico = saida.indexOf("PICO\t"); PicoMiB && pico >= 0)
            *PicoMiB = std::max(*PicoMiB, saida.mid(pico + 5).trimmed().toDouble() / 1024.0);
        melhor = std::min(melhor, s);
    }
    return melhor;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporaria, casa;
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporaria.path();
    ombrix::bench::cabecalhoComparacao();

    const QString simples = grave(pasta, "simples", conteudo(1000));
    {
        // 2,000 virtual columns, each the limit times a number.
        pk::TConteudoPacote c = conteudo(1000);
        c.Formato = analise(virtuais(2000));
        const QString arquivo = grave(pasta, "virtuais", c);
        ombrix::bench::comparacao("pacote: 2.000 colunas virtuais", abra(arquivo, casa.path()), abra(simples, casa.path()),
                                  "s", 10, "≤ 10× o pacote simples");
    }
    {
        // 1,500 virtual columns over 150,000 rows (a package of a few MB): their values would
        // take gigabytes, so the package is refused naming the budget, quickly and with a
        // peak far below it.
        pk::TConteudoPacote c = conteudo(150000);
        c.Formato = analise(virtuais(1500));
        const QString muitas = grave(pasta, "virtuais_150000", c);
        double pico = 0;
        const double s = abra(muitas, casa.path(), 1, true, &pico);
        ombrix::bench::comparacao("pacote: 1.500 colunas virtuais × 150.000 linhas (recusado)", s, abra(simples, casa.path()),
                                  "s", 10, "≤ 10× o pacote simples");
        ombrix::bench::comparacao("pacote: 1.500 × 150.000, pico de memória", pico, OrcamentoMB, "MiB", 1,
                                  "≤ o orçamento");
    }
    {
        // 100,000 colouring rules on every column.
        pk::TConteudoPacote c = conteudo(1000);
        for (int i = 0; i < 100000; ++i) {
            QStringList r(pk::ColunasRegras().size());
            r[0] = QStringLiteral("COLUNA2");
            r[1] = QStringLiteral(">");
            r[2] = QStringLiteral("V");
            r[3] = QString::number(i);
            r[5] = QStringLiteral("Todos");
            r[6] = QString::number(i % 0xFFFFFF);
            r[7] = QStringLiteral("0");
            r[8] = QStringLiteral("N");
            r[9] = QStringLiteral("S");
            c.Regras << r;
        }
        const QString regras = grave(pasta, "regras", c);
        ombrix::bench::comparacao("pacote: 100.000 regras", abra(regras, casa.path()), abra(simples, casa.path()), "s", 10,
                                  "≤ 10× o pacote simples");
    }
    // Column properties, their keys in descending order: the most a package may hold,
    // and 400,000, which the viewer refuses naming them.
    for (const int n : {50000, 400000}) {
        pk::TConteudoPacote c = conteudo(1000);
        for (int i = n; i > 0; --i) {
            TPropriedadesColuna p;
            p.FIELDNAME = QStringLiteral("COLUNA%1").arg(i + 10, 7, 10, QLatin1Char('0'));
            p.PP_NOMUSU = QStringLiteral("Coluna %1").arg(i);
            c.Propriedades << pk::LinhaPropriedade(p);
        }
        const QString propriedades = grave(pasta, n == 50000 ? "propriedades" : "propriedades_demais", c);
        const QString rotulo = n == 50000 ? QStringLiteral("pacote: 50.000 propriedades")
                                          : QStringLiteral("pacote: 400.000 propriedades (recusado)");
        ombrix::bench::comparacao(qPrintable(rotulo), abra(propriedades, casa.path(), 2, n == 400000),
                                  abra(simples, casa.path()), "s", 10, "≤ 10× o pacote simples");
    }
    {
        // The synthesis chart beside 200,000 rows, against the same rows without it.
        pk::TConteudoPacote c = conteudo(200000);
        const QString linhas = grave(pasta, "linhas", c);
        c.Vetores << pk::TVetorPacote{QStringLiteral("PN_GRAFICOABC"), {QStringLiteral("SINTEZE")}}
                  << pk::TVetorPacote{QStringLiteral("CGRAFICOCOLVALOR"), {QStringLiteral("COLUNA2")}}
                  << pk::TVetorPacote{QStringLiteral("CANALISARABC"), {QStringLiteral("Limite")}};
        const QString grafico = grave(pasta, "grafico", c);
        ombrix::bench::comparacao("pacote: gráfico de 200.000 linhas", abra(grafico, casa.path()),
                                  abra(linhas, casa.path()), "s", 5, "≤ 5× as linhas sem gráfico");
    }
    return ombrix::bench::limitesCumpridos() ? 0 : 1;
}
