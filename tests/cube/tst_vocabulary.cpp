// Vocabulary tables, list helpers and the source field list.
#include "cube/xhconsts.h"
#include "cube/xhsrcflds.h"

#include <QtTest>

using namespace ombrix::cube;

// Each slot named with a _data suffix adds rows, and QtTest runs the slot of the same name once
// per row, fetching that row's columns with QFETCH.
class TstVocabulary : public QObject {
    Q_OBJECT
private slots:
    void nextListItem_data();
    void nextListItem();
    void listItemPosition_data();
    void listItemPosition();
    void texts_data();
    void texts();
    void sourceFieldsIndexOf();
    void numberTexts();
};

void TstVocabulary::nextListItem_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("endPosition");
    QTest::newRow("empty item in the middle") << "A;;B" << QStringList{"A", "", "B"} << 6;
    QTest::newRow("trailing separator") << "A;" << QStringList{"A"} << 3;
    QTest::newRow("blanks trimmed") << " x ;\ty" << QStringList{"x", "y"} << 8;
}

void TstVocabulary::nextListItem()
{
    QFETCH(QString, list);
    QFETCH(QStringList, items);
    QFETCH(int, endPosition);
    QStringList got;
    // Positions are 1-based. Each NextListItem call returns one trimmed item and moves pos past
    // the separator that follows it, so the loop ends once pos passes the list's length.
    int pos = 1;
    while (pos <= list.size())
        got << NextListItem(list, pos);
    QCOMPARE(got, items);
    // When no separator follows the last item, pos lands two past the end. "A;;B" has 4 characters
    // and ends at 6, and " x ;\ty" has 6 and ends at 8. "A;" ends at 3, yielding only "A" and no
    // empty item after the trailing separator.
    QCOMPARE(pos, endPosition);
}

void TstVocabulary::listItemPosition_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("position");
    // The position returned is where the item's text starts before trimming, so the blank at
    // position 3 counts. The match is case-sensitive, and a missing item gives -1.
    QTest::newRow("position of the blank before B") << "B" << "A; B" << 3;
    QTest::newRow("case matters") << "b" << "A;B" << -1;
    QTest::newRow("first") << "A" << "A;B" << 1;
    QTest::newRow("absent") << "C" << "A;B" << -1;
}

void TstVocabulary::listItemPosition()
{
    QFETCH(QString, item);
    QFETCH(QString, list);
    QFETCH(int, position);
    QCOMPARE(ListItemPosition(item, list), position);
}

void TstVocabulary::texts_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("want");
    QTest::newRow("Soma") << FunctionName(stSum) << "Soma";
    QTest::newRow("Contagem") << FunctionName(stCount) << "Contagem";
    QTest::newRow("Variância") << FunctionName(stVariance) << "Variância";
    QTest::newRow("Mediana") << FunctionName(stMedian) << "Mediana";
    // All the custom aggregation functions share one name, so custom 1 and custom 5 give the same
    // text.
    QTest::newRow("custom 1") << FunctionName(stCustom1) << "Função de agregação customizada";
    QTest::newRow("custom 5") << FunctionName(stCustom5) << "Função de agregação customizada";
    QTest::newRow("sub 0") << SubFunctionName(0) << "Valor";
    QTest::newRow("sub 4") << SubFunctionName(4) << "% COLUNA";
    QTest::newRow("sub 8") << SubFunctionName(8) << "Soma acumulativa Coluna";
    QTest::newRow("sort 0") << SortTypeName(dsDatabase) << "Ordernar pela ordem do banco de dados";
    QTest::newRow("sort 2") << SortTypeName(dsNameDesc) << "Ordenar pelo nome (decrescente)";
    QTest::newRow("sort 3") << SortTypeName(dsCustom) << "Ordernação customizada";
    QTest::newRow("total 0") << TotalAppearanceName(taFirst) << "Mostrar total no início";
    QTest::newRow("total 2") << TotalAppearanceName(taInvisible) << "Não mostrar total";
    QTest::newRow("msg 9") << CubeMessage(9) << "A tabela lookup tem um campo errado\r\nFonte Lookup: %s\r\nCampo: %s";
    QTest::newRow("msg 17") << CubeMessage(17) << "Nenhum dado de Cubo definido.\r\nDefine a propriedade DataSet";
    QTest::newRow("msg 23") << CubeMessage(23)
        << "Capacidade do cubo muito extensa. Diminua o número de dimensões ativas ou a capacidade de dimensões.";
    QTest::newRow("msg 25") << CubeMessage(25) << "Erro lendo tabela factível";
    // formatMessage fills the %s placeholders of message 9 in order: "L" becomes the lookup source
    // and "ID" the field.
    QTest::newRow("filled") << formatMessage(CubeMessages[9], {"L", "ID"})
                            << "A tabela lookup tem um campo errado\r\nFonte Lookup: L\r\nCampo: ID";
}

void TstVocabulary::texts()
{
    QFETCH(QString, got);
    QFETCH(QString, want);
    QCOMPARE(got, want);
}

// IndexOf ignores the case of the name but also requires the field type. The two "Valor" entries
// are told apart by type, and a type that was never added gives -1.
void TstVocabulary::sourceFieldsIndexOf()
{
    TSourceFields f;
    f.Add("Valor", "Valor", ftInteger);
    f.Add("Valor", "Valor", ftFloat);
    QCOMPARE(f.IndexOf("VALOR", ftFloat), 1);
    QCOMPARE(f.IndexOf("valor", ftInteger), 0);
    QCOMPARE(f.IndexOf("VALOR", ftString), -1);
}

void TstVocabulary::numberTexts()
{
    // formatG uses a comma as the decimal separator and drops the fraction of whole numbers. Large
    // values are written as 1E20.
    QCOMPARE(formatG(2.5), QString("2,5"));
    QCOMPARE(formatG(3), QString("3"));
    QCOMPARE(formatG(1e20), QString("1E20"));
    // formatThousands groups digits by threes with dots and leaves values under 1000 ungrouped.
    QCOMPARE(formatThousands(1500), QString("1.500"));
    QCOMPARE(formatThousands(1234567), QString("1.234.567"));
    QCOMPARE(formatThousands(500), QString("500"));
}

// GUILESS runs the test without a GUI application object; no widget is created here.
QTEST_GUILESS_MAIN(TstVocabulary)
#include "tst_vocabulary.moc"
