/*
 * Keeps each local table as a SQLite file that holds a data table named after the file's base name
 * and two bookkeeping tables: kMarkTable, which holds the name and format version, and
 * kIndexTable, which holds one row per named index. A LocalTable opens its file with connect().
 * readStructure() then reads the columns and index rows into the Dataset, and loadRows() reads
 * every row, with SQLite row ids used as bookmarks. Edits collect in m_buffer from edit() or
 * append() until post(). post() writes the row into the dataset first and then to the file with
 * writeRow(), and restores the dataset if either step throws. Methods that need the file while the
 * table is closed connect for their own work and disconnect afterwards, unless the handle was
 * already open or the table is active.
 */
#include "platform/dataset/localtable.h"

#include "platform/dataset/sqlitebind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace ombrix::dataset {

namespace {
// Names the table whose row (base name, kFormatVersion) marks a file as one of ours. hasMark only
// checks that a row can be read from it.
const char *kMarkTable = "OMBRIX_TABELA";
// Holds one row per named index: the name, the ';'-joined fields, descending fields and
// case-insensitive fields, and the option words. readStructure reads them back.
const char *kIndexTable = "OMBRIX_INDICE";
// Written into the mark row on creation; hasMark does not compare it.
constexpr int kFormatVersion = 1;

// Only turns backslashes into forward slashes, so QFileInfo and QDir see one separator:
// C:\t\OX_ARQ becomes C:/t/OX_ARQ.
QString normalizePath(QString p)
{
    p.replace(u'\\', u'/');
    return p;
}
} // namespace

// ---- column types ----------------------------------------------------------------

QString declaredType(const Field &f)
{
    // Each kind maps to a type that fieldFromDeclared maps back to the same kind. A String of size
    // 30 gives TEXT(30), and a size of 0 or less falls back to TEXT(255) so the String read back
    // keeps a length.
    switch (f.kind) {
    case FieldKind::String: return QStringLiteral("TEXT(%1)").arg(f.size > 0 ? f.size : 255);
    case FieldKind::Memo: return QStringLiteral("MEMO TEXT");
    case FieldKind::SmallInt: return QStringLiteral("SMALLINT");
    case FieldKind::Integer: return QStringLiteral("INTEGER");
    case FieldKind::Word: return QStringLiteral("WORD INT");
    case FieldKind::LargeInt: return QStringLiteral("LARGEINT");
    case FieldKind::AutoInc: return QStringLiteral("AUTOINC INT");
    case FieldKind::Boolean: return QStringLiteral("BOOLEAN");
    case FieldKind::Float: return QStringLiteral("FLOAT");
    case FieldKind::Currency: return QStringLiteral("CURRENCY");
    // Size and decimals go in the parentheses, so size 12 with 2 decimals gives BCD TEXT(12,2).
    // The TEXT word gives the column SQLite's text affinity.
    case FieldKind::BCD: return QStringLiteral("BCD TEXT(%1,%2)").arg(f.size).arg(f.decimals);
    case FieldKind::FMTBcd: return QStringLiteral("FMTBCD TEXT(%1,%2)").arg(f.size).arg(f.decimals);
    case FieldKind::Date: return QStringLiteral("DATE");
    case FieldKind::Time: return QStringLiteral("TIME");
    case FieldKind::DateTime: return QStringLiteral("DATETIME");
    case FieldKind::TimeStamp: return QStringLiteral("TIMESTAMP");
    case FieldKind::Blob: return QStringLiteral("BLOB");
    }
    // Reached only when f.kind matches none of the cases above.
    return QStringLiteral("TEXT");
}

