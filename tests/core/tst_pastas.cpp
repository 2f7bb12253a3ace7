// Private folders under a permissive umask: every level the suite creates is owner-only,
// folders that already existed keep their mode.
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TstPastas : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Holds the process umask from before the suite, so that cleanupTestCase can put it back.
    mode_t m_umaskAnterior = 0;

    // Returns the permission bits of the path, including the setuid, setgid and sticky bits, as
    // read by stat. When stat fails it returns 0xFFFF, which is above 07777 and so can never equal
    // a mode the checks expect.
    static unsigned modo(const QString &path)
    {
        struct stat st {};
        if (stat(QFile::encodeName(path).constData(), &st) != 0)
            return 0xFFFF;
        return st.st_mode & 07777;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // With a zero umask nothing masks the modes that are asked for. A folder therefore comes
        // out 0700 only if the code under test requests 0700 itself.
        m_umaskAnterior = umask(0);
    }
    void cleanupTestCase() { umask(m_umaskAnterior); }

    // Each row names one way of creating folders. The row name is also the base folder's name, so
    // rows never share created folders.
    void pastasCriadasSaoPrivadas_data()
    {
        QTest::addColumn<QString>("como");
        QTest::newRow("pasta privada") << "ensurePrivateDir";
        QTest::newRow("caminho privado") << "makePrivatePath";
        QTest::newRow("ini com segredo") << "ini";
        QTest::newRow("pasta do cache") << "cache";
    }
    void pastasCriadasSaoPrivadas()
    {
        QFETCH(QString, como);
        const QString base = m_dir.filePath(como);
        QVERIFY(QDir().mkdir(base));
        // The base is set to 0755 explicitly, whatever the umask is. The last check can then show
        // that creating folders below it left an existing folder's mode alone.
        QVERIFY(QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther));
        // Three nested levels, none of which exists yet. Each one must come out 0700.
        QStringList criadas{base + QStringLiteral("/a"), base + QStringLiteral("/a/b"), base + QStringLiteral("/a/b/c")};
        if (como == QLatin1String("ensurePrivateDir")) {
            QString erro;
            QVERIFY2(ombrix::paths::ensurePrivateDir(criadas.last(), &erro), qPrintable(erro));
        } else if (como == QLatin1String("makePrivatePath")) {
            // The path is passed with a trailing slash, and c is still expected to be created and
            // made private.
            QVERIFY(ombrix::paths::makePrivatePath(criadas.last() + QStringLiteral("/")));
        } else if (como == QLatin1String("ini")) {
            ombrix::IniFile ini(criadas.last() + QStringLiteral("/Dravik.Ini"));
            ini.setPrivate(true);
            ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("PASSWORD"), QStringLiteral("0A0B"));
            QVERIFY(ini.UpdateFile());
            // Besides the folders, the INI file itself is expected at 0600.
            QCOMPARE(modo(ini.fileName()), 0600u);
        } else {
            // The home points at a/b, which does not exist yet. The expected list below takes
            // cacheDir() to be a/b/cache/ with a trailing separator, since "CACHE" is appended
            // directly.
            qputenv("OMBRIX_HOME", (base + QStringLiteral("/a/b")).toUtf8());
            const QString cache = ombrix::paths::cacheDir() + QStringLiteral("CACHE");
            // The variable is removed as soon as cacheDir() has been read, so later rows do not
            // see it.
            qunsetenv("OMBRIX_HOME");
            QVERIFY(ombrix::paths::ensurePrivateDir(cache));
            criadas = QStringList{base + QStringLiteral("/a"), base + QStringLiteral("/a/b"), base + QStringLiteral("/a/b/cache"),
                                  cache};
        }
        // On a failure the message shows the path and its mode in octal (base 8).
        for (const QString &p : std::as_const(criadas))
            QVERIFY2(modo(p) == 0700u, qPrintable(QStringLiteral("%1: %2").arg(p).arg(modo(p), 0, 8)));
        // The base existed before the call, so it must still be 0755.
        QCOMPARE(modo(base), 0755u);
    }
};

QTEST_GUILESS_MAIN(TstPastas)
#include "tst_pastas.moc"
