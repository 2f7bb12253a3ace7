// The run of a built statement on the real servers: rows with the "Selecionados" text,
// the query-log record and the last statement written with literals; an empty result; a
// server error; the session table replayed on the worker's connection; a cancel on
// PostgreSQL and MariaDB that leaves the session usable.
#include "core/qvufnger_alteracoes.h"
#include "core/qvulogconsulta.h"
#include "core/qvusessao.h"
#include "core/qvuultimasql.h"
#include "platform/dataset/dataset.h"
#include "query/qvuexecucao.h"
#include "tests/common/testdb.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

using ombrix::dataset::Dataset;
using ombrix::test::Server;

namespace {

// The name holds a quote. It is bound as a value and also compared to the literal 'O''Brien', so
// the row condition holds only if the bound text reaches the server unchanged. The literal form of
// the statement has to double the quote to match.
const QString Nome = QStringLiteral("O'Brien");

// Numbers 1 to 5 above a bound limit, with a bound text compared to its literal.
TFragmentoSQL numerosAcimaDe(Server s, const QVariant &Limite)
{
    // Each server gets its own 1-to-5 row source and the name of its number column. The where
    // clause is appended after a CR-LF, so it filters that column. A Server value outside the
    // three cases leaves both strings empty.
    QString origem, coluna;
    switch (s) {
    case Server::PostgreSQL:
        origem = QStringLiteral("SELECT g AS COLUNA1 FROM generate_series(1, 5) g");
        coluna = QStringLiteral("g");
        break;
    case Server::MariaDB:
        origem = QStringLiteral("SELECT seq AS COLUNA1 FROM seq_1_to_5");
        coluna = QStringLiteral("seq");
        break;
    case Server::Firebird:
        origem = QStringLiteral("WITH RECURSIVE G (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM G "
                                "WHERE N < 5) SELECT N AS COLUNA1 FROM G");
        coluna = QStringLiteral("N");
        break;
    }
    // Worked through with Limite 2: the rows 3, 4 and 5 remain, so executa expects 3 rows. With 99
    // no row remains, and with 3 the rows 4 and 5 remain. The second bound value always equals its
    // literal, so it never removes a row.
    return TFragmentoSQL(origem + QStringLiteral("\r\nwhere ") + coluna + QStringLiteral(" > ")) +
           TFragmentoSQL::Valor(Limite) + TFragmentoSQL(QStringLiteral(" and ")) + TFragmentoSQL::Valor(Nome) +
           TFragmentoSQL(QStringLiteral(" = 'O''Brien' order by ") + coluna);
}

} // namespace

class TstExecucao : public QObject
{
    Q_OBJECT

    struct Sessao {
        // ctx is given the addresses of the members below in the constructor. A copied or moved
        // Sessao would keep pointers into the object it came from.
        TContextoSessao ctx;
        TMensageiroGravador mensagens;
        TFlags flags;
        Dataset ds;
        explicit Sessao(Server s)
        {
            ctx.Dialeto = &DialetoSQL(ombrix::test::dialectCode(s));
            ctx.Mensagens = &mensagens;
            ctx.Flags = &flags;
        }
        // Each call builds a fresh request on the same context, recorder and dataset. Successive
        // runs in one test therefore share messages and results. The fixed name is what executa
        // expects to find in the query log.
        TExecucaoConsulta execucao(const QSqlDatabase &db, const TFragmentoSQL &sql)
        {
            TExecucaoConsulta e;
            e.Contexto = &ctx;
            e.Conexao = db;
            e.Resultado = &ds;
            e.Sql = sql;
            e.NomeConsulta = QStringLiteral("Vendas X Recebimentos");
            return e;
        }
    };

    // Runs `e` with an opener that cancels once `rodando(id)` says the worker's
    // statement is on the server.
    TResultadoExecucao executaCancelando(TExecucaoConsulta e, std::function<bool(const QString &Id)> rodando,
                                         bool *cancelou)
    {
        // The opener waits on the query through AbreConsultaAguardando and attaches a poller to
        // the executor. The timer is parented to ex, so it is destroyed with the executor. The
        // inner lambda copies rodando and the cancelou pointer.
        e.Abre = [&](Dataset &d, const TPedidoConsulta &p) {
            return AbreConsultaAguardando(d, p, [&](TExecutorConsulta &ex) {
                auto *timer = new QTimer(&ex);
                timer->setInterval(50);
                // Every 50 ms the poll skips until the executor reports a session id and rodando
                // confirms the statement is running under that id. Only then does it cancel.
                connect(timer, &QTimer::timeout, timer, [&ex, timer, rodando, cancelou]() {
                    const QString id = ex.idSessao();
                    if (id.isEmpty() || !rodando(id))
                        return;
                    // The timer stops before the cancel, so a later tick cannot issue a second
                    // cancel. cancelou records what ex.cancel() returned.
                    timer->stop();
                    *cancelou = ex.cancel();
                });
                timer->start();
            });
        };
        return ExecuteConsulta(e);
    }

private slots:
    void servidores_data()
    {
        // One row per server from allServers, named after the server. executa,
        // tabelaDeSessaoNoTrabalhador and their _data slots reuse this list.
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }

