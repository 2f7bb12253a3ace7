// One nickname, one user, on each server, over a scratch copy of the sample's users plus EDU,
// a user of branch 002 who shares BETO's code 003: the login looks users up by nickname, so
// the user administration refuses a nickname another user has (same or other branch, other
// case, other blanks), naming him; a stored user without a password who leaves "Usar senha do
// banco" must type one; the superiors offered to a user are every other user of every branch,
// those sharing his code included. A refusal leaves every row byte for byte as it was; a
// save changes only its own row.
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvusetor.h"
#include "tools/qvuusuario.h"

#include <QSqlQuery>
#include <QtTest>

using ombrix::test::Server;

namespace {
// A new user of the given code and nickname, with a password of the tool's own.
TEntradaUsuario novo(const QString &Codigo, const QString &Apelido)
{
    TEntradaUsuario e;
    e.Codigo = Codigo;
    e.Apelido = Apelido;
    e.Email = QStringLiteral("novo@aurora.example");
    e.Senha = e.Confirmacao = QStringLiteral("Nova#1");
    return e;
}

// A stored user as the window fills him on choosing him.
TEntradaUsuario gravado(const QString &Filial, const QString &Codigo, const QString &Apelido, bool TinhaSenhaBanco)
{
    TEntradaUsuario e;
    e.NovoUsuario = false;
    e.FilialChave = Filial;
    e.CodigoChave = Codigo;
    e.Codigo = Codigo;
    e.Apelido = Apelido;
    e.Email = Apelido.toLower() + QStringLiteral("@aurora.example");
    e.TinhaSenhaBanco = TinhaSenhaBanco;
    e.UsaSenhaBanco = TinhaSenhaBanco;
    e.UsaQVB = true;
    return e;
}

QString superiores(const QList<TSuperior> &l)
{
    QStringList r;
    for (const TSuperior &s : l)
        r << s.Apelido + QLatin1Char('=') + s.Filial + QLatin1Char('/') + s.Codigo;
    return r.join(QLatin1Char(' '));
}
} // namespace

class TstApelido : public QObject
{
    Q_OBJECT

