// Qt's own texts in Portuguese once the program's translations are installed.
#include "platform/interaction.h"
#include "platform/traducaoqt.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

class TstTraducaoQt : public QObject
{
    Q_OBJECT
private slots:
    void textosDoQt()
    {
        // The Portuguese catalogue is looked for in Qt's own translations folder. Its absence
        // fails the test rather than skipping it.
        const QString qm = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pt_BR.qm");
        if (!QFileInfo::exists(qm))
            QFAIL("qtbase_pt_BR.qm is missing; scripts/lib/deps.sh installs it (qt6-translations-l10n)");
        ombrix::installQtTranslations();
        // The widgets are built only after the install, since they take their texts when they are
        // constructed.
        QDialogButtonBox caixa(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(caixa.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QColorDialog cor;
        QVERIFY(!cor.findChildren<QLabel *>().isEmpty());
        bool basicas = false;
        // At least one of the colour dialog's labels must carry a Portuguese text.
        for (const QLabel *l : cor.findChildren<QLabel *>())
            basicas = basicas || l->text().contains(QStringLiteral("Cores"));
        QVERIFY(basicas);
    }
};

QTEST_MAIN(TstTraducaoQt)
#include "tst_traducaoqt.moc"
