// The own ini layer: reading as the original platform reads, keeping what it does not know.
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using ombrix::IniFile;

class TstIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes raw bytes into the temporary folder, truncating any earlier file of that name so each
    // data row starts from its own content. A failed open aborts the whole run through qFatal.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }
    // Gives empty bytes when the file cannot be opened, so a file that is missing compares equal
    // to an empty one.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void readsLikeThePlatform_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "GERAL" << "SCHEMA" << "VENDAS";
        QTest::newRow("section case") << "geral" << "SCHEMA" << "VENDAS";
        QTest::newRow("key case") << "Geral" << "schema" << "VENDAS";
        // The fixture has blanks around both the name "USER NAME" and its value. Reading trims the
        // outer blanks and keeps the inner spaces.
        QTest::newRow("blanks around name and value") << "GERAL" << "USER NAME" << "Maria da Silva";
        // Quotes, the backslash, "%20", ";" and "=" inside the value come back unchanged. Nothing
        // is unescaped, and nothing after ";" is cut as a comment.
        QTest::newRow("value kept raw") << "GERAL" << "RAW" << "\"a,b\"\\c%20;d=e";
        // DUP appears twice in one section, and the first occurrence wins.
        QTest::newRow("first of twice") << "GERAL" << "DUP" << "first";
        // The later "[Geral]" block matches "[GERAL]" case-insensitively, so LATER is found when
        // asking for GERAL.
        QTest::newRow("second block of a section") << "GERAL" << "LATER" << "yes";
        QTest::newRow("utf-8") << "EMAIL" << "ASSUNTO" << "Relatório de ações";
        QTest::newRow("empty value") << "EMAIL" << "VAZIO" << "";
        // A line beginning with ';' is a comment, even when it looks like key=value.
        QTest::newRow("comment is no key") << "GERAL" << ";COMENT" << "<none>";
        // ORPHAN precedes every header, and asking with an empty section name does not reach it.
        QTest::newRow("key before any section") << "" << "ORPHAN" << "<none>";
        // "[BROKEN" lacks its closing bracket, so it is no header, and X is not found under
        // BROKEN.
        QTest::newRow("broken header") << "BROKEN" << "X" << "<none>";
        QTest::newRow("missing") << "GERAL" << "NADA" << "<none>";
    }
    void readsLikeThePlatform()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The fixture uses CRLF line ends and includes a garbage line and a line with no key. Both
        // must be skipped without disturbing the keys that follow them.
        const QString path = writeFile(QStringLiteral("read.ini"),
                                       "ORPHAN=1\r\n"
                                       "[GERAL]\r\n"
                                       "SCHEMA=VENDAS\r\n"
                                       "  USER NAME  =  Maria da Silva  \r\n"
                                       "RAW=\"a,b\"\\c%20;d=e\r\n"
                                       "DUP=first\r\n"
                                       "DUP=second\r\n"
                                       ";COMENT=1\r\n"
                                       "this line is garbage\r\n"
                                       "=no key\r\n"
                                       "[BROKEN\r\n"
                                       "X=1\r\n"
                                       "[EMAIL]\r\n"
                                       "ASSUNTO=Relat\xC3\xB3rio de a\xC3\xA7\xC3\xB5" "es\r\n"
                                       "VAZIO=\r\n"
                                       "[Geral]\r\n"
                                       "LATER=yes\r\n");
        IniFile ini(path);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<none>")), expected);
    }

    // ReadInteger falls back to the default whenever the text is not a whole number in int range.
    // ReadBool reads any number other than 0 as true and anything else as the default: "abc" gives
    // true with default true and false with default false.
    void numbersAndBooleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("asInteger"); // default 7
        QTest::addColumn<bool>("asBoolTrueDefault");
        QTest::addColumn<bool>("asBoolFalseDefault");
        QTest::newRow("1") << "1" << 1 << true << true;
        QTest::newRow("0") << "0" << 0 << false << false;
        QTest::newRow("2") << "2" << 2 << true << true;
        QTest::newRow("-1") << "-1" << -1 << true << true;
        // Both the "$" and "0x" prefixes read as hexadecimal: "$1F" is 31 and "0x10" is 16.
        QTest::newRow("hex $") << "$1F" << 31 << true << true;
        QTest::newRow("hex 0x") << "0x10" << 16 << true << true;
        QTest::newRow("abc") << "abc" << 7 << true << false;
        QTest::newRow("empty") << "" << 7 << true << false;
        QTest::newRow("true is no number") << "true" << 7 << true << false;
        // 99999999999 is beyond the int range, so it counts as no number for both readers.
        QTest::newRow("overflow") << "99999999999" << 7 << true << false;
    }
    void numbersAndBooleans()
    {
        QFETCH(QString, text);
        QFETCH(int, asInteger);
        QFETCH(bool, asBoolTrueDefault);
        QFETCH(bool, asBoolFalseDefault);
        const QString path = writeFile(QStringLiteral("num.ini"), "[S]\nV=" + text.toUtf8() + "\n");
        IniFile ini(path);
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("V"), 7), asInteger);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("V"), true), asBoolTrueDefault);
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("V"), false), asBoolFalseDefault);
        // A key absent from the section returns the default given.
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("MISSING"), true), true);
    }

    // A save changes only what was written: unknown keys, sections, comments, broken
    // lines and the file's line ends stay as they were.
    void writeKeepsTheRest()
    {
        // The fixture uses LF line ends only. The expected output also uses LF, so a save keeps
        // the file's own line ends.
        const QByteArray original = "; comentario\n"
                                    "[GERAL]\n"
                                    "CHECKNT=0\n"
                                    "Schema=OLD\n"
                                    "linha quebrada\n"
                                    "\n"
                                    "[OUTRA]\n"
                                    "X=1\n";
        const QString path = writeFile(QStringLiteral("keep.ini"), original);
        {
            IniFile ini(path);
            // The lower-case "geral" and upper-case "SCHEMA" reach the existing "Schema" key. The
            // save keeps the key's spelling and changes only its value.
            ini.WriteString(QStringLiteral("geral"), QStringLiteral("SCHEMA"), QStringLiteral("NEW"));
            // A new key in an existing section is placed right after that section's last key=value
            // line ("Schema"), ahead of the broken line and the blank line. A true boolean is
            // written as 1.
            ini.WriteBool(QStringLiteral("GERAL"), QStringLiteral("WTS"), true);
            // A section that does not exist yet is appended at the end of the file.
            ini.WriteInteger(QStringLiteral("NOVA"), QStringLiteral("N"), 42);
            QString err;
            // UpdateFile returns false and fills the string when saving fails; the message is
            // shown if this check fails.
            QVERIFY2(ini.UpdateFile(&err), qPrintable(err));
        }
        QCOMPARE(readFile(path), QByteArray("; comentario\n"
                                            "[GERAL]\n"
                                            "CHECKNT=0\n"
                                            "Schema=NEW\n"
                                            "WTS=1\n"
                                            "linha quebrada\n"
                                            "\n"
                                            "[OUTRA]\n"
                                            "X=1\n"
                                            "[NOVA]\n"
                                            "N=42\n"));
    }

    void newFileIsCrLfUtf8AndRoundTrips()
    {
        // The folders sub/dir do not exist yet. The constructor reports no error for a missing
        // file, and saving creates the path.
        const QString path = m_dir.filePath(QStringLiteral("sub/dir/new.ini"));
        {
            IniFile ini(path);
            QVERIFY(ini.errorString().isEmpty());
            ini.WriteString(QStringLiteral("EMAIL"), QStringLiteral("ASSUNTO"), QStringLiteral("Ação"));
            // Line breaks in a value become single spaces, so a value cannot start a header or a
            // key of its own. "a\r\n[X]\nB=1" is stored as "a [X] B=1", with the CRLF pair giving
            // one space.
            ini.WriteString(QStringLiteral("EMAIL"), QStringLiteral("INJ"), QStringLiteral("a\r\n[X]\nB=1"));
            // An "=" in a key name becomes a space, so "K=V" is saved as "K V" and still reads
            // back as one key.
            ini.WriteString(QStringLiteral("EMAIL"), QStringLiteral("K=V"), QStringLiteral("1"));
        } // saved by the destructor
        // A new file uses CRLF and UTF-8 with no byte-order mark: the bytes begin directly with
        // "[EMAIL]".
        QCOMPARE(readFile(path), QByteArray("[EMAIL]\r\nASSUNTO=A\xC3\xA7\xC3\xA3o\r\nINJ=a [X] B=1\r\nK V=1\r\n"));
        IniFile again(path);
        QCOMPARE(again.ReadString(QStringLiteral("email"), QStringLiteral("assunto")), QStringLiteral("Ação"));
        // No X section exists, confirming that the injected header stayed inside the value.
        QVERIFY(!again.SectionExists(QStringLiteral("X")));
    }

    void legacyCodePageIsRead()
    {
        // The lone byte 0xE3 is not valid UTF-8. The expected "João" shows the reader falls back
        // to the legacy code page the file is named after.
        const QString path = writeFile(QStringLiteral("cp1252.ini"), "[GERAL]\r\nNOME=Jo\xE3o\r\n");
        IniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("NOME")), QStringLiteral("João"));
    }

    void listsAndErase()
    {
        // "[A]" and "[a]" are one section, and "k1" repeats "K1" in a different case.
        const QString path = writeFile(QStringLiteral("lists.ini"),
                                       "[A]\nK1=1\nK2=2\nk1=dup\n[B]\nZ=9\n[a]\nK3=3\n");
        IniFile ini(path);
        // Each section is listed once, under the spelling of its first block.
        QCOMPARE(ini.ReadSections(), QStringList({"A", "B"}));
        // Keys come from every block of the section in file order, and the repeated k1 is dropped.
        QCOMPARE(ini.ReadSection(QStringLiteral("a")), QStringList({"K1", "K2", "K3"}));
        QCOMPARE(ini.ReadSectionValues(QStringLiteral("A")), QStringList({"K1=1", "K2=2", "K3=3"}));
        QVERIFY(ini.ValueExists(QStringLiteral("b"), QStringLiteral("z")));
        // Reading alone does not mark the file as modified.
        QVERIFY(!ini.isModified());

        // DeleteKey removes only K1. EraseSection then removes both the "[A]" and "[a]" blocks, so
        // the saved file holds [B] alone.
        ini.DeleteKey(QStringLiteral("A"), QStringLiteral("K1"));
        QCOMPARE(ini.ReadSection(QStringLiteral("A")), QStringList({"K2", "K3"}));
        ini.EraseSection(QStringLiteral("A"));
        QVERIFY(!ini.SectionExists(QStringLiteral("A")));
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readFile(path), QByteArray("[B]\nZ=9\n"));
    }

    void privateFileAndWriteErrors()
    {
        const QString path = m_dir.filePath(QStringLiteral("secret.ini"));
        IniFile ini(path);
        // When set before the first save, the file is created owner-only: no group or other bits
        // are present.
        ini.setPrivate(true);
        ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("SENHA_KILL"), QStringLiteral("0A0B0C"));
        QVERIFY(ini.UpdateFile());
        const auto perms = QFile::permissions(path);
        QVERIFY(perms & QFileDevice::ReadOwner);
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));

        // An existing file with wider permissions that holds a secret becomes owner-only at
        // each write, whoever writes it (the exit of OmbrixBI rewrites "USER NAME" beside
        // SENHA_KILL without asking for a private file); an ordinary file keeps its mode.
        struct Caso {
            const char *arquivo;
            QByteArray conteudo;
            bool privado;
            const char *chave;
            uint modo;
        };
        // Each case starts from a 0644 file and writes one key. A private file, a PASSWORD key, or
        // a file already holding SENHA_KILL ends at 0600; a file with none of these stays at 0644.
        const Caso casos[] = {
            {"lembrado.ini", "[GERAL]\nUSERNAME=ana\n", true, "PASSWORD", 0600},
            {"sem_pedir.ini", "[GERAL]\nUSERNAME=ana\n", false, "PASSWORD", 0600},
            {"kill.ini", "[GERAL]\nSENHA_KILL=0A0B0C\n", false, "USER NAME", 0600},
            {"comum.ini", "[GERAL]\nUSERNAME=ana\n", false, "USER NAME", 0644},
        };
        for (const Caso &c : casos) {
            const QString existente = writeFile(QString::fromLatin1(c.arquivo), c.conteudo);
            // ReadOwner, WriteOwner, ReadGroup and ReadOther add up to mode 0644, giving every
            // case a wider starting mode.
            QVERIFY(QFile::setPermissions(existente, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                         | QFileDevice::ReadOther));
            IniFile lembrado(existente);
            lembrado.setPrivate(c.privado);
            lembrado.WriteString(QStringLiteral("GERAL"), QString::fromLatin1(c.chave), QStringLiteral("0A0B0C"));
            QVERIFY(lembrado.UpdateFile());
            struct stat st {};
            QCOMPARE(stat(QFile::encodeName(existente).constData(), &st), 0);
            // Masking with 0777 drops the file-type bits, so only the permission bits are
            // compared.
            QVERIFY2((st.st_mode & 0777) == c.modo, c.arquivo);
        }

        // A folder where the file should be: the save reports the error and keeps the change.
        const QString blocked = m_dir.filePath(QStringLiteral("isdir.ini"));
        // mkpath creates a directory at the ini path itself, so the save cannot open it as a file.
        QDir().mkpath(blocked);
        IniFile bad(blocked);
        bad.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
        QString err;
        QVERIFY(!bad.UpdateFile(&err));
        QVERIFY(!err.isEmpty());
        // After the failed save, the change stays in memory and still counts as modified, so the
        // value below still reads back.
        QVERIFY(bad.isModified());
        QCOMPARE(bad.ReadString(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("V"));

        // A file that stands there but could not be read (larger than an ini may be) reads
        // as empty, says why, and is never written over: what it holds stays.
        const QString grande = m_dir.filePath(QStringLiteral("grande.ini"));
        {
            QFile f(grande);
            // resize pads the file with zero bytes to one byte past MaximoBytes, leaving the valid
            // header at its start.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("[GERAL]\nSCHEMA=OMBRIX\n") > 0 && f.resize(IniFile::MaximoBytes + 1));
        }
        IniFile ilegivel(grande);
        // The constructor's error text names the limit.
        QVERIFY(ilegivel.errorString().contains(QStringLiteral("o máximo é")));
        ilegivel.WriteString(QStringLiteral("GERAL"), QStringLiteral("USER NAME"), QStringLiteral("ANA"));
        QVERIFY(!ilegivel.UpdateFile(&err));
        QVERIFY2(err.contains(QStringLiteral("nada foi gravado")), qPrintable(err));
        // The size is unchanged, showing that the refused save did not touch the file.
        QCOMPARE(QFileInfo(grande).size(), IniFile::MaximoBytes + 1);
    }
};

// QTEST_GUILESS_MAIN creates only a core application, which is enough for file access.
QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
