/*
 * Keeps an ini file in memory as a vector of parsed lines, one per line of the file, each holding
 * its raw text plus a kind, a name and a value. The constructor and Reload call load, which reads
 * the bytes through LeiaArquivo, decodes them, notes the first line end and classifies each row.
 * Reads scan that vector through findKey, matching names without regard to case. Writes edit,
 * insert or remove entries and set m_modified. UpdateFile rebuilds the text from each line's raw
 * field and hands it to GraveArquivo, with owner-only access when asked or when a password-like
 * key holds a value, while m_unread blocks any save over a file that exists but could not be read.
 */
#include "platform/inifile.h"
#include "platform/gravacao.h"
#include "platform/leitura.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QStringDecoder>

#include <limits>

namespace ombrix {

namespace {

// Every section and key comparison in this file goes through here, so "Geral" and "GERAL" name the
// same section.
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Appends name unless the list already holds it in some letter case, keeping the first spelling
// seen: keys "Cor" then "COR" give just ["Cor"].
void addOnce(QStringList &list, const QString &name)
{
    for (const QString &s : std::as_const(list)) {
        if (sameName(s, name))
            return;
    }
    list << name;
}

// Strips only spaces and tabs, unlike QString::trimmed, so other whitespace stays part of a name
// or value. For "\t a b \t" the ends move to b=2 and e=5, giving "a b".
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

QString oneLine(QString s)
{
    // CR LF is replaced first so it becomes one blank rather than two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// A "]" inside a section name would end the header early on reading, so it becomes a blank: "A]B"
// is written as "[A B]".
QString cleanSection(const QString &s) { return trimBlanks(oneLine(s).replace(QLatin1Char(']'), QLatin1Char(' '))); }
// An "=" in a key would split key from value on reading, so key "a=b" is stored as "a b".
QString cleanKey(const QString &s) { return trimBlanks(oneLine(s).replace(QLatin1Char('='), QLatin1Char(' '))); }

// Drops a UTF-8 byte order mark, then tries strict UTF-8; only when the decoder reports an error
// is the whole text decoded again as Windows-1252, or as Latin-1 when that codec is unavailable.
QString decode(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(data);
    return QString::fromLatin1(data);
}

} // namespace

// The file is read once, here; a later change on disk is seen only after Reload.
IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
    load();
}

// The result of UpdateFile is discarded here, so a caller that needs to know about a failed save
// calls UpdateFile itself before the object goes.
IniFile::~IniFile()
{
    if (m_modified)
        UpdateFile();
}

void IniFile::Reload()
{
    // Clearing m_modified drops unsaved writes; clearing m_error keeps an earlier reason from
    // outliving a successful read.
    m_modified = false;
    m_error.clear();
    load();
}

void IniFile::load()
{
    // Lines and the unread flag are reset before any early return, so a file that vanished since
    // the last load gives an empty ini that can be saved. m_eol is not reset and stays as it was
    // when the new text has no line end.
    m_lines.clear();
    m_unread = false;
    if (!QFileInfo::exists(m_fileName))
        return;
    // A pipe, a device or a folder under the name is refused without waiting.
    const std::optional<QByteArray> bytes = LeiaArquivo(m_fileName, MaximoBytes, &m_error);
    if (!bytes) {
        // The file exists but its bytes were not obtained; UpdateFile checks this flag and refuses
        // to write over it.
        m_unread = true;
        return;
    }
    const QString text = decode(*bytes);

    // Keep the file's own line ends when saving.
    qsizetype firstEol = 0;
    // The first CR or LF decides m_eol: LF gives "\n", CR followed by LF gives "\r\n", a lone CR
    // gives "\r". A text with no line end leaves m_eol at "\r\n" in a fresh object.
    while (firstEol < text.size() && text.at(firstEol) != QLatin1Char('\r') && text.at(firstEol) != QLatin1Char('\n'))
        ++firstEol;
    if (firstEol < text.size()) {
        if (text.at(firstEol) == QLatin1Char('\n'))
            m_eol = QStringLiteral("\n");
        else if (firstEol + 1 < text.size() && text.at(firstEol + 1) == QLatin1Char('\n'))
            m_eol = QStringLiteral("\r\n");
        else
            m_eol = QStringLiteral("\r");
    }

    QString normal = text;
    // CR LF is folded first so it makes one break and not an empty row between CR and LF.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList rows = normal.split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives ["a","b",""]; the last empty entry is only the final line end. One
    // entry is removed, so "a\n\n" keeps its blank row and saves back as "a\n\n".
    if (!rows.isEmpty() && rows.constLast().isEmpty())
        rows.removeLast(); // the final line end

    // Key lines before the first header stay Kind::Other: written back raw but never read as keys.
    bool inAnySection = false;
    for (const QString &row : std::as_const(rows)) {
        Line line;
        line.raw = row;
        const QString t = trimBlanks(row);
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            // close is above zero since t starts with "["; a row with no "]" stays Other, text
            // after "]" is ignored, and "[]" makes a section with an empty name.
            if (close > 0) {
                line.kind = Kind::Section;
                line.name = trimBlanks(t.mid(1, close - 1));
                inAnySection = true;
            }
        } else if (inAnySection && !t.startsWith(QLatin1Char(';'))) {
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (eq > 0) {
                const QString key = trimBlanks(t.left(eq));
                if (!key.isEmpty()) {
                    line.kind = Kind::Key;
                    line.name = key;
                    // Only the first "=" splits, so "a=b=c" has key "a" and value "b=c".
                    line.value = trimBlanks(t.mid(eq + 1));
                }
            }
        }
        // Each row, parsed or not, is kept in order; this is what lets a save write unknown lines
        // back unchanged.
        m_lines.push_back(std::move(line));
    }
}