    // Rows: the text, the record, the flags and the last statement; then an empty result
    // and a server error on the same session.
    void executa_data() { servidores_data(); }
    void executa()
    {
        QFETCH(Server, servidor);
        // The connection name joins the test's prefix and the server name, so each test and server
        // pair gets its own name.
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("execucao_") + ombrix::test::serverName(servidor));
        Sessao s(servidor);
        // A filter is set before the run: text "1 = 0", filtered on. After the run the test checks
        // that both were cleared.
        QVERIFY(s.ds.setFilterText(QStringLiteral("1 = 0")));
        s.ds.setFiltered(true);
        const TFragmentoSQL sql = numerosAcimaDe(servidor, 2);
        TExecucaoConsulta e = s.execucao(db, sql);
        // One ignored caption is given. The run must then record exactly one information message,
        // equal to TextoCamposIgnorados for that caption.
        e.CamposIgnorados = {QStringLiteral("Cliente")};
        int gravou = 0;
        // Counts the calls to the query-log hook. The count must stay 1 after the empty run and
        // the failing run below.
        e.GravaLogConsulta = [&] { ++gravou; };

        TAlteracoes alteracoes;
        e.Alteracoes = &alteracoes;
        const TResultadoExecucao r = ExecuteConsulta(e);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        QCOMPARE(r.Linhas, 3);
        QCOMPARE(s.ds.recordCount(), 3);
        // The text must be "Selecionados 3 em" followed by a two-digit hh:mm:ss time, and nothing
        // after it.
        QVERIFY2(QRegularExpression(QStringLiteral("^Selecionados 3 em \\d\\d:\\d\\d:\\d\\d$")).match(r.Selecionados).hasMatch(),
                 qPrintable(r.Selecionados));
        // The statement with its bound values written as literals. With the limit 2 it contains ">
        // 2 and 'O''Brien' = 'O''Brien'". The result, UltimaSQL and the log record must all hold
        // exactly this text.
        const QString literal = sql.Literal(s.ctx);
        QVERIFY(literal.contains(QStringLiteral("> 2 and 'O''Brien' = 'O''Brien'")));
        QCOMPARE(r.SqlLiteral, literal);
        QCOMPARE(UltimaSQL::Texto(), literal);
        const TLogConsulta &log = LogConsulta();
        QCOMPARE(log.Nome, QStringLiteral("Vendas X Recebimentos"));
        QCOMPARE(log.Linhas, 3);
        QCOMPARE(log.Sql, literal);
        // The record's time must fall within the last minute.
        QVERIFY(log.DataHora.secsTo(QDateTime::currentDateTime()) < 60);
        QVERIFY(log.Mensagens.isEmpty() && log.Observacoes.isEmpty());
        QCOMPARE(gravou, 1);
        QVERIFY(alteracoes.Resultado);  // a new result
        QVERIFY(!s.ds.filtered() && s.ds.filterText().isEmpty());
        QCOMPARE(s.mensagens.Textos(TTipoMensagem::Informacao), QStringList{TextoCamposIgnorados({QStringLiteral("Cliente")})});
        QCOMPARE(s.mensagens.Registros.size(), 1);

        // Empty: the warning, no record, no query log.
        s.mensagens.Registros.clear();
        // With limit 99 nothing is selected. Ok is false but Aberto is true, and the warning is
        // given. The hook count stays 1 and the log still holds the earlier 3-row record.
        const TResultadoExecucao vazio = ExecuteConsulta(s.execucao(db, numerosAcimaDe(servidor, 99)));
        QVERIFY(!vazio.Ok);
        QVERIFY(vazio.Aberto);
        QCOMPARE(s.mensagens.Textos(TTipoMensagem::Aviso), QStringList{QStringLiteral("Esta pesquisa não encontrou dado algum.")});
        QCOMPARE(gravou, 1);
        QCOMPARE(LogConsulta().Linhas, 3);

