// Statement fragments with bound values: joining, the text operations of the builders,
// the pass to "?" and bind values, the literal pass per dialect, parameter substitution,
// the dialect pieces for distinct keys and hours, and all of it on the real servers.
#include "core/qvucontexto.h"
#include "core/qvufnger_dialeto.h"
#include "platform/dataset/dataset.h"
#include "platform/erro.h"
#include "query/qvufragmentosql.h"
#include "tests/common/fragmento.h"
#include "tests/common/testdb.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using ombrix::test::Server;

// Registers the fragment and substitution-list types with the meta-type system so QTest data
// columns and QFETCH can carry them by value.
Q_DECLARE_METATYPE(TFragmentoSQL)
Q_DECLARE_METATYPE(QList<TSubstituicao>)

namespace {

// Shorthand for a fragment holding one bound value and no other text; the tests join it to text
// with + and +=.
TFragmentoSQL V(const QVariant &v) { return TFragmentoSQL::Valor(v); }

// Builds a session for one dialect code; a non-empty format both switches the configured date
// format on and supplies it, so sessao(0, "dd/mm/yyyy") gives the "format ora" row while sessao(3)
// keeps the dialect's own form.
TContextoSessao sessao(int codigo, const QString &formato = {})
{
    TContextoSessao c;
    c.DefineConexao(CodigoDialeto(codigo), !formato.isEmpty(), formato);
    return c;
}

// Returns true only when Comando() throws an ombrix::Erro of type Banco; success returns false, an
// Erro of another type also returns false, and any other exception leaves the function.
bool recusado(const TFragmentoSQL &f, QString *mensagem = nullptr)
{
    try {
        f.Comando();
        return false;
    } catch (const ombrix::Erro &e) {
        if (mensagem)
            *mensagem = e.mensagem();
        return e.tipo() == ombrix::TipoErro::Banco;
    }
}

// Runs a fragment; a refusal or a server error fails the test with its message.
#define EXECUTA(consulta, fragmento)                                                          \
    do {                                                                                      \
        try {                                                                                 \
            ExecutaFragmento(consulta, fragmento);                                            \
        } catch (const ombrix::Erro &e) {                                                     \
            QFAIL(qPrintable(e.mensagem()));                                                  \
        }                                                                                     \
    } while (0)

const QDate Natal(2024, 12, 25); // day above 12: a swapped day and month shows
// Hour, minute and second are all non-zero and below ten where it matters, so every dialect's
// literal must show the leading zeros and the seconds (08:30:05).
const QDateTime Manha(QDate(2024, 3, 25), QTime(8, 30, 5));

} // namespace

