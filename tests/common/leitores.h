#pragma once
// The readers and tools that the test scripts install (scripts/lib/deps.sh): pdftotext,
// unrtf, emf2svg-conv, wmf2svg, openssl, python3 with aiosmtpd, xlrd and dbfread. One that
// is missing is a broken machine set-up, so the test that needs it fails instead of
// skipping and reporting green for something it never checked.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace ombrix::test {

inline bool temModuloPython(const QString &modulo)
{
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ") + modulo}) == 0;
}

} // namespace ombrix::test

#define OMBRIX_REQUIRE_PROGRAM(programa, pacote)                                                          \
    do {                                                                                                  \
        if (QStandardPaths::findExecutable(QStringLiteral(programa)).isEmpty())                           \
            QFAIL(programa " is missing; scripts/lib/deps.sh installs it (package " pacote ")");          \
    } while (0)

#define OMBRIX_REQUIRE_PYTHON_MODULE(modulo, pacote)                                                      \
    do {                                                                                                  \
        if (!ombrix::test::temModuloPython(QStringLiteral(modulo)))                                       \
            QFAIL("python3 module " modulo " is missing; scripts/lib/deps.sh installs it (package " pacote ")"); \
    } while (0)
