// Calculated columns over a small result (dates across month ends, nulls, accented
// texts) and the plain values of the virtual columns as saved analyses read them.

#include "core/qvufnger_geral.h"
#include "core/qvupropcol.h"
#include "evaltesthelp.h"
#include "query/qvucamposexpr.h"
#include "query/qvuexprecampo.h"

#include <QtTest>

#include <vector>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registroColunas;
} // namespace


using namespace ombrix::query;
using namespace ombrix::dataset;

namespace {

// COLUNA0 integer (a null in row 2), COLUNA1 float, COLUNA2 text, COLUNA3 date,
// COLUNA4 an exact decimal as a server gives NUMERIC sums.
void monteResultado(Dataset &ds)
{
    ds.setObjectName(QStringLiteral("qr_SQLGrid"));
    Field c0(QStringLiteral("COLUNA0"), FieldKind::Integer);
    c0.displayLabel = QStringLiteral("Quantidade");
    Field c1(QStringLiteral("COLUNA1"), FieldKind::Float);
    c1.displayLabel = QStringLiteral("Valor~Total");
    Field c2(QStringLiteral("COLUNA2"), FieldKind::String, 30);
    c2.displayLabel = QStringLiteral("Cliente");
    Field c3(QStringLiteral("COLUNA3"), FieldKind::Date);
    c3.displayLabel = QStringLiteral("Emissão");
    Field c4(QStringLiteral("COLUNA4"), FieldKind::FMTBcd, 15, 2);
    c4.displayLabel = QStringLiteral("Saldo");
    for (const Field &f : {c0, c1, c2, c3, c4})
        ds.addField(f);
    ds.appendRow({5, 10.5, QStringLiteral("João"), QDate(2024, 1, 31), QStringLiteral("12.50")});
    ds.appendRow({7, -2.25, QStringLiteral("Conceição"), QDate(2024, 2, 29), QStringLiteral("0.10")});
    ds.appendRow({QVariant(), 0.0, QVariant(), QVariant(), QVariant()});
    ds.appendRow({-3, 1e3, QStringLiteral("Zé"), QDate(2023, 12, 31), QStringLiteral("-7.00")});
    ds.open();
    ds.first();
}

// An amount in cents as an exact decimal text: -79415 is "-794.15".
QString textoCentavos(qint64 centavos)
{
    const qint64 a = centavos < 0 ? -centavos : centavos;
    return QStringLiteral("%1%2.%3")
        .arg(centavos < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// The exact decimal result of `centavos / 100  op  constante` rounded to `casas` places,
// halves away from zero, as a text with those places: worked out in integers, never in
// binary, as a hand-written NUMERIC query gives it.
QString exatoArredondado(qint64 centavos, QChar op, const QString &constante, int casas)
{
    const int ponto = int(constante.indexOf(u'.'));
    const int escala = ponto < 0 ? 0 : int(constante.size()) - ponto - 1;
    const qint64 c = QString(constante).remove(u'.').toLongLong();
    __int128 p10 = 1;
    for (int i = 0; i < escala; ++i)
        p10 *= 10;
    // The result is num / den.
    __int128 num = 0, den = 100 * p10;
    switch (op.unicode()) {
    case u'*': num = __int128(centavos) * c; break;
    case u'/': num = __int128(centavos) * p10; den = __int128(100) * c; break;
    case u'+': num = __int128(centavos) * p10 + __int128(c) * 100; break;
    default: num = __int128(centavos) * p10 - __int128(c) * 100; break;
    }
    if (den < 0) {
        den = -den;
        num = -num;
    }
    __int128 escalaCasas = 1;
    for (int i = 0; i < casas; ++i)
        escalaCasas *= 10;
    const bool negativo = num < 0;
    const __int128 q = (2 * (negativo ? -num : num) * escalaCasas + den) / (2 * den);
    QString t = QString::number(qint64(q / escalaCasas));
    if (casas > 0)
        t += u'.' + QStringLiteral("%1").arg(qint64(q % escalaCasas), casas, 10, QLatin1Char('0'));
    return negativo && q != 0 ? u'-' + t : t;
}

QVariantList valores(const Dataset &ds, const QString &campo)
{
    QVariantList v;
    const int f = ds.fieldIndex(campo);
    for (int r = 0; r < ds.rowCount(); ++r)
        v << ds.value(r, f);
    return v;
}

} // namespace

class TestColunasVirtuais : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        registroColunas.Clear();
    }