Field fieldFromDeclared(const QString &name, const QString &declaredIn)
{
    // Splits a type into its words and up to two numbers: 'NUMERIC(10, 2)' gives NUMERIC, 10 and
    // 2, and 'MEMO TEXT' gives words only. A type that does not fit, such as one with a digit
    // among its letters, keeps the whole upper-cased text as its words and so matches no branch
    // below.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    // Memo is the default, so an empty type or an unrecognised first word reads back as a Memo.
    Field f(name, FieldKind::Memo);
    const QString declared = declaredIn.trimmed().toUpper();
    auto m = re.match(declared);
    QString words = m.hasMatch() ? m.captured(1).simplified() : declared;
    int n1 = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 0;
    int n2 = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : 0;
    // Only the first word decides the kind, so 'WORD INT' is a Word and 'MEMO TEXT' a Memo even
    // though their later words would match other branches.
    const QString first = words.section(u' ', 0, 0);
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (first == QLatin1String(n)) return true;
        return false;
    };
    if (is({"BCD"})) { f.kind = FieldKind::BCD; f.size = n1; f.decimals = n2; }
    else if (is({"FMTBCD"})) { f.kind = FieldKind::FMTBcd; f.size = n1; f.decimals = n2; }
    else if (is({"NUMERIC", "DECIMAL"})) {
        // NUMERIC and DECIMAL without decimals become integers when the digits fit: up to 9 digits
        // gives an Integer and 10 to 18 a LargeInt. Anything else, e.g. NUMERIC(20) or
        // NUMERIC(10,2), is a BCD, with size 18 when no size was given.
        if (n2 == 0 && n1 > 0 && n1 <= 9) f.kind = FieldKind::Integer;
        else if (n2 == 0 && n1 > 9 && n1 <= 18) f.kind = FieldKind::LargeInt;
        else { f.kind = FieldKind::BCD; f.size = n1 > 0 ? n1 : 18; f.decimals = n2; }
    }
    else if (is({"MEMO", "CLOB", "LONGVARCHAR"})) f.kind = FieldKind::Memo;
    else if (is({"TEXT", "CHAR", "VARCHAR", "CHARACTER", "NCHAR", "NVARCHAR", "STRING"})) {
        // With a length, the type is a String of that length. Without one, bare TEXT is a Memo and
        // the other words (CHAR, VARCHAR, ...) give a String.
        if (n1 > 0) { f.kind = FieldKind::String; f.size = n1; }
        else f.kind = first == u"TEXT" ? FieldKind::Memo : FieldKind::String;
        if (f.kind == FieldKind::String && f.size == 0) f.size = 1;  // CHAR alone is CHAR(1)
    }
    else if (is({"SMALLINT"})) f.kind = FieldKind::SmallInt;
    else if (is({"WORD"})) f.kind = FieldKind::Word;
    else if (is({"INTEGER", "INT"})) f.kind = FieldKind::Integer;
    else if (is({"LARGEINT", "BIGINT"})) f.kind = FieldKind::LargeInt;
    else if (is({"AUTOINC"})) f.kind = FieldKind::AutoInc;
    else if (is({"BOOLEAN", "BOOL", "LOGICAL"})) f.kind = FieldKind::Boolean;
    else if (is({"FLOAT", "DOUBLE", "REAL"})) f.kind = FieldKind::Float;
    else if (is({"CURRENCY", "MONEY"})) f.kind = FieldKind::Currency;
    else if (is({"DATE"})) f.kind = FieldKind::Date;
    else if (is({"TIME"})) f.kind = FieldKind::Time;
    else if (is({"DATETIME"})) f.kind = FieldKind::DateTime;
    else if (is({"TIMESTAMP"})) f.kind = FieldKind::TimeStamp;
    else if (is({"BLOB", "BYTES", "GRAPHIC"})) f.kind = FieldKind::Blob;
    return f;
}

// The file is opened on its own before ds is touched, so a missing or foreign file throws while ds
// still holds its old contents. With keepFields, copyFrom fills ds's own fields from t; otherwise
// ds takes t's fields and rows. t's destructor releases its SQLite handle on return.
void loadLocalTable(Dataset &ds, const QString &path, bool keepFields)
{
    LocalTable t;
    t.setFileName(path);
    t.open();
    ds.close();
    if (keepFields) ds.copyFrom(t, true);
    else ds.takeData(t);
    ds.open();
}

// ---- the table ---------------------------------------------------------------------

LocalTable::LocalTable(QObject *parent) : Dataset(parent) {}

// Releases the SQLite handle held since connect(), if there is one.
LocalTable::~LocalTable()
{
    disconnect();
}

void LocalTable::setDatabaseName(const QString &folder)
{
    m_folder = normalizePath(folder);
}

// Kept as given; fileName() adds the folder and the .DAT extension when they are needed.
void LocalTable::setTableName(const QString &name)
{
    m_tableName = normalizePath(name);
}

// Splits a full path: 'D:\X\OX_ARQ.DAT' gives folder 'D:/X' and table name 'OX_ARQ.DAT'. A bare
// name gives the folder '.' from QFileInfo.
void LocalTable::setFileName(const QString &path)
{
    QFileInfo fi(normalizePath(path));
    m_folder = fi.path();
    m_tableName = fi.fileName();
}

