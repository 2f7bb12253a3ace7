// The column property registry, the break properties and the cube view lists.
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates an entry through Novo and fills it in. The mask, expression and user name are built from
// the key, so each lookup's result shows which entry was found. By default the entry is not
// summable and is visible.
TPropriedadesColuna *add(TRegistroPropColuna &registro, const QString &key, const QString &codtab, const QString &nomcpo, const QString &total = "N",
                         const QString &visivel = "S")
{
    TPropriedadesColuna *p = registro.Novo(key);
    p->CODTAB = codtab;
    p->NOMCPO = nomcpo;
    p->PP_TOTAL = total;
    p->PP_VISIVEL = visivel;
    p->MASCARA = "mask-" + key;
    p->EXPRES = "expr-" + key;
    p->PP_NOMUSU = "Valor~Total~" + key;
    return p;
}

// Reads the log from byte offset from to the end. If the file cannot be opened the result is
// empty, so any contains check on it is false.
QByteArray logSince(qint64 from)
{
    QFile f(ArquivoLog());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(from);
    return f.readAll();
}
// Taken just before a call, so that logSince returns only what that call logged.
qint64 logSize() { return QFile(ArquivoLog()).size(); }
} // namespace

class TstPropCol : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    TPrefixosColuna m_prefixos;
    TRegistroPropColuna m_registro;

