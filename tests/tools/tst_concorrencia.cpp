// Two administrators on one record: the dictionary editor and the user administration refuse
// the second save of a row that the first one changed after it was read ("Registro alterado
// por outro usuário."), and the first change stays; changes to other rows of the same
// definition both stay. On the three servers, over a scratch copy of the sample dictionary.
#include "core/qvuesperabanco.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvdconfi.h"
#include "tools/qvusenha.h"
#include "tools/qvuusuario.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using ombrix::test::Server;
using Rows = TdmQVConfig::Rows;

namespace {
// Runs `sql` as a prepared statement with `valores` bound in order and returns the first column of
// the first row, trimmed. When the statement fails or gives no row, it returns the query's last
// error text instead. A comparison against an expected value then fails with the server's message
// in view.
QString valor(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return q.lastError().text();
    return q.value(0).toString().trimmed();
}

// Scans the rows in order and returns the index of the first one whose `campo`, trimmed, equals
// `valor`. Returns -1 when no row matches, which callers check before using the index.
int acha(const Rows &r, const QString &campo, const QString &valor)
{
    for (int i = 0; i < r.count(); ++i)
        if (r.text(i, campo).trimmed() == valor)
            return i;
    return -1;
}

// The message of a save, empty when it went through.
QString salva(TdmQVConfig &d)
{
    // Only `ombrix::Erro` is turned into its message. Any other exception leaves this helper and
    // fails the test.
    try {
        d.Salva();
    } catch (const ombrix::Erro &e) {
        return e.mensagem();
    }
    return {};
}
} // namespace

class TstConcorrencia : public QObject
{
    Q_OBJECT

private slots:
    // Adds one data row per server. The `_data` slots of the other tests reuse it, so each test
    // runs once for each server.
    void servidores_data() { ombrix::test::umaLinhaPorServidor(); }

