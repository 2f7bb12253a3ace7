// The mail queue on each server: the mail number, the bodies, the attachment rows in the
// mail's transaction, texts stored as given.
#include "apoiotarefas.h"
#include "tasks/qvuenviaemail.h"
#include "platform/erro.h"
#include "tests/common/espera.h"
#include "tests/common/testdb.h"
#include "tests/common/trava.h"

#include <QSqlError>
#include <QSet>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>
#include <QtTest>

using ombrix::test::Server;

// Qt Test fixture for the mail queue: each private slot is one test, and a slot ending in _data
// fills the rows that the slot of the same name runs once each.
class TstFilaEmail : public QObject
{
    Q_OBJECT

    static int conta(QSqlDatabase &db, const QString &Tabela, const QString &Coluna, const QString &Valor)
    {
        // Table and column are pasted into the SQL text and only the value is bound, so only
        // identifiers written in these tests go there.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + Tabela + QStringLiteral(" WHERE ") + Coluna +
                  QStringLiteral(" = ?"));
        q.addBindValue(Valor);
        // Gives -1 when the query fails or returns no row, so a check expecting 0 or 1 fails
        // instead of passing on a database error.
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    // Expected numbers are ten characters wide, right-aligned with spaces: 42 becomes eight spaces
    // then "42"; a null value starts the count at 1; text is trimmed before use; 43.0 loses its
    // decimals.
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