    void tipoDoCampo_data()
    {
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<int>("tipo");  // FieldKind, -1: error (no field)
        QTest::addColumn<QVariantList>("esperados");
        // Whole numbers in 64 bits, exact results as exact decimals; a null operand of the
        // arithmetic leaves the cell empty, as the servers' NULL.
        QTest::newRow("inteiro x 2") << " COLUNA0  * 2" << int(FieldKind::LargeInt)
                                     << QVariantList{10, 14, QVariant(), -6};
        QTest::newRow("inteiro / 2") << " COLUNA0  / 2" << int(FieldKind::FMTBcd)
                                     << QVariantList{2.5, 3.5, QVariant(), -1.5};
        QTest::newRow("decimal do servidor") << " COLUNA4  * 2" << int(FieldKind::FMTBcd)
                                             << QVariantList{25.0, 0.2, QVariant(), -14.0};
        QTest::newRow("float") << " COLUNA1  * 2" << int(FieldKind::Float) << QVariantList{21.0, -4.5, 0.0, 2000.0};
        // past 32 bits on the current record: its exact value, as an exact decimal
        QTest::newRow("inteiro alem de 32 bits") << " COLUNA0  * 1000000000" << int(FieldKind::FMTBcd)
                                                 << QVariantList{qint64(5000000000), qint64(7000000000), QVariant(),
                                                                 qint64(-3000000000)};
        // within them there, past them further on: a 64-bit integer holds them all
        QTest::newRow("inteiro de 64 bits") << " COLUNA0  * 400000000" << int(FieldKind::LargeInt)
                                            << QVariantList{qint64(2000000000), qint64(2800000000), QVariant(),
                                                            qint64(-1200000000)};
        QTest::newRow("texto acentuado") << "UPPER( COLUNA2 ) + '!'" << int(FieldKind::String)
                                         << QVariantList{QStringLiteral("JOãO!"), QStringLiteral("CONCEIçãO!"),
                                                         QStringLiteral("!"), QStringLiteral("Zé!")};
        QTest::newRow("STR") << "STR( COLUNA0 )" << int(FieldKind::String)
                             << QVariantList{QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("0"),
                                             QStringLiteral("-3")};
        QTest::newRow("mes seguinte") << "MONTH( COLUNA3  + 1)" << int(FieldKind::String)
                                      << QVariantList{QStringLiteral("02"), QStringLiteral("03"), QVariant(),
                                                      QStringLiteral("01")};
        QTest::newRow("logico") << "( COLUNA1  > 0)" << int(FieldKind::Boolean) << QVariantList{true, false, false, true};
        QTest::newRow("coluna inexistente") << " COLUNA9  * 2" << -1 << QVariantList{};
    }
    void tipoDoCampo()
    {
        QFETCH(QString, expressao);
        QFETCH(int, tipo);
        QFETCH(QVariantList, esperados);
        Dataset ds;
        monteResultado(ds);
        TExpressionField e(&ds);
        e.FieldName = QStringLiteral("EXPRES5");
        e.DisplayLabel = QStringLiteral("Calculada");
        e.SetExpressao(expressao);
        if (tipo < 0) {
            QVERIFY(e.Erro());
            QVERIFY(!e.Campo());
            QCOMPARE(e.GetTipo(), QStringLiteral("A"));
            QCOMPARE(ds.fieldIndex(QStringLiteral("EXPRES5")), -1);
            return;
        }
        QVERIFY(!e.Erro());
        QVERIFY(e.Campo());
        QCOMPARE(int(e.Campo()->kind), tipo);
        if (tipo == int(FieldKind::String))
            QCOMPARE(e.Campo()->size, 80);
        QCOMPARE(valores(ds, QStringLiteral("EXPRES5")), esperados);
        // Record by record the values are the same (the batch is only a faster way).
        for (int r = 0; r < ds.rowCount(); ++r)
            QCOMPARE(e.CalculeValor(r).toString(), esperados[r].toString());
    }

