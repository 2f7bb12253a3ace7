// The mail queue on each server: the mail number, the bodies, the attachment rows in the
// mail's transaction, texts stored as given.
#include "apoiotarefas.h"
#include "tasks/qvuenviaemail.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QtTest>

using ombrix::test::Server;

class TstFilaEmail : public QObject
{
    Q_OBJECT

    static int conta(QSqlDatabase &db, const QString &Tabela, const QString &Coluna, const QString &Valor)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + Tabela + QStringLiteral(" WHERE ") + Coluna +
                  QStringLiteral(" = ?"));
        q.addBindValue(Valor);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void sequencia_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("42") << QVariant(42) << "        42";
        QTest::newRow("vazio") << QVariant() << "         1";
        QTest::newRow("texto") << QVariant(QStringLiteral(" 7 ")) << "         7";
        QTest::newRow("decimal do máximo") << QVariant(43.0) << "        43";
    }
    void sequencia()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, texto);
        QCOMPARE(SequenciaEmail(valor), texto);
    }

    void corpos()
    {
        TEmailTarefa e;
        e.Assunto = QStringLiteral("Relatório decisor: X");
        QCOMPARE(CorpoEmail(e), CorpoEmailCuboSemAnexos());
        e.Assunto = QStringLiteral("Consulta: X");
        QCOMPARE(CorpoEmail(e), CorpoEmailAnexos());
        e.Link = QStringLiteral("::LINK::/pub/a b.pdf");
        e.Anexos = QStringList{QStringLiteral("/pub/a b 0001.pdf")};
        QCOMPARE(CorpoEmail(e), QStringLiteral("Segue link do(s) arquivo(s) gerado(s) via Agendador de Tarefas: <BR>"
                                               "<BR> <a href = /pub/a%20b%200001.pdf>/pub/a b 0001.pdf</a>"));
        QVERIFY(ComandoSequenciaEmail(ContextoDoDialeto(TCodigoDialeto::Outro)).isEmpty());
        QCOMPARE(ComandoSequenciaEmail(ContextoDoDialeto(TCodigoDialeto::Oracle)),
                 QStringLiteral("SELECT SQMAI.NEXTVAL SEQUEN, CODLOJ CODFIL FROM OX_IDF"));
    }

    void servidores_data()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }

    // A mail with two attachments: one OX_MAI row, two OX_ANX rows with its number; the
    // apostrophe of the subject and the backslash of a path stored as they are.
    void comAnexos_data() { servidores_data(); }
    void comAnexos()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("fila_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        TEmailTarefa e;
        e.Arquivo = QStringLiteral("/tmp/V.PDF");
        e.Destinatarios = QStringLiteral("a@x;b@x");
        e.Remetente = QStringLiteral("ana@x");
        e.Assunto = tituloUnico(QStringLiteral("Relatório: D'Ávila"));
        e.Anexos = QStringList{QStringLiteral("Emails/2026/12/13/V.PDF.cps"), QStringLiteral("Emails\\2026\\V 2.PDF")};
        const QString seq = EnfileiraEmail(db, ctx, e);
        QCOMPARE(seq.size(), 10);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT SEQUEN, MAI_TO, MAI_FR, TEXTOS, EXCLUI, TIPMSG FROM OX_MAI WHERE ASSUNT = ?"));
        q.addBindValue(e.Assunto);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), seq);
        QCOMPARE(q.value(1).toString(), e.Destinatarios);
        QCOMPARE(q.value(3).toString(), CorpoEmailAnexos());
        QCOMPARE(q.value(4).toString(), QStringLiteral("T"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("H"));
        QSqlQuery a(db);
        a.prepare(QStringLiteral("SELECT NOMANX, ANEXO FROM OX_ANX WHERE SEQMAI = ? ORDER BY NOMANX"));
        a.addBindValue(seq);
        QVERIFY(a.exec());
        QStringList linhas;
        while (a.next())
            linhas << a.value(0).toString() + QLatin1Char('|') + a.value(1).toString();
        QCOMPARE(linhas, (QStringList{"V 2.PDF|Emails\\2026\\V 2.PDF", "V.PDF.cps|Emails/2026/12/13/V.PDF.cps"}));
    }

    // An error mail (no file, no list) never has attachment rows; an attachment that the
    // table refuses takes the mail with it.
    void erroEAtomicidade_data() { servidores_data(); }
    void erroEAtomicidade()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("filaerro_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        TEmailTarefa erro;
        erro.Destinatarios = QStringLiteral("suporte@x");
        erro.Assunto = tituloUnico(QStringLiteral("Erro: Exportando decisor"));
        erro.Link = QStringLiteral("texto do erro");
        const QString seq = EnfileiraEmail(db, ctx, erro);
        QCOMPARE(conta(db, QStringLiteral("OX_MAI"), QStringLiteral("ASSUNT"), erro.Assunto), 1);
        QCOMPARE(conta(db, QStringLiteral("OX_ANX"), QStringLiteral("SEQMAI"), seq), 0);

        TEmailTarefa e;
        e.Arquivo = QStringLiteral("/tmp/V.PDF");
        e.Assunto = tituloUnico(QStringLiteral("Consulta: longa"));
        e.Anexos = QStringList{QStringLiteral("ok.pdf"), QStringLiteral("x").repeated(400)};
        QVERIFY(!EnvieEmail(db, ctx, e));
        QCOMPARE(conta(db, QStringLiteral("OX_MAI"), QStringLiteral("ASSUNT"), e.Assunto), 0);
    }
};

QTEST_GUILESS_MAIN(TstFilaEmail)
#include "tst_filaemail.moc"
