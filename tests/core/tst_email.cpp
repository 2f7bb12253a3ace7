// Sending mail over SMTP: messages parsed back by a sink the test starts (plain, with
// STARTTLS offered, with authentication), and the refusals of addresses, servers and
// files.
#include "core/qvufnger_email.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace {

// The sink runs under this fixed interpreter path.
const QString Python = QStringLiteral("/usr/bin/python3");


// One sink process: its port, the folder of its JSON messages.
struct Receptor {
    QProcess Processo;
    // The sink writes one JSON file per message received into this folder. The folder goes away
    // with the struct.
    QTemporaryDir Pasta;
    int Porta = 0;

    bool inicia(const QStringList &Opcoes, QString *Erro)
    {
        // The sink chooses its port itself and tells it: "PRONTO <port>".
        Processo.setProcessChannelMode(QProcess::SeparateChannels);
        // The script path is joined at compile time from adjacent string literals. The sink gets
        // port 0 and the folder, followed by the options of each case.
        Processo.start(Python, QStringList{QStringLiteral(OMBRIX_TEST_DATA_DIR "/receptor_smtp.py"),
                                           QStringLiteral("0"), Pasta.path()} +
                                   Opcoes);
        // If the process cannot start within 5 s, its error string is returned.
        if (!Processo.waitForStarted(5000)) {
            *Erro = Processo.errorString();
            return false;
        }
        // Until its first line, or its end.
        for (;;) {
            // Lines before the ready line are skipped.
            if (Processo.canReadLine()) {
                const QByteArray linha = Processo.readLine().trimmed();
                if (linha.startsWith("PRONTO ")) {
                    // "PRONTO " is seven characters, so the rest is the port. A port that does not
                    // parse gives 0 and is reported as failure.
                    Porta = linha.mid(7).toInt();
                    return Porta > 0;
                }
            }
            // If the process ends before the ready line, the loop stops and its standard error
            // becomes the message.
            if (Processo.state() != QProcess::Running)
                break;
            // Waits at most 200 ms for more output, then checks both conditions again.
            Processo.waitForReadyRead(200);
        }
        *Erro = QString::fromUtf8(Processo.readAllStandardError());
        return false;
    }
    // Closes the sink's input and gives it 5 s to end, then kills it and waits 2 s more.
    ~Receptor()
    {
        if (Processo.state() == QProcess::Running) {
            Processo.closeWriteChannel();
            if (!Processo.waitForFinished(5000)) {
                Processo.kill();
                Processo.waitForFinished(2000);
            }
        }
    }
    // Reads every JSON file in the folder. A file that cannot be read or parsed gives an empty
    // object instead of being skipped.
    QList<QJsonObject> mensagens() const
    {
        QList<QJsonObject> l;
        for (const QFileInfo &f : QDir(Pasta.path()).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile a(f.absoluteFilePath());
            a.open(QIODevice::ReadOnly);
            l << QJsonDocument::fromJson(a.readAll()).object();
        }
        return l;
    }
};

bool temAiosmtpd()
{
    // An exit code of 0 means the module can be imported.
    return QProcess::execute(Python, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) == 0;
}

// A server that greets and hangs up at the client's first word.
class ServidorQueCai
{
public:
    ServidorQueCai()
    {
        // Port 0 lets the kernel pick a free loopback port, and getsockname reads back which one.
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(m_fd, 1);
        socklen_t n = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
        Porta = ntohs(a.sin_port);
        // The thread serves one client only. It sends the greeting without the array's final NUL,
        // reads one chunk of at most 256 bytes, and closes.
        m_fio = std::thread([fd = m_fd] {
            const int c = accept(fd, nullptr, nullptr);
            // accept fails when the destructor shuts the socket down before any client connects.
            // The thread then just returns.
            if (c < 0)
                return;
            const char ola[] = "220 ola\r\n";
            (void)!write(c, ola, sizeof ola - 1);
            char buf[256];
            (void)!read(c, buf, sizeof buf);
            close(c);
        });
    }
    ~ServidorQueCai()
    {
        // Shutting down the listening socket unblocks a pending accept, so join cannot wait
        // forever.
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_fio.join();
    }
    int Porta = 0;

private:
    int m_fd = -1;
    std::thread m_fio;
};