    // "+", "-", "*" and "/" of a column and a typed constant hold the exact decimal result
    // rounded to the column's decimals, halves away from zero, though the double computed
    // lies just under the half (794,15 x 0,3 is 238,24499999999998 as a double): the
    // order values of the sample, their negatives, and every amount from -1.000,00 to
    // 1.500,00, read as the servers give them (exact decimals) and as floats. The column's
    // sum, as the totals take it, is the sum of the values shown.
    void meioCentavo_data()
    {
        QTest::addColumn<QString>("coluna");  // "Valor Total" exact decimals, "Bruto" floats
        QTest::addColumn<QChar>("op");
        QTest::addColumn<QString>("constante");
        QTest::addColumn<int>("casas");
        QTest::addColumn<QString>("pedido14");  // the value shown for 794,15
        QTest::addColumn<QString>("expressao"); // empty: "coluna op constante"
        const QString exato = QStringLiteral("Valor Total"), real = QStringLiteral("Bruto");
        QTest::newRow("x 0.3") << exato << QChar(u'*') << "0.3" << 2 << "238.25" << QString();
        QTest::newRow("/ 20") << exato << QChar(u'/') << "20" << 2 << "39.71" << QString();
        QTest::newRow("x 1.15") << exato << QChar(u'*') << "1.15" << 2 << "913.27" << QString();
        QTest::newRow("x 0.7 de um float") << real << QChar(u'*') << "0.7" << 2 << "555.91" << QString();
        QTest::newRow("/ 0.4") << exato << QChar(u'/') << "0.4" << 2 << "1985.38" << QString();
        QTest::newRow("+ 0.005") << exato << QChar(u'+') << "0.005" << 2 << "794.16" << QString();
        QTest::newRow("- 0.015") << real << QChar(u'-') << "0.015" << 2 << "794.14" << QString();
        QTest::newRow("x 1.075") << exato << QChar(u'*') << "1.075" << 2 << "853.71" << QString();
        QTest::newRow("x 2.5, uma casa") << exato << QChar(u'*') << "2.5" << 1 << "1985.4" << QString();
        QTest::newRow("/ 3, quatro casas") << real << QChar(u'/') << "3" << 4 << "264.7167" << QString();
        QTest::newRow("/ 7, sem casas") << exato << QChar(u'/') << "7" << 0 << "113" << QString();
        // A difference of multiples cancels the leading digits: in decimal it is exactly
        // v x (k - 1), rounded once, as a server's ROUND(v * k - v, 2) gives it (745,515 is
        // 745,52, not the 745,51 a double gives).
        QTest::newRow("v x 1.15 - v") << exato << QChar(u'*') << "0.15" << 2 << "119.12"
                                      << "\"Valor Total\" * 1.15 - \"Valor Total\"";
        QTest::newRow("v x 1.075 - v") << exato << QChar(u'*') << "0.075" << 2 << "59.56"
                                       << "\"Valor Total\" * 1.075 - \"Valor Total\"";
        QTest::newRow("v - v x 0.93") << exato << QChar(u'*') << "0.07" << 2 << "55.59"
                                      << "\"Valor Total\" - \"Valor Total\" * 0.93";
        QTest::newRow("(v x 1.0125 - v) x 4") << exato << QChar(u'*') << "0.05" << 2 << "39.71"
                                              << "(\"Valor Total\" * 1.0125 - \"Valor Total\") * 4";
        QTest::newRow("v / 8 x 1.2 - v / 8, tres casas") << exato << QChar(u'*') << "0.025" << 3 << "19.854"
                                                         << "\"Valor Total\" / 8 * 1.2 - \"Valor Total\" / 8";
    }
    void meioCentavo()
    {
        QFETCH(QString, coluna);
        QFETCH(QChar, op);
        QFETCH(QString, constante);
        QFETCH(int, casas);
        QFETCH(QString, pedido14);
        QFETCH(QString, expressao);
        // The sample's orders 14, 107, 46 and 66, then every amount of the range.
        std::vector<qint64> centavos = {79415, 169830, 92285, -79415, -169830, -92285, 4970100};
        for (qint64 c = -100000; c <= 150000; ++c)
            centavos.push_back(c);
        Dataset ds;
        ds.setObjectName(QStringLiteral("qr_SQLGrid"));
        Field valor(QStringLiteral("COLUNA0"), FieldKind::FMTBcd, 15, 2);
        valor.displayLabel = QStringLiteral("Valor Total");
        Field bruto(QStringLiteral("COLUNA1"), FieldKind::Float);
        bruto.displayLabel = QStringLiteral("Bruto");
        ds.addField(valor);
        ds.addField(bruto);
        for (qint64 c : centavos)
            ds.appendRow({textoCentavos(c), double(c) / 100});
        ds.open();
        ds.first();
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        TFieldVirtual r;
        r.Descricao = QStringLiteral("Calculada");
        r.Expressao = expressao.isEmpty() ? QStringLiteral("\"%1\" %2 %3").arg(coluna, op, constante) : expressao;
        r.Decimais = quint8(casas);
        r.Estado = 3;
        TExpressionField *e = cv.CrieColunaVirtual(r);
        QVERIFY(!e->Erro());
        QCOMPARE(e->GetTipo(), QStringLiteral("F"));
        const int f = ds.fieldIndex(e->FieldName);
        QCOMPARE(QString::number(ds.value(0, f).toDouble(), 'f', casas), pedido14);
        double soma = 0;
        __int128 somaExata = 0;
        for (int i = 0; i < ds.rowCount(); ++i) {
            const double v = ds.value(i, f).toDouble();
            const QString esperado = exatoArredondado(centavos[size_t(i)], op, constante, casas);
            if (QString::number(v, 'f', casas) != esperado)
                QFAIL(qPrintable(QStringLiteral("%1 %2 %3: %4, esperado %5")
                                     .arg(textoCentavos(centavos[size_t(i)]), op, constante)
                                     .arg(QString::number(v, 'f', casas), esperado)));
            // Record by record the value is the same.
            if (i < 6)
                QCOMPARE(e->CalculeValor(i).toDouble(), v);
            soma += v;
            somaExata += QString(esperado).remove(u'.').toLongLong();
        }
        QString somaTexto = QString::number(qint64(somaExata));
        if (casas > 0) {
            const bool neg = somaTexto.startsWith(u'-');
            if (neg)
                somaTexto.remove(0, 1);
            somaTexto = somaTexto.rightJustified(casas + 1, u'0');
            somaTexto.insert(somaTexto.size() - casas, u'.');
            if (neg)
                somaTexto.prepend(u'-');
        }
        QCOMPARE(QString::number(soma, 'f', casas), somaTexto);
    }

    void trocaDeTipoTrocaOCampo()
    {
        Dataset ds;
        monteResultado(ds);
        TExpressionField e(&ds);
        e.FieldName = QStringLiteral("EXPRES5");
        e.SetExpressao(QStringLiteral(" COLUNA0  * 2"));
        const Field *antes = e.Campo();
        QVERIFY(antes);
        e.SetExpressao(QStringLiteral(" COLUNA0  + 1"));
        QCOMPARE(int(e.Campo()->kind), int(FieldKind::LargeInt));
        QCOMPARE(valores(ds, QStringLiteral("EXPRES5")).first(), QVariant(6));
        e.SetExpressao(QStringLiteral("STR( COLUNA0 )"));
        QCOMPARE(int(e.Campo()->kind), int(FieldKind::String));
        QCOMPARE(ds.rowCount(), 4);
        QCOMPARE(ds.fieldCount(), 6);
    }

