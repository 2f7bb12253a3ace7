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

// The code without comments and without the contents of its string and character
// literals (a literal may hold a brace, a quote or a statement's text): each is blanked
// in place, so positions stay those of the text.
inline QString soCodigo(const QString &Texto)
{
    static const QRegularExpression partes(
        QStringLiteral("//[^\\n]*|/\\*.*?\\*/|\"(\\\\.|[^\"\\\\\\n])*\"|'(\\\\.|[^'\\\\\\n])+'"),
        QRegularExpression::DotMatchesEverythingOption);
    QString r = Texto;
    for (auto m = partes.globalMatch(Texto); m.hasNext();) {
        const auto p = m.next();
        const QChar aspa = p.captured(0).at(0);
        const bool literal = aspa == QLatin1Char('"') || aspa == QLatin1Char('\'');
        r.replace(p.capturedStart(), p.capturedLength(),
                  literal ? aspa + QString(p.capturedLength() - 2, QLatin1Char(' ')) + aspa
                          : QString(p.capturedLength(), QLatin1Char(' ')));
    }
    return r;
}

} // namespace estrutura
