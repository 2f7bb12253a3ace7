#pragma once
// What is no regular file, given where a file is read: a pipe nobody writes to (an opening
// that waits would wait for ever), a link to a device of endless zeros (a reading that
// trusts the size would never end), a folder. And a child process killed in the middle of
// its work, as a user's kill -9 or a crash leaves it.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ombrix::test {

// The rows of a table of such files: "especial" (what to make) and "motivo" (the part of
// the refusal that says what it is). Prefixo, when given, goes before each row's name.
inline void linhasDeArquivosEspeciais(const QString &Prefixo = {})
{
    const QString p = Prefixo.isEmpty() ? QString() : Prefixo + QStringLiteral(", ");
    QTest::newRow(qPrintable(p + QStringLiteral("pipe"))) << QStringLiteral("pipe") << QStringLiteral("(é um pipe)");
    QTest::newRow(qPrintable(p + QStringLiteral("ligação para /dev/zero")))
        << QStringLiteral("zero") << QStringLiteral("(é um dispositivo)");
    QTest::newRow(qPrintable(p + QStringLiteral("pasta"))) << QStringLiteral("pasta") << QStringLiteral("(é uma pasta)");
}
inline void colunasDeArquivosEspeciais()
{
    QTest::addColumn<QString>("especial");
    QTest::addColumn<QString>("motivo");
}

// Makes the special file of a row at Caminho.
inline bool crieEspecial(const QString &Especial, const QString &Caminho)
{
    if (Especial == QLatin1String("pipe"))
        return ::mkfifo(QFile::encodeName(Caminho).constData(), 0600) == 0;
    if (Especial == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), Caminho);
    return QDir().mkdir(Caminho);
}

// A child process that runs Faz, tells the parent it is done and waits to be killed; -1
// when it could not start or Faz failed. mate() kills it as kill -9 does.
inline pid_t filhoQueEspera(const std::function<bool()> &Faz)
{
    int tubo[2];
    if (::pipe(tubo) != 0)
        return -1;
    const pid_t filho = ::fork();
    if (filho == 0) {
        const char c = Faz() ? 'p' : 'x';
        [[maybe_unused]] const ssize_t n = ::write(tubo[1], &c, 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    const bool pronto = filho > 0 && ::read(tubo[0], &c, 1) == 1 && c == 'p';
    ::close(tubo[0]);
    ::close(tubo[1]);
    if (filho > 0 && !pronto) {
        ::kill(filho, SIGKILL);
        ::waitpid(filho, nullptr, 0);
        return -1;
    }
    return filho;
}
inline void mate(pid_t Filho)
{
    ::kill(Filho, SIGKILL);
    ::waitpid(Filho, nullptr, 0);
}

} // namespace ombrix::test
