/*
 * Maps a folder of .DAT table files, each an SQLite database that LocalTable::isLocalTable
 * accepts, to SQL commands. CREATE TABLE, CREATE INDEX and DROP TABLE text is parsed with regular
 * expressions and carried out through LocalTable. Any other statement is scanned for words naming
 * table files of the folder: the first one found is opened as the main database and the rest are
 * attached under their own names. exec then runs the statement, and open copies its result rows
 * into a Dataset. A scoped Connection closes the SQLite handle on every exit, including throws.
 */
#include "platform/dataset/localdatabase.h"

#include "platform/dataset/localtable.h"
#include "platform/dataset/sqlitebind.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace ombrix::dataset {

namespace {
// Splits "A CHAR(4), B NUMERIC(12,2)" at the commas outside parentheses.
QStringList splitTopLevel(const QString &s)
{
    // depth counts open parentheses, so commas inside a type stay in the piece: "A CHAR(4), B
    // NUMERIC(12,2)" gives "A CHAR(4)" and "B NUMERIC(12,2)". Pieces are trimmed.
    QStringList out;
    int depth = 0;
    QString cur;
    for (QChar c : s) {
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        if (c == u',' && depth == 0) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece has no comma after it. It is added only when not blank, so a trailing comma
    // adds no empty entry.
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

QString unquote(QString s)
{
    // After trimming, one enclosing pair of double quotes or square brackets is removed. Single
    // characters and mismatched pairs such as "[A\"" come back unchanged.
    s = s.trimmed();
    if (s.size() >= 2 && ((s.front() == u'"' && s.back() == u'"') || (s.front() == u'[' && s.back() == u']')))
        s = s.mid(1, s.size() - 2);
    return s;
}

// Closes every connection of a temporary statement, also on errors.
struct Connection {
    sqlite3 *db = nullptr;
    // Closing a null handle is a no-op in SQLite, so this is harmless when the open never ran.
    ~Connection() { sqlite3_close(db); }
};
} // namespace

LocalDatabase::LocalDatabase(const QString &folder)
{
    setFolder(folder);
}

void LocalDatabase::setFolder(const QString &folder)
{
    m_folder = folder;
    // Backslashes become forward slashes, so Windows-style folder paths work with QDir.
    m_folder.replace(u'\\', u'/');
}

QStringList LocalDatabase::tableNames() const
{
    QStringList out;
    const QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files);
    for (const QFileInfo &fi : files)
        if (fi.suffix().compare(QLatin1String("DAT"), Qt::CaseInsensitive) == 0) out << fi.completeBaseName();
    return out;
}

QStringList LocalDatabase::referencedTables(const QString &sql) const
{
    // identifiers outside quotes that name a table file of the folder
    QStringList tables = tableNames();
    QStringList found;
    QString word;
    QChar quote;
    // Words compare case-insensitively, but the result keeps the file's spelling, in order of
    // first appearance and without duplicates.
    auto flush = [&]() {
        if (word.isEmpty()) return;
        for (const QString &t : tables) {
            if (t.compare(word, Qt::CaseInsensitive) == 0 && !found.contains(t)) found << t;
        }
        word.clear();
    };
    // The appended space flushes a word at the very end. Text in single quotes is skipped whole,
    // so in "x='PEDIDOS'" PEDIDOS is not a table. Text in double quotes becomes one word, spaces
    // included.
    for (QChar c : sql + u' ') {
        if (!quote.isNull()) {
            if (c == quote) {
                if (quote == u'"') flush();
                quote = QChar();
            } else if (quote == u'"') {
                word += c;
            }
            continue;
        }
        if (c == u'\'') { flush(); quote = c; continue; }
        if (c == u'"') { flush(); quote = c; continue; }
        // A word is a run of letters, digits or underscores. Any other character, such as a dot,
        // ends it.
        if (c.isLetterOrNumber() || c == u'_') word += c;
        else flush();
    }
    return found;
}

namespace {
const QRegularExpression &createTableRx()
{
    // Group 1 is the table name, either double-quoted or the shortest non-space run. Group 2 is
    // everything from the first "(" to the last ")". The option to let dots match line breaks lets
    // multi-line column lists match.
    static const QRegularExpression rx(
        QStringLiteral("^CREATE\\s+TABLE\\s+(\"[^\"]+\"|\\S+?)\\s*\\((.*)\\)\\s*;?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return rx;
}

const QRegularExpression &createIndexRx()
{
    // Groups are the optional UNIQUE, the index name, the table name and the column list.
    static const QRegularExpression rx(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(\"[^\"]+\"|\\S+?)\\s+ON\\s+(\"[^\"]+\"|\\S+?)\\s*\\((.*)\\)\\s*;?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return rx;
}

// The new table of a CREATE TABLE match, its fields defined; refused when it exists.
void defineTable(LocalTable &t, const QString &folder, const QRegularExpressionMatch &m)
{
    t.setDatabaseName(folder);
    t.setTableName(unquote(m.captured(1)));
    // exists() is asked only after the folder and name are set above.
    if (t.exists()) throw DatasetError(QStringLiteral("A tabela %1 já existe").arg(t.fileName()));
    for (const QString &def : splitTopLevel(m.captured(2))) {
        // Each column is simplified, then split at the first space into name and declared type: "B
        // NUMERIC(12, 2)" gives name B and type "NUMERIC(12, 2)". A column with no type passes an
        // empty type.
        QString d = def.simplified();
        QString name = d.section(u' ', 0, 0);
        QString type = d.section(u' ', 1);
        t.fieldDefs << fieldFromDeclared(unquote(name), type);
    }
}

// The index of a CREATE INDEX match.
IndexDef indexOf(const QRegularExpressionMatch &m)
{
    IndexDef d;
    d.name = unquote(m.captured(2));
    d.unique = !m.captured(1).isEmpty();
    for (const QString &part : splitTopLevel(m.captured(4))) {
        // Everything after the field name is uppercased and searched anywhere. For example,
        // "\"Nome\" COLLATE NOCASE DESC" puts Nome in fields, descFields and caseInsFields.
        QString p = part.simplified();
        QString name = unquote(p.section(u' ', 0, 0));
        QString rest = p.section(u' ', 1).toUpper();
        d.fields << name;
        if (rest.contains(QLatin1String("DESC"))) d.descFields << name;
        if (rest.contains(QLatin1String("NOCASE"))) d.caseInsFields << name;
    }
    return d;
}
} // namespace

void LocalDatabase::createTable(const QString &createSql, const QStringList &indexSqls)
{
    const auto m = createTableRx().match(createSql.trimmed());
    if (!m.hasMatch()) throw DatasetError(QStringLiteral("Comando de criação de tabela inválido: %1").arg(createSql.left(200)));
    LocalTable t;
    defineTable(t, m_folder, m);
    // Every index must match and name this same table, case-insensitively. Otherwise the call
    // throws before mkpath or createTable write anything.
    for (const QString &sql : indexSqls) {
        const auto i = createIndexRx().match(sql.trimmed());
        if (!i.hasMatch() || unquote(i.captured(3)).compare(t.tableName(), Qt::CaseInsensitive) != 0)
            throw DatasetError(QStringLiteral("Comando de criação de índice inválido: %1").arg(sql.left(200)));
        t.indexDefs << indexOf(i);
    }
    QDir().mkpath(m_folder);
    t.createTable();
}

void LocalDatabase::exec(const QString &sqlIn, const QVariantList &binds)
{
    const QString sql = sqlIn.trimmed();
    static const QRegularExpression dropTable(QStringLiteral("^DROP\\s+TABLE\\s+(\"[^\"]+\"|\\S+?)\\s*;?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    // The three recognised commands never reach SQLite here. Only the remaining statements do.
    if (auto m = createTableRx().match(sql); m.hasMatch()) {
        LocalTable t;
        defineTable(t, m_folder, m);
        QDir().mkpath(m_folder);
        t.createTable();
        return;
    }
    if (auto m = createIndexRx().match(sql); m.hasMatch()) {
        LocalTable t;
        t.setDatabaseName(m_folder);
        t.setTableName(unquote(m.captured(3)));
        t.createIndex(indexOf(m));
        return;
    }
    if (auto m = dropTable.match(sql); m.hasMatch()) {
        LocalTable t;
        t.setDatabaseName(m_folder);
        t.setTableName(unquote(m.captured(1)));
        if (!t.exists()) throw DatasetError(QStringLiteral("A tabela %1 não existe").arg(t.fileName()));
        t.deleteTable();
        return;
    }
    const QStringList tables = referencedTables(sql);
    // Any statement that names no table file of the folder is refused.
    if (tables.isEmpty()) throw DatasetError(QStringLiteral("Nenhuma tabela local de %1 no comando: %2").arg(m_folder, sql.left(200)));
    Connection c;
    for (int i = 0; i < tables.size(); ++i) {
        const QString path = QDir(m_folder).filePath(tables[i] + QStringLiteral(".DAT"));
        QString why;
        // The uppercase .DAT name is preferred. The lowercase name is used only when the uppercase
        // file is missing, which matters on case-sensitive file systems.
        const QString real = QFileInfo::exists(path) ? path : QDir(m_folder).filePath(tables[i] + QStringLiteral(".dat"));
        if (!LocalTable::isLocalTable(real, &why)) throw DatasetError(why);
        if (i == 0) {
            if (sqlite3_open_v2(real.toUtf8().constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                throw DatasetError(QStringLiteral("Não foi possível abrir %1").arg(real));
            sqlite::harden(c.db);
            // Writers wait up to 5000 ms for a lock held by another connection before failing.
            sqlite3_busy_timeout(c.db, 5000);
        } else {
            // The path is bound as a parameter. The schema name cannot be bound, so it is quoted
            // with quoteIdent instead.
            sqlite::run(c.db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(sqlite::quoteIdent(tables[i])), {real});
        }
    }
    sqlite::run(c.db, sql, binds);
}

void LocalDatabase::open(Dataset &ds, const QString &sql, const QVariantList &binds)
{
    const QStringList tables = referencedTables(sql);
    if (tables.isEmpty()) throw DatasetError(QStringLiteral("Nenhuma tabela local de %1 no comando: %2").arg(m_folder, sql.left(200)));
    Connection c;
    for (int i = 0; i < tables.size(); ++i) {
        QString path = QDir(m_folder).filePath(tables[i] + QStringLiteral(".DAT"));
        if (!QFileInfo::exists(path)) path = QDir(m_folder).filePath(tables[i] + QStringLiteral(".dat"));
        QString why;
        if (!LocalTable::isLocalTable(path, &why)) throw DatasetError(why);
        if (i == 0) {
            // Queries open the main file read-only and set no busy timeout.
            if (sqlite3_open_v2(path.toUtf8().constData(), &c.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                throw DatasetError(QStringLiteral("Não foi possível abrir %1").arg(path));
            sqlite::harden(c.db);
        } else {
            sqlite::run(c.db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(sqlite::quoteIdent(tables[i])), {path});
        }
    }
    sqlite::Statement st(c.db, sql);
    // Binds are positional, starting at SQLite's parameter index 1.
    for (int i = 0; i < binds.size(); ++i) sqlite::bindPlain(st.get(), i + 1, binds[i]);
    const int n = sqlite3_column_count(st.get());
    // rows first: the kinds of computed columns come from their values
    std::vector<std::vector<QVariant>> rows;
    // Each column's kind comes from its first non-null value. A column stays SQLITE_NULL until one
    // appears. NULL cells are left as invalid QVariants.
    std::vector<int> types(size_t(n), SQLITE_NULL);
    while (st.step()) {
        std::vector<QVariant> r(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            int t = sqlite3_column_type(st.get(), i);
            if (types[size_t(i)] == SQLITE_NULL) types[size_t(i)] = t;
            switch (t) {
            case SQLITE_INTEGER: r[size_t(i)] = qlonglong(sqlite3_column_int64(st.get(), i)); break;
            case SQLITE_FLOAT: r[size_t(i)] = sqlite3_column_double(st.get(), i); break;
            case SQLITE_TEXT: r[size_t(i)] = st.text(i); break;
            case SQLITE_BLOB: {
                const char *p = static_cast<const char *>(sqlite3_column_blob(st.get(), i));
                r[size_t(i)] = QByteArray(p, sqlite3_column_bytes(st.get(), i));
                break;
            }
            default: break;
            }
        }
        rows.push_back(std::move(r));
    }
    // ds is changed only after every row has been read.
    ds.close();
    ds.clearFields();
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(st.get(), i));
        const char *decl = sqlite3_column_decltype(st.get(), i);
        Field f;
        // Table columns carry a declared type. Expressions have none, so integer maps to LargeInt,
        // float to Float, blob to Blob, and text or all-null columns to Memo.
        if (decl) {
            f = fieldFromDeclared(name, QString::fromUtf8(decl));
        } else {
            f.name = name;
            switch (types[size_t(i)]) {
            case SQLITE_INTEGER: f.kind = FieldKind::LargeInt; break;
            case SQLITE_FLOAT: f.kind = FieldKind::Float; break;
            case SQLITE_BLOB: f.kind = FieldKind::Blob; break;
            default: f.kind = FieldKind::Memo;
            }
        }
        QString base = f.name;
        // Repeated names get numbered suffixes: a second ID becomes ID_1 and a third ID_2. Taken
        // suffixes are skipped.
        for (int k = 1; ds.fieldIndex(f.name) >= 0; ++k) f.name = base + u'_' + QString::number(k);
        ds.addField(f);
    }
    {
        ControlsGuard quiet(ds);
        ds.reserveRows(int(rows.size()));
        for (const auto &r : rows) {
            int row = ds.appendRow();
            // Values are set by column position, matching the order the fields were added after
            // clearFields.
            for (int i = 0; i < n; ++i) ds.setValue(row, i, r[size_t(i)]);
        }
    }
    ds.open();
}

} // namespace ombrix::dataset