// Adds .DAT only when the name has no suffix, then joins the folder unless the name is absolute or
// no folder is set. Folder 'C:/t' and name 'OX_ARQ' give 'C:/t/OX_ARQ.DAT', while 'X.TMP' keeps
// its own extension.
QString LocalTable::fileName() const
{
    QString name = m_tableName;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".DAT");
    if (QFileInfo(name).isAbsolute() || m_folder.isEmpty()) return name;
    return QDir(m_folder).filePath(name);
}

// completeBaseName drops only the last extension, so 'A.B.DAT' gives 'A.B'. This is also the name
// of the data table inside the file.
QString LocalTable::baseName() const
{
    return QFileInfo(fileName()).completeBaseName();
}

bool LocalTable::exists() const
{
    return QFileInfo::exists(fileName());
}

namespace {

// Whether the open file holds the mark of our tables; *reason: why not.
bool hasMark(sqlite3 *db, QString *reason)
{
    // The file counts as ours when the query on the mark table prepares and returns a row. A file
    // without that table fails at prepare, and SQLite's message becomes the reason.
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("SELECT VERSAO FROM ") + kMarkTable;
    const bool ours = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
                      && sqlite3_step(st) == SQLITE_ROW;
    if (!ours) *reason = QString::fromUtf8(sqlite3_errmsg(db));
    // Finalizing a null statement, left by a failed prepare, is accepted by SQLite.
    sqlite3_finalize(st);
    return ours;
}

QString notFound(const QString &path)
{
    return QStringLiteral("O arquivo %1 não existe").arg(path);
}

QString notLocalTable(const QString &path, const QString &reason)
{
    return QStringLiteral("O arquivo %1 não é uma tabela local do Ombrix (%2)").arg(path, reason);
}

} // namespace

// Opens the file read-only, so the check never creates or changes it. A file that is not a SQLite
// database fails at open or at the mark query, and that reason goes into the message.
bool LocalTable::isLocalTable(const QString &pathIn, QString *why)
{
    const QString path = normalizePath(pathIn);
    if (!QFileInfo::exists(path)) {
        if (why) *why = notFound(path);
        return false;
    }
    sqlite3 *db = nullptr;
    bool ours = false;
    QString reason;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite::harden(db);
        ours = hasMark(db, &reason);
    } else {
        reason = QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Called after a failed open too, since SQLite may still return a handle that must be
    // released. A null handle is accepted.
    sqlite3_close(db);
    if (!ours && why) *why = notLocalTable(path, reason);
    return ours;
}