// The inside flag is set again at every header of the section, so a key is found in any repeated
// occurrence of it, and the first match in file order wins.
int IniFile::findKey(const QString &section, const QString &key) const
{
    bool inside = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.kind == Kind::Section)
            inside = sameName(l.name, section);
        else if (inside && l.kind == Kind::Key && sameName(l.name, key))
            return int(i);
    }
    return -1;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = findKey(section, key);
    // A present key with an empty value returns "", not the default.
    return i < 0 ? defaultValue : m_lines[size_t(i)].value;
}

// Trims whitespace, parses into 64 bits, then checks the int range: "$1F" gives 31, "0x7FFFFFFF"
// gives 2147483647, while "2147483648" returns false and leaves *value as it was.
bool IniFile::parseInteger(const QString &text, int *value)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    // value may be null, so the call can serve as a check alone.
    if (value)
        *value = int(v);
    return true;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const int i = findKey(section, key);
    int v = 0;
    // A value that is not a number, or is out of int range, falls back to defaultValue as if the
    // key were missing.
    if (i < 0 || !parseInteger(m_lines[size_t(i)].value, &v))
        return defaultValue;
    return v;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // The default goes through ReadInteger as 1 or 0, so "2", "-1" or "$10" read true, "0" reads
    // false, and text like "yes" gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// An empty section or key after cleaning makes the call do nothing. Writing the value a key
// already has leaves m_modified as it was, so no save follows from it.
void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString sec = cleanSection(section);
    const QString k = cleanKey(key);
    const QString v = oneLine(value);
    if (sec.isEmpty() || k.isEmpty())
        return;

    const int existing = findKey(sec, k);
    if (existing >= 0) {
        Line &l = m_lines[size_t(existing)];
        if (l.value == v)
            return;
        l.value = v;
        // The raw line is rebuilt as name=value with the key spelled as in the file, so blanks
        // that stood around the "=" are dropped.
        l.raw = l.name + QLatin1Char('=') + v;
        m_modified = true;
        return;
    }

    Line nl;
    nl.kind = Kind::Key;
    nl.name = k;
    nl.value = v;
    nl.raw = k + QLatin1Char('=') + v;

    // After the last key of the first occurrence of the section.
    int header = -1;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && sameName(m_lines[i].name, sec)) {
            header = int(i);
            break;
        }
    }
    // An unknown section is appended at the end of the file with its key.
    if (header < 0) {
        Line hl;
        hl.kind = Kind::Section;
        hl.name = sec;
        hl.raw = QLatin1Char('[') + sec + QLatin1Char(']');
        m_lines.push_back(hl);
        m_lines.push_back(nl);
    } else {
        // at starts just after the header and moves past each key line before the next header, so
        // comments and blanks that close the section stay after the new key: for "[S]", "a=1", "",
        // "[T]" the key lands between "a=1" and the blank.
        size_t at = size_t(header) + 1;
        for (size_t i = at; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
            if (m_lines[i].kind == Kind::Key)
                at = i + 1;
        }
        m_lines.insert(m_lines.begin() + qsizetype(at), nl);
    }
    m_modified = true;
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString &section) const
{
    for (const Line &l : m_lines) {
        if (l.kind == Kind::Section && sameName(l.name, section))
            return true;
    }
    return false;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const { return findKey(section, key) >= 0; }

// Repeated headers give one entry, with the first spelling.
QStringList IniFile::ReadSections() const
{
    QStringList out;
    for (const Line &l : m_lines) {
        if (l.kind != Kind::Section)
            continue;
        addOnce(out, l.name);
    }
    return out;
}

// Keys from every occurrence of the section are gathered; a repeated key is listed once.
QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList out;
    bool inside = false;
    for (const Line &l : m_lines) {
        if (l.kind == Kind::Section) {
            inside = sameName(l.name, section);
        } else if (inside && l.kind == Kind::Key) {
            addOnce(out, l.name);
        }
    }
    return out;
}

