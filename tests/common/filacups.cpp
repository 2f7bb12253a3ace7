/*
 * Runs a private cupsd from a temporary folder under /tmp and gives the tests one queue that
 * writes its jobs to a PDF file in that folder. Inicie writes the configuration and a PPD, starts
 * cupsd, waits for its socket, sets CUPS_SERVER and adds the queue with lpadmin. It must run
 * before EspereTrabalho and TrabalhosConcluidos, which ask lpstat about that queue. Pare, also run
 * by the destructor, ends the daemon.
 */
#include "tests/common/filacups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <unistd.h>

namespace ombrix::test {

namespace {
// A PPD whose filter chain hands the job on as PDF.
const char *const kPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OMBRIXPDF.PPD"
*Manufacturer: "Ombrix"
*Product: "(Ombrix PDF)"
*ModelName: "Ombrix PDF"
*ShortNickName: "Ombrix PDF"
*NickName: "Ombrix PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)PPD";

// Writes the whole content over any earlier file; false when the file cannot be opened or the
// write is short.
bool escreva(const QString &Arquivo, const QByteArray &Conteudo)
{
    QFile f(Arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Conteudo) == Conteudo.size();
}
} // namespace

// Waits up to 30 seconds, then kills the program; the answer holds standard output and errors
// merged.
QString ExecuteProgramaTeste(const QString &Programa, const QStringList &Args, int *Codigo)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Programa, Args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    // Codigo is optional; it gets -1 when the program could not start, crashed, or was killed
    // after the timeout (a kill ends in a crash exit).
    if (Codigo)
        *Codigo = p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// The socket path must stay short (sockaddr_un): a folder directly under /tmp.
FilaCups::FilaCups() : m_dir(QStringLiteral("/tmp/ombrix-cups-XXXXXX")) {}

// The body runs before the members are destroyed, so cupsd is gone before QTemporaryDir removes
// the folder it works in.
FilaCups::~FilaCups() { Pare(); }

bool FilaCups::SemRoot() { return ::geteuid() != 0; }

bool FilaCups::PodePular()
{
    // CI counts as set unless empty, "false" or "0" in any case after trimming;
    // OMBRIX_REQUIRE_SERVERS must be exactly "1".
    const QString ci = qEnvironmentVariable("CI").trimmed().toLower();
    const bool exigida = (!ci.isEmpty() && ci != QLatin1String("false") && ci != QLatin1String("0"))
                         || qEnvironmentVariable("OMBRIX_REQUIRE_SERVERS") == QLatin1String("1");
    return SemRoot() && !exigida;
}

QString FilaCups::Inicie(const QString &Nome)
{
    const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")};
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), sbin);
    const QString lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), sbin);
    if (cupsd.isEmpty() || lpadmin.isEmpty())
        return QStringLiteral("cupsd or lpadmin is not installed (cups-daemon, cups-client)");
    if (SemRoot())
        return QStringLiteral("cupsd needs root to run its filters as the lp user");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    m_fila = Nome;
    // The filters run as the lp user: they must reach the spool.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    // 0x7777 sets every Qt read, write and execute flag for owner, user, group and others, so the
    // filters running as lp can write the spool and the output PDF.
    for (const char *d : {"spool", "spool/tmp", "cache", "state", "log", "out", "ppd"}) {
        QDir().mkpath(caminho(QLatin1String(d)));
        QFile::setPermissions(caminho(QLatin1String(d)), QFileDevice::Permissions(0x7777));
    }
    const QString raiz = m_dir.path();
    const QString socket = caminho(QStringLiteral("cups.sock"));
    m_saida = caminho(QStringLiteral("out/saida.pdf"));
    // Every root and log points inside the temporary folder, while ServerBin and DataDir stay on
    // the system install; FileDevice Yes lets the queue use a file: device.
    const QByteArray arquivos = QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                               "CacheDir %1/cache\nStateDir %1/state\nServerBin /usr/lib/cups\n"
                                               "DataDir /usr/share/cups\nAccessLog %1/log/access_log\n"
                                               "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                                               "FileDevice Yes\nSandboxing Relaxed\n")
                                    .arg(raiz)
                                    .toUtf8();
    // The server listens only on the socket in the temporary folder and lets every request through
    // without authentication.
    const QByteArray servidor = QStringLiteral("LogLevel info\nListen %1\nBrowsing Off\nDefaultAuthType None\n"
                                               "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n"
                                               "</Location>\n<Location /admin>\n  Order allow,deny\n  Allow all\n"
                                               "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                               "  </Limit>\n</Policy>\n")
                                    .arg(socket)
                                    .toUtf8();
    if (!escreva(caminho(QStringLiteral("cups-files.conf")), arquivos) ||
        !escreva(caminho(QStringLiteral("cupsd.conf")), servidor) ||
        !escreva(caminho(QStringLiteral("ppd/ombrix-pdf.ppd")), kPpd))
        return QStringLiteral("cannot write the CUPS configuration");
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess tracks it and Pare can stop it; -c and -s name
    // the two files just written.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), caminho(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), caminho(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd.waitForStarted(10000))
        return QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms, keeping the event loop running, until the socket appears, cupsd exits or
    // 20 seconds pass.
    while (!QFile::exists(socket) && m_cupsd.state() == QProcess::Running && t.elapsed() < 20000)
        QTest::qWait(50);
    if (!QFile::exists(socket))
        return QStringLiteral("cupsd did not open its socket: ") + QString::fromUtf8(m_cupsd.readAll());
    // Every libcups call of this process and of its children goes to this server.
    qputenv("CUPS_SERVER", socket.toUtf8());
    int codigo = 0;
    const QString saida =
        ExecuteProgramaTeste(lpadmin, {QStringLiteral("-p"), m_fila, QStringLiteral("-E"), QStringLiteral("-v"),
                                       QStringLiteral("file://") + m_saida, QStringLiteral("-P"),
                                       caminho(QStringLiteral("ppd/ombrix-pdf.ppd"))},
                             &codigo);
    if (codigo != 0)
        return QStringLiteral("lpadmin failed: ") + saida;
    return {};
}

void FilaCups::Pare()
{
    // A no-op when cupsd is not running, so the destructor may follow Pare or a failed Inicie.
    if (m_cupsd.state() == QProcess::NotRunning)
        return;
    m_cupsd.terminate();
    if (!m_cupsd.waitForFinished(10000)) {
        m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
}

bool FilaCups::EspereTrabalho(int Milissegundos) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Milissegundos) {
        const QString fila = ExecuteProgramaTeste(QStringLiteral("lpstat"), {QStringLiteral("-o"), m_fila});
        // Done when lpstat -o lists no job for the queue and the output file has at least one
        // byte; a missing file has size 0.
        if (fila.trimmed().isEmpty() && QFileInfo(m_saida).size() > 0)
            return true;
        QTest::qWait(200);
    }
    return false;
}

int FilaCups::TrabalhosConcluidos() const
{
    const QString feitos = ExecuteProgramaTeste(
        QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), m_fila});
    // Counts lines that begin with the queue name, a hyphen and digits; the name is escaped to
    // match literally and ^ matches at each line, so "OmbrixPDF-1 ..." and "OmbrixPDF-2 ..." give
    // 2.
    return int(feitos.count(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(m_fila) +
                                                   QStringLiteral("-\\d+"),
                                               QRegularExpression::MultilineOption)));
}

} // namespace ombrix::test