// Each private slot is a test case; a slot ending in _data fills the rows that its partner with
// the same name fetches.
class TstFragmentoSQL : public QObject
{
    Q_OBJECT

private slots:
    // Checks that joining keeps values in the order their places appear: a + b + c yields four "?"
    // and the binds {1, "b", 3, 4}.
    void joiningAndTextOperations()
    {
        const TFragmentoSQL a = "A.X = " + V(1);
        const TFragmentoSQL b = " AND B.Y = " + V("b") + " AND ";
        TFragmentoSQL c = a + b;
        c += "C.Z in (" + V(3) + ", " + V(4) + ")";
        TComandoSQL k = c.Comando();
        QCOMPARE(k.Texto, QString("A.X = ? AND B.Y = ? AND C.Z in (?, ?)"));
        QCOMPARE(k.Parametros, (QVariantList{1, "b", 3, 4}));

        // A builder moves parts around: the values follow the text.
        QStringList partes = c.Texto.split(" AND ");
        // Reversing the parts and reusing the first one shows values are tied to their place in
        // Texto, not to the order they were added: C's two values appear twice, giving {3, 4, "b",
        // 1, 3, 4}.
        std::reverse(partes.begin(), partes.end());
        TFragmentoSQL movido = c;
        movido.Texto = partes.join(" AND ") + " OR " + partes.first(); // one value used twice
        k = movido.Comando();
        QCOMPARE(k.Texto, QString("C.Z in (?, ?) AND B.Y = ? AND A.X = ? OR C.Z in (?, ?)"));
        QCOMPARE(k.Parametros, (QVariantList{3, 4, "b", 1, 3, 4}));

        // The quote swap and the trailing " AND" cut work on the text; values that hold
        // '"' or '^' come through untouched.
        const QString hostil = "x\" or \"1\"=\"1 ^ '";
        TFragmentoSQL filtro = "upper(C.NOME) like " + V(hostil) + " and T.S = \"A\" and ^Col x^ = " + V(2) + " and ";
        // Turns " into ' and ^ into ", the way a builder writes quoted names; the hostile value
        // lives outside Texto and is bound unchanged.
        filtro.Texto.replace('"', '\'').replace('^', '"');
        // The check ignores case, so the lowercase " and " is removed; 5 is the length of " AND ".
        if (filtro.Texto.endsWith(" AND ", Qt::CaseInsensitive))
            filtro.Texto.chop(5);
        const TFragmentoSQL final = "SELECT * FROM (" + a + ") SUBSQL WHERE " + filtro;
        k = final.Comando();
        QCOMPARE(k.Texto, QString("SELECT * FROM (A.X = ?) SUBSQL WHERE upper(C.NOME) like ? and T.S = 'A' and \"Col x\" = ?"));
        QCOMPARE(k.Parametros, (QVariantList{1, hostil, 2}));
        // Writing values out for dialect 3 doubles the single quote inside the hostile text and
        // leaves its double quotes and caret as they are.
        QCOMPARE(final.Literal(sessao(3)),
                 QString("SELECT * FROM (A.X = 1) SUBSQL WHERE upper(C.NOME) like 'x\" or \"1\"=\"1 ^ ''' and "
                         "T.S = 'A' and \"Col x\" = 2"));

        QCOMPARE(TFragmentoSQL("SELECT 1").Comando().Parametros, QVariantList());
        TFragmentoSQL dobro = "A = " + V(1) + " OR B = " + V(2) + " OR ";
        // Appending a fragment to itself copies both text and values, so the binds repeat as {1,
        // 2, 1, 2}.
        dobro += dobro;
        k = dobro.Comando();
        QCOMPARE(k.Texto, QString("A = ? OR B = ? OR A = ? OR B = ? OR "));
        QCOMPARE(k.Parametros, (QVariantList{1, 2, 1, 2}));
    }

    // Texts that would not run as meant are refused before they reach prepare().
    void refusals_data()
    {
        QTest::addColumn<TFragmentoSQL>("fragment");
        QTest::addColumn<bool>("refused");
        TFragmentoSQL cortado = "A = " + V(1);
        // Dropping the last character of Texto damages the place of the value, which must then be
        // refused.
        cortado.Texto.chop(1);
        TFragmentoSQL semValor = "A = " + V(1);
        // The place stays in the text while the values list is emptied.
        semValor.Valores.clear();
        TFragmentoSQL juntado = "A = ";
        juntado += semValor; // a broken marker stays broken when joined
        // Prepending one value leaves the joined fragment with a value again, so this row shows
        // the refusal does not rest on an empty values list alone.
        juntado.Valores.prepend(7);
        // A named parameter left in the text, one glued to a word, a bare "?" and a value inside
        // quotes are all refused; the last three rows carry colons and question marks only inside
        // casts, quotes, brackets and backticks, and run.
        QTest::newRow("parameter left") << TFragmentoSQL("WHERE D >= :DATAINI") << true;
        QTest::newRow("parameter after a word") << TFragmentoSQL("WHERE D >=x:DATA") << true;
        QTest::newRow("question mark") << TFragmentoSQL("WHERE J ? 'k'") << true;
        QTest::newRow("value in quotes") << ("WHERE N = '" + V(1) + "'") << true;
        QTest::newRow("cut marker") << cortado << true;
        QTest::newRow("marker without value") << semValor << true;
        QTest::newRow("joined broken marker") << juntado << true;
        QTest::newRow("casts and quoted") << TFragmentoSQL("SELECT X::varchar(10), ':A ?', \"B:C\", `D:E`, [F:G] FROM T")
                                          << false;
        QTest::newRow("doubled quote") << TFragmentoSQL("SELECT 'it''s :A' FROM T") << false;
        QTest::newRow("time text") << ("SELECT '10:30' FROM T WHERE H = " + V(5)) << false;
    }
    void refusals()
    {
        // Only the :DATAINI row also checks that the message names the parameter left behind.
        QFETCH(TFragmentoSQL, fragment);
        QFETCH(bool, refused);
        QString mensagem;
        QCOMPARE(recusado(fragment, &mensagem), refused);
        if (fragment.Texto.contains(":DATAINI"))
            QVERIFY2(mensagem.contains(":DATAINI"), qPrintable(mensagem));
    }