QStringList IniFile::ReadSectionValues(const QString &section) const
{
    QStringList out;
    const QStringList keys = ReadSection(section);
    for (const QString &k : keys)
        out << k + QLatin1Char('=') + ReadString(section, k);
    return out;
}

// Drops each occurrence of the section with every line under it, comments and blanks included, up
// to the next header of another name. Lines before the first header are never inside a section and
// are kept.
void IniFile::EraseSection(const QString &section)
{
    std::vector<Line> kept;
    bool inside = false;
    bool changed = false;
    for (Line &l : m_lines) {
        if (l.kind == Kind::Section)
            inside = sameName(l.name, section);
        if (inside) {
            changed = true;
            continue;
        }
        kept.push_back(std::move(l));
    }
    m_lines = std::move(kept);
    m_modified = m_modified || changed;
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    // Searches again from the start after each erase, since the erase shifts the indexes; all
    // occurrences of the key in the section go.
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key)) {
        m_lines.erase(m_lines.begin() + i);
        m_modified = true;
    }
}

// Each line is written from raw followed by m_eol, so the last line always ends with a line end,
// and the output is UTF-8 even for a file read as Windows-1252.
QByteArray IniFile::serialize() const
{
    QString text;
    for (const Line &l : m_lines) {
        text += l.raw;
        text += m_eol;
    }
    return text.toUtf8();
}

bool IniFile::UpdateFile(QString *error)
{
    // Nothing pending: no file is touched, not even created.
    if (!m_modified)
        return true;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A file that stands there but could not be read would lose all it holds to the keys
    // written since: it stays as it is.
    if (m_unread)
        return fail(QStringLiteral("%1; nada foi gravado").arg(m_error));
    const QByteArray bytes = serialize();
    // Never a file its own reader refuses.
    if (bytes.size() > MaximoBytes)
        return fail(QStringLiteral("O arquivo %1 teria %2 bytes; o máximo é %3").arg(m_fileName).arg(bytes.size()).arg(MaximoBytes));
    const QFileInfo fi(m_fileName);
    // A key with a non-empty value whose name contains SENHA or PASSWORD in any case makes the
    // file private whatever setPrivate said.
    const bool holdsSecret = std::any_of(m_lines.begin(), m_lines.end(), [](const Line &l) {
        return l.kind == Kind::Key && !l.value.isEmpty()
            && (l.name.contains(QLatin1String("SENHA"), Qt::CaseInsensitive)
                || l.name.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive));
    });
    const bool privateFile = m_private || holdsSecret;
    const bool folderMade = privateFile ? paths::makePrivatePath(fi.absolutePath()) : QDir().mkpath(fi.absolutePath());
    if (!folderMade)
        return fail(QStringLiteral("Não foi possível criar a pasta %1").arg(fi.absolutePath()));
    // A private file holds a secret: it is made readable by its owner only each time it is
    // written, also when it existed with wider permissions. Other files keep theirs.
    QString why;
    if (!GraveArquivo(m_fileName, bytes, &why, privateFile ? AcessoArquivo::Privado : AcessoArquivo::Comum))
        return fail(why);
    // The flags are cleared only after a successful write, so a failed save stays pending and the
    // destructor tries again.
    m_modified = false;
    m_error.clear();
    return true;
}

} // namespace ombrix
