// The progress window of the interactive programs follows a packing run and is gone at
// its end.
#include "formats/progressodialogo.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

class TstProgressoDialogo : public QObject {
    Q_OBJECT
private slots:
    void acompanhaACompactacao();
};

void TstProgressoDialogo::acompanhaACompactacao()
{
    QTemporaryDir dir;
    for (const char *n : {"a.txt", "b.txt", "c.txt"}) {
        QFile f(dir.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(n);
    }
    ProgressoDialogo progresso;
    TCompactFile c;
    c.DefinaProgresso(&progresso);
    c.Files << dir.filePath("a.txt") << dir.filePath("b.txt") << dir.filePath("c.txt");
    QStringList vistos;
    c.OnFileInfo = [&](TCompactFile *, const QString &, const QString &) {
        QProgressDialog *d = progresso.dialogo();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("Processando..."));
        QCOMPARE(d->size(), QSize(350, 75));
        vistos << QStringLiteral("%1/%2").arg(d->value()).arg(d->maximum());
    };
    QVERIFY(c.CompactarArquivos(dir.filePath("p.QVD")));
    // The bar starts at 1 and goes one step per file; its maximum is base + files + 1.
    QCOMPARE(vistos, QStringList({"2/100", "3/5", "4/5"}));
    QVERIFY(!progresso.dialogo());

    // Switched off (the server edition), no window appears.
    c.MostreProgresso = false;
    c.OnFileInfo = [&](TCompactFile *, const QString &, const QString &) { QVERIFY(!progresso.dialogo()); };
    QVERIFY(c.ExtrairArquivos(dir.filePath("p.QVD"), dir.path()));
}

QTEST_MAIN(TstProgressoDialogo)
#include "tst_progressodialogo.moc"
