#pragma once
// The diagnostic log as a test reads it: its size now, and its lines written since.
#include "core/qvufnger_log.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace ombrix::test {

// The lines of the log file from byte Desde on, without their time stamps.
inline QStringList linhasDoLog(qint64 Desde)
{
    QFile f(ArquivoLog());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(Desde);
    static const QRegularExpression carimbo(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d:\\d\\d:\\d{3} : "));
    QStringList r;
    for (const QByteArray &l : f.readAll().split('\n'))
        r << QString::fromUtf8(l).remove(carimbo).trimmed();
    return r;
}

inline qint64 tamanhoDoLog()
{
    const QString a = ArquivoLog();
    return a.isEmpty() ? 0 : QFileInfo(a).size();
}

} // namespace ombrix::test