// Does nothing when a handle is already held, so nested callers share one connection. Without
// create, a missing file throws before SQLite could create an empty one.
void LocalTable::connect(bool create)
{
    if (m_db) return;
    const QString path = fileName();
    const QString shown = normalizePath(path);
    if (!create && !QFileInfo::exists(shown)) throw DatasetError(notFound(shown));
    // SQLITE_OPEN_NOMUTEX opens the handle in multi-thread mode, so it must not be used from two
    // threads at once.
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatasetError(QStringLiteral("Não foi possível abrir a tabela local %1: %2").arg(path, msg));
    }
    sqlite::harden(m_db);
    // A file that is not one of our tables is refused before anything is written to it.
    QString reason;
    // With create the mark is not checked, because createTable writes it right after connecting.
    if (!create && !hasMark(m_db, &reason)) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatasetError(notLocalTable(shown, reason));
    }
    // Waits up to 5000 ms on a lock held by another connection before a statement reports busy.
    sqlite3_busy_timeout(m_db, 5000);
    if (m_scratch) {
        sqlite::exec(m_db, QStringLiteral("PRAGMA synchronous=OFF"));
        sqlite::exec(m_db, QStringLiteral("PRAGMA journal_mode=MEMORY"));
    } else {
        sqlite::exec(m_db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
}

// Resetting m_txDepth drops any counted transaction along with the handle, so a later commit()
// does nothing.
void LocalTable::disconnect()
{
    if (!m_db) return;
    sqlite3_close(m_db);
    m_db = nullptr;
    m_txDepth = 0;
}

// The table is closed and disconnected first, so no handle keeps the old file. An existing file is
// removed only if it is ours, or with ReplaceForeign, and its -journal file is removed too.
// Everything is written between one BEGIN and COMMIT, and on any failure the file is deleted, so
// either a whole table file exists or none does.
void LocalTable::createTable(CreateMode mode)
{
    const QString path = fileName();
    if (isActive()) close();
    disconnect();
    if (QFileInfo::exists(path)) {
        QString why;
        if (!isLocalTable(path, &why) && mode != CreateMode::ReplaceForeign)
            throw DatasetError(why + QStringLiteral(" e não será substituído"));
        if (!QFile::remove(path))
            throw DatasetError(QStringLiteral("Não foi possível apagar o arquivo %1").arg(path));
        QFile::remove(path + QStringLiteral("-journal"));
    }
    QDir().mkpath(QFileInfo(path).path());
    connect(true);
    try {
        sqlite::exec(m_db, QStringLiteral("BEGIN"));
        sqlite::exec(m_db, QStringLiteral("CREATE TABLE %1 (NOME TEXT, VERSAO INTEGER)").arg(QLatin1String(kMarkTable)));
        sqlite::run(m_db, QStringLiteral("INSERT INTO %1 (NOME, VERSAO) VALUES (?, ?)").arg(QLatin1String(kMarkTable)),
                    {baseName(), kFormatVersion});
        sqlite::exec(m_db, QStringLiteral("CREATE TABLE %1 (NOME TEXT PRIMARY KEY, CAMPOS TEXT, "
                                          "DESCENDENTES TEXT, SEMCAIXA TEXT, OPCOES TEXT)")
                               .arg(QLatin1String(kIndexTable)));
        QStringList cols;
        // Calculated fields get no column. Each other field becomes its quoted name followed by
        // its declared type, e.g. a String of size 4 followed by TEXT(4).
        for (const Field &f : fieldDefs) {
            if (f.calculated) continue;
            cols << sqlite::quoteIdent(f.name) + u' ' + declaredType(f);
        }
        // Definitions with no fields, or only calculated ones, are refused, and the catch below
        // removes the file.
        if (cols.isEmpty()) throw DatasetError(QStringLiteral("Tabela %1 sem campos").arg(baseName()));
        sqlite::exec(m_db, QStringLiteral("CREATE TABLE %1 (%2)").arg(sqlite::quoteIdent(baseName()), cols.join(u", ")));
        // the indexes in the same transaction: the file is written once, whole
        for (const IndexDef &d : indexDefs) writeIndex(d);
        sqlite::exec(m_db, QStringLiteral("COMMIT"));
    } catch (...) {
        disconnect();
        QFile::remove(path);
        throw;
    }
    // The table is left closed; open() reads the new file.
    disconnect();
}

// A missing file is not an error, and a file that is not ours is refused rather than deleted.
void LocalTable::deleteTable()
{
    close();
    disconnect();
    const QString path = fileName();
    if (!QFileInfo::exists(path)) return;
    QString why;
    if (!isLocalTable(path, &why)) throw DatasetError(why + QStringLiteral(" e não será apagado"));
    if (!QFile::remove(path)) throw DatasetError(QStringLiteral("Não foi possível apagar o arquivo %1").arg(path));
}

// When the table is closed, it connects only for this call. The SQLite index and its kIndexTable
// row are written in one transaction that is rolled back on failure, so a UNIQUE index over rows
// that already hold duplicates throws here. Only after COMMIT does an open table add the index to
// its dataset.
void LocalTable::createIndex(const IndexDef &def)
{
    bool wasConnected = m_db != nullptr;
    connect(false);
    sqlite::exec(m_db, QStringLiteral("BEGIN"));
    try {
        writeIndex(def);
        sqlite::exec(m_db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite::exec(m_db, QStringLiteral("ROLLBACK"), false);
        if (!wasConnected && !isActive()) disconnect();
        throw;
    }
    if (isActive()) addIndex(def);
    if (!wasConnected && !isActive()) disconnect();
}

// The index in SQLite and its definition in the file, inside the caller's transaction.
void LocalTable::writeIndex(const IndexDef &def)
{
    // Field names match without regard to case, so 'nome' in descFields marks the field 'NOME' as
    // descending.
    auto has = [](const QStringList &l, const QString &n) {
        for (const QString &x : l)
            if (x.compare(n, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QStringList cols;
    for (const QString &f : def.fields) {
        QString c = sqlite::quoteIdent(f);
        // Whole-index flags apply to every field, while the per-field lists add COLLATE NOCASE or
        // DESC only to the fields they name. For example, fields A;B with descFields B give A, B
        // DESC.
        if (def.caseInsensitive || has(def.caseInsFields, f)) c += QStringLiteral(" COLLATE NOCASE");
        if (def.descending || has(def.descFields, f)) c += QStringLiteral(" DESC");
        cols << c;
    }
    QStringList opts;
    if (def.unique) opts << QStringLiteral("UNICO");
    if (def.caseInsensitive) opts << QStringLiteral("SEMCAIXA");
    if (def.descending) opts << QStringLiteral("DESCENDENTE");
    // The old index and its kIndexTable row are removed before the new ones are written, so
    // recreating a name replaces it instead of failing on a duplicate.
    sqlite::exec(m_db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(sqlite::quoteIdent(def.name)));
    sqlite::run(m_db, QStringLiteral("DELETE FROM %1 WHERE NOME = ?").arg(QLatin1String(kIndexTable)), {def.name});
    sqlite::exec(m_db, QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                           .arg(def.unique ? QStringLiteral("UNIQUE ") : QString(), sqlite::quoteIdent(def.name),
                                sqlite::quoteIdent(baseName()), cols.join(u", ")));
    // Field lists are stored ';'-joined and the flags as option words; readStructure splits them
    // back with IndexDef::splitFields.
    sqlite::run(m_db, QStringLiteral("INSERT INTO %1 (NOME, CAMPOS, DESCENDENTES, SEMCAIXA, OPCOES) VALUES (?, ?, ?, ?, ?)")
                          .arg(QLatin1String(kIndexTable)),
                {def.name, def.fields.join(u';'), def.descFields.join(u';'), def.caseInsFields.join(u';'),
                 opts.join(u';')});
}

// Each of the two statements commits on its own unless beginTransaction() has opened one. An
// unknown name is not an error, because IF EXISTS and a DELETE that matches no row both succeed.
void LocalTable::dropIndex(const QString &name)
{
    bool wasConnected = m_db != nullptr;
    connect(false);
    sqlite::exec(m_db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(sqlite::quoteIdent(name)));
    sqlite::run(m_db, QStringLiteral("DELETE FROM %1 WHERE NOME = ?").arg(QLatin1String(kIndexTable)), {name});
    if (isActive()) removeIndex(name);
    if (!wasConnected && !isActive()) disconnect();
}

void LocalTable::readStructure()
{
    clearFields();
    sqlite::Statement st(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(sqlite::quoteIdent(baseName())));
    while (st.step()) {
        QString name = st.text(1);
        QString type = st.text(2);
        addField(fieldFromDeclared(name, type));
    }
    if (fieldCount() == 0)
        throw DatasetError(QStringLiteral("O arquivo %1 não contém a tabela %2").arg(fileName(), baseName()));
    sqlite::Statement ix(m_db, QStringLiteral("SELECT NOME, CAMPOS, DESCENDENTES, SEMCAIXA, OPCOES FROM %1")
                                   .arg(QLatin1String(kIndexTable)));
    while (ix.step()) {
        IndexDef d;
        d.name = ix.text(0);
        d.fields = IndexDef::splitFields(ix.text(1));
        d.descFields = IndexDef::splitFields(ix.text(2));
        d.caseInsFields = IndexDef::splitFields(ix.text(3));
        const QStringList opts = IndexDef::splitFields(ix.text(4));
        d.unique = opts.contains(QStringLiteral("UNICO"));
        d.caseInsensitive = opts.contains(QStringLiteral("SEMCAIXA"));
        d.descending = opts.contains(QStringLiteral("DESCENDENTE"));
        bool ok = true;
        for (const QString &f : d.fields) ok = ok && fieldIndex(f) >= 0;
        if (ok) addIndex(d);
    }
}

// Counts the rows first to reserve room, then selects the rowid ahead of every field by name, so
// SQLite column f+1 fills dataset field f. Values go straight into the column storage,
// commitAppendedRows runs once, and only then do the saved rowids become the rows' bookmarks.
void LocalTable::loadRows()
{
    clearRows();
    qint64 count = 0;
    {
        sqlite::Statement cnt(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(sqlite::quoteIdent(baseName())));
        if (cnt.step()) count = sqlite3_column_int64(cnt.get(), 0);
    }
    // The reserve is capped at 1 << 30 (1073741824) so the count fits in an int.
    reserveRows(int(std::min<qint64>(count, 1 << 30)));
    QStringList cols;
    for (int f = 0; f < fieldCount(); ++f) cols << sqlite::quoteIdent(field(f).name);
    sqlite::Statement st(m_db, QStringLiteral("SELECT rowid, %1 FROM %2").arg(cols.join(u", "), sqlite::quoteIdent(baseName())));
    std::vector<qint64> rowids;
    rowids.reserve(size_t(count));
    std::vector<Column *> columns;
    for (int f = 0; f < fieldCount(); ++f) columns.push_back(&storage(f));
    while (st.step()) {
        rowids.push_back(sqlite3_column_int64(st.get(), 0));
        for (int f = 0; f < int(columns.size()); ++f) sqlite::readInto(st.get(), f + 1, *columns[size_t(f)]);
    }
    commitAppendedRows();
    // the records' bookmarks are their SQLite row ids
    for (size_t r = 0; r < rowids.size(); ++r) setRowBookmark(int(r), rowids[r]);
}

// A failure while reading the structure or rows releases the handle, so a later open starts
// afresh. The pending filter is applied before Dataset::open() and the pending index after it. A
// bad filter text throws its error and leaves the table closed, with the filter still pending.
void LocalTable::open()
{
    if (isActive()) return;
    connect(false);
    try {
        ControlsGuard quiet(*this);
        readStructure();
        loadRows();
    } catch (...) {
        disconnect();
        throw;
    }
    if (m_pendingFilterSet) {
        QString err;
        if (!Dataset::setFilterText(m_pendingFilter, &err)) {
            disconnect();
            throw DatasetError(err);
        }
        m_pendingFilterSet = false;
    }
    m_state = State::Browse;
    Dataset::open();
    if (!m_pendingIndex.isEmpty()) {
        QString idx = m_pendingIndex;
        m_pendingIndex.clear();
        setIndexName(idx);
    }
}

// An edit that has not been posted is discarded, not posted.
void LocalTable::close()
{
    if (m_state == State::Edit || m_state == State::Insert) cancel();
    Dataset::close();
    m_state = State::Inactive;
    disconnect();
}

// bookmark() is the current row's SQLite rowid, so gotoBookmark finds that row again after the
// re-read. A negative bookmark, meaning no current row, skips the seek.
void LocalTable::refresh()
{
    if (!isActive()) return;
    // rows are re-read; the record is found again by its row id (its bookmark)
    // one reset for the whole re-read
    Bookmark b = bookmark();
    UpdateBatch batch(*this);
    loadRows();
    refreshView();
    if (b >= 0) gotoBookmark(b);
}

// While the table is closed, the text is only stored and reported as accepted; it is checked when
// open() applies it.
bool LocalTable::setFilterText(const QString &text, QString *error)
{
    if (!isActive()) {
        m_pendingFilter = text;
        m_pendingFilterSet = true;
        return true;
    }
    return Dataset::setFilterText(text, error);
}

// ---- edits -----------------------------------------------------------------------------

void LocalTable::edit()
{
    // When already editing or inserting, it returns without touching the buffer. Decimal fields
    // are buffered as their exact decimal text rather than a double, so an unchanged value posts
    // back as it was.
    if (!isActive()) throw DatasetError(QStringLiteral("Tabela %1 fechada").arg(baseName()));
    if (m_state == State::Edit || m_state == State::Insert) return;
    int row = currentRow();
    if (row < 0) throw DatasetError(QStringLiteral("Tabela %1 sem registro atual").arg(baseName()));
    m_buffer.clear();
    for (int f = 0; f < fieldCount(); ++f)
        m_buffer << (isDecimalKind(field(f).kind) && !isNull(row, f) ? QVariant(decimalText(row, f)) : value(row, f));
    m_editRow = row;
    m_state = State::Edit;
}

// An edit in progress is posted first, so a failure there throws before the new record starts. The
// buffer starts all null, and m_editRow -1 records that no dataset row exists until post().
void LocalTable::append()
{
    if (!isActive()) throw DatasetError(QStringLiteral("Tabela %1 fechada").arg(baseName()));
    if (m_state == State::Edit || m_state == State::Insert) post();
    m_buffer.clear();
    for (int f = 0; f < fieldCount(); ++f) m_buffer << QVariant();
    m_editRow = -1;
    m_state = State::Insert;
}

// While editing, non-calculated fields come from the buffer, with decimal text returned as a
// double, e.g. '12.50' reads as 12.5. Calculated fields still come from the dataset's current row.
QVariant LocalTable::fieldValue(const QString &name) const
{
    if (m_state == State::Edit || m_state == State::Insert) {
        int f = fieldIndexOrThrow(name);
        if (!field(f).calculated) {
            const QVariant &v = m_buffer[f];
            if (isDecimalKind(field(f).kind) && v.isValid()) return v.toString().toDouble();
            return v;
        }
    }
    return Dataset::fieldValue(name);
}

// The value is tried in a one-row Column of the field's kind, size and decimals, so a bad value
// throws here rather than at post. The buffer keeps the converted value: decimal text for decimal
// kinds (an invalid QVariant for null), and the column's own value for others.
void LocalTable::setFieldValue(const QString &name, const QVariant &v)
{
    if (m_state != State::Edit && m_state != State::Insert) {
        throw DatasetError(QStringLiteral("Tabela %1 não está em edição").arg(baseName()));
    }
    int f = fieldIndexOrThrow(name);
    const Field &fd = field(f);
    if (fd.calculated) throw DatasetError(QStringLiteral("Campo calculado '%1' não pode ser alterado").arg(fd.name));
    // checked now, as the field would check an assignment
    Column probe(fd.kind, fd.size, fd.decimals);
    probe.appendNull();
    QString err;
    if (!probe.set(0, v, &err)) throw DatasetError(QStringLiteral("Campo '%1': %2").arg(fd.name, err));
    m_buffer[f] = isDecimalKind(fd.kind) ? (probe.isNull(0) ? QVariant() : QVariant(probe.decimalText(0)))
                                         : probe.get(0);
}

// Clears the buffer in any state; only Edit and Insert return to Browse, so a closed table stays
// Inactive.
void LocalTable::cancel()
{
    m_buffer.clear();
    m_editRow = -1;
    if (m_state == State::Edit || m_state == State::Insert) m_state = State::Browse;
}

// If beforePost refuses, the buffer and state stay, so the caller can change values and post
// again. An edit saves the row's old values (decimals as text) and holds the row, while an insert
// appends a held row. Buffer values go into the row, unique indexes are checked, and writeRow
// writes the file. Any throw restores the dataset and keeps the state and buffer for another try.
void LocalTable::post()
{
    if (m_state != State::Edit && m_state != State::Insert) return;
    if (beforePost && !beforePost(*this)) return;  // refused: stays in edit
    const bool inserting = m_state == State::Insert;
    int row = inserting ? -1 : m_editRow;
    QVariantList old;
    // the record's values go in together; the view places it once, when released
    if (inserting) {
        row = appendHeldRow();
    } else {
        for (int f = 0; f < fieldCount(); ++f)
            old << (isDecimalKind(field(f).kind) && !isNull(row, f) ? QVariant(decimalText(row, f)) : value(row, f));
        holdRow(row);
    }
    try {
        for (int f = 0; f < fieldCount(); ++f)
            if (!field(f).calculated) setValue(row, f, m_buffer[f]);
        QString idx;
        if (violatesUnique(row, &idx))
            throw DatasetError(QStringLiteral("Chave duplicada no índice %1 da tabela %2").arg(idx, baseName()));
        writeRow(row, inserting);
    } catch (...) {
        if (inserting) {
            deleteRow(row);  // never shown: it leaves without a trace
        } else {
            for (int f = 0; f < fieldCount(); ++f)
                if (!field(f).calculated) setValue(row, f, old[f]);
            releaseRow();
        }
        throw;
    }
    // The bookmark is read before releaseRow places the row in the view, so gotoBookmark makes the
    // posted row current wherever it lands.
    Bookmark b = rowBookmark(row);
    m_state = State::Browse;
    m_buffer.clear();
    m_editRow = -1;
    releaseRow();
    gotoBookmark(b);
    if (afterPost) afterPost(*this);
}

// Binds every non-calculated field in field order, and an update adds the rowid as the last
// placeholder: fields A and B give SET A = ?, B = ? WHERE rowid = ?, bound 1, 2 and 3. After an
// insert the new rowid becomes the row's bookmark, which later updates, deletes and refresh depend
// on.
void LocalTable::writeRow(int row, bool insert)
{
    QStringList cols, marks;
    QList<int> fields;
    for (int f = 0; f < fieldCount(); ++f) {
        if (field(f).calculated) continue;
        fields << f;
        cols << sqlite::quoteIdent(field(f).name);
        marks << (insert ? QStringLiteral("?") : sqlite::quoteIdent(field(f).name) + QStringLiteral(" = ?"));
    }
    QString sql = insert ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(sqlite::quoteIdent(baseName()), cols.join(u", "), marks.join(u", "))
                         : QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                               .arg(sqlite::quoteIdent(baseName()), marks.join(u", "));
    sqlite::Statement st(m_db, sql);
    int k = 1;
    for (int f : fields) sqlite::bindCell(st.get(), k++, *this, row, f);
    if (!insert) sqlite3_bind_int64(st.get(), k, rowBookmark(row));
    st.exec();
    if (insert) setRowBookmark(row, sqlite3_last_insert_rowid(m_db));
}

// A closed table or a missing current row makes this do nothing, and a pending edit is cancelled
// first. The row is read after beforeDelete, so the row deleted is the one current after the
// callback. The file row goes first, so a failed DELETE throws with the dataset unchanged.
void LocalTable::deleteRecord()
{
    if (!isActive() || currentRow() < 0) return;
    if (m_state == State::Insert || m_state == State::Edit) cancel();
    if (beforeDelete) beforeDelete(*this);
    int row = currentRow();
    Bookmark b = rowBookmark(row);
    sqlite::run(m_db, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(sqlite::quoteIdent(baseName())), {b});
    deleteRow(row);
    if (afterDelete) afterDelete(*this);
}

// Values match the non-calculated fields by position: extra values are ignored, and missing ones
// leave fields as the appended row set them. A failure removes the held row. While closed, the
// columns come from the file's table_info, and a missing value binds an empty QVariant. Neither
// path calls the post callbacks or violatesUnique.
void LocalTable::appendRecord(const QVariantList &values)
{
    if (isActive()) {
        const int row = appendHeldRow();
        try {
            for (int f = 0, k = 0; f < fieldCount() && k < values.size(); ++f) {
                if (field(f).calculated) continue;
                setValue(row, f, values[k++]);
            }
            writeRow(row, true);
        } catch (...) {
            deleteRow(row);
            throw;
        }
        releaseRow();
        return;
    }
    connect(false);
    QList<Field> fields;
    {
        sqlite::Statement st(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(sqlite::quoteIdent(baseName())));
        while (st.step()) fields << fieldFromDeclared(st.text(1), st.text(2));
    }
    QStringList cols, marks;
    for (const Field &f : fields) {
        cols << sqlite::quoteIdent(f.name);
        marks << QStringLiteral("?");
    }
    sqlite::Statement st(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(sqlite::quoteIdent(baseName()), cols.join(u", "), marks.join(u", ")));
    for (int k = 0; k < fields.size(); ++k) sqlite::bindVariant(st.get(), k + 1, fields[k], values.value(k));
    st.exec();
}

// Nested calls are counted in m_txDepth: only the outermost issues BEGIN, and only the matching
// last commit() issues COMMIT. For example, begin, begin, commit, commit sends BEGIN once and
// COMMIT once.
void LocalTable::beginTransaction()
{
    connect(false);
    if (m_txDepth++ == 0) sqlite::exec(m_db, QStringLiteral("BEGIN"));
}

void LocalTable::commit()
{
    if (m_txDepth == 0) return;
    if (--m_txDepth == 0) sqlite::exec(m_db, QStringLiteral("COMMIT"));
}

// Rolls back the whole nesting at once and resets the count, so outer commit() calls that follow
// do nothing. An open table re-reads its rows to drop changes already placed in the dataset.
void LocalTable::rollback()
{
    if (m_txDepth == 0) return;
    m_txDepth = 0;
    sqlite::exec(m_db, QStringLiteral("ROLLBACK"), false);
    if (isActive()) refresh();
}

// Connects just for this statement when needed. When the table is open, the rows are re-read so
// the dataset shows what the statement changed.
void LocalTable::execSql(const QString &sql, const QVariantList &binds)
{
    bool wasConnected = m_db != nullptr;
    connect(false);
    try {
        sqlite::run(m_db, sql, binds);
    } catch (...) {
        if (!wasConnected && !isActive()) disconnect();
        throw;
    }
    if (isActive()) refresh();
    else if (!wasConnected) disconnect();
}

} // namespace ombrix::dataset