    // The grid moves columns and calculated fields come and go: a column keeps reading
    // the fields it names, not the positions they had when it was defined.
    void camposMovidos()
    {
        Dataset ds;
        monteResultado(ds);
        TExpressionField a(&ds), b(&ds);
        a.FieldName = QStringLiteral("EXPRES5");
        a.SetExpressao(QStringLiteral(" COLUNA1  * 2"));
        b.FieldName = QStringLiteral("EXPRES6");
        b.SetExpressao(QStringLiteral(" COLUNA0  + 1"));
        const QVariantList dobro{21.0, -4.5, 0.0, 2000.0};
        ds.moveField(ds.fieldIndex(QStringLiteral("COLUNA1")), 0);
        ds.moveField(ds.fieldIndex(QStringLiteral("EXPRES6")), 2);
        QCOMPARE(valores(ds, QStringLiteral("EXPRES5")), dobro);
        QCOMPARE(b.CalculeValor(0), QVariant(6.0));
        // A field before both goes.
        ds.removeField(QStringLiteral("COLUNA2"));
        QCOMPARE(valores(ds, QStringLiteral("EXPRES5")), dobro);
        QCOMPARE(b.CalculeValor(1), QVariant(8.0));

        // A source over a field that goes no longer holds all its fields.
        TPSEvDadosResultado fonte(ds);
        const int campo = fonte.FieldIndex(QStringLiteral("expres6"));
        QVERIFY(fonte.CamposPresentes());
        ds.moveField(ds.fieldIndex(QStringLiteral("EXPRES6")), 0);
        fonte.SetRow(3);
        QCOMPARE(fonte.FieldValue(campo).toDouble(), -2.0);
        b.LibereCampo();
        QVERIFY(!fonte.CamposPresentes());
        QVERIFY(fonte.FieldValue(campo).isNull());
    }

    // The result's stored columns read in place (record by record and in batches)
    // give what their values give through FieldValue, nulls and server decimals included.
    void colunasLidasNoLugar()
    {
        Dataset ds;
        monteResultado(ds);
        Field logico(QStringLiteral("COLUNA5"), FieldKind::Boolean);
        ds.addField(logico);
        const int c5 = ds.fieldIndex(QStringLiteral("COLUNA5"));
        const QVariant logicos[] = {true, false, QVariant(), true};
        for (int r = 0; r < ds.rowCount(); ++r)
            ds.setValue(r, c5, logicos[r]);
        TPSEvDadosResultado fonte(ds);
        TPSEvDatasetList lista{&fonte};
        for (const char *e : {"COLUNA0", "COLUNA1", "COLUNA2", "COLUNA3", "COLUNA4", "COLUNA5", "COLUNA4 * 3 - COLUNA0",
                              "LENGTH(COLUNA2) + COLUNA1", "not COLUNA5"}) {
            TPSEvaluator ev;
            ev.Datasets = &lista;
            ev.SetExpression(QString::fromUtf8(e));
            std::vector<TPSEvResult> lote;
            QVERIFY(ev.EvaluateBatch(0, ds.rowCount(), lote));
            for (int r = -1; r <= ds.rowCount(); ++r) {  // and past both ends: nulls
                fonte.SetRow(r);
                TPSEvResult caminho, registro;
                ev.EvaluateWalk(caminho);
                ev.Evaluate(registro);
                // Floats to the last bit.
                const auto igual = [&caminho](const TPSEvResult &v) {
                    return describe(v) == describe(caminho)
                           && (v.Kind != ekFloat || v.FloatValue == caminho.FloatValue);
                };
                QVERIFY2(igual(registro), qPrintable(QStringLiteral("%1 @%2: %3").arg(e).arg(r).arg(describe(registro))));
                if (r >= 0 && r < ds.rowCount())
                    QVERIFY2(igual(lote[size_t(r)]), qPrintable(QStringLiteral("%1 @%2 (lote)").arg(e).arg(r)));
            }
        }
    }

