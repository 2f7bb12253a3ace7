// The ABC classification of a grouped result held in memory: shares, ranking, the class
// walk, the statement that reads the chosen classes back and the temporary table.
#include "core/qvufnger_geral.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/localtable.h"
#include "query/qvuabc.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::LocalTable;

namespace {

using Grupos = QList<QPair<QString, double>>;

// Ten groups whose shares are 40, 20, 10, 10, 5, 5, 4, 3, 2, 1 (times `escala`), listed
// out of order as a server may return them.
Grupos dezGrupos(double escala = 10)
{
    // The raw values add up to 100, so each is its group's percent share; with the default escala
    // of 10 the total is 1000 and G01's 400 is 40 percent.
    const Grupos g{{"G05", 5}, {"G01", 40}, {"G10", 1}, {"G03", 10}, {"G07", 4},
                   {"G02", 20}, {"G09", 2}, {"G04", 10}, {"G06", 5}, {"G08", 3}};
    Grupos r;
    // Scaling keeps the shares: with escala 0.13, G01 holds 5.2 of a total of 13, still 40
    // percent, but the running sums become inexact doubles.
    for (const auto &[chave, v] : g) r.append({chave, v * escala});
    return r;
}

// The participation statement's result: key, analyser, participation (as a server with
// integer division gives it), class "C", QV_PART_REL 0, SEQUEN 0.
void preencha(Dataset &ds, const Grupos &grupos, const QString &prefixo = QStringLiteral("COLUNA"))
{
    // The six fields are created in this order and the tests read them by these names, so the
    // prefix given here must be the one given to parametros.
    ds.addField(Field(prefixo + "0", FieldKind::String, 20));
    ds.addField(Field(prefixo + "1", FieldKind::FMTBcd, 15, 2));
    ds.addField(Field(prefixo + "2", FieldKind::Integer));
    ds.addField(Field(prefixo + "3", FieldKind::String, 1));
    // With the lower-case prefix the two extra fields are lower case too, as nomesMinusculos
    // expects them to stay.
    ds.addField(Field(prefixo == "coluna" ? "qv_part_rel" : "QV_PART_REL", FieldKind::Integer));
    ds.addField(Field(prefixo == "coluna" ? "sequen" : "SEQUEN", FieldKind::Integer));
    // Participation, cumulative share and sequence start at zero and every class at "C", so any
    // other value the tests read was written by ClassifiqueABC; G07's participation, for instance,
    // is read back as 4.
    for (const auto &[chave, v] : grupos) ds.appendRow({chave, v, 0, "C", 0, 0});
    // Opened with its rows; erros then checks that a failed classification leaves it closed and
    // empty.
    ds.open();
}

// Only the key, analyser, participation and class names are set; every other parameter keeps its
// default, which the tests change one at a time.
TParametrosABC parametros(const QString &prefixo = QStringLiteral("COLUNA"))
{
    TParametrosABC p;
    p.Colunas.QtdColunasChave = 1;
    p.Colunas.CamposChave = {prefixo + "0"};
    p.Colunas.CampoAnalisador = prefixo + "1";
    p.Colunas.CampoParticipacao = prefixo + "2";
    p.Colunas.CampoClasse = prefixo + "3";
    return p;
}

// The result's rows in its order as "key class" (and more fields when asked).
QStringList linhas(const Dataset &ds, const QStringList &campos = {"COLUNA0", "COLUNA3"})
{
    QStringList r;
    // Walks positions through rowAt, so the rows come in the dataset's current order and only
    // those its filter lets through, not in storage order.
    for (int pos = 0; pos < ds.recordCount(); ++pos) {
        QStringList l;
        for (const QString &c : campos) l << ds.text(ds.rowAt(pos), ds.fieldIndexOrThrow(c));
        r << l.join(u' ');
    }
    return r;
}

// "key class" for every row, ordered by key.
QStringList classesPorChave(const Dataset &ds)
{
    QStringList r = linhas(ds);
    // Keys are zero-padded (G01 to G12), so the string sort puts them in numeric order.
    r.sort();
    return r;
}

} // namespace