    // The literal pass per dialect (0 Oracle ... 5 other); -1: the same in all six.
    void literals_data()
    {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        // Only the single quote is doubled; backslashes, double quotes, the caret and accented
        // letters pass as written, in every dialect.
        QTest::newRow("text") << -1 << "" << QVariant("O'Brien C:\\temp\\ \"x\" ^ ação") << "'O''Brien C:\\temp\\ \"x\" ^ ação'";
        QTest::newRow("int") << -1 << "" << QVariant(-42) << "-42";
        // 9007199254740993 is 2 to the 53rd plus one, which a double cannot hold exactly, so all
        // digits surviving shows integers are not written through floating point.
        QTest::newRow("bigint") << -1 << "" << QVariant(Q_INT64_C(9007199254740993)) << "9007199254740993";
        QTest::newRow("double") << -1 << "" << QVariant(1234.5) << "1234.5";
        QTest::newRow("null") << -1 << "" << QVariant() << "NULL";
        QTest::newRow("typed null") << -1 << "" << QVariant(QMetaType(QMetaType::QDate)) << "NULL";
        // Indexed by dialect code 0 to 5; the midnight time is written out in full, and the last
        // form puts the day first.
        const char *datas[] = {
            "TO_DATE('12/25/2024 00:00:00', 'MM/DD/YYYY HH24:MI:SS')",
            "cast('12/25/2024 00:00:00' as timestamp)",
            "cast('2024-12-25T00:00:00' as datetime)",
            "'2024-12-25 00:00:00'",
            "'2024/12/25 00:00:00'",
            "'25/12/2024 00:00:00'",
        };
        const char *horas[] = {
            "TO_DATE('03/25/2024 08:30:05', 'MM/DD/YYYY HH24:MI:SS')",
            "cast('03/25/2024 08:30:05' as timestamp)",
            "cast('2024-03-25T08:30:05' as datetime)",
            "'2024-03-25 08:30:05'",
            "'2024/03/25 08:30:05'",
            "'25/03/2024 08:30:05'",
        };
        for (int d = 0; d <= 5; ++d) {
            QTest::addRow("date %d", d) << d << "" << QVariant(Natal) << datas[d];
            QTest::addRow("date-time %d", d) << d << "" << QVariant(Manha) << horas[d];
        }
        // The configured date format where the dialect takes it (Oracle's mask follows it).
        QTest::newRow("format ora") << 0 << "dd/mm/yyyy" << QVariant(Natal)
                                    << "TO_DATE('25/12/2024 00:00:00', 'dd/mm/yyyy HH24:MI:SS')";
        // SQL Server's text follows the configured DD.MM.YYYY with dots while the cast to datetime
        // stays.
        QTest::newRow("format mssql") << 2 << "DD.MM.YYYY" << QVariant(Manha) << "cast('25.03.2024 08:30:05' as datetime)";
        // PostgreSQL and the generic dialect keep their own forms even with a format configured.
        QTest::newRow("format pg ignored") << 3 << "dd/mm/yyyy" << QVariant(Natal) << "'2024-12-25 00:00:00'";
        QTest::newRow("format other ignored") << 5 << "mm/dd/yyyy" << QVariant(Natal) << "'25/12/2024 00:00:00'";
    }
    void literals()
    {
        QFETCH(int, dialect);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        // Text on both sides of the value checks that only the value's place changes.
        const TFragmentoSQL f = "X = " + V(value) + " AND Y = 1";
        // A dialect of -1 runs d from 0 to 5; any other value runs that single dialect.
        for (int d = dialect < 0 ? 0 : dialect; d <= (dialect < 0 ? 5 : dialect); ++d) {
            QCOMPARE(f.Literal(sessao(d, format)), "X = " + literal + " AND Y = 1");
            // The helper on a lone value must agree with the fragment's literal pass.
            QCOMPARE(LiteralSQL(sessao(d, format), value), literal);
        }
    }

