// Saving and deleting users touches only the row that was chosen, on each server, over a
// scratch copy of the sample's users: the stored key decides the row, never the code field;
// a save or a delete that would touch another row, or none, is refused with its message and
// every row stays byte for byte as it was. A sector its users belong to is not deleted.
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvusetor.h"
#include "tools/qvuusuario.h"

#include <QSqlQuery>
#include <QtTest>

using ombrix::test::Server;

class TstChaveUsuario : public QObject
{
    Q_OBJECT

    static QStringList usuarios(QSqlDatabase db, const QString &alem = {})
    {
        return ombrix::test::todasAsLinhas(db, QStringLiteral("OX_USU"),
                                           alem.isEmpty() ? QString() : QStringLiteral(" WHERE CODUSU <> '%1'").arg(alem));
    }

private slots:
    void casos_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void casos()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("chaveusu"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(false), qPrintable(r.Erro));
        QVERIFY2(r.Roda({QStringLiteral("ALTER TABLE OX_USU ADD SENHA VARCHAR(200)"),
                         QStringLiteral("UPDATE OX_USU SET SENHA = 'digest' WHERE CODUSU <> '003'")}),
                 qPrintable(r.Erro));
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        QSqlDatabase db = r.Db;
        ombrix::TestResponder resp;

        // BETO (003) as the window fills him: his stored key, the code field as typed.
        const auto beto = [](const QString &codigo) {
            TEntradaUsuario e;
            e.NovoUsuario = false;
            e.FilialChave = QStringLiteral("001");
            e.CodigoChave = QStringLiteral("003");
            e.Codigo = codigo;
            e.Apelido = QStringLiteral("BETO");
            e.Nome = QStringLiteral("Roberto Lima Jr.");
            e.Email = QStringLiteral("beto@aurora.example");
            e.UsaSenhaBanco = true;
            e.UsaQVB = true;
            e.FilialSuperior = QStringLiteral("001");
            e.CodigoSuperior = QStringLiteral("002");
            e.Setor = 1;
            return e;
        };
        struct Caso {
            const char *nome;
            TEntradaUsuario entrada;
            bool grava;       // save (else delete)
            QString mudou;    // the one code whose row changes; empty: a refusal
            QString mensagem; // the refusal's text, in part
        };
        TEntradaUsuario novoComCodigoDeOutro;
        novoComCodigoDeOutro.Codigo = QStringLiteral("4");
        novoComCodigoDeOutro.Apelido = QStringLiteral("DANI");
        novoComCodigoDeOutro.Email = QStringLiteral("dani@aurora.example");
        novoComCodigoDeOutro.UsaSenhaBanco = true;
        TEntradaUsuario sumiu = beto(QStringLiteral("099"));
        sumiu.CodigoChave = QStringLiteral("099");
        TEntradaUsuario carlaComOutroCodigo;
        carlaComOutroCodigo.FilialChave = QStringLiteral("001");
        carlaComOutroCodigo.CodigoChave = QStringLiteral("004");
        carlaComOutroCodigo.Codigo = QStringLiteral("002");  // typed over CARLA's code before Exclui
        TEntradaUsuario ana;
        ana.FilialChave = QStringLiteral("001");
        ana.CodigoChave = QStringLiteral("002");
        ana.Codigo = QStringLiteral("002");
        const QList<Caso> casos{
            {"refusal: another user's code", beto(QStringLiteral("004")), true, {},
             QStringLiteral("O código de um usuário já gravado não pode ser alterado (003 para 004)")},
            {"refusal: a new code", beto(QStringLiteral("99")), true, {},
             QStringLiteral("O código de um usuário já gravado não pode ser alterado (003 para 099)")},
            {"refusal: the user is gone", sumiu, true, {}, QStringLiteral("O usuário de código 099 não foi encontrado")},
            {"refusal: new user on a used code", novoComCodigoDeOutro, true, {},
             QStringLiteral("Já existe o usuário CARLA com o código 004")},
            {"refusal: delete a superior", ana, false, {},
             QStringLiteral("O usuário ANA é citado por outros registros e não foi excluído:\r\nSuperior de: BETO, CARLA")},
            {"code unchanged", beto(QStringLiteral("3")), true, QStringLiteral("003"), {}},
            {"delete after typing another code", carlaComOutroCodigo, false, QStringLiteral("004"), {}},
        };
        for (const Caso &c : casos) {
            const QStringList antes = usuarios(db, c.mudou), todos = usuarios(db);
            QString erro;
            const bool ok = c.grava ? GravaUsuario(db, d, QStringLiteral("001"), c.entrada, &erro)
                                    : ExcluiUsuario(db, d, c.entrada, &erro);
            QVERIFY2(ok == c.mensagem.isEmpty(), qPrintable(QLatin1String(c.nome) + QStringLiteral(": ") + erro));
            QVERIFY2(erro.contains(c.mensagem), qPrintable(QLatin1String(c.nome) + QStringLiteral(": ") + erro));
            if (!ok)
                // a new user and a change share the one title
                QVERIFY2(erro.startsWith(c.grava ? QStringLiteral("Problemas inclusão do usuário. \r\n")
                                                 : QStringLiteral("Problemas na exclusão do usuário.\r\n")),
                         qPrintable(erro));
            QCOMPARE(usuarios(db, c.mudou), antes);
            if (ok)
                QVERIFY(usuarios(db) != todos);
            else
                QCOMPARE(usuarios(db), todos);
        }
        // The saved row is BETO's still, with what was typed.
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT APEUSU, NOMUSU FROM OX_USU WHERE CODUSU = '003'")) && q.next());
        QCOMPARE(q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed(),
                 QStringLiteral("BETO|Roberto Lima Jr."));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM OX_USU WHERE CODUSU = '004'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        q.finish();
        // A sector that users belong to is not deleted: they are named.
        const QStringList setores = ombrix::test::todasAsLinhas(db, QStringLiteral("TD_SET"));
        QString erro;
        QVERIFY(!ExcluiSetor(db, 1, &erro));
        QVERIFY2(erro.contains(QStringLiteral("ANA, BETO")), qPrintable(erro));
        QCOMPARE(ombrix::test::todasAsLinhas(db, QStringLiteral("TD_SET")), setores);
    }
};

QTEST_GUILESS_MAIN(TstChaveUsuario)
#include "tst_chaveusuario.moc"
