// The checks before a table definition is saved, over small fixtures: each case lists its
// groups, columns and relations and the exact text the check gives.
#include "tools/qvuconsistencias.h"

#include <QtTest>

using ombrix::dataset::CachedRows;

namespace {
// Rows of `campos` from lines of "|"-separated values ("" = NULL); "E<n>" in EXPRES gives
// an expression of n characters.
void enche(CachedRows &r, const QStringList &campos, const QStringList &linhas)
{
    // Opens an empty set with the given fields, then appends one row per line.
    r.openEmpty(campos);
    for (const QString &l : linhas) {
        const int p = r.append();
        const QStringList v = l.split(QLatin1Char('|'));
        // A line with fewer values leaves the remaining fields unset. Values beyond the field
        // count are ignored.
        for (int i = 0; i < campos.size() && i < v.size(); ++i) {
            QString t = v[i];
            // Only in `EXPRES`: "E255" becomes 255 'x' characters, so the length limits can be
            // tested without long literals.
            if (campos[i] == QLatin1String("EXPRES") && t.startsWith(QLatin1Char('E')))
                t = QString(t.mid(1).toInt(), QLatin1Char('x'));
            // An empty value is stored as a null `QVariant`, not as an empty string.
            r.setValue(p, campos[i], t.isEmpty() ? QVariant() : QVariant(t));
        }
    }
}

// The separator that precedes each message in the expected texts.
const QString Q = QStringLiteral(" \r\n");
} // namespace

