// A user saved by the user administration logs in to the workstation on each server
// (generation A: scrambled SENHA), with the password typed in another case; the scratch
// user is removed at the end. Roles go to database logins on Oracle only: here a user saved
// with "Usar senha do banco" and every right gets none, as each server's catalogue shows.
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvuusuario.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QtTest>

using ombrix::test::Server;

// Each slot runs once per row of its _data slot, one row per server from allServers; the server
// travels through the row as an int and is cast back to Server before use.
class TstPellux : public QObject
{
    Q_OBJECT
private slots:
    void entraNaEstacao_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void entraNaEstacao()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        DefineEdicao(TEdicao::Dravik);
        ombrix::TestResponder r;
        r.printers = {QStringLiteral("PDF")};
        // The connection name carries the row's server number, so each row opens its administrator
        // connection under a name of its own.
        const QString nome = QStringLiteral("t_pellux_%1").arg(servidor);
        QSqlDatabase admin = ombrix::test::abreAdministrador(s, true, nome);
        QVERIFY(admin.isOpen());
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        TEntradaUsuario e;
        // Code and nickname come from the process id modulo 100000: for pid 1234567 the remainder
        // is 34567, giving code "Z34567" and nickname "tz34567", so the scratch user differs
        // between processes unless their ids share that remainder.
        e.Codigo = QStringLiteral("Z") + QString::number(QCoreApplication::applicationPid() % 100000);
        e.Apelido = QStringLiteral("tz") + QString::number(QCoreApplication::applicationPid() % 100000);
        e.Email = QStringLiteral("tz@aurora.example");
        e.Senha = e.Confirmacao = QStringLiteral("Segredo#1");
        e.UsaQVB = e.UsaQVC = true;
        QString erro;
        QVERIFY2(GravaUsuario(admin, d, QStringLiteral("001"), e, &erro), qPrintable(erro));
        {
            QSqlQuery q(admin);
            // The stored SENHA must not hold the typed word in any case, so the check ignores
            // case.
            QVERIFY(q.exec(QStringLiteral("SELECT SENHA, APEUSU FROM OX_USU WHERE CODUSU = '%1'").arg(e.Codigo)) && q.next());
            QVERIFY(!q.value(0).toString().contains(QStringLiteral("Segredo"), Qt::CaseInsensitive));
        }
        // An existing user saved with empty password fields keeps the stored password.
        TEntradaUsuario mesmo = e;
        // mesmo points at the stored row through FilialChave and CodigoChave; ValidaUsuario must
        // accept it with both password fields cleared, and the save must keep the stored password,
        // which the login loop below proves.
        mesmo.NovoUsuario = false;
        mesmo.FilialChave = QStringLiteral("001");
        mesmo.CodigoChave = CodigoUsuario(e.Codigo);
        mesmo.Senha.clear();
        mesmo.Confirmacao.clear();
        QVERIFY(ValidaUsuario(mesmo).isEmpty());
        QVERIFY2(GravaUsuario(admin, d, QStringLiteral("001"), mesmo, &erro), qPrintable(erro));