    // The subject picks the body: "Relatório decisor:" gives the body without attachments,
    // "Consulta:" the attachments body, and with attachments set each one is listed as a link
    // whose href has spaces as %20 while the shown text keeps them.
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
        // Dialect Outro has no sequence command, while Oracle draws the number from SQMAI and the
        // branch code from OX_IDF in one query.
        QVERIFY(ComandoSequenciaEmail(ContextoDoDialeto(TCodigoDialeto::Outro)).isEmpty());
        QCOMPARE(ComandoSequenciaEmail(ContextoDoDialeto(TCodigoDialeto::Oracle)),
                 QStringLiteral("SELECT SQMAI.NEXTVAL SEQUEN, CODLOJ CODFIL FROM OX_IDF"));
    }

    // One row per server, named by serverName; the per-server tests reuse this through their own
    // _data slots.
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
        // Opens a connection under a name per server, or skips this row when that server cannot be
        // reached.
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("fila_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        TEmailTarefa e;
        e.Arquivo = QStringLiteral("/tmp/V.PDF");
        e.Destinatarios = QStringLiteral("a@x;b@x");
        e.Remetente = QStringLiteral("ana@x");
        e.Assunto = tituloUnico(QStringLiteral("Relatório: D'Ávila"));
        e.Anexos = QStringList{QStringLiteral("Emails/2026/12/13/V.PDF.cps"), QStringLiteral("Emails\\2026\\V 2.PDF")};
        const QString seq = EnfileiraEmail(db, ctx, e);
        // Same ten-character padded form that sequencia checks.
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
        // ORDER BY NOMANX fixes the row order: "V 2.PDF" sorts before "V.PDF.cps" because a space
        // sorts before a dot.
        a.prepare(QStringLiteral("SELECT NOMANX, ANEXO FROM OX_ANX WHERE SEQMAI = ? ORDER BY NOMANX"));
        a.addBindValue(seq);
        QVERIFY(a.exec());
        QStringList linhas;
        while (a.next())
            linhas << a.value(0).toString() + QLatin1Char('|') + a.value(1).toString();
        // NOMANX holds the last path component, split at a slash or a backslash alike, and ANEXO
        // holds the path exactly as given.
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
        // A mail with no Arquivo and no Anexos gets no OX_ANX row under its number.
        QCOMPARE(conta(db, QStringLiteral("OX_ANX"), QStringLiteral("SEQMAI"), seq), 0);

        // A subject longer than its column is cut there, never inside a character, and
        // stands whole in the body.
        TEmailTarefa longo = erro;
        // Each repeat is seven code points, one of them an emoji taking two UTF-16 units, so 40
        // repeats overflow the subject column and put surrogate pairs where the cut may fall.
        longo.Assunto = tituloUnico(QStringLiteral("Erro: ")) + QStringLiteral("ação 🙂 ").repeated(40);
        longo.Erro = QStringLiteral("disco cheio");
        const QString seqLongo = EnfileiraEmail(db, ctx, longo);
        QSqlQuery l(db);
        l.prepare(QStringLiteral("SELECT ASSUNT, TEXTOS FROM OX_MAI WHERE SEQUEN = ?"));
        l.addBindValue(seqLongo);
        QVERIFY2(l.exec() && l.next(), qPrintable(l.lastError().text()));
        const QString assunto = l.value(0).toString();
        QCOMPARE(assunto, AssuntoEmail(longo.Assunto));
        // Length is counted in code points through toUcs4, so the limit is in characters, not
        // UTF-16 units.
        QCOMPARE(assunto.toUcs4().size(), TamanhoAssuntoEmail);
        // A high surrogate at the end would mean the emoji was split in two.
        QVERIFY(!assunto.back().isHighSurrogate());
        QVERIFY(longo.Assunto.startsWith(assunto));
        // The body starts with the full, uncut subject and ends with "Erro: " followed by Erro.
        QVERIFY2(l.value(1).toString().startsWith(QStringLiteral("Assunto: ") + longo.Assunto + QStringLiteral("<BR><BR>")),
                 qPrintable(l.value(1).toString()));
        QVERIFY(l.value(1).toString().endsWith(QStringLiteral("Erro: disco cheio")));

        TEmailTarefa e;
        e.Arquivo = QStringLiteral("/tmp/V.PDF");
        e.Assunto = tituloUnico(QStringLiteral("Consulta: longa"));
        // The second attachment name is 400 characters long, which the OX_ANX insert refuses.
        e.Anexos = QStringList{QStringLiteral("ok.pdf"), QStringLiteral("x").repeated(400)};
        // EnvieEmail reports the failure by returning false; nothing here catches an exception.
        // The count of 0 that follows shows the mail row was undone with the failed attachment.
        QVERIFY(!EnvieEmail(db, ctx, e));
        QCOMPARE(conta(db, QStringLiteral("OX_MAI"), QStringLiteral("ASSUNT"), e.Assunto), 0);
    }

    // Entries are split at ';' and trimmed, and empty entries are skipped. A comma does not split,
    // so "ana@x, b@y" is one invalid entry, and a display-name form or a CR LF makes its whole
    // entry invalid. Invalid entries come back in the order given.
    void enderecos_data()
    {
        QTest::addColumn<QString>("destinatarios");
        QTest::addColumn<QStringList>("invalidos");
        QTest::newRow("validos") << "ana@exemplo.com.br; b.c+d@x ;;" << QStringList();
        QTest::newRow("sem arroba") << "ana@x;bruno" << QStringList{"bruno"};
        QTest::newRow("cabecalho injetado") << "ana@x\r\nBcc: todos@y" << QStringList{"ana@x\r\nBcc: todos@y"};
        QTest::newRow("virgula e nome") << "ana@x, b@y;Ana <ana@x>" << QStringList{"ana@x, b@y", "Ana <ana@x>"};
        QTest::newRow("dominio vazio") << "ana@;@x;ana@x..br;.ana@x" << QStringList{"ana@", "@x", "ana@x..br", ".ana@x"};
    }
    void enderecos()
    {
        QFETCH(QString, destinatarios);
        QFETCH(QStringList, invalidos);
        QCOMPARE(EnderecosEmailInvalidos(destinatarios), invalidos);
    }

    // A recipient that is no address: nothing is stored and the error names it.
    void enderecoInvalidoNaoEntra_data() { servidores_data(); }
    // The same recipients make EnfileiraEmail throw an ombrix::Erro quoting the bad entry and make
    // EnvieEmail return false, and neither stores a row.
    void enderecoInvalidoNaoEntra()
    {
        QFETCH(Server, servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("filaendereco_") + ombrix::test::serverName(servidor));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        TEmailTarefa e;
        e.Destinatarios = QStringLiteral("ana@x;sem endereco");
        e.Assunto = tituloUnico(QStringLiteral("Consulta: endereço"));
        try {
            EnfileiraEmail(db, ctx, e);
            QFAIL("o e-mail foi aceito");
        } catch (const ombrix::Erro &erro) {
            QVERIFY2(erro.mensagem().contains(QStringLiteral("\"sem endereco\"")), qPrintable(erro.mensagem()));
        }
        QVERIFY(!EnvieEmail(db, ctx, e));
        QCOMPARE(conta(db, QStringLiteral("OX_MAI"), QStringLiteral("ASSUNT"), e.Assunto), 0);
    }

    // MariaDB draws the mail number as the maximum plus one. Another program holds the
    // number this queue is about to draw (its mail inserted, not yet committed): the insert
    // waits for it, is refused by the unique key once it commits, and the mail takes the
    // following number. Then two connections queue mail at once: no number twice. Each
    // either on its own or inside a transaction of the caller (a run's end), whose reads
    // keep their first snapshot.
    void numeroConcorrenteMariaDB_data()
    {
        QTest::addColumn<bool>("naTransacao");
        QTest::newRow("própria") << false;
        QTest::newRow("na transação") << true;
    }
    void numeroConcorrenteMariaDB()
    {
        QFETCH(bool, naTransacao);
        const Server servidor = Server::MariaDB;
        // Holds the competing uncommitted mail, while espia reads results from a connection of its
        // own.
        OMBRIX_OPEN_SERVER_OR_SKIP(outro, servidor, QStringLiteral("fila_outro"));
        OMBRIX_OPEN_SERVER_OR_SKIP(espia, servidor, QStringLiteral("fila_espia"));
        // The lock waits of the server are seen by its administrator.
        QString erroAdmin;
        // The last argument opens the connection as administrator, which esperandoTrava needs to
        // see the server's lock waits.
        QSqlDatabase admin = ombrix::test::openServer(servidor, QStringLiteral("fila_admin"), &erroAdmin, true);
        QVERIFY2(admin.isOpen(), qPrintable(erroAdmin));
        const TContextoSessao ctx = ContextoDoDialeto(ombrix::test::dialectCode(servidor));
        // Either lets EnfileiraEmail run its own transaction, or opens one as a caller would and
        // commits around InsereEmailNaTransacao. Any exception rolls back and rethrows so the
        // connection is not left inside a transaction.
        auto enfileira = [naTransacao, &ctx](QSqlDatabase &Db, const TEmailTarefa &E) {
            if (!naTransacao)
                return EnfileiraEmail(Db, ctx, E);
            if (!Db.transaction())
                throw ombrix::Erro(Db.lastError().text());
            try {
                const QString s = InsereEmailNaTransacao(Db, ctx, E);
                if (!Db.commit())
                    throw ombrix::Erro(Db.lastError().text());
                return s;
            } catch (...) {
                Db.rollback();
                throw;
            }
        };
        QSqlQuery q(outro);
        // The other program draws the next number and inserts its mail with it, then stays
        // uncommitted so its row keeps the number locked; column 1 of the draw is the branch code.
        QVERIFY(outro.transaction());
        QVERIFY(q.exec(ComandoSequenciaEmail(ctx)) && q.next());
        const QString tomado = SequenciaEmail(q.value(0));
        TEmailTarefa deOutro;
        deOutro.Assunto = tituloUnico(QStringLiteral("Consulta: outro"));
        const TComandoSQL c = ComandoInsereEmail(ctx, deOutro, q.value(1).toString(), tomado, QDateTime::currentDateTime());
        QVERIFY(q.prepare(c.Texto));
        for (const QVariant &v : c.Parametros)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        TEmailTarefa e;
        e.Assunto = tituloUnico(QStringLiteral("Consulta: concorrente"));
        QString obtido, erro;
        std::atomic<bool> terminou = false;
        // Each thread opens its own connection, since a Qt SQL connection is used only in the
        // thread that made it. The inner block destroys db before removeDatabase, and terminou is
        // set last.
        std::thread fila([&] {
            {
                QString err;
                QSqlDatabase db = ombrix::test::openServer(servidor, QStringLiteral("fila_thread"), &err);
                try {
                    obtido = db.isOpen() ? enfileira(db, e) : QString();
                    erro = err;
                } catch (const ombrix::Erro &x) {
                    erro = x.mensagem();
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fila_thread"));
            terminou = true;
        });
        // Until the queue's insert waits for the other program's row: the other program
        // commits only then, so the wait is always what is checked, however slowly the
        // queue's connection comes. Ending before that is a fault of the queue.
        bool esperando = false;
        // Polls for up to 120000 ms until the thread ends or the administrator sees a lock wait;
        // the assignment inside records whether a wait was ever seen.
        ombrix::test::esperaAte([&] { return terminou || (esperando = ombrix::test::esperandoTrava(admin) > 0); }, 120000);
        // The commit releases the wait; the queue's insert then meets the unique key and draws
        // again.
        QVERIFY(outro.commit());
        fila.join();
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY2(esperando, "the queue ended without waiting for the other program's uncommitted mail");
        // Compared as numbers after trimming the padding: with tomado at "        42", the queue
        // must get 43.
        QCOMPARE(obtido.trimmed().toLongLong(), tomado.trimmed().toLongLong() + 1);
        // The taken number belongs to exactly one row, the other program's.
        QCOMPARE(conta(espia, QStringLiteral("OX_MAI"), QStringLiteral("SEQUEN"), tomado), 1);
        QCOMPARE(conta(espia, QStringLiteral("OX_MAI"), QStringLiteral("ASSUNT"), e.Assunto), 1);

        const QString prefixo = tituloUnico(QStringLiteral("Consulta: par"));
        // Each thread appends only to its own numeros entry, while erros is shared and guarded by
        // m.
        QStringList numeros[2], erros;
        std::mutex m;
        auto par = [&](int n) {
            const QString nome = QStringLiteral("fila_par") + QString::number(n);
            {
                QString err;
                QSqlDatabase db = ombrix::test::openServer(servidor, nome, &err);
                for (int i = 0; i < 15 && db.isOpen(); ++i) {
                    TEmailTarefa p;
                    p.Assunto = prefixo;
                    try {
                        numeros[n] << enfileira(db, p);
                    } catch (const ombrix::Erro &x) {
                        std::lock_guard l(m);
                        erros << x.mensagem();
                    }
                }
                // A connection that failed to open records its error, so the run fails instead of
                // counting fewer mails.
                if (!db.isOpen()) {
                    std::lock_guard l(m);
                    erros << err;
                }
            }
            QSqlDatabase::removeDatabase(nome);
        };
        std::thread a(par, 0), b(par, 1);
        a.join();
        b.join();
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
        const QStringList todos = numeros[0] + numeros[1];
        // Two threads times 15 mails gives 30 numbers, all distinct, and 30 stored rows with the
        // shared subject.
        QCOMPARE(todos.size(), 30);
        QCOMPARE(QSet<QString>(todos.begin(), todos.end()).size(), 30);
        QCOMPARE(conta(espia, QStringLiteral("OX_MAI"), QStringLiteral("ASSUNT"), prefixo), 30);
    }
};

// Test main built on a core application, with no GUI.
QTEST_GUILESS_MAIN(TstFilaEmail)
#include "tst_filaemail.moc"