    // A record whose calculation fails (a float fault, a zero divisor, a failed column read)
    // has an empty cell; every other record is computed, before and after it, and the
    // column counts the records that failed. Record by record the same.
    void falhaDeixaACelulaVazia_data()
    {
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<QVariantList>("esperados");  // a null: the cell is empty
        QTest::newRow("raiz de negativo") << "SQRT( COLUNA0  + 0.5)"
                                          << QVariantList{std::sqrt(5.5), std::sqrt(7.5), QVariant(), QVariant()};
        QTest::newRow("divisor zero") << "100 / ( COLUNA0  - 7)" << QVariantList{-50.0, QVariant(), QVariant(), -10.0};
        QTest::newRow("divisor nulo") << "1000 /  COLUNA4 "
                                      << QVariantList{80.0, 10000.0, QVariant(), 1000.0 / -7};
        QTest::newRow("texto") << "STR(100 / ( COLUNA0  - 7))"
                               << QVariantList{QStringLiteral("-50"), QVariant(), QVariant(), QStringLiteral("-10")};
        QTest::newRow("nulo") << "( COLUNA0  - 7) * 2" << QVariantList{-4.0, 0.0, QVariant(), -20.0};
    }
    void falhaDeixaACelulaVazia()
    {
        QFETCH(QString, expressao);
        QFETCH(QVariantList, esperados);
        Dataset ds;
        monteResultado(ds);
        TExpressionField e(&ds);
        e.FieldName = QStringLiteral("EXPRES5");
        e.SetExpressao(expressao);
        QVERIFY(!e.Erro());
        QVERIFY(e.Campo());
        const int f = ds.fieldIndex(QStringLiteral("EXPRES5"));
        int falhas = 0;
        for (int r = 0; r < ds.rowCount(); ++r) {
            const QVariant v = ds.value(r, f);
            falhas += esperados[r].isNull() ? 1 : 0;
            QCOMPARE(ds.isNull(r, f), esperados[r].isNull());
            QCOMPARE(e.CalculeValor(r).isNull(), esperados[r].isNull());
            if (esperados[r].typeId() == QMetaType::Double)
                QVERIFY2(qAbs(v.toDouble() - esperados[r].toDouble()) < 1e-12, qPrintable(v.toString()));
            else if (!esperados[r].isNull())
                QCOMPARE(v.toString(), esperados[r].toString());
        }
        QCOMPARE(e.RegistrosComFalha(), falhas);
        // A column over it fails on the same record rather than reading 0.
        TExpressionField sobre(&ds);
        sobre.FieldName = QStringLiteral("EXPRES6");
        sobre.SetExpressao(QStringLiteral("IF(TRUE,  EXPRES5 , 0)"));
        const int g = ds.fieldIndex(QStringLiteral("EXPRES6"));
        QVERIFY(g >= 0);
        for (int r = 0; r < ds.rowCount(); ++r)
            QCOMPARE(ds.isNull(r, g), esperados[r].isNull());
        QCOMPARE(sobre.RegistrosComFalha(), falhas);
    }

    void nomesDisplay()
    {
        Dataset ds;
        monteResultado(ds);
        TNomesCampos nomes;
        RecarregueNomesCampos(ds, nomes);
        TExpressionField e(&ds);
        e.Nomes = &nomes;
        e.FieldName = QStringLiteral("EXPRES5");
        e.SetExpressaoDisplay(QStringLiteral("\"Valor Total\" * 2"));
        QCOMPARE(e.ExpressaoInterna(), QStringLiteral(" COLUNA1  * 2"));
        QCOMPARE(valores(ds, QStringLiteral("EXPRES5")).first(), QVariant(21.0));
        // A caption renamed: the display form follows, the internal form stays.
        ds.field(1).displayLabel = QStringLiteral("Bruto");
        RecarregueNomesCampos(ds, nomes);
        e.TraduzaParaDisplay();
        QCOMPARE(e.ExpressaoDisplay(), QStringLiteral("\"Bruto\" * 2"));
        QCOMPARE(e.ExpressaoInterna(), QStringLiteral(" COLUNA1  * 2"));
    }

    void nomesDasColunas()
    {
        Dataset ds;
        monteResultado(ds);
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        TFieldVirtual r;
        r.Descricao = QStringLiteral("Errada");
        r.Expressao = QStringLiteral("\"Nada\" * 2");
        r.Estado = 3;
        TExpressionField *a = cv.CrieColunaVirtual(r);
        QCOMPARE(a->FieldName, QStringLiteral("EXPRES5"));
        QVERIFY(a->Erro());
        r.Descricao = QStringLiteral("Valor x 2");
        r.Expressao = QStringLiteral("\"Valor Total\" * 2");
        TExpressionField *b = cv.CrieColunaVirtual(r);
        QCOMPARE(b->FieldName, QStringLiteral("EXPRES6"));
        QVERIFY(!b->Erro());
        QCOMPARE(b->GetTipo(), QStringLiteral("F"));
        QCOMPARE(b->GetMascara(), MontaMascaraNumericaPadrao());
        const TPropriedadesColuna *p = registroColunas.Find(QStringLiteral("EXPRES6"));
        QVERIFY(p);
        QCOMPARE(p->PP_NOMUSU, QStringLiteral("Valor x 2"));
        QCOMPARE(p->EXPRES, QStringLiteral(" COLUNA1  * 2"));
        QVERIFY(!registroColunas.Find(QStringLiteral("EXPRES5")));

        cv.ExcluaColuna(1);
        QCOMPARE(cv.Quantidade(), 1);
        QCOMPARE(ds.fieldIndex(QStringLiteral("EXPRES6")), -1);
        QVERIFY(!registroColunas.Find(QStringLiteral("EXPRES6")));
    }