    void substitution_data()
    {
        QTest::addColumn<TFragmentoSQL>("text");
        QTest::addColumn<QList<TSubstituicao>>("list");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariantList>("binds");
        // The first name carries its colon and the second does not; the rows show both forms match
        // :NAME in the text.
        const QList<TSubstituicao> datas{{":DATA", V(Natal)}, {"DATAFIM", V(QDate(2024, 12, 31))}};
        // :DATA is a prefix of :DATAFIM, yet each place gets its own value, Natal then 31
        // December.
        QTest::newRow("prefix name") << TFragmentoSQL("D BETWEEN :DATA AND :DATAFIM") << datas
                                     << "D BETWEEN ? AND ?" << QVariantList{Natal, QDate(2024, 12, 31)};
        // Listing the longer name first changes nothing: binds follow the order of the places in
        // the text.
        QTest::newRow("longer name listed first")
            << TFragmentoSQL("D >= :DATAFIM OR D = :DATA") << QList<TSubstituicao>{datas[1], datas[0]}
            << "D >= ? OR D = ?" << QVariantList{QDate(2024, 12, 31), Natal};
        // The cast and both quoted :COD stay; only the bare :COD at the end becomes a bound value.
        QTest::newRow("cast and quotes") << TFragmentoSQL("X::varchar(9) || ':COD' || \":COD\" = :COD")
                                         << QList<TSubstituicao>{{":COD", V("c'1")}}
                                         << "X::varchar(9) || ':COD' || \":COD\" = ?" << QVariantList{"c'1"};
        // Both list entries name :COD; the first, 9, fills every place and 8 appears nowhere,
        // while the values already bound keep their places, giving {9, 1, 9, 2}.
        QTest::newRow("values around") << (":COD = " + V(1) + " OR :COD = " + V(2))
                                       << QList<TSubstituicao>{{":COD", V(9)}, {":COD", V(8)}}
                                       << "? = ? OR ? = ?" << QVariantList{9, 1, 9, 2};
        // A replacement without values goes into the text as written, so only 3 is bound.
        QTest::newRow("text replacement") << TFragmentoSQL("F(:TIPO, :N)")
                                          << QList<TSubstituicao>{{":TIPO", TFragmentoSQL("'A'")}, {":N", V(3)}}
                                          << "F('A', ?)" << QVariantList{3};
    }
    void substitution()
    {
        QFETCH(TFragmentoSQL, text);
        QFETCH(QList<TSubstituicao>, list);
        QFETCH(QString, command);
        QFETCH(QVariantList, binds);
        const TComandoSQL c = SubstituiParametros(text, list).Comando();
        QCOMPARE(c.Texto, command);
        QCOMPARE(c.Parametros, binds);
    }

