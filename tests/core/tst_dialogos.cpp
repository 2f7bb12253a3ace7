// File dialogs open where the user last chose a file or folder in this run; a file name a
// caller suggests keeps its own folder; a dialog given up changes nothing.
#include "platform/interaction.h"

#include <QTemporaryDir>
#include <QtTest>

class TstDialogos : public QObject
{
    Q_OBJECT

private slots:
    void pastaLembrada()
    {
        QTemporaryDir a, b;
        ombrix::TestResponder r;
        QCOMPARE(ombrix::dialogStartDir(a.path()), a.path());
        r.fileAnswers << b.filePath(QStringLiteral("x.txt"));
        QCOMPARE(ombrix::askSaveFileName(nullptr, {}, a.path(), QStringLiteral("*.txt")), b.filePath("x.txt"));
        QCOMPARE(ombrix::dialogStartDir(a.path()), b.path());
        QCOMPARE(ombrix::dialogStartDir(QString()), b.path());
        const QString sugerido = a.filePath(QStringLiteral("Analise"));
        QCOMPARE(ombrix::dialogStartDir(sugerido), sugerido);
        r.fileAnswers << QString();
        QVERIFY(ombrix::askOpenFileName(nullptr, {}, {}, {}).isEmpty());
        QCOMPARE(ombrix::lastDialogFolder(), b.path());
        r.fileAnswers << a.path();
        ombrix::askExistingDirectory(nullptr, {}, {});
        QCOMPARE(ombrix::dialogStartDir(QString()), a.path());
    }
};

QTEST_MAIN(TstDialogos)
#include "tst_dialogos.moc"
