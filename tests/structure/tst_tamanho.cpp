// Dravik's task runner stays split by concern (tasks/qvuexecutortarefas.h): the pass, a
// task's run and its actions, a run's end, and the base of its tasks, each a set of named
// steps. No function of the tasks' logic (tasks/qvu*: the runner and what it calls; the
// pages, tasks/qvf*, are widgets built by a form's constructor) runs longer than
// LinhasMaximas lines, its header to its closing brace: a step that grows past it is cut
// into steps of its own rather than growing the run back into one function. The bound is one that the longest steps of the
// split meet with room to spare (a task's run with its loop over the actions: about 130
// lines; a task's turn in the pass and the end of a run with its retries: about 110), and
// well under the single functions of 180 to 300 lines that the runner held before.
#include "tests/structure/fontes.h"

#include <QtTest>

namespace {

using estrutura::funcoesDoTexto;
using estrutura::soCodigo;
using estrutura::TFontes;
using estrutura::TFuncao;

constexpr int LinhasMaximas = 150;

// Where a function's header begins (its first character).
qsizetype inicioDa(const QString &Codigo, const TFuncao &F)
{
    qsizetype inicio = F.Cabecalho;
    while (inicio < F.Abre && Codigo.at(inicio).isSpace())
        ++inicio;
    return inicio;
}

// The lines of a function: from the first line of its header to its closing brace.
int linhasDa(const QString &Codigo, const TFuncao &F)
{
    const qsizetype inicio = inicioDa(Codigo, F);
    return int(QStringView(Codigo).mid(inicio, F.Fecha - inicio).count(u'\n')) + 1;
}

// The functions of the tasks' logic longer than the bound: "<file>:<line> <name>: <n> lines".
QStringList funcoesLongas(const TFontes &Fontes)
{
    QStringList erros;
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("tasks/qvu")))
            continue;
        const QString codigo = soCodigo(it.value());
        for (const TFuncao &f : funcoesDoTexto(codigo, it.key())) {
            if (const int n = linhasDa(codigo, f); n > LinhasMaximas)
                erros << QStringLiteral("%1:%2 %3: %4 lines (at most %5)")
                             .arg(it.key())
                             .arg(QStringView(codigo).left(inicioDa(codigo, f)).count(u'\n') + 1)
                             .arg(f.Nome)
                             .arg(n)
                             .arg(LinhasMaximas);
        }
    }
    return erros;
}

// A function of N lines (header, body of N - 2 statements, closing brace).
QString funcaoDe(const QString &Nome, int N)
{
    QString t = QStringLiteral("// a comment { that no brace counts\nvoid T::%1(int a)\n{\n").arg(Nome);
    for (int i = 0; i < N - 3; ++i)
        t += QStringLiteral("    a += %1; // \"}\"\n").arg(i);
    return t + QStringLiteral("}\n");
}

} // namespace

class TstTamanho : public QObject
{
    Q_OBJECT

private slots:
    void funcoesDasTarefas()
    {
        const TFontes fontes = estrutura::leFontes();
        QVERIFY(fontes.contains(QStringLiteral("tasks/qvuexecutortarefas.cpp")));
        QVERIFY(fontes.contains(QStringLiteral("tasks/qvuexecucaotarefa.cpp")));
        const QStringList erros = funcoesLongas(fontes);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // The check counts what it says: a function's lines at the bound pass, one more is
    // refused with its place, in the tasks' logic only; a lambda or a block inside a function counts
    // with it, not on its own.
    void plantada_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("recusa");
        const QString noLimite = funcaoDe(QStringLiteral("cabe"), LinhasMaximas);
        const QString longa = funcaoDe(QStringLiteral("longa"), LinhasMaximas + 1);
        QTest::newRow("at the bound") << QStringLiteral("tasks/qvux.cpp") << noLimite << QString();
        QTest::newRow("one line more") << QStringLiteral("tasks/qvux.cpp") << longa
                                       << QStringLiteral("tasks/qvux.cpp:2 longa: %1 lines").arg(LinhasMaximas + 1);
        QTest::newRow("after a short one") << QStringLiteral("tasks/qvux.cpp")
                                           << QStringLiteral("namespace {\nint f() { return 1; }\n}\n") + longa
                                           << QStringLiteral("tasks/qvux.cpp:5 longa: ");
        QTest::newRow("outside tasks/") << QStringLiteral("core/x.cpp") << longa << QString();
        QTest::newRow("a page of tasks/") << QStringLiteral("tasks/qvfx.cpp") << longa << QString();
        QString comLambda = noLimite;
        comLambda.insert(comLambda.lastIndexOf(u'}'), QStringLiteral("    auto f = [&] {\n        a = 0;\n    };\n"));
        QTest::newRow("a lambda inside") << QStringLiteral("tasks/qvux.cpp") << comLambda
                                         << QStringLiteral("tasks/qvux.cpp:2 cabe: %1 lines").arg(LinhasMaximas + 3);
    }
    void plantada()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, texto);
        QFETCH(QString, recusa);
        const QStringList erros = funcoesLongas({{arquivo, texto}});
        if (recusa.isEmpty()) {
            QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(erros.size(), 1);
            QVERIFY2(erros.first().startsWith(recusa), qPrintable(erros.first()));
        }
    }
};

QTEST_GUILESS_MAIN(TstTamanho)
#include "tst_tamanho.moc"
