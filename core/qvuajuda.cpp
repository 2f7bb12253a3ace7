/*
 * Builds the help program's path in the program folder and, after checking that it is an
 * executable file, starts it detached with that folder as its working directory.
 */
#include "core/qvuajuda.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString CaminhoAjuda()
{
#ifdef Q_OS_WIN
    const QString nome = QStringLiteral("Help Ombrix BI.exe");
#else
    const QString nome = QStringLiteral("Help Ombrix BI");
#endif
    return QDir(ombrix::paths::programDir()).absoluteFilePath(nome);
}

bool IniciaAjuda()
{
    const QString caminho = CaminhoAjuda();
    const QFileInfo fi(caminho);
    if (!fi.isFile() || !fi.isExecutable())
        return false;
    return QProcess::startDetached(caminho, {}, fi.absolutePath());
}