    static QStringList usuarios(QSqlDatabase db, const QString &alemDe = {})
    {
        return ombrix::test::todasAsLinhas(
            db, QStringLiteral("OX_USU"),
            alemDe.isEmpty() ? QString()
                             : QStringLiteral(" WHERE NOT (FILUSU = '%1' AND CODUSU = '%2')").arg(alemDe.left(3), alemDe.mid(4)));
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
        ombrix::test::Rascunho r(s, QStringLiteral("apelido"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(false), qPrintable(r.Erro));
        // Generation A: BETO (001/003) uses the database's password; EDU (002/003) shares
        // his code in another branch.
        QVERIFY2(r.Roda({QStringLiteral("ALTER TABLE OX_USU ADD SENHA VARCHAR(200)"),
                         QStringLiteral("UPDATE OX_USU SET SENHA = 'digest' WHERE CODUSU <> '003'"),
                         QStringLiteral("INSERT INTO OX_USU (FILUSU, CODUSU, APEUSU, NOMUSU, SENHA, USAQVB, EDIQVB, AGEQVB, "
                                        "USAQVC, E_MAIL) VALUES ('002', '003', 'EDU', 'Eduardo Reis', 'digest', 'T', 'F', "
                                        "'F', 'F', 'edu@aurora.example')")}),
                 qPrintable(r.Erro));
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        QSqlDatabase db = r.Db;
        ombrix::TestResponder resp;

        const QString ana = QStringLiteral("ANA - Ana Souza (filial 001, código 002)");
        const QString beto = QStringLiteral("BETO - Roberto Lima (filial 001, código 003)");
        const QString edu = QStringLiteral("EDU - Eduardo Reis (filial 002, código 003)");
        TEntradaUsuario carlaComoEdu = gravado(QStringLiteral("001"), QStringLiteral("004"), QStringLiteral("edu"), false);
        TEntradaUsuario betoSemSenha = gravado(QStringLiteral("001"), QStringLiteral("003"), QStringLiteral("BETO"), true);
        betoSemSenha.UsaSenhaBanco = false;  // unticked, nothing typed
        TEntradaUsuario betoSemSenhaNaJanela = betoSemSenha;
        betoSemSenhaNaJanela.TinhaSenhaBanco = false;  // even if the window forgot it
        TEntradaUsuario betoComSenha = betoSemSenha;
        betoComSenha.Senha = betoComSenha.Confirmacao = QStringLiteral("beto#2");
        struct Caso {
            const char *nome;
            QString filial;  // the branch of a new user
            TEntradaUsuario entrada;
            QString mudou;     // "FIL/COD" of the one row that changes; empty: a refusal
            QString mensagem;  // the refusal's text, in part
        };
        QList<Caso> casos{
            {"same branch", QStringLiteral("001"), novo(QStringLiteral("5"), QStringLiteral("ANA")), {},
             QStringLiteral("O apelido ANA já é usado pelo usuário ") + ana},
            {"other branch", QStringLiteral("002"), novo(QStringLiteral("5"), QStringLiteral("ANA")), {},
             QStringLiteral("O apelido ANA já é usado pelo usuário ") + ana},
            {"other case and blanks", QStringLiteral("002"), novo(QStringLiteral("6"), QStringLiteral(" b eto ")), {},
             QStringLiteral("já é usado pelo usuário ") + beto},
            {"a stored user takes another's", {}, carlaComoEdu, {}, QStringLiteral("já é usado pelo usuário ") + edu},
            {"untick without a password", {}, betoSemSenha, {}, QStringLiteral("Digite a senha do usuário.")},
            {"untick without a password, window unaware", {}, betoSemSenhaNaJanela, {},
             QStringLiteral("Digite a senha do usuário.")},
            {"untick with a password", {}, betoComSenha, QStringLiteral("001/003"), {}},
            {"own nickname kept", {}, gravado(QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("Edu"), false),
             QStringLiteral("002/003"), {}},
            {"a free nickname", QStringLiteral("002"), novo(QStringLiteral("7"), QStringLiteral("Fabi")), QStringLiteral("002/007"), {}},
        };
        // MariaDB's comparison of texts also ignores accents, and the login looks the nickname
        // up with it: a nickname it cannot tell from ANA is refused, naming ANA.
        if (s == Server::MariaDB)
            casos.append({"accent the server ignores", QStringLiteral("001"), novo(QStringLiteral("8"), QStringLiteral("Ána")), {},
                          QStringLiteral("O apelido Ána já é usado pelo usuário ") + ana});
        else
            casos.append({"accent the server tells apart", QStringLiteral("001"), novo(QStringLiteral("8"), QStringLiteral("Ána")),
                          QStringLiteral("001/008"), {}});
        // The window's checks catch the untick first when it knows the user had no password.
        QCOMPARE(ValidaUsuario(betoSemSenha), QStringList{QStringLiteral("Digite a senha do usuário.")});
        for (const Caso &c : casos) {
            const QStringList antes = usuarios(db, c.mudou), todos = usuarios(db);
            QString erro;
            const bool ok = GravaUsuario(db, d, c.filial, c.entrada, &erro);
            QVERIFY2(ok == c.mensagem.isEmpty(), qPrintable(QLatin1String(c.nome) + QStringLiteral(": ") + erro));
            QVERIFY2(erro.contains(c.mensagem), qPrintable(QLatin1String(c.nome) + QStringLiteral(": ") + erro));
            if (!ok)
                QVERIFY2(erro.startsWith(QStringLiteral("Problemas inclusão do usuário. \r\n")),
                         qPrintable(erro));
            QCOMPARE(usuarios(db, c.mudou), antes);
            if (ok)
                QVERIFY(usuarios(db) != todos);
            else
                QCOMPARE(usuarios(db), todos);
        }
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT SENHA FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '003'")) && q.next());
        QCOMPARE(q.value(0).toString(), SenhaArmazenada(QStringLiteral("beto#2")));
        q.finish();

        // Superiors: every other user of every branch, the one sharing the code included.
        const QString todos = superiores(LeSuperiores(db, QStringLiteral("3"), QStringLiteral("002")));
        QVERIFY2(todos.contains(QStringLiteral("BETO=001/003")), qPrintable(todos));
        QVERIFY2(!todos.contains(QStringLiteral("EDU="), Qt::CaseInsensitive), qPrintable(todos));
        QVERIFY2(todos.contains(QStringLiteral("ANA=001/002")) && todos.contains(QStringLiteral("FABI=002/007"), Qt::CaseInsensitive), qPrintable(todos));
        const QString deBeto = superiores(LeSuperiores(db, QStringLiteral("003"), QStringLiteral("001")));
        // (MariaDB keeps a nickname as typed: "Edu")
        QVERIFY2(deBeto.contains(QStringLiteral("EDU=002/003"), Qt::CaseInsensitive) && !deBeto.contains(QStringLiteral("BETO=")),
                 qPrintable(deBeto));
        // A new user: every user but those of code 000.
        QCOMPARE(LeSuperiores(db, QStringLiteral("000")).size(), usuarios(db).size());
    }
};

QTEST_GUILESS_MAIN(TstApelido)
#include "tst_apelido.moc"
