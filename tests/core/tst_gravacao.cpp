// The one writer of the files the suite writes for the user, its one reader, and the work
// folders of the private temporary folder: a failed write keeps the earlier file and says
// the system's reason; a device or a pipe is never replaced, never read, never waited on;
// what killed writers and runs left goes at the next write or start, what living ones hold
// stays.
#include "platform/dataset/sqlitebind.h"
#include "platform/gravacao.h"
#include "platform/leitura.h"
#include "platform/paths.h"
#include "platform/sinais.h"
#include "tests/common/discocheio.h"
#include "tests/common/especiais.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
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
// Its last change half a minute ago.
bool envelheca(const QString &Caminho)
{
    const timeval antes{::time(nullptr) - 30, 0};
    const timeval tempos[2] = {antes, antes};
    return ::utimes(QFile::encodeName(Caminho).constData(), tempos) == 0;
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

    // The one reader: a regular file (or a link to one) within the bound is read; anything
    // else is refused at once, naming the file and why, without waiting and without
    // reading a byte: a pipe without a writer, a device of endless zeros, a folder, a
    // socket, a file past the reader's bound.
    void leituraSoDeArquivoComum_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<qint64>("maximo");
        QTest::addColumn<QString>("motivo");  // empty: read
        QTest::newRow("arquivo") << "a.txt" << qint64(8) << QString();
        QTest::newRow("ligação para arquivo") << "liga-a" << qint64(8) << QString();
        QTest::newRow("pipe") << "fila" << qint64(1 << 20) << "não é um arquivo comum (é um pipe)";
        QTest::newRow("ligação para dispositivo") << "liga-zero" << qint64(1 << 20) << "não é um arquivo comum (é um dispositivo)";
        QTest::newRow("pasta") << "pasta" << qint64(1 << 20) << "não é um arquivo comum (é uma pasta)";
        QTest::newRow("socket") << "tomada" << qint64(1 << 20) << "não é um arquivo comum (é um socket)";
        QTest::newRow("grande demais") << "a.txt" << qint64(7) << "tem 8 bytes; o máximo é 7";
        QTest::newRow("ausente") << "nao-ha" << qint64(8) << QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    void leituraSoDeArquivoComum()
    {
        QFETCH(QString, nome);
        QFETCH(qint64, maximo);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        grave(dir.filePath("a.txt"), "anterior");
        QVERIFY(QFile::link(dir.filePath("a.txt"), dir.filePath("liga-a")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("liga-zero")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("fila")).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir("pasta"));
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un end{};
        end.sun_family = AF_UNIX;
        const QByteArray caminhoTomada = QFile::encodeName(dir.filePath("tomada"));
        QVERIFY(size_t(caminhoTomada.size()) < sizeof end.sun_path);
        std::memcpy(end.sun_path, caminhoTomada.constData(), size_t(caminhoTomada.size()) + 1);
        QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&end), sizeof end), 0);

        QElapsedTimer relogio;
        relogio.start();
        QString erro;
        const std::optional<QByteArray> lidos = ombrix::LeiaArquivo(dir.filePath(nome), maximo, &erro);
        ::close(s);
        QVERIFY(relogio.elapsed() < 1000);
        if (motivo.isEmpty()) {
            QVERIFY2(lidos.has_value(), qPrintable(erro));
            QCOMPARE(*lidos, QByteArray("anterior"));
            return;
        }
        QVERIFY(!lidos);
        QCOMPARE(erro, QStringLiteral("O arquivo \"%1\" não pode ser lido: %2.").arg(dir.filePath(nome), motivo));
        // A copy from it leaves the earlier copy as it was.
        grave(dir.filePath("copia.txt"), "copia anterior");
        QVERIFY(!ombrix::CopieArquivo(dir.filePath(nome), dir.filePath("copia.txt"), maximo, &erro));
        QVERIFY2(erro.contains(motivo), qPrintable(erro));
        QCOMPARE(leia(dir.filePath("copia.txt")), QByteArray("copia anterior"));
    }

    // A table file from anyone is read by SQLite through the descriptor the reader checked:
    // its name swapped meanwhile for a pipe (which an opening by name would wait on for
    // ever) changes nothing, the checked file's rows are read.
    void tabelaLidaPeloDescritor()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath("OX_GRU.dat");
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(arquivo).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "CREATE TABLE OX_GRU (CODGRU TEXT); INSERT INTO OX_GRU VALUES ('conferido')", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        const ombrix::LeituraArquivo leitura(arquivo, 1 << 20);
        QVERIFY2(leitura.Valida(), qPrintable(leitura.Erro()));
        QVERIFY(QFile::rename(arquivo, dir.filePath("outro.dat")));
        QCOMPARE(::mkfifo(QFile::encodeName(arquivo).constData(), 0600), 0);
        QElapsedTimer relogio;
        relogio.start();
        sqlite3 *db = ombrix::dataset::sqlite::abraLeitura(leitura);
        QString valor;
        {
            ombrix::dataset::sqlite::Statement st(db, QStringLiteral("SELECT CODGRU FROM OX_GRU"));
            if (st.step())
                valor = st.text(0);
        }
        sqlite3_close(db);
        QVERIFY(relogio.elapsed() < 1000);
        QCOMPARE(valor, QStringLiteral("conferido"));
        // By name, the pipe is refused at once.
        try {
            sqlite3_close(ombrix::dataset::sqlite::abraLeitura(arquivo, 1 << 20));
            QFAIL("a pipe was opened as a table file");
        } catch (const ombrix::Erro &e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("(é um pipe)")), qPrintable(e.mensagem()));
        }
    }

    // The end signal stops a long reading and a copy between their blocks; a program asked
    // to end reads nothing more. (In a child of its own: the signal's handling stays.)
    void leituraOuveOFim()
    {
        QTemporaryDir dir;
        const QString grande = dir.filePath("grande.bin");
        QFile f(grande);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(8 << 20));
        f.close();
        const pid_t filho = ::fork();
        if (filho == 0) {
            ombrix::InstalaEncerramentoPorSinal([](int) {});
            ::raise(SIGTERM);
            QString erro, erroCopia;
            const bool lido = ombrix::LeiaArquivo(grande, 16 << 20, &erro).has_value();
            const bool copiado = ombrix::CopieArquivo(grande, grande + ".copia", 16 << 20, &erroCopia);
            const bool ok = !lido && erro.contains(ombrix::TextoLeituraInterrompida()) && !copiado
                && erroCopia.contains(QStringLiteral("interrompida")) && !QFileInfo::exists(grande + ".copia");
            ::_exit(ok ? 0 : 1);
        }
        QVERIFY(filho > 0);
        int estado = 0;
        QCOMPARE(::waitpid(filho, &estado, 0), filho);
        QVERIFY(WIFEXITED(estado));
        QCOMPARE(WEXITSTATUS(estado), 0);
    }

    // A writer killed before its rename leaves its temporary file beside the target: the
    // next write to that folder removes it. A living writer's (held) stays, and so does a
    // user's file of a like name.
    void temporarioDeGravacaoMorta()
    {
        QTemporaryDir dir;
        const QString alvo = dir.filePath("a.txt");
        grave(alvo, "anterior");
        grave(dir.filePath(".ombrix-notas.tmp"), "do usuário");
        const pid_t morto = ombrix::test::filhoQueEspera([&] {
            static ombrix::GravacaoArquivo g(alvo);
            return g.Valida() && g.Grave(QByteArray(1000, 'm'));
        });
        QVERIFY(morto > 0);
        ombrix::test::mate(morto);
        ombrix::GravacaoArquivo viva(dir.filePath("b.txt"));
        QVERIFY(viva.Valida() && viva.Grave("vivo"));
        QStringList temporarios;
        for (const QString &n : nomes(dir.path()))
            if (n.startsWith(".ombrix-") && n != QLatin1String(".ombrix-notas.tmp")) {
                temporarios << n;
                QVERIFY(envelheca(dir.filePath(n)));
            }
        QCOMPARE(temporarios.size(), 2);
        // A young one is not taken (its writer may not hold it yet).
        QCOMPARE(ombrix::RemovaTemporariosAbandonados(dir.path(), 3600), 0);
        QString erro;
        QVERIFY2(GraveArquivo(dir.filePath("c.txt"), QByteArray("outro"), &erro), qPrintable(erro));
        QStringList restam;
        for (const QString &n : nomes(dir.path()))
            if (n.startsWith(".ombrix-"))
                restam << n;
        QCOMPARE(restam.size(), 2);
        QVERIFY(restam.contains(".ombrix-notas.tmp"));
        QVERIFY(viva.Conclua());
        QCOMPARE(nomes(dir.path()), QStringList({".ombrix-notas.tmp", "a.txt", "b.txt", "c.txt"}));
        QCOMPARE(leia(alvo), QByteArray("anterior"));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TstGravacao)
#include "tst_gravacao.moc"