    // The cell holds the exact value, past a double's digits, and a column over it reads
    // every digit; a value past 38 digits is a failing cell, never a double's noise.
    void valorExatoNaCelula()
    {
        Dataset ds;
        monteResultado(ds);
        TExpressionField a(&ds), b(&ds), c(&ds), d(&ds);
        a.FieldName = QStringLiteral("EXPRES5");
        a.SetExpressao(QStringLiteral(" COLUNA4  * 10000000000 + 0.01"));
        QCOMPARE(int(a.Campo()->kind), int(FieldKind::FMTBcd));
        const int fa = ds.fieldIndex(QStringLiteral("EXPRES5"));
        QCOMPARE(ds.decimalText(0, fa), QStringLiteral("125000000000.01"));
        QCOMPARE(ds.decimalText(1, fa), QStringLiteral("1000000000.01"));
        QVERIFY(ds.isNull(2, fa));
        QCOMPARE(ds.decimalText(3, fa), QStringLiteral("-69999999999.99"));
        b.FieldName = QStringLiteral("EXPRES6");
        b.SetExpressao(QStringLiteral(" EXPRES5  - 125000000000"));
        QCOMPARE(ds.decimalText(0, ds.fieldIndex(QStringLiteral("EXPRES6"))), QStringLiteral("0.01"));
        // 24 places shown: every one of them the quotient's
        c.FieldName = QStringLiteral("EXPRES7");
        c.Decimais = 24;
        c.SetMascara(QStringLiteral("0.000000000000000000000000"));
        c.SetExpressao(QStringLiteral(" COLUNA0  / 3"));
        const int fc = ds.fieldIndex(QStringLiteral("EXPRES7"));
        QCOMPARE(ds.decimalText(0, fc), QStringLiteral("1.666666666666666666666667"));
        QCOMPARE(ds.decimalText(3, fc), QStringLiteral("-1.000000000000000000000000"));
        QCOMPARE(ds.displayText(0, fc), QStringLiteral("1,666666666666666666666667"));
        // 1,25 x 10^38 does not fit 38 digits: that cell fails, the others hold every digit
        d.FieldName = QStringLiteral("EXPRES8");
        d.SetExpressao(QStringLiteral(" COLUNA4  * 10000000000000000000000000000000000000"));
        const int fd = ds.fieldIndex(QStringLiteral("EXPRES8"));
        QVERIFY(fd >= 0);
        QVERIFY(ds.isNull(0, fd));
        QCOMPARE(ds.decimalText(1, fd), QStringLiteral("1000000000000000000000000000000000000"));
        QCOMPARE(ds.decimalText(3, fd), QStringLiteral("-70000000000000000000000000000000000000"));
        QCOMPARE(d.RegistrosComFalha(), 2);
    }

    // A column that fails on every record because of the data keeps its field, empty (the
    // layout of the result does not depend on the data); a malformed one has none.
    void falhaEmTodosOsRegistros()
    {
        Dataset ds;
        monteResultado(ds);
        TExpressionField e(&ds), t(&ds);
        e.FieldName = QStringLiteral("EXPRES5");
        e.SetExpressao(QStringLiteral(" COLUNA4  / ( COLUNA0  - COLUNA0 )"));
        QVERIFY(!e.Erro());
        QVERIFY(e.Campo());
        QCOMPARE(e.GetTipo(), QStringLiteral("F"));
        QCOMPARE(valores(ds, QStringLiteral("EXPRES5")), QVariantList(4));
        QCOMPARE(e.RegistrosComFalha(), 4);
        t.FieldName = QStringLiteral("EXPRES6");
        t.SetExpressao(QStringLiteral("'a' * 2"));
        QVERIFY(t.Erro());
        QVERIFY(!t.Campo());
    }

    // A column another reads is not deleted: the refusal names the column that reads it.
    void exclusaoDeColunaUsada()
    {
        Dataset ds;
        monteResultado(ds);
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        TFieldVirtual r;
        r.Estado = 3;
        r.Descricao = QStringLiteral("C2");
        r.Expressao = QStringLiteral("\"Valor Total\" * 2");
        cv.CrieColunaVirtual(r);
        RecarregueNomesCampos(ds, cv.Nomes);
        r.Descricao = QStringLiteral("C3");
        r.Expressao = QStringLiteral("\"C2\" + 1");
        TExpressionField *c3 = cv.CrieColunaVirtual(r);
        QVERIFY(!c3->Erro());
        QCOMPARE(cv.ColunaQueUsa(0), QStringLiteral("C3"));
        QCOMPARE(cv.ExcluaColuna(0),
                 QStringLiteral("A coluna \"C2\" não pode ser excluída: ela é usada pela coluna \"C3\"."));
        QCOMPARE(cv.Quantidade(), 2);
        QCOMPARE(valores(ds, c3->FieldName).first(), QVariant(22.0));
        QCOMPARE(cv.ExcluaColuna(1), QString());
        QCOMPARE(cv.ExcluaColuna(0), QString());
        QCOMPARE(cv.Quantidade(), 0);
    }