        const auto p = ombrix::test::serverParams(s);
        // "Outra#1" must fail and "segredo#1", the saved "Segredo#1" typed in another case, must
        // succeed; the check below ties success to the first letter being 's', so only the second
        // login may return Ok.
        for (const QString &senha : {QStringLiteral("Outra#1"), QStringLiteral("segredo#1")}) {
            TSessaoBanco sessao(nome + QStringLiteral("_s"));
            // The GravaConexao hook is replaced by one that only returns true.
            sessao.Ganchos.GravaConexao = [] { return true; };
            const TEntradaLogin l{e.Apelido, senha, ombrix::test::loginKind(s), ombrix::test::servidorFerramenta(s, true),
                                  p.user, p.password, true};
            const auto res = sessao.Autentica(l);
            QVERIFY2((res == TResultadoLogin::Ok) == senha.startsWith(QLatin1Char('s')), qPrintable(sessao.Mensagem()));
        }
        // A second row under the same nickname (written around Pellux, which refuses it):
        // the login names the ambiguity instead of taking either row.
        {
            QSqlQuery q(admin);
            // The extra row uses branch T99, the same code and the nickname in upper case, so two
            // rows now answer to the nickname; the expected message names it in upper case.
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO OX_USU (FILUSU, CODUSU, APEUSU, SENHA, USAQVB) VALUES (?, ?, ?, ?, 'T')")));
            q.addBindValue(QStringLiteral("T99"));
            q.addBindValue(CodigoUsuario(e.Codigo));
            q.addBindValue(e.Apelido.toUpper());
            q.addBindValue(SenhaArmazenada(QStringLiteral("segredo#1")));
            QVERIFY(q.exec());
            TSessaoBanco sessao(nome + QStringLiteral("_ambiguo"));
            sessao.Ganchos.GravaConexao = [] { return true; };
            const TEntradaLogin l{e.Apelido, QStringLiteral("segredo#1"), ombrix::test::loginKind(s),
                                  ombrix::test::servidorFerramenta(s, true), p.user, p.password, true};
            const auto res = sessao.Autentica(l);
            QCOMPARE(res, TResultadoLogin::Erro);
            QCOMPARE(sessao.Mensagem(), QStringLiteral("Há mais de um usuário com o apelido %1. Peça ao administrador que "
                                                       "corrija o cadastro de usuários.")
                                            .arg(e.Apelido.toUpper()));
            // The extra row is removed so the later steps see a single row for the nickname.
            QVERIFY(q.exec(QStringLiteral("DELETE FROM OX_USU WHERE FILUSU = 'T99'")));
        }
        // A second user under the first; the first may then not take the second (nor
        // himself) as superior: the save is refused and nothing changes.
        TEntradaUsuario sub = e;
        // sub is saved with e as its superior, giving the chain e above sub.
        sub.Codigo = QStringLiteral("Y") + QString::number(QCoreApplication::applicationPid() % 100000);
        sub.Apelido = QStringLiteral("ty") + QString::number(QCoreApplication::applicationPid() % 100000);
        sub.FilialSuperior = QStringLiteral("001");
        sub.CodigoSuperior = CodigoUsuario(e.Codigo);
        QVERIFY2(GravaUsuario(admin, d, QStringLiteral("001"), sub, &erro), qPrintable(erro));
        // e first tries to take sub as superior, which would close the chain, then itself; both
        // saves must fail with MensagemCicloSuperior and leave e's CODSUP blank.
        for (const QString &superior : {CodigoUsuario(sub.Codigo), CodigoUsuario(e.Codigo)}) {
            // Copying mesmo makes each attempt an update of e's existing row with empty password
            // fields.
            TEntradaUsuario ciclo = mesmo;
            ciclo.FilialSuperior = QStringLiteral("001");
            ciclo.CodigoSuperior = superior;
            erro.clear();
            QVERIFY(!GravaUsuario(admin, d, QStringLiteral("001"), ciclo, &erro));
            QVERIFY2(erro.contains(MensagemCicloSuperior()), qPrintable(erro));
            QSqlQuery q(admin);
            QVERIFY(q.exec(QStringLiteral("SELECT CODSUP FROM OX_USU WHERE CODUSU = '%1'").arg(CodigoUsuario(e.Codigo))) && q.next());
            QVERIFY(q.value(0).toString().trimmed().isEmpty());
        }
        // sub is removed through its own key fields before e is removed through mesmo.
        TEntradaUsuario subExistente = sub;
        subExistente.FilialChave = QStringLiteral("001");
        subExistente.CodigoChave = CodigoUsuario(sub.Codigo);
        QVERIFY2(ExcluiUsuario(admin, d, subExistente, &erro), qPrintable(erro));
        QVERIFY2(ExcluiUsuario(admin, d, mesmo, &erro), qPrintable(erro));
    }
    // Reuses the per-server rows of entraNaEstacao.
    void semPapeisNoCatalogo_data() { entraNaEstacao_data(); }
    void semPapeisNoCatalogo()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        DefineEdicao(TEdicao::Dravik);
        ombrix::TestResponder r;
        const QString nome = QStringLiteral("t_pellux_papeis_%1").arg(servidor);
        QSqlDatabase admin = ombrix::test::abreAdministrador(s, true, nome);
        QVERIFY(admin.isOpen());
        const QString pid = QString::number(QCoreApplication::applicationPid() % 100000);
        const QString login = QStringLiteral("TW") + pid;
        // roda only reports whether the statement ran; its result is ignored where a failure is
        // harmless, such as a role left from an earlier run.
        auto roda = [&](const QString &sql) {
            QSqlQuery q(admin);
            return q.exec(sql);
        };
        // The roles exist and the nickname is a database login, so a GRANT would succeed.
        for (const char *papel : {"QUORVIA_BASICO", "QUORVIA_AGENDA_TAREFAS", "QUORVIA_CONFIG_METADADOS"}) {
            // MariaDB accepts IF NOT EXISTS, so only there is the role creation checked.
            if (s == Server::MariaDB)
                QVERIFY(roda(QStringLiteral("CREATE ROLE IF NOT EXISTS ") + QLatin1String(papel)));
            else
                roda(QStringLiteral("CREATE ROLE ") + QLatin1String(papel)); // may exist from an earlier run
        }
        // The nickname becomes a database login on PostgreSQL and MariaDB; on the remaining server
        // no login is created here.
        if (s == Server::PostgreSQL)
            QVERIFY(roda(QStringLiteral("CREATE ROLE ") + login + QStringLiteral(" LOGIN")));
        else if (s == Server::MariaDB)
            QVERIFY(roda(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'x'").arg(login)));
        QString consulta;
        // Each query counts memberships of roles whose names start with QUORVIA held by the login,
        // comparing names in upper case; the default branch counts RDB$USER_PRIVILEGES rows with
        // privilege 'M' on such a name.
        switch (s) {
        case Server::PostgreSQL:
            consulta = QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid "
                                      "JOIN pg_roles u ON u.oid = m.member WHERE upper(r.rolname) LIKE 'QUORVIA%' "
                                      "AND upper(u.rolname) = upper(?)");
            break;
        case Server::MariaDB:
            consulta = QStringLiteral("SELECT count(*) FROM mysql.roles_mapping WHERE upper(Role) LIKE 'QUORVIA%' "
                                      "AND upper(User) = upper(?)");
            break;
        default:
            consulta = QStringLiteral("SELECT count(*) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME STARTING WITH "
                                      "'QUORVIA' AND RDB$PRIVILEGE = 'M' AND upper(RDB$USER) = upper(?)");
            break;
        }
        // A query that fails to run or returns no row gives -1, so it is not mistaken for zero
        // grants.
        auto concedidos = [&] {
            QSqlQuery q(admin);
            q.prepare(consulta);
            q.addBindValue(login);
            return q.exec() && q.next() ? q.value(0).toInt() : -1;
        };

        TEntradaUsuario e;
        e.Codigo = QStringLiteral("W") + pid;
        e.Apelido = login;
        e.Email = QStringLiteral("tw@aurora.example");
        // The user asks for the database password and every right, yet the count afterwards must
        // be 0.
        e.UsaSenhaBanco = true;
        e.UsaQVB = e.AgeQVB = e.UsaQVC = e.EdiQVB = true;
        QString erro;
        const bool gravou = GravaUsuario(admin, ombrix::test::dialectCode(s), QStringLiteral("001"), e, &erro);
        const int depois = concedidos();

        // The same catalogue query sees a grant made by hand.
        const QString para = s == Server::MariaDB ? QStringLiteral("'%1'@'%'").arg(login) : login;
        const bool concedeu = roda(QStringLiteral("GRANT QUORVIA_BASICO TO ") + para);
        // A hand grant must raise the same count to 1, which shows that the 0 after the save comes
        // from no grant being made and not from a query that cannot see grants.
        const int controle = concedidos();
        roda(QStringLiteral("REVOKE QUORVIA_BASICO FROM ") + para);

        QString erroExclusao;
        e.FilialChave = QStringLiteral("001");
        e.CodigoChave = CodigoUsuario(e.Codigo);
        const bool excluiu = ExcluiUsuario(admin, ombrix::test::dialectCode(s), e, &erroExclusao);
        // The user, its login and the hand grant are all undone before any result is checked,
        // because a failing QVERIFY or QCOMPARE returns from the slot at once and would leave them
        // behind.
        if (s == Server::PostgreSQL)
            roda(QStringLiteral("DROP ROLE ") + login);
        else if (s == Server::MariaDB)
            roda(QStringLiteral("DROP USER '%1'@'%'").arg(login));

        QVERIFY2(gravou, qPrintable(erro));
        QCOMPARE(depois, 0);
        QVERIFY(concedeu);
        QCOMPARE(controle, 1);
        QVERIFY2(excluiu, qPrintable(erroExclusao));
    }
};

// The test runs without a GUI application.
QTEST_GUILESS_MAIN(TstPellux)
#include "tst_pellux.moc"