class TstConsistencias : public QObject
{
    Q_OBJECT
private slots:
    void checks_data()
    {
        QTest::addColumn<QStringList>("grupos");
        QTest::addColumn<QStringList>("colunas");  // CODGRU|SEQUEN|TIPCPO|NUMDEC|TIPFIL|TIPDAD|TIP_LGPD|EXPRES|TOTALIZADO|NOMCPO
        QTest::addColumn<QStringList>("relacoes"); // CODORI|RELORI|CODDES|REL_ON|RELDES|RELNXN|RELON_DES
        QTest::addColumn<QString>("idUni");
        QTest::addColumn<QString>("esperado");
        // A sound column: group 01, sequence 10, a 10-character expression, not totaled, named C1.
        const QString ok = QStringLiteral("01|10|A|0|A|A|D|E10||C1");
        QTest::newRow("all sound") << QStringList{"--", "01"} << QStringList{ok, "01|20|N|0|I||P|||C2"}
                                   << QStringList{"CLI|1|FIL|CLI.CODFIL = FIL.CODFIL|N"} << "CLI.CODCLI" << "";
        // This column has two decimals on an integer type and no personal-data class, which the
        // "integer with decimals" row shows are reported. Here only the group message appears,
        // with no separator, so repeated groups end the check alone.
        QTest::newRow("repeated group is the whole text")
            << QStringList{"01", "01"} << QStringList{"01|10|N|2|||||C1"} << QStringList{} << "" << "Existem código de grupos repetidos, verifique.";
        // An identifier of blanks is not empty here, so it is passed as a value. The lookup filter
        // still asks for a uniqueness.
        QTest::newRow("lookup without uniqueness")
            << QStringList{"01"} << QStringList{"01|10|A|0|L|A|D|||C1"} << QStringList{} << "  "
            << Q + "Para dados \"lookUp\", informe ao menos uma unicidade.";
        QTest::newRow("lookup with significant code is not tested")
            << QStringList{"01"} << QStringList{"01|10|A|0|S|A|D|||C1"} << QStringList{} << "" << "";
        QTest::newRow("filter without data")
            << QStringList{"01"} << QStringList{"01|10|A|0|I||D|||C1"} << QStringList{} << ""
            << Q + "Existem \"FILTROS\" preenchidos e \"DADOS\" não preenchidos.";
        QTest::newRow("yes/no filter needs no data")
            << QStringList{"01"} << QStringList{"01|10|L|0|Y||D|||C1"} << QStringList{} << "" << "";
        // Both messages appear, in this order. The personal-data message names the column through
        // `NOMCPO`.
        QTest::newRow("integer with decimals and no personal-data class")
            << QStringList{"01"} << QStringList{"01|10|N|2|I|||||C9"} << QStringList{} << ""
            << Q + "Colunas do tipo inteiro não podem conter decimais." + Q +
                   "Campo [C9] Coluna Tipo Dados LGPD não preenchida. Verifique!";
        QTest::newRow("expression of 255 passes") << QStringList{"01"} << QStringList{"01|10|A|0|A|A|D|E255||C1"}
                                                  << QStringList{} << "" << "";
        QTest::newRow("expression of 256") << QStringList{"01"} << QStringList{"01|10|A|0|A|A|D|E256||C1"} << QStringList{}
                                           << "" << Q + "Coluna \"Expressão\" suporta apenas 255 caracteres.";
        // With `TOTALIZADO` "T" the limit drops to 243. At 256 both limits are exceeded, and the
        // 255 message comes first.
        QTest::newRow("totaled expression of 243 passes")
            << QStringList{"01"} << QStringList{"01|10|F|2|I||D|E243|T|C1"} << QStringList{} << "" << "";
        QTest::newRow("totaled expression of 244")
            << QStringList{"01"} << QStringList{"01|10|F|2|I||D|E244|T|C1"} << QStringList{} << ""
            << Q + "Coluna \"Expressão\" suporta apenas 243 caracteres quando Totalizável.";
        QTest::newRow("totaled expression of 256 gets both")
            << QStringList{"01"} << QStringList{"01|10|F|2|I||D|E256|T|C1"} << QStringList{} << ""
            << Q + "Coluna \"Expressão\" suporta apenas 255 caracteres." + Q +
                   "Coluna \"Expressão\" suporta apenas 243 caracteres quando Totalizável.";
        // "10" and "10.00" count as the same sequence. With three rows on one number, the message
        // still appears only once.
        QTest::newRow("repeated number in a group, once")
            << QStringList{"01"} << QStringList{"01|10|A|0|A|A|D|||C1", "01|10.00|A|0|A|A|D|||C2", "01|10|A|0|A|A|D|||C3"}
            << QStringList{} << "" << Q + "Existem código em LAY repetidos, verifique.";
        QTest::newRow("same number in other groups") << QStringList{"01", "02"}
                                                     << QStringList{"01|10|A|0|A|A|D|||C1", "02|10|A|0|A|A|D|||C2"}
                                                     << QStringList{} << "" << "";
        // An empty `REL_ON` is incomplete even when the many-to-many fields are filled.
        QTest::newRow("relation without its rule, even many-to-many")
            << QStringList{"01"} << QStringList{ok} << QStringList{"CLI|1|FIL||N|T|X = Y"} << ""
            << Q + "Existem destinos e/ou filtros com dados incompletos, verifique.";
        // The second relation lacks `RELDES`. One incomplete relation among others is enough for
        // the message.
        QTest::newRow("incomplete second relation")
            << QStringList{"01"} << QStringList{ok} << QStringList{"CLI|1|FIL|A = B|N", "CLI|1|VEN|A = B|"} << ""
            << Q + "Existem destinos e/ou filtros com dados incompletos, verifique.";
        QTest::newRow("repeated destination")
            << QStringList{"01"} << QStringList{ok} << QStringList{"CLI|1|FIL|A = B|N", "CLI|1|FIL|C = D|N"} << ""
            << Q + "Existem destinos repetidos em Relacionamentos, verifique.";
    }
    void checks()
    {
        QFETCH(QStringList, grupos);
        QFETCH(QStringList, colunas);
        QFETCH(QStringList, relacoes);
        QFETCH(QString, idUni);
        QFETCH(QString, esperado);
        CachedRows gru, lay, sql;
        enche(gru, {"CODGRU"}, grupos);
        enche(lay, {"CODGRU", "SEQUEN", "TIPCPO", "NUMDEC", "TIPFIL", "TIPDAD", "TIP_LGPD", "EXPRES", "TOTALIZADO", "NOMCPO"},
              colunas);
        enche(sql, {"CODORI", "RELORI", "CODDES", "REL_ON", "RELDES", "RELNXN", "RELON_DES"}, relacoes);
        // An empty identifier is passed as a null `QVariant`.
        QCOMPARE(TestaConsistencias(gru, lay, sql, idUni.isEmpty() ? QVariant() : QVariant(idUni)), esperado);
    }

    // The editor's own checks: one logical name twice, a destination the dictionary lacks.
    void colunasEDestinos()
    {
        CachedRows lay, sql;
        // C1 appears three times counting "c1" and is reported once as [C1]. XYZ appears twice and
        // is reported once. TZ is the definition's own code and CLI is in the known list, so
        // neither is reported.
        enche(lay, {"NOMCPO"}, {"C1", "c1", "C2", "C1"});
        enche(sql, {"CODDES"}, {"CLI", "XYZ", "TZ", "XYZ"});
        QCOMPARE(TestaColunasEDestinos(lay, sql, QStringLiteral("TZ"), {QStringLiteral("CLI")}),
                 Q + "Existem colunas com o mesmo Nome Lógico [C1], verifique." + Q +
                     "A tabela de destino [XYZ] não existe no metadados, verifique.");
        // `enche` reopens `lay` with a single C1. With XYZ now known too, the result is empty.
        enche(lay, {"NOMCPO"}, {"C1"});
        QCOMPARE(TestaColunasEDestinos(lay, sql, QStringLiteral("TZ"), {QStringLiteral("CLI"), QStringLiteral("XYZ")}),
                 QString());
    }
};

QTEST_MAIN(TstConsistencias)
#include "tst_consistencias.moc"
