// Which result columns the cube build sums: the column's total flag, or else its row of the
// column work table (OX_COL) by table code and column name with LAY_TOTAL "S".
#include "editions/workstation/cubo.h"
#include "platform/dataset/dataset.h"

#include <QtTest>

using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;

class TstColunaTotalizavel : public QObject
{
    Q_OBJECT
private slots:
    void regra_data();
    void regra();
};

void TstColunaTotalizavel::regra_data()
{
    QTest::addColumn<QString>("codtab");
    QTest::addColumn<QString>("nomcpo");
    QTest::addColumn<bool>("total");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("flag set") << "PED" << "CLIENTE" << true << true;
    QTest::newRow("work table S") << "PED" << "VALOR" << false << true;
    QTest::newRow("work table N") << "PED" << "CLIENTE" << false << false;
    QTest::newRow("same column, other table") << "ITE" << "VALOR" << false << false;
    QTest::newRow("not in the work table") << "PED" << "DATA" << false << false;
}

void TstColunaTotalizavel::regra()
{
    QFETCH(QString, codtab);
    QFETCH(QString, nomcpo);
    QFETCH(bool, total);
    QFETCH(bool, esperado);
    Dataset colunas;
    colunas.addField(Field(QStringLiteral("CODTAB"), FieldKind::String, 10));
    colunas.addField(Field(QStringLiteral("NOMCPO"), FieldKind::String, 30));
    colunas.addField(Field(QStringLiteral("LAY_TOTAL"), FieldKind::String, 1));
    colunas.appendRow({QStringLiteral("PED"), QStringLiteral("CLIENTE"), QStringLiteral("N")});
    colunas.appendRow({QStringLiteral("PED"), QStringLiteral("VALOR"), QStringLiteral("S")});
    colunas.appendRow({QStringLiteral("ITE"), QStringLiteral("VALOR"), QStringLiteral("N")});
    QCOMPARE(EhColunaTotalizavel(&colunas, codtab, nomcpo, total), esperado);
    // Without the work table only the flag counts.
    QCOMPARE(EhColunaTotalizavel(nullptr, codtab, nomcpo, total), total);
}

QTEST_MAIN(TstColunaTotalizavel)
#include "tst_colunatotalizavel.moc"
