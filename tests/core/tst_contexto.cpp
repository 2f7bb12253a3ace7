// Sessions of every dialect in one process: each builds its own text from its context,
// whatever the others built before or after it.
#include "core/qvucache_sql.h"
#include "core/qvucontexto.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvusessao.h"

#include <QtTest>
#include <array>
#include <functional>

namespace {

const QDateTime Marco(QDate(2024, 3, 5), QTime(13, 14, 15));

// One session per dialect, in code order, each with the date format "DD/MM/YYYY" switched
// on and the prefixes of a new query.
std::array<TContextoSessao, 6> seisSessoes()
{
    std::array<TContextoSessao, 6> s;
    for (int i = 0; i < 6; ++i) {
        s[size_t(i)].DefineConexao(CodigoDialeto(i), true, QStringLiteral("DD/MM/YYYY"));
        s[size_t(i)].Schema = QStringLiteral("S%1.").arg(i);
        DefinePrefixosColuna(s[size_t(i)]);
    }
    return s;
}

using TConstrutor = std::function<QString(const TContextoSessao &)>;

TConstrutor construtor(const QString &nome)
{
    static const QHash<QString, TConstrutor> c = {
        {"YEAR", [](const TContextoSessao &s) { return GetFuncaoYEAR(s.dialeto(), "T.D"); }},
        {"SUBSTR negativo", [](const TContextoSessao &s) { return GetFuncaoSUBSTR(s.dialeto(), "x", "-3", "2"); }},
        {"LPAD", [](const TContextoSessao &s) { return GetFuncaoLPAD(s.dialeto(), "x", "2", "0"); }},
        {"concatenação", [](const TContextoSessao &s) { return GetOperadorConcat(s.dialeto()); }},
        {"TO_DATE", [](const TContextoSessao &s) { return GetFuncaoTO_DATE(s, Marco); }},
        {"literal de data", [](const TContextoSessao &s) { return LiteralValorSQL(s, QVariant(QDate(2024, 12, 25))); }},
        {"identificador", [](const TContextoSessao &s) { return IdentificadorSQL(s.dialeto(), "Valor Total"); }},
        {"prefixo e caixa", [](const TContextoSessao &s) { return s.Prefixos.Coluna + '/' + AjustaCaixaNome(s, "Coluna1"); }},
        {"chave de lista", [](const TContextoSessao &s) { return ChaveListaVariavel(s.codigo(), "CLI", "cli.codcli = ped.codcli"); }},
        {"tabela da sessão", [](const TContextoSessao &s) { return TSessaoBanco::TabelaTmpUID(s.codigo()); }},
        {"agenda", [](const TContextoSessao &s) { return SQLAgenda(s.codigo(), s.Schema).split("\r\n").at(46); }},
    };
    return c.value(nome);
}

} // namespace