// m_extraidos is shared by every test function and only grows: each ClassifiqueABC call appends
// the tables it made, and tabelaTemporaria looks its own table up there.
class TestABC : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QStringList m_extraidos;  // the temporary tables made

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Every classification in the run sees this throwaway directory as OMBRIX_HOME; the
        // default locale is fixed to English so formatting through a default QLocale does not
        // depend on the machine.
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void classes_data()
    {
        QTest::addColumn<Grupos>("grupos");
        QTest::addColumn<QStringList>("esperado");
        // Cumulative shares in share order are 40, 60, 70 (A), 80, 85, 90 (B) and 94, 97, 99, 100
        // (C): a group reaching exactly 70 is still A and one reaching exactly 90 still B.
        const QStringList dez{"G01 A", "G02 A", "G03 A", "G04 B", "G05 B",
                              "G06 B", "G07 C", "G08 C", "G09 C", "G10 C"};
        QTest::newRow("inteiros") << dezGrupos() << dez;
        // in doubles these shares add up to 69.99999999999999 and 89.99999999999999: the
        // limits are still reached
        QTest::newRow("frações") << dezGrupos(0.13) << dez;
        Grupos comZeros = dezGrupos();
        // Zero shares leave the total at 1000; the two extra groups come after G10 at a cumulative
        // 100 and fall in C.
        comZeros << qMakePair(QStringLiteral("G11"), 0.0) << qMakePair(QStringLiteral("G12"), 0.0);
        QTest::newRow("zeros no fim") << comZeros << (QStringList(dez) << "G11 C" << "G12 C");
        // a negative set is classed by the size of its shares like a positive one
        Grupos negativos;
        // Every value negated: G07's -40 of a total of -1000 must still give the participation of
        // 4 read back below.
        for (const auto &[k, v] : dezGrupos()) negativos.append({k, -v});
        QTest::newRow("negativos") << negativos << dez;
    }

    void classes()
    {
        QFETCH(Grupos, grupos);
        QFETCH(QStringList, esperado);
        Dataset ds;
        preencha(ds, grupos);
        const TResultadoABC r = ClassifiqueABC(ds, parametros(), m_extraidos);
        QCOMPARE(r.Erro, QString());
        QVERIFY(ds.isActive());
        QCOMPARE(classesPorChave(ds), esperado);
        // ordered by the cumulative share, which ends at 100; shares in full precision
        const int rel = ds.fieldIndexOrThrow("QV_PART_REL");
        // Each row's cumulative share is no smaller than the one before it in the dataset's order;
        // the tolerance lets the fraction case end a hair off 100.
        for (int pos = 1; pos < ds.recordCount(); ++pos)
            QVERIFY(ds.asFloat(ds.rowAt(pos - 1), rel) <= ds.asFloat(ds.rowAt(pos), rel));
        QVERIFY(qAbs(ds.asFloat(ds.rowAt(ds.recordCount() - 1), rel) - 100) < 1e-9);
        // locate makes G07 the current record, whose participation is 4 and whose cumulative share
        // is 40+20+10+10+5+5+4 = 94.
        QVERIFY(ds.locate("COLUNA0", "G07"));
        QCOMPARE(ds.fieldValue("COLUNA2").toDouble(), 4.0);
        QCOMPARE(ds.fieldValue("QV_PART_REL").toDouble(), 94.0);
    }

    void ranking_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("n");
        // "key SEQUEN analyser participation class" in rank order
        QTest::addColumn<QStringList>("esperado");
        // TOP 3 keeps two groups and folds the other eight into an Outros row ranked third: 1000 −
        // 400 − 200 = 400, 40 percent.
        QTest::newRow("TOP 3") << "TOP" << 3
                               << QStringList{"G01 1 400 40 A", "G02 2 200 20 B", "Outros 3 400 40 A"};
        QTest::newRow("top 3 em minúsculas") << "top" << 3
                                             << QStringList{"G01 1 400 40 A", "G02 2 200 20 B", "Outros 3 400 40 A"};
        // BOTTON 3 starts from the smallest groups: G10 and G09, then Outros with the 970 left, 97
        // percent.
        QTest::newRow("BOTTON 3") << "BOTTON" << 3
                                  << QStringList{"G10 1 10 1 C", "G09 2 20 2 B", "Outros 3 970 97 A"};
        const QStringList ordem{"G01 1 400 40 A", "G02 2 200 20 A", "G03 3 100 10 A", "G04 4 100 10 B",
                                "G05 5 50 5 B", "G06 6 50 5 B", "G07 7 40 4 C", "G08 8 30 3 C",
                                "G09 9 20 2 C", "G10 10 10 1 C"};
        // With 20 or 11 asked of ten groups no Outros row is made: the ten groups are ranked 1 to
        // 10 by share, with the same classes as the plain classification.
        QTest::newRow("TOP acima dos grupos") << "TOP" << 20 << ordem;
        QTest::newRow("TOP com tantos quantos os grupos") << "TOP" << 11 << ordem;
    }

    void ranking()
    {
        QFETCH(QString, modo);
        QFETCH(int, n);
        QFETCH(QStringList, esperado);
        Dataset ds;
        preencha(ds, dezGrupos());
        TParametrosABC p = parametros();
        p.Ranking = modo;
        p.QtdRanking = n;
        const TResultadoABC r = ClassifiqueABC(ds, p, m_extraidos);
        QCOMPARE(r.Erro, QString());
        // An index on SEQUEN makes linhas read the rows in rank order, whatever order the
        // classification left them in.
        ombrix::dataset::IndexDef seq;
        seq.name = "SEQ";
        seq.fields = {"SEQUEN"};
        ds.addIndex(seq);
        ds.setIndexName("SEQ");
        QCOMPARE(linhas(ds, {"COLUNA0", "SEQUEN", "COLUNA1", "COLUNA2", "COLUNA3"}), esperado);
    }

    void erros_data()
    {
        QTest::addColumn<Grupos>("grupos");
        QTest::addColumn<QString>("erro");
        Grupos misturados = dezGrupos();
        // Index 4 of the unsorted list is G07; -3 beside nine positive values mixes signs and must
        // give the message compared word for word below.
        misturados[4].second = -3;
        QTest::newRow("sinais misturados")
            << misturados
            << QStringLiteral("Não foi possível montar a curva ABC pois existem valores positivos\r\n"
                              "misturados com valores negativos dentro do conjuto!");
        // For an all-zero total and for no groups an error is required but its text is not
        // checked.
        QTest::newRow("total zero") << Grupos{{"G01", 0}, {"G02", 0}} << QString();
        QTest::newRow("sem grupos") << Grupos{} << QString();
    }

    void erros()
    {
        QFETCH(Grupos, grupos);
        QFETCH(QString, erro);
        Dataset ds;
        preencha(ds, grupos);
        const TResultadoABC r = ClassifiqueABC(ds, parametros(), m_extraidos);
        // A failure reports an error, names no table and leaves the dataset closed with no rows.
        QVERIFY(!r.Erro.isEmpty());
        if (!erro.isEmpty()) QCOMPARE(r.Erro, erro);
        QCOMPARE(r.Tabela, QString());
        QVERIFY(!ds.isActive());
        QCOMPARE(ds.rowCount(), 0);
    }

    void sqlFinal_data()
    {
        QTest::addColumn<bool>("a");
        QTest::addColumn<bool>("b");
        QTest::addColumn<bool>("c");
        QTest::addColumn<bool>("ordemABC");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("ordem");
        QTest::addColumn<QStringList>("esperado");
        // The filter lists the chosen classes in A, B, C order; OrdemABC orders by cumulative
        // share, so B comes as G04, G05, G06.
        QTest::newRow("só B, por ABC") << false << true << false << true << QString()
                                       << "WHERE COLUNA3 IN ('B')" << "\r\n ORDER BY QV_PART_REL"
                                       << QStringList{"G04 B", "G05 B", "G06 B"};
        // An OrderBy of the caller's own comes after an extra line break, and the dataset comes
        // back in that order: keys descending, A and C only.
        QTest::newRow("A e C, pelas colunas") << true << false << true << false << "COLUNA0 DESC"
                                              << "WHERE COLUNA3 IN ('A','C')" << "\r\n\r\n ORDER BY COLUNA0 DESC"
                                              << QStringList{"G10 C", "G09 C", "G08 C", "G07 C",
                                                             "G03 A", "G02 A", "G01 A"};
        // All three classes and no order: the WHERE still lists them, nothing is appended, and the
        // dataset keeps all ten rows.
        QTest::newRow("sem ordem") << true << true << true << false << QString()
                                   << "WHERE COLUNA3 IN ('A','B','C')" << QString() << QStringList();
    }

    void sqlFinal()
    {
        QFETCH(bool, a);
        QFETCH(bool, b);
        QFETCH(bool, c);
        QFETCH(bool, ordemABC);
        QFETCH(QString, orderBy);
        QFETCH(QString, filtro);
        QFETCH(QString, ordem);
        QFETCH(QStringList, esperado);
        Dataset ds;
        preencha(ds, dezGrupos());
        TParametrosABC p = parametros();
        p.FiltroA = a;
        p.FiltroB = b;
        p.FiltroC = c;
        p.OrdemABC = ordemABC;
        p.OrderBy = orderBy;
        const TResultadoABC r = ClassifiqueABC(ds, p, m_extraidos);
        // SqlFinal selects from the quoted temporary table named in Tabela, its filter on the next
        // line.
        QCOMPARE(r.SqlFinal, "SELECT * FROM \"" + r.Tabela + "\"\r\n" + filtro + ordem);
        // The dataset itself is left holding the rows SqlFinal selects, in its order.
        if (esperado.isEmpty())
            QCOMPARE(ds.recordCount(), 10);
        else
            QCOMPARE(linhas(ds), esperado);
    }

    void tabelaTemporaria()
    {
        Dataset ds;
        preencha(ds, dezGrupos());
        const TResultadoABC r = ClassifiqueABC(ds, parametros(), m_extraidos);
        const QFileInfo fi(r.Tabela);
        // The table lies in DiretorioTemporario with a DAT suffix; m_extraidos lists it by full
        // path without that suffix.
        QCOMPARE(fi.absolutePath() + '/', DiretorioTemporario());
        QCOMPARE(fi.suffix(), QStringLiteral("DAT"));
        QVERIFY(m_extraidos.contains(fi.absolutePath() + '/' + fi.completeBaseName()));
        LocalTable t;
        t.setFileName(r.Tabela);
        t.open();
        const QString nome = fi.completeBaseName();
        QStringList indices = t.indexNames();
        indices.sort();
        // Three indexes prefixed with the table's base name: _Prim on the key, _PartDesc
        // descending on participation, _PartASC with no descending field.
        QCOMPARE(indices, (QStringList{nome + "_PartASC", nome + "_PartDesc", nome + "_Prim"}));
        QCOMPARE(t.findIndex(nome + "_Prim")->fields, QStringList{"COLUNA0"});
        QCOMPARE(t.findIndex(nome + "_PartDesc")->descFields, QStringList{"COLUNA2"});
        QVERIFY(t.findIndex(nome + "_PartASC")->descFields.isEmpty());
        // the table keeps every classified row; the result only the chosen classes
        QCOMPARE(t.recordCount(), 10);
    }

    // PostgreSQL names the result's columns in lower case; the result keeps them so.
    void nomesMinusculos()
    {
        Dataset ds;
        preencha(ds, dezGrupos(), "coluna");
        TParametrosABC p = parametros("coluna");
        // FiltroC off keeps A and B only, six rows, read through the lower-case names.
        p.FiltroC = false;
        const TResultadoABC r = ClassifiqueABC(ds, p, m_extraidos);
        QCOMPARE(r.Erro, QString());
        QCOMPARE(ds.fieldNames(), (QStringList{"coluna0", "coluna1", "coluna2", "coluna3", "qv_part_rel", "sequen"}));
        QCOMPARE(linhas(ds, {"coluna0", "coluna3"}),
                 (QStringList{"G01 A", "G02 A", "G03 A", "G04 B", "G05 B", "G06 B"}));
    }

    void camposGrafico_data()
    {
        QTest::addColumn<QString>("prefixo");
        QTest::addColumn<QString>("proporcao");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("valor");
        // The label is always the key field; the value is PROPOR1 (propor1 with the lower-case
        // prefix) when the dataset has that field, else the analyser field; PROPOR2 is not taken.
        QTest::newRow("sem proporção") << "COLUNA" << QString() << "COLUNA0" << "COLUNA1";
        QTest::newRow("com proporção") << "COLUNA" << "PROPOR1" << "COLUNA0" << "PROPOR1";
        QTest::newRow("minúsculas") << "coluna" << "propor1" << "coluna0" << "propor1";
        QTest::newRow("outra proporção") << "COLUNA" << "PROPOR2" << "COLUNA0" << "COLUNA1";
    }

    void camposGrafico()
    {
        QFETCH(QString, prefixo);
        QFETCH(QString, proporcao);
        QFETCH(QString, rotulo);
        QFETCH(QString, valor);
        Dataset ds;
        ds.addField(Field(prefixo + "0", FieldKind::String, 10));
        ds.addField(Field(prefixo + "1", FieldKind::Float));
        if (!proporcao.isEmpty()) ds.addField(Field(proporcao, FieldKind::Float));
        const TCamposGraficoABC c = CamposGraficoABC(ds, prefixo);
        QCOMPARE(c.CampoRotulo, rotulo);
        QCOMPARE(c.CampoValor, valor);
    }
};

// No widgets are built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestABC)
#include "tst_abc.moc"