// Returns the message of a TErroEmail thrown by f, or an empty text if f returns normally. Other
// exceptions pass through.
QString mensagemErro(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TErroEmail &e) {
        return e.mensagem();
    }
    return {};
}

} // namespace

class TstEmail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cert, m_chave;
    TConfiguracaoSMTP m_smtp;  // the session's server settings

    // Starts from default settings each time, so nothing carries over from the previous case. The
    // host is loopback, with no TLS required and no certificate check, because the test
    // certificate is self-signed.
    void configura(int Porta, const QString &Usuario = {}, const QString &Senha = {})
    {
        m_smtp = TConfiguracaoSMTP();
        m_smtp.HostSMTP = QStringLiteral("127.0.0.1");
        m_smtp.PortaSMTP = Porta;
        m_smtp.UsuarioSMTP = Usuario;
        m_smtp.SenhaSMTP = Senha;
        m_smtp.TempoConexaoMs = 5000;
        m_smtp.TempoTotalMs = 20000;
        m_smtp.ExigeTLS = false;
        m_smtp.VerificaCertificado = false;
    }
    // Writes the bytes into the test's temporary folder and returns the full path.
    QString arquivo(const QString &Nome, const QByteArray &Dados)
    {
        const QString c = m_dir.filePath(Nome);
        QFile f(c);
        f.open(QIODevice::WriteOnly);
        f.write(Dados);
        return c;
    }
    // A missing module fails the test instead of skipping it.
    void exigeReceptor()
    {
        if (!temAiosmtpd())
            QFAIL("python3-aiosmtpd is missing; scripts/lib/deps.sh installs it");
    }

