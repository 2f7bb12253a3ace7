#pragma once
// The suite's sources as the structure checks read them: every .cpp and .h of the code's
// folders, by path relative to the repository root, and their text without comments.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace estrutura {

inline const QString kRaiz = QStringLiteral(OMBRIX_SOURCE_DIR);

// The folders of the suite's code.
inline const QStringList kPastas = {"platform", "core", "query", "output", "cube", "formats",
                                    "tasks",    "tools", "editions", "shell"};

using TFontes = QMap<QString, QString>; // path relative to the root -> text

inline TFontes leFontes()
{
    TFontes r;
    for (const QString &pasta : kPastas) {
        QDirIterator it(kRaiz + QLatin1Char('/') + pasta, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            QFile f(caminho);
            if (f.open(QIODevice::ReadOnly))
                r.insert(QDir(kRaiz).relativeFilePath(caminho), QString::fromUtf8(f.readAll()));
        }
    }
    return r;
}

// The text without comments (a comment may name what the code must not do).
inline QString semComentarios(const QString &Texto)
{
    static const QRegularExpression comentarios(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                                QRegularExpression::DotMatchesEverythingOption);
    return QString(Texto).remove(comentarios);
}

} // namespace estrutura