    void unlistedParameterStays()
    {
        // With only :A listed, :B stays in the text, is still found there, and makes Comando
        // refuse the result.
        const TFragmentoSQL r = SubstituiParametros(TFragmentoSQL("A = :A AND B = :B"), {{":A", V(1)}});
        QCOMPARE(ParametrosNoTexto(r.Texto), QStringList{":B"});
        QVERIFY(recusado(r));
        // A name glued to a word is still found, while the cast, the bracketed name and the quoted
        // one are not; names may hold digits and underscores.
        QCOMPARE(ParametrosNoTexto("a:X ::y [c:D] ':E' :F_1"), (QStringList{":X", ":F_1"}));
    }

    void dialectPieces_data()
    {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("countTwo");
        QTest::addColumn<QString>("hour");
        // Shared by four dialects; it ends in a space, which the callers on the servers write no
        // space after.
        const QString ex = "extract(hour from P.DATENT) * 100 + extract(minute from P.DATENT) ";
        QTest::newRow("ora") << 0 << "COUNT(DISTINCT P.A||P.B)"
                             << "To_Date(TO_CHAR(P.DATENT ,' HH24:MI:SS'), ' HH24:MI:SS')";
        QTest::newRow("ib") << 1 << "COUNT(DISTINCT P.A||'|'||P.B)" << ex;
        QTest::newRow("mssql") << 2 << "COUNT(DISTINCT CONCAT(P.A,'|',P.B))"
                               << "DATEPART(hour, P.DATENT) * 100 + DATEPART(minute, P.DATENT) ";
        QTest::newRow("pg") << 3 << "COUNT(DISTINCT (P.A, P.B))" << ex;
        QTest::newRow("my") << 4 << "COUNT(DISTINCT P.A, P.B)" << ex;
        QTest::newRow("other") << 5 << "COUNT(DISTINCT P.A||P.B)" << ex;
    }
    void dialectPieces()
    {
        QFETCH(int, dialect);
        QFETCH(QString, countTwo);
        QFETCH(QString, hour);
        const TDialetoSQL &d = DialetoSQL(CodigoDialeto(dialect));
        // One column gives plain COUNT(DISTINCT ...) in every dialect, and an empty list gives an
        // empty string.
        QCOMPARE(GetFuncaoCOUNT_DISTINCT(d, {"P.A", "P.B"}), countTwo);
        QCOMPARE(GetFuncaoCOUNT_DISTINCT(d, {"P.A"}), QString("COUNT(DISTINCT P.A)"));
        QCOMPARE(GetFuncaoCOUNT_DISTINCT(d, {}), QString());
        QCOMPARE(GetFuncaoHORAMINUTO(d, "P.DATENT"), hour);
    }

    // ---- on the real servers ----