    void mendrel_data() { servidores_data(); }
    void mendrel()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("concorrencia"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        // Picks the smallest table code that has rows in both `OX_LAY` and `OX_ARQ`. This gives
        // both the table-row case and the column cases something to edit.
        QString codigo = valor(r.Db, QStringLiteral("SELECT MIN(CODTAB) FROM ") + p + QStringLiteral("OX_LAY WHERE CODTAB IN (SELECT CODTAB FROM ") + p +
                                          QStringLiteral("OX_ARQ)"), {});
        QVERIFY(!codigo.isEmpty());
        // The first and last column names of that table. They must differ so that the "two
        // columns" case edits two distinct rows.
        const QString colunaA = valor(r.Db, QStringLiteral("SELECT MIN(NOMCPO) FROM ") + p + QStringLiteral("OX_LAY WHERE CODTAB = ?"), {codigo});
        const QString colunaB = valor(r.Db, QStringLiteral("SELECT MAX(NOMCPO) FROM ") + p + QStringLiteral("OX_LAY WHERE CODTAB = ?"), {codigo});
        QVERIFY(colunaA != colunaB);

        // `tabela` chooses the row set: ARQ always edits row 0 of `qrArq`; LAY finds the row by
        // `NOMCPO`. `recusado` says whether B's save must be refused.
        struct Caso {
            const char *nome;
            const char *tabela;  // "ARQ" or "LAY"
            QString linhaA, campoA, linhaB, campoB;  // the column row (LAY) each one edits
            bool recusado;
        };
        // The first two cases touch different fields of one row and still expect refusal, so the
        // check is per row rather than per field. The third touches two rows and expects both
        // changes kept.
        const QList<Caso> casos{
            {"the table's row: description, then base filter", "ARQ", {}, QStringLiteral("NOMTAB"), {}, QStringLiteral("FILBAS"), true},
            {"one column: caption, then description", "LAY", colunaA, QStringLiteral("NOMUSU"), colunaA, QStringLiteral("DESCPO"), true},
            {"two columns: both kept", "LAY", colunaA, QStringLiteral("NOMUSU"), colunaB, QStringLiteral("NOMUSU"), false},
        };
        // Numbers the cases so each case writes new values (case 1: "A1" and "B1 = 1"). A value
        // left by an earlier case therefore cannot pass as this case's result.
        int n = 0;
        for (const Caso &c : casos) {
            ++n;
            // Fresh sessions for every case, both entering with the scratch copy's credentials.
            TSessaoFerramenta sa(QStringLiteral("t_conc_a")), sb(QStringLiteral("t_conc_b"));
            sa.SetValores(p, true);
            sb.SetValores(p, true);
            QCOMPARE(sa.Entra(r.Entrada()), TResultadoSenha::Ok);
            QCOMPARE(sb.Entra(r.Entrada()), TResultadoSenha::Ok);
            TdmQVConfig a(sa), b(sb);
            a.AbreTabela(codigo);
            // Both editors read the table before A saves, so B's edit rests on the old read.
            b.AbreTabela(codigo);  // opened before A saves
            const bool arq = QLatin1String(c.tabela) == u"ARQ";
            Rows &ra = arq ? a.qrArq : a.qrLay;
            Rows &rb = arq ? b.qrArq : b.qrLay;
            const int la = arq ? 0 : acha(ra, QStringLiteral("NOMCPO"), c.linhaA);
            const int lb = arq ? 0 : acha(rb, QStringLiteral("NOMCPO"), c.linhaB);
            // A missing column row leaves -1 here and stops the case before `setValue` uses it.
            QVERIFY(la >= 0 && lb >= 0);
            const QString deA = QStringLiteral("A%1").arg(n), deB = QStringLiteral("B%1 = 1").arg(n);
            ra.setValue(la, c.campoA, deA);
            // A must save cleanly, since nothing changed the row after A read it.
            QCOMPARE(salva(a), QString());
            rb.setValue(lb, c.campoB, deB);
            const QString m = salva(b);
            // The physical table is the prefix plus `OX_ARQ` or `OX_LAY`. ARQ rows are keyed by
            // `CODTAB` alone, LAY rows by `CODTAB` and `NOMCPO`.
            const QString tabela = p + QStringLiteral("OX_") + QLatin1String(c.tabela);
            const QString onde = arq ? QStringLiteral(" WHERE CODTAB = ?") : QStringLiteral(" WHERE CODTAB = ? AND NOMCPO = ?");
            const QVariantList chaveA = arq ? QVariantList{codigo} : QVariantList{codigo, c.linhaA};
            const QVariantList chaveB = arq ? QVariantList{codigo} : QVariantList{codigo, c.linhaB};
            // The first change is there in every case.
            QCOMPARE(valor(r.Db, QStringLiteral("SELECT ") + c.campoA + QStringLiteral(" FROM ") + tabela + onde, chaveA), deA);
            // Read straight from the database, so the check does not depend on what B's rows hold
            // in memory.
            const QString deBGravado =
                valor(r.Db, QStringLiteral("SELECT ") + c.campoB + QStringLiteral(" FROM ") + tabela + onde, chaveB);
            if (c.recusado) {
                QVERIFY2(m.contains(QStringLiteral("Registro alterado por outro usuário.")), qPrintable(QString::fromUtf8(c.nome) + QStringLiteral(": ") + m));
                QVERIFY(deBGravado != deB);
            } else {
                QVERIFY2(m.isEmpty(), qPrintable(QString::fromUtf8(c.nome) + QStringLiteral(": ") + m));
                QCOMPARE(deBGravado, deB);
            }
            // B, opened again, sees A's change and saves.
            b.Desfaz();
            b.AbreTabela(codigo);
            // `rb` refers to B's rows, which `AbreTabela` refills, so the row index is looked up
            // again.
            const int lb2 = arq ? 0 : acha(rb, QStringLiteral("NOMCPO"), c.linhaB);
            rb.setValue(lb2, c.campoB, deB);
            QCOMPARE(salva(b), QString());
            // A's value survives unless B wrote the same field of the same row. None of the listed
            // cases does that. For example, case 2 edits `NOMUSU` then `DESCPO`, so `deA` is
            // expected.
            QCOMPARE(valor(r.Db, QStringLiteral("SELECT ") + c.campoA + QStringLiteral(" FROM ") + tabela + onde, chaveA),
                     c.campoA == c.campoB && chaveA == chaveB ? deB : deA);
        }
    }