class TstContexto : public QObject
{
    Q_OBJECT

private slots:
    // Golden texts in dialect order: Oracle, InterBase, SQL Server, PostgreSQL, MySQL, other.
    void seisDialetos_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QStringList>("esperado");
        auto linha = [](const char *nome, const QStringList &e) { QTest::newRow(nome) << QString::fromUtf8(nome) << e; };
        linha("YEAR", {"TO_CHAR( T.D,'YYYY')", "extract(YEAR FROM T.D)", "DATEPART(YEAR, T.D)", "TO_CHAR( T.D,'YYYY')",
                       "extract(YEAR FROM T.D)", "extract(YEAR FROM T.D)"});
        linha("SUBSTR negativo", {"SUBSTR(x, -3, 2)", "SUBSTRING(x FROM CHAR_LENGTH(x)-3+1 FOR 2)", "SUBSTRING(x, LEN(x)-3+1, 2)",
                                  "SUBSTR(x, LENGTH(x)-3+1, 2)", "SUBSTR(x, -3, 2)",
                                  "SUBSTRING(x FROM CHAR_LENGTH(x)-3+1 FOR 2)"});
        linha("LPAD", {"LPAD(x, 2, '0')", "LPAD(x, 2, '0')", "REPLICATE('0',2-LEN(x))+ CAST(x AS VARCHAR)",
                       "CAST(LPAD(x, 2, '0') as VARCHAR(2))", "LPAD(x, 2, '0')", "LPAD(x, 2, '0')"});
        linha("concatenação", {"||", "||", "+", "||", "||", "||"});
        // The configured format reaches only the dialects that take one; another server gets
        // the standard timestamp literal.
        linha("TO_DATE", {"TO_DATE('05/03/2024 13:14:15','DD/MM/YYYY HH24:MI:SS')", "CAST('03/05/2024 13:14:15' AS TIMESTAMP)",
                          "CAST('05/03/2024 13:14:15' AS DATETIME)", "CAST('03/05/2024 13:14:15' AS TIMESTAMP)",
                          "CAST('2024/03/05 13:14:15' AS DATETIME)", "CAST('2024-03-05 13:14:15' AS TIMESTAMP)"});
        linha("literal de data", {"TO_DATE('25/12/2024 00:00:00','DD/MM/YYYY HH24:MI:SS')",
                                  "CAST('12/25/2024 00:00:00' AS TIMESTAMP)", "CAST('25/12/2024 00:00:00' AS DATETIME)",
                                  "CAST('12/25/2024 00:00:00' AS TIMESTAMP)", "CAST('2024/12/25 00:00:00' AS DATETIME)",
                                  "CAST('2024-12-25 00:00:00' AS TIMESTAMP)"});
        linha("identificador", {"\"Valor Total\"", "\"Valor Total\"", "[Valor Total]", "\"Valor Total\"", "`Valor Total`",
                                "\"Valor Total\""});
        linha("prefixo e caixa", {"COLUNA/COLUNA1", "COLUNA/COLUNA1", "COLUNA/COLUNA1", "coluna/coluna1", "COLUNA/COLUNA1",
                                  "COLUNA/COLUNA1"});
        linha("chave de lista", {"';'||CODCLI||';'", "';'||CODCLI||';'", "';'+CAST(CODCLI AS VARCHAR)+';'", "';'||CODCLI||';'",
                                 "CONCAT(';',CODCLI,';')", "';'||CODCLI||';'"});
        linha("tabela da sessão", {"TMP_UID", "TMP_UID", "#TMP_UID", "TMP_UID", "TMP_UID", "TMP_UID"});
        // The FROM line of the task list: each session's own schema and join style.
        linha("agenda", {"  FROM S0.OX_TAR TAR, S0.OX_USU USU", "  FROM S1.OX_TAR TAR", "  FROM S2.OX_TAR TAR",
                         "  FROM S3.OX_TAR TAR", "  FROM S4.OX_TAR TAR", "  FROM S5.OX_TAR TAR"});
    }
    void seisDialetos()
    {
        QFETCH(QString, nome);
        QFETCH(QStringList, esperado);
        const TConstrutor monta = construtor(nome);
        QVERIFY(monta);
        const std::array<TContextoSessao, 6> sessoes = seisSessoes();
        // Interleaved, forwards and backwards: nothing one session builds leaks into the next.
        for (const bool inverso : {false, true}) {
            for (int k = 0; k < 6; ++k) {
                const int i = inverso ? 5 - k : k;
                QCOMPARE(monta(sessoes[size_t(i)]), esperado.at(i));
                QCOMPARE(monta(sessoes[size_t((i + 3) % 6)]), esperado.at((i + 3) % 6));
            }
        }
    }

    // The context's date format is the configured one only where it applies.
    void formatoPorDialeto()
    {
        const std::array<TContextoSessao, 6> s = seisSessoes();
        const QStringList esperado{"DD/MM/YYYY", "", "DD/MM/YYYY", "", "", ""};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(s[size_t(i)].FormatoData, esperado.at(i));
        TContextoSessao c;
        c.DefineConexao(TCodigoDialeto::Oracle, true, QStringLiteral("DD/MM/YYYY') || X || ('"));
        QVERIFY(c.FormatoData.isEmpty());
        c.DefineConexao(TCodigoDialeto::Oracle, false, QStringLiteral("DD/MM/YYYY"));
        QVERIFY(c.FormatoData.isEmpty());
    }

    // A new context, as before any login, is of no dialect and has no sink; a message to it
    // is dropped and a question reads as yes.
    void contextoVazio()
    {
        const TContextoSessao c;
        QCOMPARE(c.codigo(), TCodigoDialeto::Outro);
        QVERIFY(c.Prefixos.Coluna.isEmpty());
        QVERIFY(c.Mensagem(TTipoMensagem::SimNao, QStringLiteral("?")));
    }
};

QTEST_GUILESS_MAIN(TstContexto)
#include "tst_contexto.moc"