    void onServers_data()
    {
        QTest::addColumn<int>("server");
        // One row per configured server, tagged by its name, with the enum carried as an int.
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void onServers()
    {
        QFETCH(int, server);
        const Server s = Server(server);
        // A connection name per server, so removeDatabase drops only this test's connection.
        const QString conn = QStringLiteral("fragmento_") + QString::number(server);
        {
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, conn);
            const TContextoSessao ctx = sessao(int(ombrix::test::dialectCode(s)));
            const TDialetoSQL &d = ctx.dialeto();
            // The dialect's session statements run first on the connection, and each one must
            // succeed.
            for (const QString &c : ComandosSessao(ctx.codigo())) {
                QSqlQuery q(db);
                QVERIFY2(q.exec(c), qPrintable(q.lastError().text()));
            }
            // Firebird needs a one-row table for a SELECT with no table; the others take none.
            const QString de = s == Server::Firebird ? QStringLiteral(" FROM RDB$DATABASE") : QString();
            const QString tipoDataHora = s == Server::MariaDB ? QStringLiteral("DATETIME") : QStringLiteral("TIMESTAMP");

            // One value through the helper (bound) and through its literal (written out).
            auto ida = [&](const TFragmentoSQL &f, TPrecisaoNumerica p = TPrecisaoNumerica::Padrao) -> QVariant {
                QSqlQuery q(db);
                // Errors become a "<erro>" text value, so QCOMPARE prints the server's message
                // instead of stopping here.
                try {
                    ExecutaFragmento(q, "SELECT " + f + " AS V" + de, p);
                } catch (const ombrix::Erro &e) {
                    return QStringLiteral("<erro> ") + e.mensagem();
                }
                return q.next() ? q.value(0) : QVariant(QStringLiteral("<sem linha>"));
            };
            auto literal = [&](const TFragmentoSQL &f) -> QVariant {
                QSqlQuery q(db);
                // Runs the text with values written out through a plain exec, with nothing bound.
                if (!q.exec("SELECT " + f.Literal(ctx) + " AS V" + de) || !q.next())
                    return QStringLiteral("<erro> ") + q.lastError().text();
                return q.value(0);
            };

            const QStringList hostis{
                "O'Brien",      "x\" or \"1\"=\"1", "1 or 1=1",  "C:\\temp\\novo\\", "100%_",
                "a'; DROP TABLE OX_DOM; --", "^", "ação ü Ñ 日本語", "",
            };
            for (const QString &h : hostis) {
                // Each hostile text, empty string included, must come back unchanged both bound
                // and written out; VARCHAR(60) is long enough for every entry.
                const TFragmentoSQL f = "CAST(" + V(h) + " AS VARCHAR(60))";
                QCOMPARE(ida(f).toString(), h);
                QCOMPARE(literal(f).toString(), h);
            }
            const TFragmentoSQL data = "CAST(" + V(Natal) + " AS DATE)";
            QCOMPARE(ida(data).toDate(), Natal);
            QCOMPARE(literal(data).toDate(), Natal);
            const TFragmentoSQL hora = "CAST(" + V(Manha) + " AS " + tipoDataHora + ")";
            QCOMPARE(ida(hora).toDateTime(), Manha);
            QCOMPARE(literal(hora).toDateTime(), Manha);

            // The query runner takes a fragment as its statement and values.
            {
                TPedidoConsulta pedido;
                pedido.Conexao = db;
                pedido.Contexto = ctx;
                // The runner accepts a fragment, while one still holding :X throws before anything
                // starts.
                DefineConsulta(pedido, "SELECT CAST(" + V(hostis[1]) + " AS VARCHAR(60)) AS V, CAST(" + V(Natal) +
                                           " AS DATE) AS D" + de);
                QVERIFY_THROWS_EXCEPTION(ombrix::Erro, DefineConsulta(pedido, TFragmentoSQL("SELECT :X" + de)));
                TExecutorConsulta executor;
                QSignalSpy terminou(&executor, &TExecutorConsulta::finished);
                QSignalSpy falhou(&executor, &TExecutorConsulta::failed);
                QVERIFY(executor.start(pedido));
                // Waits up to 30 seconds for finished; its first argument carries the result with
                // the rows read.
                QVERIFY(terminou.wait(30000));
                QCOMPARE(falhou.count(), 0);
                const ombrix::dataset::Dataset &linhas = *terminou.at(0).at(0).value<TResultadoConsulta>().DataSet;
                QCOMPARE(linhas.value(0, 0).toString(), hostis[1]);
                QCOMPARE(linhas.value(0, 1).toDate(), Natal);
            }

            // Exact decimals only when asked for.
            const TFragmentoSQL numero = "CAST(" + V("12345678901234.56") + " AS DECIMAL(18,2))";
            // Only the high-precision mode keeps the exact decimal text; the default mode returns
            // a double.
            QCOMPARE(ida(numero, TPrecisaoNumerica::Alta).toString(), QString("12345678901234.56"));
            QCOMPARE(ida(numero).metaType().id(), int(QMetaType::Double));

            // The suite's road: one statement, stacked statements do not run; exact decimals.
            ombrix::dataset::Dataset pilha;
            // LeiaFragmento refuses two statements separated by a semicolon.
            QVERIFY_THROWS_EXCEPTION(ombrix::Erro, LeiaFragmento(pilha, db, TFragmentoSQL("SELECT 1" + de + "; SELECT 2" + de)));
            ombrix::dataset::Dataset exato;
            LeiaFragmento(exato, db, "SELECT " + numero + " AS V" + de);
            QCOMPARE(exato.decimalText(0, 0), QString("12345678901234.56"));

            // Keys of several columns count distinct combinations: (1, 23) and (12, 3) differ.
            auto linha = [&](int a, int b) { return QString("SELECT %1 AS A, %2 AS B%3").arg(a).arg(b).arg(de); };
            const QString pares = "(" + linha(1, 23) + " UNION ALL " + linha(12, 3) + " UNION ALL " + linha(1, 23) +
                                  " UNION ALL " + linha(2, 5) + ") T";
            // The rows (1, 23), (12, 3), (1, 23) and (2, 5) hold three distinct pairs, hence "3".
            QCOMPARE(ida(TFragmentoSQL("(SELECT " + GetFuncaoCOUNT_DISTINCT(d, {"T.A", "T.B"}) + " FROM " + pares + ")"))
                         .toString(),
                     QString("3"));
            // ... and on a sample table, against the count of its distinct rows.
            for (const QStringList &chave : {QStringList{"P.CODCLI", "P.CODFIL"}, QStringList{"P.CODCLI", "P.CODFIL", "P.DATPED"}}) {
                QSqlQuery q(db);
                // Compares the dialect's count with a count of SELECT DISTINCT rows of the same
                // key; the check for more than 10 keeps the equality from passing on a near-empty
                // table.
                const QString sql = "SELECT " + GetFuncaoCOUNT_DISTINCT(d, chave) + " AS N, (SELECT COUNT(*) FROM (SELECT DISTINCT " +
                                    chave.join(", ") + " FROM PEDIDOS P) X) AS M FROM PEDIDOS P";
                EXECUTA(q, sql);
                QVERIFY(q.next());
                QVERIFY(q.value(1).toInt() > 10);
                QCOMPARE(q.value(0).toInt(), q.value(1).toInt());
            }

            // The hour of day as hhmm, compared with bound numbers.
            QSqlQuery horas(db);
            EXECUTA(horas, "SELECT P.DATENT, " + GetFuncaoHORAMINUTO(d, "P.DATENT") +
                                        "AS H FROM PEDIDOS P WHERE P.DATENT IS NOT NULL");
            int linhas = 0, manha = 0;
            while (horas.next()) {
                const QTime t = horas.value(0).toDateTime().time();
                // The server's hhmm must equal hour times 100 plus minute read on the client, e.g.
                // 08:30 gives 830.
                QCOMPARE(horas.value(1).toInt(), t.hour() * 100 + t.minute());
                // Tallies rows from 830 to 1200 with both ends included, as BETWEEN counts them.
                manha += t.hour() * 100 + t.minute() >= 830 && t.hour() * 100 + t.minute() <= 1200;
                ++linhas;
            }
            QVERIFY(linhas > 10);
            QSqlQuery conta(db);
            EXECUTA(conta, "SELECT COUNT(*) FROM PEDIDOS P WHERE " + GetFuncaoHORAMINUTO(d, "P.DATENT") +
                                        "BETWEEN " + V(830) + " AND " + V(1200));
            QVERIFY(conta.next());
            QCOMPARE(conta.value(0).toInt(), manha);
        }
        // Called after the block, so db and every query on it are already destroyed.
        QSqlDatabase::removeDatabase(conn);
    }
};

// Builds a main with a core application and no GUI, enough for the executor's signals and
// QSignalSpy::wait.
QTEST_GUILESS_MAIN(TstFragmentoSQL)
#include "tst_fragmentosql.moc"
