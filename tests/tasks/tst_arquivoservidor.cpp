// The server file archive: dated folders, numbering of taken names, the packed form read
// back by the archive packer, the encrypted form restored by `openssl enc`, the missing
// key, the public folder from OX_CFG and the refused names.
#include "core/qvusalvaarqservidor.h"
#include "formats/ucompact.h"
#include "platform/erro.h"
#include "platform/inifile.h"
#include "tasks/qvuarquivoservidor.h"
#include "tests/common/testdb.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;

namespace {
// Used both ways: as bytes for Chave and as the hex given to openssl -K, so both sides hold the
// same key. 32 hex digits make the 16 bytes of AES-128.
const QByteArray chaveHex = "00112233445566778899aabbccddeeff";
}

class TstArquivoServidor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // init rewrites the source file before each test.
    QString m_origem;
    QByteArray m_dados;

    // A fixed date makes the folder Emails/2026/12/13. The public folder sits inside the temp
    // folder, so a test never writes outside it.
    ToxSalvaArqServidor arquivo(bool Compacta, bool Cifra)
    {
        ToxSalvaArqServidor a(QSqlDatabase(), QStringLiteral("Emails"), m_origem, Compacta, true);
        a.PastaPublica = m_dir.filePath(QStringLiteral("pub")) + QLatin1Char('/');
        a.Hoje = QDate(2026, 12, 13);
        a.UsaCriptografia = Cifra;
        a.Chave = QByteArray::fromHex(chaveHex);
        a.Empacota = EmpacotadorArquivoServidor();
        return a;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Clearing pub makes each test start empty; the numbering expected below relies on this.
        QDir(m_dir.filePath(QStringLiteral("pub"))).removeRecursively();
        m_origem = m_dir.filePath(QStringLiteral("report.pdf"));
        m_dados = QByteArray("%PDF-1.4 relatório ") + QByteArray(1000, 'x');
        QFile f(m_origem);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_dados);
    }

    void simplesNumerado()
    {
        ToxSalvaArqServidor a = arquivo(false, false);
        // false answers the path relative to the public folder, laid out as
        // category/year/month/day/name.
        QCOMPARE(a.SalvaArquivo(false), QStringLiteral("Emails/2026/12/13/report.pdf"));
        // After the call the public folder no longer ends in a slash.
        QCOMPARE(a.PastaPublica, m_dir.filePath(QStringLiteral("pub")));
        ToxSalvaArqServidor b = arquivo(false, false);
        // A name already taken that day gets "1" before the extension, and true answers the full
        // path.
        QCOMPARE(b.SalvaArquivo(true), m_dir.filePath(QStringLiteral("pub/Emails/2026/12/13/report1.pdf")));
        QFile f(m_dir.filePath(QStringLiteral("pub/Emails/2026/12/13/report1.pdf")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_dados);
    }

    void compactado()
    {
        ToxSalvaArqServidor a = arquivo(true, false);
        // The packed form adds ".cpt"; TCompactFile must extract exactly one file holding the
        // source bytes.
        QCOMPARE(a.SalvaArquivo(false), QStringLiteral("Emails/2026/12/13/report.pdf.cpt"));
        TCompactFile c;
        c.MostreProgresso = false;
        c.CriarAquivoTMP = false;
        const QString saida = m_dir.filePath(QStringLiteral("saida"));
        QDir().mkpath(saida);
        QVERIFY2(c.ExtrairArquivos(m_dir.filePath(QStringLiteral("pub/Emails/2026/12/13/report.pdf.cpt")), saida),
                 qPrintable(c.MensagemErro()));
        QCOMPARE(c.FilesExtractDestino.size(), 1);
        QFile f(c.FilesExtractDestino.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_dados);
    }

    void criptografado()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QFAIL("openssl is missing; scripts/lib/deps.sh installs it");
        ToxSalvaArqServidor a = arquivo(true, true);
        QCOMPARE(a.SalvaArquivo(false), QStringLiteral("Emails/2026/12/13/report.pdf.cps"));
        ToxSalvaArqServidor b = arquivo(true, true);
        // With encryption the number goes before ".pdf", giving report1.pdf.cps.
        QCOMPARE(b.SalvaArquivo(false), QStringLiteral("Emails/2026/12/13/report1.pdf.cps"));
        QProcess p;
        // ECB needs no IV. The output is compared with the raw source bytes, so the .cps content
        // decrypts straight to the original.
        p.start(openssl, {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-ecb"),
                          QStringLiteral("-K"), QString::fromLatin1(chaveHex), QStringLiteral("-in"),
                          m_dir.filePath(QStringLiteral("pub/Emails/2026/12/13/report.pdf.cps"))});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), m_dados);
    }

    // Without the key nothing is copied; the setting reads only a well-formed key.
    void semChave()
    {
        ToxSalvaArqServidor a = arquivo(true, true);
        // With an empty key the call throws TextoSemChave and, as checked below, creates no
        // folder.
        a.Chave.clear();
        try {
            a.SalvaArquivo(false);
            QFAIL("sem chave");
        } catch (const ombrix::Erro &e) {
            QCOMPARE(e.mensagem(), ToxSalvaArqServidor::TextoSemChave());
        }
        QVERIFY(!QDir(m_dir.filePath(QStringLiteral("pub"))).exists());

        const QString ini = m_dir.filePath(QStringLiteral("x.Ini"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // COMPACTA_USANDO_SEGUR=0 turns encryption off while the hex key is still read.
            f.write("[GERAL]\r\nCOMPACTA_USANDO_SEGUR=0\r\nCHAVE_COMPACTA_SEGUR=" + chaveHex + "\r\n");
        }
        ombrix::IniFile i(ini);
        a.LeConfiguracao(i);
        QVERIFY(!a.UsaCriptografia);
        QCOMPARE(a.Chave, QByteArray::fromHex(chaveHex));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Without that setting encryption comes back on, and a key that is not valid hex
            // leaves Chave empty.
            f.write("[GERAL]\r\nCHAVE_COMPACTA_SEGUR=0011zz\r\n");
        }
        ombrix::IniFile j(ini);
        a.LeConfiguracao(j);
        QVERIFY(a.UsaCriptografia);
        QVERIFY(a.Chave.isEmpty());
    }

    void erros_data()
    {
        QTest::addColumn<QString>("origem");
        QTest::addColumn<QString>("novoNome");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem origem") << "" << "" << "Informe um arquivo para a copia.";
        // The path follows a CRLF in the message.
        QTest::newRow("inexistente") << "/nao/existe.pdf" << "" << "Arquivo inexistente. Arquivo: \r\n/nao/existe.pdf";
        QTest::newRow("nome com pasta") << "*" << "../x.pdf" << "Nome de arquivo inválido: ../x.pdf";
        QTest::newRow("nome com barra invertida") << "*" << "a\\x.pdf" << "Nome de arquivo inválido: a\\x.pdf";
    }
    void erros()
    {
        QFETCH(QString, origem);
        QFETCH(QString, novoNome);
        QFETCH(QString, mensagem);
        ToxSalvaArqServidor a = arquivo(false, false);
        // "*" stands for the real source file, so only the new name can be at fault.
        a.ArquivoOrigem = origem == QLatin1String("*") ? m_origem : origem;
        try {
            a.SalvaArquivo(false, novoNome);
            QFAIL("sem erro");
        } catch (const ombrix::Erro &e) {
            QCOMPARE(e.mensagem(), mensagem);
        }
    }

    void pastaDoBanco_data()
    {
        QTest::addColumn<Server>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << s;
    }
    // The public folder of OX_CFG: blank in the sample, so filing refuses; once set (here
    // inside a transaction that is rolled back), the file goes below it.
    void pastaDoBanco()
    {
        QFETCH(Server, servidor);
        // The row is skipped when that server cannot be opened.
        OMBRIX_OPEN_SERVER_OR_SKIP(db, servidor, QStringLiteral("arquivo_") + ombrix::test::serverName(servidor));
        {
            // This object gets no PastaPublica, so it reads OX_CFG, which is blank in the sample.
            ToxSalvaArqServidor a(db, QStringLiteral("Emails"), m_origem, false, true);
            try {
                a.SalvaArquivo(false);
                QFAIL("sem erro");
            } catch (const ombrix::Erro &e) {
                QCOMPARE(e.mensagem(), QStringLiteral("Informe um caminho público em OX_CFG.PATH_ARQUIVOS."));
            }
        }
        const QString publica = m_dir.filePath(QStringLiteral("pub"));
        QVERIFY(db.transaction());
        // Rolls back on scope exit, so the sample keeps a blank PATH_ARQUIVOS for later runs.
        const auto desfaz = qScopeGuard([&] { db.rollback(); });
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("UPDATE OX_CFG SET PATH_ARQUIVOS = ?")));
        q.addBindValue(publica);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        ToxSalvaArqServidor a(db, QStringLiteral("Emails"), m_origem, false, true);
        a.Hoje = QDate(2026, 12, 13);
        // Here the public folder comes from OX_CFG, and the answer stays relative to it.
        QCOMPARE(a.SalvaArquivo(false), QStringLiteral("Emails/2026/12/13/report.pdf"));
        QCOMPARE(a.PastaPublica, publica);
        QVERIFY(QFileInfo::exists(publica + QStringLiteral("/Emails/2026/12/13/report.pdf")));
    }
};

QTEST_GUILESS_MAIN(TstArquivoServidor)
#include "tst_arquivoservidor.moc"