private slots:
    void initTestCase()
    {
        // The home is pointed at the temporary folder before logging is switched on and the first
        // line is written.
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        DefineLogAtivo(true);
        GravaLog("inicio");
    }
    void init()
    {
        // The registry and the prefixes are rebuilt before every test, so a deleted or hidden
        // entry, or other prefixes set by one test, do not carry into the next.
        m_registro.Clear();
        m_prefixos = PrefixosColuna(DialetoSQL(TCodigoDialeto::Oracle));
        add(m_registro, "COLUNA3", "CLI", "NOME");
        add(m_registro, "COLUNA12", "VEN", "DATA");
        add(m_registro, "COLUNA10", "VEN", "VALOR", "S");
        add(m_registro, "EXPRES1", "VEN", "LUCRO", "S", "N");
        add(m_registro, "EXPRES2", "VEN", "MARGEM", "N");
        add(m_registro, "PROPOR10", "VEN", "VALOR", "S");
        // This entry is hidden and not summable. Both counts in totalsAndCounters must leave it
        // out.
        add(m_registro, "COLUNAPER4", "_PER", "COLUNAPER4", "N", "N");
    }

    void keysAreSortedUniqueAndCaseFree()
    {
        QStringList keys;
        for (const auto &e : m_registro)
            keys << e.Chave;
        // Iteration yields the keys in plain string order, so COLUNA10 and COLUNA12 come before
        // COLUNA3.
        QCOMPARE(keys, QStringList({"COLUNA10", "COLUNA12", "COLUNA3", "COLUNAPER4", "EXPRES1", "EXPRES2", "PROPOR10"}));

        TPropriedadesColuna *first = m_registro.Find("coluna3");
        QVERIFY(first);
        // A second add under the same key keeps the first entry; the refused object stays
        // usable by whoever made it.
        TPropriedadesColuna *second = m_registro.Novo("coluna3");
        QVERIFY(second && second != first);
        second->PP_NOMUSU = "outro";
        // The count stays at seven, and the lookup still returns the first entry.
        QCOMPARE(m_registro.Count(), 7);
        QCOMPARE(m_registro.Find("COLUNA3"), first);

        // IndexOf ignores case just as Find does, and Delete removes the entry at that index.
        m_registro.Delete(m_registro.IndexOf("Coluna12"));
        QCOMPARE(m_registro.IndexOf("COLUNA12"), -1);
        QCOMPARE(m_registro.Count(), 6);
    }

    void obtemPropColuna_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found"); // FIELDNAME, or empty for a miss
        QTest::newRow("key") << "COLUNA3" << "COLUNA3";
        QTest::newRow("key any case") << "coluna3" << "COLUNA3";
        // PROPOR10 has an entry of its own and is found directly. PROPOR3 has none, so the lookup
        // moves to COLUNA3 by swapping the prefix.
        QTest::newRow("proportion with own entry") << "PROPOR10" << "PROPOR10";
        QTest::newRow("proportion shares its base") << "PROPOR3" << "COLUNA3";
        QTest::newRow("proportion lower case") << "propor12" << "COLUNA12";
        QTest::newRow("qualified name") << "CLI.NOME" << "COLUNA3";
        // COLUNA10 and PROPOR10 both name VEN.VALOR; COLUNA10 comes first in key order and wins.
        QTest::newRow("qualified, first in key order") << "VEN.VALOR" << "COLUNA10";
        // Qualified names are compared exactly, so the lower-case form misses, unlike keys.
        QTest::newRow("qualified is exact") << "cli.nome" << "";
        QTest::newRow("miss") << "COLUNA99" << "";
    }
    void obtemPropColuna()
    {
        QFETCH(QString, name);
        QFETCH(QString, found);
        const qint64 at = logSize();
        TPropriedadesColuna *p = ObtemPropColuna(m_registro, name);
        QCOMPARE(p ? p->FIELDNAME : QString(), found);
        // A miss is logged with the name exactly as it was given. A hit logs no such line.
        QCOMPARE(logSince(at).contains(("ObtemPropColuna - " + name + " nao encontrado!").toUtf8()), found.isEmpty());
    }

    void companions()
    {
        QCOMPARE(ObtemMASCARA_PropColuna(m_registro, "PROPOR3"), QString("mask-COLUNA3"));
        QCOMPARE(ObtemFieldName_PropColuna(m_registro, "CLI.NOME"), QString("COLUNA3"));
        // The expression is returned with its table code and a dot in front.
        QCOMPARE(ObtemEXPRES_PropColuna(m_registro, "COLUNA12"), QString("VEN.expr-COLUNA12"));
        // The tildes in the stored user name come back as spaces.
        QCOMPARE(ObtemNOMUSU_PropColuna(m_registro, "COLUNA3"), QString("Valor Total COLUNA3"));

        // A miss logs the lookup's line and the companion's line.
        const qint64 at = logSize();
        QCOMPARE(ObtemMASCARA_PropColuna(m_registro, "X9"), QString());
        const QByteArray log = logSince(at);
        QVERIFY(log.contains("ObtemPropColuna - X9 nao encontrado!"));
        QVERIFY(log.contains("Coluna: X9 nao encontrada em ObtemMASCARA_PropColuna."));
    }

    void obtemNOMCPO_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "COLUNA3" << "CLI.NOME";
        // The part before _COL becomes the key COLUNA12. That entry's table and field are then
        // returned with the part in parentheses.
        QTest::newRow("date part") << "DIA_COL12" << "VEN.DATA(DIA)";
        QTest::newRow("aggregate part") << "SUM_COL10" << "VEN.VALOR(SUM)";
        // The key is matched in any case, but the part keeps the case it was given.
        QTest::newRow("part lower case") << "mes_col3" << "CLI.NOME(mes)";
        // An expression key returns its own key, not the entry's table and field.
        QTest::newRow("expression") << "EXPRES2" << "EXPRES2";
        // COLUNA123 does not exist, and it must not match COLUNA12 by its leading characters.
        QTest::newRow("column 123 is not column 12") << "SUM_COL123" << "";
        QTest::newRow("miss") << "ANO_COL77" << "";
    }
    void obtemNOMCPO()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const qint64 at = logSize();
        QCOMPARE(ObtemNOMCPO_PropColuna(m_registro, m_prefixos, name), expected);
        if (name == "ANO_COL77")
            QVERIFY(logSince(at).contains("Coluna: COLUNA77(ANO) nao encontrada em ObtemNOMCPO_PropColuna."));
    }

    void totalsAndCounters()
    {
        QString mask = "unchanged";
        // A summable entry found in any case gives its mask through the pointer.
        QVERIFY(IsTotalizavel(m_registro, "coluna10", &mask));
        QCOMPARE(mask, QString("mask-COLUNA10"));
        QVERIFY(!IsTotalizavel(m_registro, "COLUNA3", &mask));
        mask = "unchanged";
        const qint64 at = logSize();
        QVERIFY(!IsTotalizavel(m_registro, "PROPOR3", &mask)); // a key only: no PROPOR -> COLUNA step
        // A miss leaves the pointed-to string alone.
        QCOMPARE(mask, QString("unchanged"));
        QVERIFY(logSince(at).contains("Funcao IsTotalizavel. Coluna PROPOR3 nao encontrada."));

        // Summable and shown: COLUNA10, PROPOR10 (EXPRES1 is hidden).
        QCOMPARE(ContaColunasSomaveis(m_registro), 2);
        // Column/expression prefix, shown, not summable: COLUNA12, COLUNA3, EXPRES2
        // (COLUNAPER4 is hidden, PROPOR10 has another prefix).
        QCOMPARE(ContaColunasNaoSomaveis(m_registro, m_prefixos), 3);
        // Hiding COLUNA3 removes it from the count of shown, non-summable columns.
        m_registro.Find("COLUNA3")->PP_VISIVEL = "N";
        QCOMPARE(ContaColunasNaoSomaveis(m_registro, m_prefixos), 2);

        // With the lower-case prefixes of PostgreSQL the keys still count.
        m_prefixos = PrefixosColuna(DialetoSQL(TCodigoDialeto::PostgreSQL));
        // The PostgreSQL prefixes are lower case, yet the upper-case keys give the same count.
        QCOMPARE(ContaColunasNaoSomaveis(m_registro, m_prefixos), 2);
    }

    void propertyMethodsAndMask()
    {
        TPropriedadesColuna p;
        // A default entry has neither properties nor a width. Setting visibility and a width turns
        // both on.
        QVERIFY(!p.TemPropriedades() && !p.TemLargura());
        p.PP_VISIVEL = "S";
        p.PP_LARGURA = 7;
        QVERIFY(p.TemPropriedades() && p.TemLargura());
        QCOMPARE(MascaraPorDecimais("VEN", 2), MontaMascaraNumerica(false, 2, "F"));
        // Two decimals give a numeric mask that ends in 0.00.
        QVERIFY(MascaraPorDecimais("VEN", 2).endsWith("0.00"));
        // The CALC table gets a percent sign after the mask. Zero decimals for CALC, or negative
        // decimals, give an empty mask.
        QCOMPARE(MascaraPorDecimais("CALC", 1), MontaMascaraNumerica(false, 1, "F") + "%");
        QCOMPARE(MascaraPorDecimais("CALC", 0), QString());
        QCOMPARE(MascaraPorDecimais("VEN", -1), QString());
    }

    void breakPropertiesCopyColoursOnlyWhenSet()
    {
        TPropriedadesColunaQuebra q;
        q.NOMEORIGEM = "COLUNA10";
        q.DESCRICAO = "Valor %";
        q.ALINHAMENTO = "D";
        q.ITALICO = "T";
        q.NEGRITO = "F";
        q.COR = 0x0000FF;
        q.CORFUNDO = 0x00FF00;
        // SemCor false means a text colour was saved; SemCorFundo true means no background colour
        // was saved.
        q.SemCor = false;
        q.SemCorFundo = true;
        q.LARGURA = 9;
        q.NUMDEC = 3;
        q.EhTOTALIZAVEL = "S";
        q.EhVISIVEL = "N";
        q.TIPFIL = "F";
        TPropriedadesColuna p;
        p.PP_CORFUN = 0x123456;
        AplicaPropriedadesQuebra(p, q);
        QCOMPARE(p.PP_NOMUSU, QString("Valor %"));
        QCOMPARE(p.PP_ALINHA, QString("D"));
        // The five one-letter flags are compared as one string, in the order italic, bold, total,
        // visible, filter type.
        QCOMPARE(p.PP_ITALICO + p.PP_NEGRITO + p.PP_TOTAL + p.PP_VISIVEL + p.PP_TIPFIL, QString("TFSNF"));
        QCOMPARE(p.PP_CORFON, 0x0000FF);
        QCOMPARE(p.PP_CORFUN, 0x123456); // no saved background colour: kept
        // The two NULL flags follow SemCor and SemCorFundo.
        QVERIFY(!p.PP_CORFONNULL && p.PP_CORFUNNULL);
        QCOMPARE(p.PP_LARGURA, 9);
        QCOMPARE(p.PP_NUMDEC, 3);
        QVERIFY(p.PropriedadesDaQuebra);
    }

    void cubeViewLists()
    {
        TListaCamposCubo c;
        QCOMPARE(c.QuantidadeVisoes(), 0);
        c.DimensoesComTotal.Add("X");
        // Creating view 0 is expected to set ordering type 2 and to clear DimensoesComTotal.
        c.CrieListasVisao(0);
        QCOMPARE(c.OrdenacaoTipo, 2);
        QCOMPARE(c.DimensoesComTotal.Count(), 0);
        c.Linhas[0] << "CLI.NOME";
        c.CrieListasVisao(1);
        c.CrieListasVisao(2);
        // Creating views 1 and 2 leaves view 0's rows as they were.
        QCOMPARE(c.Linhas[0], QStringList({"CLI.NOME"}));
        c.Grupos[2] << "g";
        c.DescarteListasVisao(2);
        // After view 2 is discarded, each of the nine per-view lists is expected to hold a single
        // view.
        for (const auto *l : {&c.Linhas, &c.Colunas, &c.Paginas, &c.EstadosDimensao, &c.MembrosVisiveis,
                              &c.MembrosInvisiveis, &c.Grupos, &c.MembrosGrupo, &c.MembrosInvisiveisGrupo})
            QCOMPARE(l->size(), 1);
        // Discarding 5 is expected to leave no views at all.
        c.DescarteListasVisao(5);
        QCOMPARE(c.QuantidadeVisoes(), 0);

        c.DimensoesComTotal.Add("VEN.DATA");
        c.DimensoesComTotal.Add("CLI.NOME");
        c.DimensoesComTotal.Add("cli.nome");
        // Entries that differ only in case count once, keeping the first spelling. The items come
        // back sorted, and Contains ignores case.
        QCOMPARE(c.DimensoesComTotal.Itens(), QStringList({"CLI.NOME", "VEN.DATA"}));
        QVERIFY(c.DimensoesComTotal.Contains("ven.data"));
    }
};

QTEST_GUILESS_MAIN(TstPropCol)
#include "tst_propcol.moc"
