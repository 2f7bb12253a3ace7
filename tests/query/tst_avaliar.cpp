// The evaluator's command-line program: its help lists the operators and every registered
// function and describes null fields once; the described null fields behave as described.
#include "query/qvuexpre.h"

#include "tests/common/programa.h"

#include <QRegularExpression>
#include <QTest>

using namespace ombrix::query;

namespace {

teste::Execucao execute(const QStringList &args)
{
    return teste::execute(QStringLiteral(OMBRIX_AVALIAR), args);
}

} // namespace

class TstAvaliar : public QObject {
    Q_OBJECT
private slots:
    void ajuda();
    void semArgumentos();
    void camposNulos_data();
    void camposNulos();
};

void TstAvaliar::ajuda()
{
    for (const QString &opcao : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const teste::Execucao r = execute({opcao});
        QCOMPARE(r.codigo, 0);
        for (const char *op : {" = ", "<>", "<=", ">=", " ~ ", "!~", " + ", " - ", " * ", " / ", "AND", "OR", "NOT"})
            QVERIFY2(r.saida.contains(QLatin1String(op)), op);
        const TPSFunctionLibrary &lib = FunctionLibrary();
        QVERIFY(lib.Count() > 20);
        for (int i = 0; i < lib.Count(); ++i) {
            const QString nome = lib.GetEntry(i)->Name;
            QVERIFY2(r.saida.contains(QRegularExpression("\\n  " + QRegularExpression::escape(nome) + "\\b")),
                     qPrintable(nome));
        }
        // Null fields are described in one place.
        QCOMPARE(r.saida.count(QStringLiteral("CAMPO:N")), 1);
        QCOMPARE(r.saida.count(QStringLiteral("Nulos:")), 1);
    }
}

void TstAvaliar::semArgumentos()
{
    const teste::Execucao r = execute({});
    QCOMPARE(r.codigo, 2);
    QVERIFY(r.erros.startsWith("Uso: ombrix_avaliar"));
}

void TstAvaliar::camposNulos_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("tipo"); // the kind that "X" shows
    QTest::newRow("inteiro nulo") << "X:I=" << "INTEGER";
    QTest::newRow("data nula") << "X:D=" << "FLOAT";
    QTest::newRow("nulo sem tipo") << "X:N" << "STRING";
    QTest::newRow("texto vazio sem tipo") << "X=" << "STRING";
}

// What the help says of null fields holds: each is accepted and read as its kind.
void TstAvaliar::camposNulos()
{
    QFETCH(QString, campo);
    QFETCH(QString, tipo);
    const teste::Execucao r = execute({"X", campo});
    QVERIFY2(r.codigo == 0 || r.codigo == 1, qPrintable(r.erros));
    QVERIFY2(r.erros.isEmpty(), qPrintable(r.erros));
    QVERIFY2(r.saida.startsWith("Tipo: " + tipo), qPrintable(r.saida));
}

QTEST_GUILESS_MAIN(TstAvaliar)
#include "tst_avaliar.moc"