    // Two user windows on one user: the name changed by one is not reverted by the other's
    // e-mail.
    void pellux_data() { servidores_data(); }
    void pellux()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("concorrencia_usu"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(false), qPrintable(r.Erro));
        // `OX_USU` gets a `SENHA` column in the scratch copy before any user is saved.
        QVERIFY2(r.Roda({QStringLiteral("ALTER TABLE OX_USU ADD SENHA VARCHAR(200)")}), qPrintable(r.Erro));
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        // Collects the messages the code would show, so no dialog waits for an answer.
        ombrix::TestResponder resp;
        // The window's reading of the chosen user.
        const auto escolhe = [&r](const QString &codigo) { return ombrix::test::usuarioEscolhido(r.Db, codigo); };
        // Both windows read user "002" before either saves.
        TEntradaUsuario a = escolhe(QStringLiteral("002")), b = escolhe(QStringLiteral("002"));
        QVERIFY(!a.Apelido.isEmpty());
        a.Nome = QStringLiteral("Nome de A");
        QString erro;
        QVERIFY2(GravaUsuario(r.Db, d, QStringLiteral("001"), a, &erro), qPrintable(erro));
        // A snapshot of every row after A's save, compared after B's refused save.
        const QStringList depoisDeA = ombrix::test::todasAsLinhas(r.Db, QStringLiteral("OX_USU"));
        b.Email = QStringLiteral("b@aurora.example");
        // B's save must fail because A changed the row after B's read. The error must begin with
        // the inclusion problem followed by the concurrency message.
        QVERIFY(!GravaUsuario(r.Db, d, QStringLiteral("001"), b, &erro));
        QVERIFY2(erro.startsWith(QStringLiteral("Problemas inclusão do usuário. \r\nRegistro alterado por outro usuário.")),
                 qPrintable(erro));
        // The refused save left `OX_USU` exactly as A left it.
        QCOMPARE(ombrix::test::todasAsLinhas(r.Db, QStringLiteral("OX_USU")), depoisDeA);
        // Chosen again, B's change goes through and keeps A's name.
        b = escolhe(QStringLiteral("002"));
        b.Email = QStringLiteral("b@aurora.example");
        QVERIFY2(GravaUsuario(r.Db, d, QStringLiteral("001"), b, &erro), qPrintable(erro));
        QCOMPARE(valor(r.Db, QStringLiteral("SELECT NOMUSU FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '002'"), {}),
                 QStringLiteral("Nome de A"));
        QCOMPARE(valor(r.Db, QStringLiteral("SELECT E_MAIL FROM OX_USU WHERE FILUSU = '001' AND CODUSU = '002'"), {}),
                 QStringLiteral("b@aurora.example"));
    }

    // A save locks the rows it writes by their keys, nothing more: a row of another table
    // definition, or of another user, that another session holds locked does not hold it up.
    void outraLinha_data() { servidores_data(); }
    void outraLinha()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::test::Rascunho r(s, QStringLiteral("concorrencia_outra"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(), qPrintable(r.Erro));
        QVERIFY2(r.Roda({QStringLiteral("ALTER TABLE OX_USU ADD SENHA VARCHAR(200)")}), qPrintable(r.Erro));
        const QString p = r.Prefixo;
        const TCodigoDialeto d = ombrix::test::dialectCode(s);
        ombrix::TestResponder resp;
        // A waited lock would fail the save after this limit.
        DefineLimiteEsperaBanco(5);
        // A separate session opens a transaction and updates, without changing them, table row
        // "PRO" and user "003". Those rows stay locked until the rollback.
        TSessaoFerramenta trava(QStringLiteral("t_outra_trava"));
        trava.SetValores(p, false);
        QCOMPARE(trava.Entra(r.Entrada()), TResultadoSenha::Ok);
        QSqlDatabase t = trava.Conexao();
        QVERIFY(t.transaction());
        QVERIFY(QSqlQuery(t).exec(QStringLiteral("UPDATE %1OX_ARQ SET NOMTAB = NOMTAB WHERE CODTAB = 'PRO'").arg(p)));
        QVERIFY(QSqlQuery(t).exec(QStringLiteral("UPDATE %1OX_USU SET NOMUSU = NOMUSU WHERE FILUSU = '001' AND CODUSU = '003'").arg(p)));

        TSessaoFerramenta sessao(QStringLiteral("t_outra_editor"));
        sessao.SetValores(p, true);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        // The editor saves "CLI", a code other than the locked "PRO". It must finish without
        // waiting for that lock.
        TdmQVConfig editor(sessao);
        QElapsedTimer relogio;
        relogio.start();
        try {
            editor.AbreTabela(QStringLiteral("CLI"));
            editor.qrArq.setValue(0, QStringLiteral("NOMTAB"), QStringLiteral("Clientes mudados"));
            editor.Salva();
        } catch (const ombrix::Erro &e) {
            // Releases the held rows before `QFAIL` ends the test.
            t.rollback();
            QFAIL(qPrintable(e.mensagem()));
        }
        QVERIFY2(relogio.elapsed() < 5000, qPrintable(QString::number(relogio.elapsed())));
        editor.Fecha();

        // User "002", while the lock session holds user "003".
        TEntradaUsuario e = ombrix::test::usuarioEscolhido(r.Db, QStringLiteral("002"));
        QVERIFY(!e.Apelido.isEmpty());
        e.Nome = QStringLiteral("Outro nome");
        e.Email = QStringLiteral("b@aurora.example");
        // Pellux's own connection: OX_USU bare, found in the scratch place.
        QString erro;
        relogio.restart();
        // Timed while the transaction is still open, so the save runs against the held locks.
        const bool ok = GravaUsuario(r.Db, d, QStringLiteral("001"), e, &erro);
        const qint64 usuario = relogio.elapsed();
        // Rolls back before the checks, because a failed `QVERIFY2` returns from the test at once.
        t.rollback();
        QVERIFY2(ok, qPrintable(erro));
        QVERIFY2(usuario < 5000, qPrintable(QString::number(usuario)));
        // Restores the default wait limit for whatever runs after this test.
        DefineLimiteEsperaBanco(LimiteEsperaBancoPadrao);
    }
};

QTEST_MAIN(TstConcorrencia)
#include "tst_concorrencia.moc"
