// The one writer of the files the suite writes for the user, and the work folders of the
// private temporary folder: a failed write keeps the earlier file and says the system's
// reason; a device or a pipe is never replaced; the folders of killed runs go at the next
// start, those of running ones stay.
#include "platform/gravacao.h"
#include "platform/paths.h"
#include "tests/common/discocheio.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using ombrix::AcessoArquivo;
using ombrix::GraveArquivo;

namespace {
QByteArray leia(const QString &Caminho)
{
    QFile f(Caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}
void grave(const QString &Caminho, const QByteArray &Bytes)
{
    QFile f(Caminho);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size());
}
struct stat estado(const QString &Caminho)
{
    struct stat s {};
    ::lstat(QFile::encodeName(Caminho).constData(), &s);
    return s;
}
// Every name in the folder, hidden ones and nodes included.
QStringList nomes(const QString &Pasta)
{
    return QDir(Pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TstGravacao : public QObject
{
    Q_OBJECT

private slots:
    void init() { qputenv("OMBRIX_HOME", QFile::encodeName(m_home.path())); }

    // A new file and a replaced one: the bytes whole, nothing else left in the folder, the
    // replaced file's permissions kept; a secret is the owner's alone.
    void gravaESubstitui()
    {
        QTemporaryDir dir;
        const QString alvo = dir.filePath("a.txt");
        QString erro;
        QVERIFY2(GraveArquivo(alvo, QByteArray("primeiro"), &erro), qPrintable(erro));
        QCOMPARE(leia(alvo), QByteArray("primeiro"));
        QVERIFY(QFile::setPermissions(alvo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        const QByteArray grande(3 << 20, 'x');
        QVERIFY2(GraveArquivo(alvo, grande, &erro), qPrintable(erro));
        QCOMPARE(leia(alvo), grande);
        QCOMPARE(estado(alvo).st_mode & 0777, mode_t(0640));
        QVERIFY(GraveArquivo(alvo, QByteArray("segredo"), &erro, AcessoArquivo::Privado));
        QCOMPARE(estado(alvo).st_mode & 0777, mode_t(0600));
        QCOMPARE(nomes(dir.path()), QStringList{"a.txt"});

        // Through a device, seeking back as the archive packer does.
        QVERIFY(GraveArquivo(
            alvo,
            [](QIODevice &d) { return d.write("xxxxFIM") == 7 && d.seek(0) && d.write("INI") == 3 && d.seek(7); },
            &erro));
        QCOMPARE(leia(alvo), QByteArray("INIxFIM"));
    }

    // A symbolic link is written through: the file it names takes the bytes, the link stays.
    void ligacaoSimbolica()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        grave(dir.filePath("real/a.txt"), "antes");
        QVERIFY(QFile::link(dir.filePath("real/a.txt"), dir.filePath("liga")));
        QString erro;
        QVERIFY2(GraveArquivo(dir.filePath("liga"), QByteArray("depois"), &erro), qPrintable(erro));
        QVERIFY(S_ISLNK(estado(dir.filePath("liga")).st_mode));
        QCOMPARE(leia(dir.filePath("real/a.txt")), QByteArray("depois"));
        QCOMPARE(nomes(dir.filePath("real")), QStringList{"a.txt"});
    }

    // What refuses a write: the earlier file (or the node) as it was, no temporary file
    // left, and the reason told.
    void falhaMantemOAnterior_data()
    {
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<int>("limite");  // file-size limit of the process; 0: none
        QTest::addColumn<QString>("motivo");
        const QString cheio = QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("disco cheio no meio") << "a.txt" << 100000 << cheio;
        QTest::newRow("disco cheio no começo") << "a.txt" << 1 << cheio;
        QTest::newRow("dispositivo") << "full" << 0 << "(é um dispositivo)";
        QTest::newRow("pipe") << "fila" << 0 << "(é um pipe)";
        QTest::newRow("pasta") << "pasta" << 0 << "(é uma pasta)";
        QTest::newRow("ligação para dispositivo") << "liga-full" << 0 << "(é um dispositivo)";
        QTest::newRow("pasta ausente") << "nao/existe.txt" << 0 << QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    void falhaMantemOAnterior()
    {
        QFETCH(QString, alvo);
        QFETCH(int, limite);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        grave(dir.filePath("a.txt"), "anterior");
        QVERIFY(QDir(dir.path()).mkdir("pasta"));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fila")).constData(), 0600), 0);
        // A device of its own where it may; /dev/full itself otherwise, which a user other
        // than root cannot replace.
        if (::mknod(QFile::encodeName(dir.filePath("full")).constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), dir.filePath("full")));
        QVERIFY(QFile::link(dir.filePath("full"), dir.filePath("liga-full")));
        const QStringList antes = nomes(dir.path());
        const struct stat no = estado(dir.filePath(alvo));

        const QByteArray bytes(300000, 'n');
        QString erro;
        bool ok = false;
        {
            std::optional<ombrix::test::DiscoCheio> cheio;
            if (limite > 0)
                cheio.emplace(rlim_t(limite));
            ok = GraveArquivo(dir.filePath(alvo), bytes, &erro);
        }
        QVERIFY(!ok);
        QVERIFY2(erro.contains(motivo), qPrintable(erro));
        QCOMPARE(nomes(dir.path()), antes);
        QCOMPARE(leia(dir.filePath("a.txt")), QByteArray("anterior"));
        const struct stat depois = estado(dir.filePath(alvo));
        QCOMPARE(depois.st_ino, no.st_ino);
        QCOMPARE(depois.st_mode, no.st_mode);
    }

    // A writer that ignores a refused write is still told at the end: the writing fails
    // with the system's reason, not with the part written.
    void escritaIgnoradaAindaFalha()
    {
        QTemporaryDir dir;
        grave(dir.filePath("a.txt"), "anterior");
        QString erro;
        const bool ok = [&] {
            ombrix::test::DiscoCheio cheio(5000);
            ombrix::GravacaoArquivo g(dir.filePath("a.txt"));
            g.Dispositivo().write(QByteArray(20000, 'z'));
            g.Dispositivo().write("fim");
            const bool r = g.Conclua();
            erro = g.Erro();
            return r;
        }();
        QVERIFY(!ok);
        QVERIFY2(erro.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(erro));
        QCOMPARE(leia(dir.filePath("a.txt")), QByteArray("anterior"));
        QCOMPARE(nomes(dir.path()), QStringList{"a.txt"});
    }

    // The work folders of runs: the folder of a killed run (nobody holds it) goes at the
    // next start, of every kind; a running one's stays, and so does anything else there.
    void pastasAbandonadas()
    {
        const QString raiz = ombrix::paths::privateTempDir();
        QVERIFY(!raiz.isEmpty());
        for (const char *n : {"pacote-999999-morto", "ox_col_morto", "arq-morto", "outra-coisa", "ox_col_vivo"}) {
            QVERIFY(QDir(raiz).mkpath(QLatin1String(n)));
            grave(raiz + QLatin1String(n) + "/t1.DAT", "restos");
        }
        const int fd = ::open(QFile::encodeName(raiz + "ox_col_vivo").constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(ombrix::paths::removeAbandonedWorkFolders(), 3);
        QCOMPARE(nomes(raiz), QStringList({"outra-coisa", "ox_col_vivo"}));
        ::close(fd);

        // A folder of this run is held while it lives and goes with it; making it sweeps
        // the folders freed meanwhile.
        QString caminho;
        {
            ombrix::paths::WorkFolder p(QStringLiteral("pacote-"));
            QVERIFY2(p.isValid(), qPrintable(p.error()));
            caminho = p.path();
            QVERIFY(!QFileInfo::exists(raiz + "ox_col_vivo"));
            grave(p.filePath("x"), "x");
            QCOMPARE(ombrix::paths::removeAbandonedWorkFolders(), 0);
            QVERIFY(QFileInfo::exists(p.filePath("x")));
        }
        QVERIFY(!QFileInfo::exists(caminho));
        QCOMPARE(nomes(raiz), QStringList{"outra-coisa"});
    }

    // A run killed while it held its folder: the folder stays behind, and the next
    // program's start removes it.
    void pastaDeProcessoMorto()
    {
        const QString raiz = ombrix::paths::privateTempDir();
        const QString pasta = raiz + QStringLiteral("pacote-1-morto");
        QVERIFY(QDir().mkpath(pasta));
        const QByteArray nome = QFile::encodeName(pasta);
        int tubo[2];
        QCOMPARE(::pipe(tubo), 0);
        // The child holds the folder as a run does, says so, and waits to be killed.
        const pid_t filho = ::fork();
        if (filho == 0) {
            const int fd = ::open(nome.constData(), O_RDONLY | O_DIRECTORY);
            const char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'p' : 'x';
            [[maybe_unused]] const ssize_t n = ::write(tubo[1], &c, 1);
            for (;;)
                ::pause();
        }
        QVERIFY(filho > 0);
        char c = 0;
        QCOMPARE(::read(tubo[0], &c, 1), ssize_t(1));
        ::close(tubo[0]);
        ::close(tubo[1]);
        QCOMPARE(c, 'p');
        QCOMPARE(ombrix::paths::removeAbandonedWorkFolders(), 0);
        QVERIFY(QFileInfo::exists(pasta));
        ::kill(filho, SIGKILL);
        QCOMPARE(::waitpid(filho, nullptr, 0), filho);
        QCOMPARE(ombrix::paths::removeAbandonedWorkFolders(), 1);
        QVERIFY(!QFileInfo::exists(pasta));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstGravacao)
#include "tst_gravacao.moc"
