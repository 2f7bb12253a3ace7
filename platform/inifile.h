#pragma once
// The programs' ".Ini" files, read and written the way the original platform does it:
//  - "[Section]" headers and "Key=Value" lines; section and key names compare without
//    regard to letter case; blanks around names and values are dropped on reading;
//  - values are kept raw: no escaping, no list splitting, no quote handling;
//  - lines that are neither (comments, blank lines, broken lines, keys outside any
//    section) are skipped when reading and kept, in place, when writing; unknown keys and
//    sections are kept as well, so a save only changes what was written;
//  - a key that occurs twice reads as its first occurrence; a section that occurs twice
//    reads as one;
//  - UTF-8 (a file that is not valid UTF-8 is read as Windows-1252); CR LF, LF or CR line
//    ends are read, and a save keeps the file's own line ends (CR LF for a new file);
//  - booleans are written 1/0; read as "any non-zero integer is true", with the default
//    for a missing or unreadable value.
//
// Writes change the copy in memory. UpdateFile() saves it (atomically) and reports
// errors; the destructor saves pending changes too, ignoring errors, so a caller that
// does not care about a failed write may just let the object go.
#include <QString>
#include <QStringList>
#include <vector>

namespace ombrix {

class IniFile
{
public:
    // The largest file read or written (a program's settings take a few KB).
    static constexpr qint64 MaximoBytes = 16 * 1024 * 1024;

    // Reads `fileName` now. A missing file is an empty ini; a file that cannot be read (no
    // regular file, larger than MaximoBytes, unreadable) is an empty ini too, with
    // errorString() saying why.
    explicit IniFile(const QString &fileName);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }

    // Files that hold secrets (scrambled passwords): each write leaves the file readable by
    // its owner only (0600), also an existing file that had wider permissions; folders
    // created for it are owner-only too. A file with a non-empty key whose name holds
    // "SENHA" or "PASSWORD" (SENHA_KILL, PASSWORD, ...) is written so whatever the caller
    // says, whoever rewrites it.
    void setPrivate(bool on) { m_private = on; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue = false) const;

    // Line breaks in names and values would break the file: they become blanks, as do
    // "=" in key names and "]" in section names.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;                          // names, in file order
    QStringList ReadSection(const QString &section) const;     // key names, in file order
    QStringList ReadSectionValues(const QString &section) const; // "Key=Value" lines
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

    // Saves pending changes; true when there was nothing to save or the save worked. A file
    // that stands there but could not be read is never written over (all it holds would be
    // lost): false, with the reason.
    bool UpdateFile(QString *error = nullptr);
    bool isModified() const { return m_modified; }
    // Drops pending changes and reads the file again.
    void Reload();

    // Reads an integer the way the original platform does: decimal with an optional sign,
    // or hexadecimal written "$1F" or "0x1F". False when the text is no such number.
    static bool parseInteger(const QString &text, int *value);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        QString raw;   // the line as read (Other lines are written back unchanged)
        QString name;  // section name or key name
        QString value; // key value
    };

    void load();
    // Index of the first key line `key` within `section`, or -1.
    int findKey(const QString &section, const QString &key) const;
    QByteArray serialize() const;

    QString m_fileName;
    QString m_error;
    QString m_eol = QStringLiteral("\r\n");
    std::vector<Line> m_lines;
    bool m_modified = false;
    bool m_private = false;
    bool m_unread = false;  // the file stands there but could not be read
};

} // namespace ombrix