    // Two queries' virtual columns side by side (the open analysis and a headless run): each
    // set names fields by its own result's captions and registers into its own registry.
    void duasConsultasSeparadas()
    {
        Dataset a, b;
        monteResultado(a);
        monteResultado(b);
        b.field(1).displayLabel = QStringLiteral("Bruto");
        TRegistroPropColuna registroA, registroB;
        TColunasVirtuais cvA, cvB;
        cvA.Registro = &registroA;
        cvB.Registro = &registroB;
        TFieldVirtual r;
        r.Estado = 3;
        cvA.SetValores(&a);
        r.Descricao = QStringLiteral("Dobro");
        r.Expressao = QStringLiteral("\"Valor Total\" * 2");
        TExpressionField *x = cvA.CrieColunaVirtual(r);
        cvB.SetValores(&b);
        r.Descricao = QStringLiteral("Triplo");
        r.Expressao = QStringLiteral("\"Bruto\" * 3");
        r.Decimais = 1; // 31,5 shown and held
        TExpressionField *y = cvB.CrieColunaVirtual(r);
        QVERIFY(!x->Erro() && !y->Erro());
        x->TraduzaParaDisplay();
        QCOMPARE(x->ExpressaoDisplay(), QStringLiteral("\"Valor Total\" * 2"));
        QCOMPARE(y->ExpressaoInterna(), QStringLiteral(" COLUNA1  * 3"));
        QCOMPARE(valores(a, QStringLiteral("EXPRES5")).first(), QVariant(21.0));
        QCOMPARE(valores(b, QStringLiteral("EXPRES5")).first(), QVariant(31.5));
        QCOMPARE(registroA.Count(), 1);
        QCOMPARE(registroB.Count(), 1);
        QCOMPARE(registroA.Find(QStringLiteral("EXPRES5"))->PP_NOMUSU, QStringLiteral("Dobro"));
        QCOMPARE(registroB.Find(QStringLiteral("EXPRES5"))->PP_NOMUSU, QStringLiteral("Triplo"));
        cvA.ExcluaColuna(0);
        QVERIFY(!registroA.Find(QStringLiteral("EXPRES5")));
        QVERIFY(registroB.Find(QStringLiteral("EXPRES5")));
    }

    void valoresSimplesIdaEVolta()
    {
        TFieldVirtual salvo1, salvo2;
        {
            Dataset ds;
            monteResultado(ds);
            TColunasVirtuais cv;
            cv.Registro = &registroColunas;
            cv.SetValores(&ds);
            TFieldVirtual r;
            r.Descricao = QStringLiteral("Valor x 2");
            r.Expressao = QStringLiteral("\"Valor Total\" * 2");
            r.Alinhamento = 1;
            r.Decimais = 2;
            r.Estado = 3;
            cv.CrieColunaVirtual(r);
            cv.SetValores(&ds);
            r.Descricao = QStringLiteral("Dobro + 1");
            r.Expressao = QStringLiteral("\"Valor x 2\" + 1");
            r.Alinhamento = 0;
            r.Decimais = 0;
            cv.CrieColunaVirtual(r);
            cv.ReinicieColunasVirtuais();
            QVERIFY(cv.ProximaColunaVirtual(salvo1));
            QVERIFY(cv.ProximaColunaVirtual(salvo2));
            TFieldVirtual fim;
            QVERIFY(!cv.ProximaColunaVirtual(fim));
            QCOMPARE(fim.Nome, QStringLiteral("FIM"));
            cv.LimpeColunasVirtuais();
        }
        QCOMPARE(salvo1.Nome, QStringLiteral("EXPRES5"));
        QCOMPARE(salvo1.Expressao, QStringLiteral(" COLUNA1  * 2"));
        QCOMPARE(salvo1.Alinhamento, quint8(1));
        QCOMPARE(salvo1.Decimais, quint8(2));
        QCOMPARE(salvo1.Estado, quint8(2));
        QCOMPARE(salvo2.Expressao, QStringLiteral(" EXPRES5  + 1"));
        QCOMPARE(ObtemNomeExpSave(QStringLiteral("expres3")), QStringLiteral("EXPSAVE3"));

        // As a file keeps them: saved names, references in double quotes. The new
        // result has one more field, so the columns get other numbers.
        const auto comoArquivo = [](TFieldVirtual r) {
            r.Nome = ObtemNomeExpSave(r.Nome);
            r.Expressao.replace(QStringLiteral(" EXPRES5 "), QStringLiteral("\"EXPSAVE5\""));
            return r;
        };
        Dataset ds;
        monteResultado(ds);
        ds.addField(Field(QStringLiteral("COLUNA5"), FieldKind::Integer));
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        TExpressionField *a = cv.AddExpressao(comoArquivo(salvo1));
        TExpressionField *b = cv.AddExpressao(comoArquivo(salvo2));
        QCOMPARE(a->FieldName, QStringLiteral("EXPRES6"));
        QCOMPARE(b->ExpressaoInterna(), QStringLiteral(" EXPRES6  + 1"));
        QCOMPARE(b->NomeSalvo, QStringLiteral("EXPSAVE6"));
        QCOMPARE(valores(ds, QStringLiteral("EXPRES7")).first(), QVariant(22.0));
        QCOMPARE(cv.TraduzaNomesVirtuais(QStringLiteral("EXPSAVE5;EXPSAVE6"), false),
                 QStringLiteral("EXPRES6;EXPRES7"));
    }

    void nomesQueComecamIgual()
    {
        Dataset ds;
        monteResultado(ds);
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        for (int i = 1; i <= 12; ++i) {
            TFieldVirtual r;
            r.Nome = QStringLiteral("EXPSAVE%1").arg(i);
            r.Descricao = r.Nome;
            r.Expressao = QString::number(i);
            r.Estado = 2;
            cv.AddExpressao(r);
        }
        // EXPSAVE1 is not taken for the start of EXPSAVE12.
        QCOMPARE(cv.TraduzaNomesVirtuais(QStringLiteral("EXPSAVE12;EXPSAVE1"), false),
                 QStringLiteral("EXPRES16;EXPRES5"));
    }