        // A server error: the message, the dataset closed.
        s.mensagens.Registros.clear();
        // The table does not exist, so the server refuses the statement. Erro must start with the
        // fixed prefix and be longer than it, which means the server's own text follows. The
        // dataset ends closed.
        const TResultadoExecucao erro = ExecuteConsulta(s.execucao(db, TFragmentoSQL("SELECT X FROM OX_TABELA_QUE_NAO_EXISTE")));
        QVERIFY(!erro.Ok && !erro.Aberto && !erro.Cancelado);
        QVERIFY2(erro.Erro.startsWith(QStringLiteral("Não foi possível buscar os dados:\r\n")), qPrintable(erro.Erro));
        QVERIFY(erro.Erro.size() > QStringLiteral("Não foi possível buscar os dados:\r\n").size());
        QCOMPARE(s.mensagens.Textos(TTipoMensagem::Erro), QStringList{erro.Erro});
        QVERIFY(!s.ds.isActive());
    }

    // The worker's own connection sees the user in the session table.
    void tabelaDeSessaoNoTrabalhador_data() { servidores_data(); }
    void tabelaDeSessaoNoTrabalhador()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("sessao_") + ombrix::test::serverName(servidor));
        Sessao s(servidor);
        // The statement reads TMP_UID in the same run that prepares the session. It returns a row
        // only if PreparaSessao ran on the connection the statement uses.
        TExecucaoConsulta e = s.execucao(db, TFragmentoSQL("SELECT APEUSU FROM TMP_UID"));
        const TCodigoDialeto d = s.ctx.codigo();
        // The dialect code is captured by value. RegistraUsuarioTmpUID gets the connection handed
        // to the hook.
        e.PreparaSessao = [d](QSqlDatabase &c, QString *erro) {
            return TSessaoBanco::RegistraUsuarioTmpUID(c, d, QStringLiteral("analista"), erro);
        };
        const TResultadoExecucao r = ExecuteConsulta(e);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        QCOMPARE(s.ds.recordCount(), 1);
        // The user is registered as "analista" and read back as "ANALISTA", compared after
        // trimming.
        QCOMPARE(s.ds.value(0, QStringLiteral("APEUSU")).toString().trimmed(), QStringLiteral("ANALISTA"));
    }

    // A long statement cancelled once it runs: the cancel text, and the session goes on.
    void cancela_data()
    {
        QTest::addColumn<Server>("servidor");
        QTest::addColumn<QString>("dormir");
        QTest::addColumn<QString>("rodando");
        // Each row pairs a two-minute sleep with a probe. The probe returns a row only while the
        // session with the bound id is in that server's sleep.
        QTest::newRow("PostgreSQL") << Server::PostgreSQL << QStringLiteral("SELECT pg_sleep(120) AS ESPERA")
                                    << QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ? AND state = "
                                                      "'active' AND wait_event = 'PgSleep'");
        QTest::newRow("MariaDB") << Server::MariaDB << QStringLiteral("SELECT SLEEP(120) AS ESPERA")
                                 << QStringLiteral("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = ? AND "
                                                   "STATE = 'User sleep'");
    }
    void cancela()
    {
        QFETCH(Server, servidor);
        QFETCH(QString, dormir);
        QFETCH(QString, rodando);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("cancela_") + ombrix::test::serverName(servidor));
        Sessao s(servidor);
        bool cancelou = false;
        QString sessao;
        // The probe remembers the last id it was asked about, so the same session can be probed
        // again after the run. It runs on db, and the id is bound as a number.
        const auto executando = [&](const QString &id) {
            sessao = id;
            QSqlQuery q(db);
            q.prepare(rodando);
            q.addBindValue(id.toLongLong());
            return q.exec() && q.next();
        };
        const TResultadoExecucao r = executaCancelando(s.execucao(db, TFragmentoSQL(dormir)), executando, &cancelou);
        QVERIFY(cancelou);
        // A cancelled run is neither Ok nor open. Its Erro text is checked below.
        QVERIFY(r.Cancelado && !r.Ok && !r.Aberto);
        // The statement sleeps two minutes: the server no longer runs it, the cancel stopped it.
        QVERIFY(!sessao.isEmpty());
        // The probe is retried for up to 10 seconds until the session no longer shows the sleep.
        // The sleep is two minutes, so it can only have ended early because of the cancel.
        QTRY_VERIFY_WITH_TIMEOUT(!executando(sessao), 10000);
        QCOMPARE(r.Erro, QStringLiteral("A consulta ao banco de dados foi cancelada!"));
        QCOMPARE(s.mensagens.Textos(TTipoMensagem::Erro), QStringList{r.Erro});
        QVERIFY(!s.ds.isActive());

        // Limit 3 leaves the rows 4 and 5. A plain query on db must also still work after the
        // cancel.
        const TResultadoExecucao depois = ExecuteConsulta(s.execucao(db, numerosAcimaDe(servidor, 3)));
        QVERIFY2(depois.Ok, qPrintable(depois.Erro));
        QCOMPARE(depois.Linhas, 2);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT 41 + 1")) && q.next());
        QCOMPARE(q.value(0).toInt(), 42);
    }

    void camposIgnorados_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("texto");
        // No caption gives an empty text. One caption gives the singular sentence. Two give the
        // plural sentence, with the captions joined by ", " after a blank line.
        QTest::newRow("nenhum") << QStringList{} << QString();
        QTest::newRow("um") << QStringList{QStringLiteral("Cliente")}
                            << QStringLiteral("O campo \"Cliente\" foi selecionado mas não foi usado no agrupamento e "
                                              "também não é totalizável.Este campo será ignorado.");
        QTest::newRow("dois") << QStringList{QStringLiteral("Cliente"), QStringLiteral("Cidade")}
                              << QStringLiteral("Há campos que foram selecionados mas não foram usados no agrupamento "
                                                "e também não são totalizáveis. Estes campos serão ignorados. São "
                                                "eles: \r\n\r\nCliente, Cidade");
    }
    void camposIgnorados()
    {
        QFETCH(QStringList, captions);
        QFETCH(QString, texto);
        QCOMPARE(TextoCamposIgnorados(captions), texto);
    }
};

QTEST_MAIN(TstExecucao)
#include "tst_execucao.moc"