private slots:
    void initTestCase()
    {
        m_cert = m_dir.filePath(QStringLiteral("cert.pem"));
        m_chave = m_dir.filePath(QStringLiteral("chave.pem"));
        // A self-signed certificate for localhost with an unencrypted key (-nodes), so the sink
        // can load it without a passphrase.
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"),
                                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                                    QStringLiteral("/CN=localhost"), QStringLiteral("-days"), QStringLiteral("2"),
                                    QStringLiteral("-keyout"), m_chave, QStringLiteral("-out"), m_cert}),
                 0);
    }

    void pecas_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QStringList>("enderecos");
        // Recipients may be split by CR LF or commas. Surrounding blanks are trimmed, and empty
        // entries are dropped.
        QTest::newRow("três em linhas CR LF, quebra no fim")
            << "a@x.com\r\nb@x.com\r\nc@x.com\r\n" << QStringList{"a@x.com", "b@x.com", "c@x.com"};
        QTest::newRow("vírgulas e brancos") << " a@x.com , b@x.com,," << QStringList{"a@x.com", "b@x.com"};
        QTest::newRow("vazia") << "" << QStringList{};
    }
    void pecas()
    {
        QFETCH(QString, lista);
        QFETCH(QStringList, enderecos);
        QCOMPARE(ListaEnderecos(lista), enderecos);
    }

    void quebrasECabecalhos()
    {
        // Each lone LF and each lone CR becomes CR LF, and an existing CR LF is not doubled.
        QCOMPARE(NormalizeQuebras(QStringLiteral("a\nb\rc\r\nd")), QStringLiteral("a\r\nb\r\nc\r\nd"));
        // The CR LF pair in a header becomes one space, so no second header line can start.
        QCOMPARE(CodifiqueCabecalho(QStringLiteral("Vendas\r\nBcc: x@y.com")), QByteArray("Vendas Bcc: x@y.com"));
        // Forty ç force a UTF-8 base64 encoded word that must be folded. Each folded line stays
        // within 78 characters.
        const QByteArray c = CodifiqueCabecalho(QStringLiteral("Relatório ") + QString(40, QChar(0x00e7)));
        QVERIFY(c.startsWith("=?UTF-8?B?"));
        for (const QByteArray &linha : c.split('\n'))
            QVERIFY2(linha.size() <= 78, linha.constData());
        // A line break in the sender's name or the subject starts no header of its own.
        TMensagemEmail m;
        m.De = QStringLiteral("ana@ombrix.test");
        m.DeNome = QStringLiteral("Ana\r\nBcc: x@y.test");
        m.Assunto = QStringLiteral("Vendas\nBcc: x@y.test");
        m.Para = {QStringLiteral("b@x.test")};
        const QByteArray texto = MonteMensagem(m);
        QVERIFY(!texto.contains("\r\nBcc:"));
        // In the sender's name, CR and LF each become a space, which gives two spaces here.
        QVERIFY(texto.contains("From: \"Ana  Bcc: x@y.test\" <ana@ombrix.test>\r\n"));
    }

    // Two attachments (one of them with an accented name) through each kind of server.
    void enviaComAnexos_data()
    {
        QTest::addColumn<QStringList>("opcoes");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("autentica");
        QTest::newRow("sem TLS") << QStringList{} << false << false;
        // The certificate and key are handed to the sink so it can offer STARTTLS.
        QTest::newRow("STARTTLS oferecido") << QStringList{QStringLiteral("--tls"), m_cert, m_chave} << true << false;
        QTest::newRow("AUTH LOGIN") << QStringList{QStringLiteral("--auth"), QStringLiteral("ana"), QStringLiteral("s3nh@")}
                                    << false << true;
        QTest::newRow("STARTTLS e AUTH")
            << QStringList{QStringLiteral("--tls"), m_cert, m_chave, QStringLiteral("--auth"), QStringLiteral("ana"),
                           QStringLiteral("s3nh@")}
            << true << true;
    }
    void enviaComAnexos()
    {
        exigeReceptor();
        QFETCH(QStringList, opcoes);
        QFETCH(bool, tls);
        QFETCH(bool, autentica);
        Receptor r;
        QString erro;
        QVERIFY2(r.inicia(opcoes, &erro), qPrintable(erro));
        configura(r.Porta, autentica ? QStringLiteral("ana") : QString(), autentica ? QStringLiteral("s3nh@") : QString());

        QByteArray binario;
        // 3000 bytes cycling through all 256 values, so the base64 round trip covers every byte.
        for (int i = 0; i < 3000; ++i)
            binario.append(char(i % 256));
        const QStringList anexos{arquivo(QStringLiteral("Relatório.csv"), "a;b\r\n1;2\r\n"),
                                 arquivo(QStringLiteral("dados.bin"), binario)};
        // Three To addresses in CR LF lines, an empty Cc, one Bcc address, and a body mixing LF,
        // CR and CR LF.
        EnviaEmail(m_smtp, QStringLiteral("ana@ombrix.test"), QStringLiteral("Ana Conceição"), QStringLiteral("Relatório: Vendas"),
                   QStringLiteral("a@x.test\r\nb@x.test\r\nc@x.test\r\n"), QString(), QStringLiteral("oculto@x.test"),
                   QStringLiteral("linha 1\nlinha 2\rlinha 3\r\nfim"), &anexos);

        const QList<QJsonObject> ms = r.mensagens();
        QCOMPARE(ms.size(), 1);
        const QJsonObject m = ms.first();
        QCOMPARE(m.value("tls").toBool(), tls);
        QCOMPARE(m.value("autenticado").toBool(), autentica);
        QCOMPARE(m.value("mail_from").toString(), QStringLiteral("ana@ombrix.test"));
        // The envelope lists the To addresses, then the Bcc address.
        QCOMPARE(m.value("rcpt").toVariant().toStringList(),
                 (QStringList{"a@x.test", "b@x.test", "c@x.test", "oculto@x.test"}));
        QCOMPARE(m.value("to").toString(), QStringLiteral("a@x.test, b@x.test, c@x.test"));
        // An empty Cc writes no Cc header at all.
        QVERIFY(m.value("cc").isNull());
        const QStringList cabecalhos = m.value("cabecalhos").toVariant().toStringList();
        // The Bcc address reaches the server only in the envelope, never as a header.
        QVERIFY(!cabecalhos.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
        QVERIFY(cabecalhos.contains(QStringLiteral("Date")));
        QVERIFY(cabecalhos.contains(QStringLiteral("Message-ID"), Qt::CaseInsensitive));
        QCOMPARE(m.value("subject").toString(), QStringLiteral("Relatório: Vendas"));
        QCOMPARE(m.value("from").toString(), QStringLiteral("Ana Conceição <ana@ombrix.test>"));
        QCOMPARE(m.value("content_type").toString(), QStringLiteral("multipart/mixed"));
        // The body arrives with CR LF endings only, and the sink reports no line that ends in LF
        // alone.
        QCOMPARE(m.value("texto").toString(), QStringLiteral("linha 1\r\nlinha 2\r\nlinha 3\r\nfim"));
        QCOMPARE(m.value("linhas_so_lf").toBool(), false);
        QCOMPARE(m.value("defeitos").toArray().size(), 0);
        const QJsonArray a = m.value("anexos").toArray();
        QCOMPARE(a.size(), 2);
        QCOMPARE(a.at(0).toObject().value("nome").toString(), QStringLiteral("Relatório.csv"));
        // Attachments are compared after base64 decoding, byte for byte.
        QCOMPARE(QByteArray::fromBase64(a.at(0).toObject().value("dados").toString().toLatin1()), QByteArray("a;b\r\n1;2\r\n"));
        QCOMPARE(a.at(1).toObject().value("nome").toString(), QStringLiteral("dados.bin"));
        QCOMPARE(QByteArray::fromBase64(a.at(1).toObject().value("dados").toString().toLatin1()), binario);
    }

    // An empty attachment list (not null) gives a single text/plain message.
    void semAnexosTextoSimples()
    {
        exigeReceptor();
        Receptor r;
        QString erro;
        QVERIFY2(r.inicia({}, &erro), qPrintable(erro));
        configura(r.Porta);
        const QStringList nenhum;
        EnviaEmail(m_smtp, QStringLiteral("ana@ombrix.test"), QString(), QStringLiteral("Teste"), QStringLiteral("a@x.test"),
                   QStringLiteral("copia@x.test"), QString(), QStringLiteral("um\ndois"), &nenhum);
        const QList<QJsonObject> ms = r.mensagens();
        QCOMPARE(ms.size(), 1);
        QCOMPARE(ms.first().value("content_type").toString(), QStringLiteral("text/plain"));
        QCOMPARE(ms.first().value("texto").toString(), QStringLiteral("um\r\ndois"));
        QCOMPARE(ms.first().value("cc").toString(), QStringLiteral("copia@x.test"));
        QCOMPARE(ms.first().value("anexos").toArray().size(), 0);
    }

    // What is refused before anything is sent, and what a failing server gives.
    void recusas_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("espera");
        QTest::newRow("remetente com quebra de linha") << "remetente" << "inválido";
        QTest::newRow("destinatário com comando") << "destinatario" << "inválido";
        QTest::newRow("anexo que sumiu") << "anexo" << "anexo";
        QTest::newRow("porta fechada") << "fechada" << "Não foi possível conectar";
        QTest::newRow("servidor mudo") << "mudo" << "não respondeu a tempo";
        QTest::newRow("conexão cai") << "cai" << "caiu";
        QTest::newRow("senha errada") << "senha" << "recusou o usuário ou a senha";
        QTest::newRow("destinatário recusado") << "rcpt" << "recusou a mensagem";
        QTest::newRow("certificado não aceito") << "certificado" << "certificado";
        QTest::newRow("TLS exigido e não oferecido") << "exigetls" << "STARTTLS";
    }
    void recusas()
    {
        QFETCH(QString, caso);
        QFETCH(QString, espera);
        // Only these cases start the sink. The others either use a server made below or no server
        // at all.
        const bool precisaReceptor = caso == "senha" || caso == "rcpt" || caso == "certificado" || caso == "exigetls" ||
                                     caso == "anexo" || caso == "remetente" || caso == "destinatario";
        if (precisaReceptor)
            exigeReceptor();
        Receptor r;
        QStringList opcoes;
        if (caso == "senha")
            opcoes = {QStringLiteral("--auth"), QStringLiteral("ana"), QStringLiteral("certa")};
        else if (caso == "rcpt")
            opcoes = {QStringLiteral("--recusa"), QStringLiteral("recusado")};
        else if (caso == "certificado")
            opcoes = {QStringLiteral("--tls"), m_cert, m_chave};
        QString erro;
        if (precisaReceptor)
            QVERIFY2(r.inicia(opcoes, &erro), qPrintable(erro));
        // r.Porta is 0 when the sink was not started. The cases below that need another port call
        // configura again.
        configura(r.Porta);
        std::unique_ptr<QTcpServer> mudo;
        std::unique_ptr<ServidorQueCai> cai;
        // A port this test holds without listening on it: refused, and no other test can
        // take it meanwhile.
        QTcpSocket fechada;
        QString de = QStringLiteral("ana@ombrix.test"), para = QStringLiteral("a@x.test");
        QStringList anexos;
        // Line breaks in the sender or recipient must be refused before anything is sent. The
        // check at the end proves the sink got no message.
        if (caso == "remetente")
            de = QStringLiteral("ana@ombrix.test\r\nRCPT TO:<b@x.test>");
        else if (caso == "destinatario")
            para = QStringLiteral("a@x.test>\r\nRCPT TO:<b@x.test");
        else if (caso == "anexo")
            anexos << m_dir.filePath(QStringLiteral("sumiu.pdf"));
        else if (caso == "fechada") {
            QVERIFY(fechada.bind(QHostAddress::LocalHost, 0));
            configura(fechada.localPort());
        }
        else if (caso == "mudo") {
            // The socket is accepted by the system, but nothing is ever written, so the client
            // waits for a greeting that never comes.
            mudo = std::make_unique<QTcpServer>();
            QVERIFY(mudo->listen(QHostAddress::LocalHost, 0));
            configura(mudo->serverPort());
            // A short total time keeps the silent-server case quick.
            m_smtp.TempoTotalMs = 1500;
        } else if (caso == "cai") {
            cai = std::make_unique<ServidorQueCai>();
            configura(cai->Porta);
        } else if (caso == "senha") {
            // The sink expects the password "certa", so this login is refused.
            configura(r.Porta, QStringLiteral("ana"), QStringLiteral("errada"));
        } else if (caso == "rcpt") {
            para = QStringLiteral("recusado@x.test");
        } else if (caso == "certificado") {
            // The sink's certificate is self-signed, so verifying it fails.
            m_smtp.VerificaCertificado = true;
        } else if (caso == "exigetls") {
            // This sink was started without --tls, so STARTTLS is never offered.
            m_smtp.ExigeTLS = true;
        }
        const QString m = mensagemErro([&] {
            EnviaEmail(m_smtp, de, QString(), QStringLiteral("Assunto"), para, QString(), QString(), QStringLiteral("x"), &anexos);
        });
        // Each refusal is matched by a part of its message, ignoring case.
        QVERIFY2(m.contains(espera, Qt::CaseInsensitive), qPrintable(m));
        // The error text must not carry the sink's password.
        QVERIFY(!m.contains(QLatin1String("certa")));
        // No refused send may leave a message in the sink's folder.
        if (precisaReceptor)
            QCOMPARE(r.mensagens().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstEmail)
#include "tst_email.moc"