    // A file's saved names may be anything: a name of several words, or with a ".", is
    // translated whole and only whole; a saved name that is also the new name of another
    // column is translated once, never again through that other column.
    void nomesSalvosQuaisquer()
    {
        Dataset ds;
        monteResultado(ds);
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        const QStringList salvos = {QStringLiteral("MINHA COLUNA"), QStringLiteral("V.1"), QStringLiteral("EXPRES8"),
                                    QStringLiteral("EXPRES7")};
        QStringList novos;
        for (const QString &nome : salvos) {
            TFieldVirtual r;
            r.Nome = nome;
            r.Descricao = QStringLiteral("C") + QString::number(novos.size());
            r.Expressao = QStringLiteral("1");
            r.Estado = 2;
            novos << cv.AddExpressao(r)->FieldName;
        }
        QCOMPARE(novos, (QStringList{"EXPRES5", "EXPRES6", "EXPRES7", "EXPRES8"}));
        QCOMPARE(cv.TraduzaNomesVirtuais(QStringLiteral("MINHA COLUNA;V.1;V.10;XMINHA COLUNA"), false),
                 QStringLiteral("EXPRES5;EXPRES6;V.10;XMINHA COLUNA"));
        QCOMPARE(cv.TraduzaNomesVirtuais(QStringLiteral("EXPRES8;EXPRES7;EXPRES77"), false),
                 QStringLiteral("EXPRES7;EXPRES8;EXPRES77"));
    }

    // Saved columns that cannot be built stay listed, in error, and keep their names: a
    // number that does not convert is such a column (the editor's own creation still
    // raises it), stays so when the columns are brought up to date, and the next column
    // takes the next free name.
    void colunasComErroGuardamSeusNomes()
    {
        Dataset ds;
        monteResultado(ds);
        TColunasVirtuais cv;
        cv.Registro = &registroColunas;
        cv.SetValores(&ds);
        const auto salva = [&](int i, const QString &Expressao) {
            TFieldVirtual r;
            r.Nome = QStringLiteral("EXPSAVE%1").arg(i);
            r.Descricao = r.Nome;
            r.Expressao = Expressao;
            r.Estado = 2;
            return cv.AddExpressao(r);
        };
        const QString enorme = QLatin1Char('1') + QString(400, QLatin1Char('0'));
        TExpressionField *a = salva(1, QStringLiteral(" COLUNA1  * ") + enorme);
        QVERIFY(a->Erro());
        QVERIFY(!a->Campo());
        a->Atualize();
        QVERIFY(a->Erro());
        TExpressionField *b = salva(2, QStringLiteral(" NADA  * 2"));
        QVERIFY(b->Erro());
        TExpressionField *c = salva(3, QStringLiteral(" COLUNA1  * 2"));
        QVERIFY(!c->Erro());
        QCOMPARE(QStringList({a->FieldName, b->FieldName, c->FieldName}),
                 QStringList({QStringLiteral("EXPRES5"), QStringLiteral("EXPRES6"), QStringLiteral("EXPRES7")}));
        QCOMPARE(cv.Quantidade(), 3);
        QCOMPARE(valores(ds, QStringLiteral("EXPRES7")).first(), QVariant(21.0));

        TFieldVirtual r;
        r.Descricao = QStringLiteral("Digitada");
        r.Expressao = enorme;
        r.Estado = 3;
        QVERIFY_THROWS_EXCEPTION(TPSEvConvertError, cv.CrieColunaVirtual(r));
        QCOMPARE(cv.Coluna(3)->FieldName, QStringLiteral("EXPRES8"));
    }

    void validacao_data()
    {
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("foco");
        QTest::newRow("ok 17") << "1" << QString(17, u'a') << QString() << -1;
        QTest::newRow("18") << "1" << QString(18, u'a')
                            << QStringLiteral("A descrição da coluna deve conter no máximo 17 caracteres!") << 1;
        QTest::newRow("sem expressao") << "  " << "x" << QStringLiteral("Informe a expressão!") << 0;
        QTest::newRow("sem descricao") << "1" << " " << QStringLiteral("Informe a descrição de apresentação!") << 1;
        QTest::newRow("; expressao") << "1;2" << "x"
                                     << QStringLiteral("O símbolo \";\" não pode ser usado nas expressões!") << 0;
        QTest::newRow("; descricao") << "1" << "a;b"
                                     << QStringLiteral("O símbolo \";\" não pode ser usado em nomes de colunas!") << 1;
    }
    void validacao()
    {
        QFETCH(QString, expressao);
        QFETCH(QString, descricao);
        QFETCH(QString, mensagem);
        QFETCH(int, foco);
        int f = -1;
        QCOMPARE(ValideColunaVirtual(expressao, descricao, &f), mensagem);
        QCOMPARE(f, foco);
    }

private:
    static QString MontaMascaraNumericaPadrao() { return MontaMascaraNumerica(false, 0, QStringLiteral("F")); }
};

QTEST_GUILESS_MAIN(TestColunasVirtuais)
#include "tst_colunasvirtuais.moc"

