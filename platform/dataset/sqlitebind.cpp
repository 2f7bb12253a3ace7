/*
 * Opens SQLite files read-only through a descriptor that is already open, limits what such a file
 * can make SQLite do, and moves values between SQLite statements and dataset columns or QVariants.
 * abraLeitura builds a "file:/proc/self/fd/N?immutable=1" URI and opens it on a copy of the
 * default VFS, whose path resolution and open call pass descriptor names through unchanged; harden
 * then applies the limits. Statement wraps one prepared statement, finalizes it on destruction and
 * turns errors into DatasetError. readInto appends a result cell converted to a Column's store,
 * and the bind functions set parameters from column cells or variants, with dates and times sent
 * as ISO text.
 */
#include "platform/dataset/sqlitebind.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "platform/leitura.h"

#include <cstring>
#include <fcntl.h>

namespace ombrix::dataset::sqlite {

namespace {
// sqlite3_errmsg reports the connection's most recent failure, so this must be called right after
// the failing call.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw DatasetError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}

void bindText(sqlite3_stmt *st, int idx, QStringView s)
{
    // SQLite takes the length in bytes, two per UTF-16 unit; SQLITE_TRANSIENT makes SQLite copy
    // the text, so the view need not outlive the call.
    sqlite3_bind_text16(st, idx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

QByteArray isoDate(const QDate &d)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QByteArray(buf);
}

QByteArray isoTime(const QTime &t)
{
    char buf[20];
    // Milliseconds appear only when nonzero: 13:05:09 with 250 ms gives "13:05:09.250", and
    // without them "13:05:09".
    if (t.msec() != 0) snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour(), t.minute(), t.second(), t.msec());
    else snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour(), t.minute(), t.second());
    return QByteArray(buf);
}

void bindLatin1(sqlite3_stmt *st, int idx, const QByteArray &b)
{
    // The text is ASCII from isoDate or isoTime, so binding it as UTF-8 is exact; SQLite copies
    // the bytes.
    sqlite3_bind_text(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}
} // namespace

// Applied to every connection abraLeitura opens, before any statement runs against the file.
void harden(sqlite3 *db)
{
    // The process-wide ceiling of SQLite's own memory: generous for our files, but a file
    // that makes SQLite allocate without end fails with "out of memory" instead.
    static const bool heapLimited = [] {
        // Passing a negative value only reads the current limit, so the 1 GiB ceiling (1 << 30
        // bytes) is set only when none exists; the static lambda runs once per process.
        if (sqlite3_hard_heap_limit64(-1) == 0)
            sqlite3_hard_heap_limit64(qint64(1) << 30);
        return true;
    }();
    Q_UNUSED(heapLimited);
    // Defensive mode turns off the features that let SQL deliberately corrupt the database file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // With triggers and views disabled, a query cannot run trigger or view definitions stored in
    // the file's schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // Any string or blob longer than MaxValueBytes makes the statement fail instead of being
    // built.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
}

namespace {
// SQLite's own file system on this machine, but for the names of opened descriptors
// ("/proc/self/fd/N"): it takes them as they are, where the usual one resolves the link to
// the file's current name and opens that name (which may meanwhile lead to something
// else), and it opens them following the descriptor's link, which the usual one refuses
// to follow (O_NOFOLLOW). Opening the descriptor's own entry gives the very file it holds.
constexpr const char *NomeVfsDescritor = "ombrix-descritor";
// The prefix length used for matching is sizeof minus one, leaving out the terminating zero.
constexpr char PrefixoDescritor[] = "/proc/self/fd/";

// Both pointers are filled once by vfsDescritor and used by the replacements below.
sqlite3_vfs *g_vfsUsual = nullptr;
using TAbertura = int (*)(const char *, int, int);
TAbertura g_aberturaUsual = nullptr;

bool ehDescritor(const char *Nome) { return std::strncmp(Nome, PrefixoDescritor, sizeof PrefixoDescritor - 1) == 0; }

// A descriptor name is copied with its terminator when it fits. For example, "/proc/self/fd/12345"
// is 19 characters and fits a 20-byte output; a shorter output gives SQLITE_CANTOPEN.
int caminhoCompleto(sqlite3_vfs *, const char *Nome, int Tamanho, char *Saida)
{
    if (ehDescritor(Nome)) {
        const size_t n = std::strlen(Nome);
        if (n >= size_t(Tamanho))
            return SQLITE_CANTOPEN;
        std::memcpy(Saida, Nome, n + 1);
        return SQLITE_OK;
    }
    return g_vfsUsual->xFullPathname(g_vfsUsual, Nome, Tamanho, Saida);
}

// The file system's opening of a file: every other name exactly as before.
int abertura(const char *Nome, int Modo, int Permissoes)
{
    // O_NOFOLLOW is cleared only for descriptor names, so the link under /proc/self/fd resolves to
    // the file the descriptor holds.
    return g_aberturaUsual(Nome, ehDescritor(Nome) ? Modo & ~O_NOFOLLOW : Modo, Permissoes);
}

// Registered once: a copy of the usual file system (its own data included, which its
// calls read) with its naming replaced, and the opening of the file systems of this kind
// (one table for all of them) taking the descriptors' names.
const char *vfsDescritor()
{
    // Syscall overrides exist only from VFS version 3 on. Any failure here leaves the name null,
    // and abraLeitura then throws.
    static const bool registrado = [] {
        sqlite3_initialize();
        g_vfsUsual = sqlite3_vfs_find(nullptr);
        if (!g_vfsUsual || g_vfsUsual->iVersion < 3 || !g_vfsUsual->xGetSystemCall || !g_vfsUsual->xSetSystemCall)
            return false;
        g_aberturaUsual = reinterpret_cast<TAbertura>(g_vfsUsual->xGetSystemCall(g_vfsUsual, "open"));
        if (!g_aberturaUsual
            || g_vfsUsual->xSetSystemCall(g_vfsUsual, "open", reinterpret_cast<sqlite3_syscall_ptr>(abertura)) != SQLITE_OK)
            return false;
        // The copy is static because SQLite keeps the registered pointer; pNext is cleared for
        // SQLite's own list, and registering with 0 keeps the usual VFS as the default.
        static sqlite3_vfs vfs;
        vfs = *g_vfsUsual;
        vfs.zName = NomeVfsDescritor;
        vfs.pNext = nullptr;
        vfs.xFullPathname = caminhoCompleto;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registrado ? NomeVfsDescritor : nullptr;
}
} // namespace

sqlite3 *abraLeitura(const QString &arquivo, qint64 MaximoBytes)
{
    // The file is opened and checked once, within MaximoBytes, and the read then goes through its
    // descriptor.
    const ombrix::LeituraArquivo leitura(arquivo, MaximoBytes);
    if (!leitura.Valida())
        throw DatasetError(leitura.Erro());
    return abraLeitura(leitura);
}

sqlite3 *abraLeitura(const ombrix::LeituraArquivo &Arquivo)
{
    // Error messages name only the file, not its full path.
    const QString nome = QFileInfo(Arquivo.Caminho()).fileName();
    const char *vfs = vfsDescritor();
    if (!Arquivo.Valida() || !vfs)
        throw DatasetError(QStringLiteral("Não foi possível abrir %1: %2").arg(nome, Arquivo.Motivo()));
    // For descriptor 7 this gives "file:/proc/self/fd/7?immutable=1"; immutable tells SQLite the
    // file will not change, so it takes no locks and skips change detection.
    const QByteArray uri = QByteArray("file:") + PrefixoDescritor + QByteArray::number(Arquivo.Descritor()) + "?immutable=1";
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, vfs) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a connection even when it fails; its message is read
        // before the close releases it.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        throw DatasetError(QStringLiteral("Não foi possível abrir %1: %2").arg(nome, msg));
    }
    harden(db);
    return db;
}

// Embedded quotes are doubled: a"b becomes "a""b".
QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// When throwOnError is false, the error is freed and otherwise ignored; thrown messages carry at
// most the first 200 characters of the SQL.
void exec(sqlite3 *db, const QString &sql, bool throwOnError)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString msg = QString::fromUtf8(err ? err : "erro");
        sqlite3_free(err);
        if (throwOnError) throw DatasetError(QStringLiteral("%1: %2").arg(sql.left(200), msg));
    }
}

// SQLite parameters are numbered from 1, so binds[0] fills parameter 1.
void run(sqlite3 *db, const QString &sql, const QVariantList &binds)
{
    Statement st(db, sql);
    for (int i = 0; i < binds.size(); ++i) bindPlain(st.get(), i + 1, binds[i]);
    st.exec();
}

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db)
{
    // Only the first statement in sql is prepared; the unused-tail pointer is not requested.
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &m_st, nullptr) != SQLITE_OK)
        fail(db, sql.left(200));
}

Statement::~Statement()
{
    sqlite3_finalize(m_st);
}

// Any result other than a row or completion, such as busy or a constraint failure, is thrown.
bool Statement::step()
{
    int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(m_db, QStringLiteral("SQLite"));
}

void Statement::exec()
{
    while (step()) {
    }
}

// After the reset, clearing the bindings sets every parameter back to NULL before the statement is
// reused.
void Statement::reset()
{
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
}

QString Statement::text(int col) const
{
    const void *p = sqlite3_column_text16(m_st, col);
    if (!p) return QString();
    // The byte count is read after the text16 call, which fixes the encoding it measures; dividing
    // by two gives UTF-16 units.
    return QString::fromUtf16(static_cast<const char16_t *>(p), sqlite3_column_bytes16(m_st, col) / 2);
}

// The SQLite value is converted to the column's store, whatever type SQLite holds, and NULL
// becomes a null row in every store.
void readInto(sqlite3_stmt *st, int col, Column &c)
{
    const int type = sqlite3_column_type(st, col);
    if (type == SQLITE_NULL) {
        c.appendNull();
        return;
    }
    // Calls text16 before bytes16 each time, so the length measures the UTF-16 form just produced.
    auto view = [&]() {
        const void *p = sqlite3_column_text16(st, col);
        return QStringView(static_cast<const char16_t *>(p), sqlite3_column_bytes16(st, col) / 2);
    };
    switch (c.store()) {
    case Column::Store::Text: c.appendText(view()); return;
    case Column::Store::Int32: case Column::Store::Int64: c.appendInt(sqlite3_column_int64(st, col)); return;
    case Column::Store::Float: c.appendFloat(sqlite3_column_double(st, col)); return;
    case Column::Store::Bool:
        if (type == SQLITE_TEXT) {
            // Text counts as true only for T, TRUE, S or 1 after trimming and uppercasing: " true
            // " is true and "yes" is false.
            QString t = view().trimmed().toString().toUpper();
            c.appendBool(t == u"T" || t == u"TRUE" || t == u"S" || t == u"1");
        } else {
            c.appendBool(sqlite3_column_int64(st, col) != 0);
        }
        return;
    case Column::Store::Date: {
        QDate d;
        QTime t;
        // Only the date part is kept, as a Julian day; a time in the text is parsed and dropped.
        if (datetime::parseDateTime(view(), &d, &t)) c.appendStamp(d.toJulianDay());
        else c.appendNull();
        return;
    }
    case Column::Store::Time: {
        QDate d;
        QTime t;
        QStringView v = view();
        // A bare time is tried first, then a full date-time, and the milliseconds since midnight
        // are stored.
        if (datetime::parseTime(v, &t) || datetime::parseDateTime(v, &d, &t)) c.appendStamp(t.msecsSinceStartOfDay());
        else c.appendNull();
        return;
    }
    case Column::Store::Stamp: {
        QDate d;
        QTime t;
        if (datetime::parseDateTime(view(), &d, &t)) c.appendStamp(datetime::stamp(d, t));
        else c.appendNull();
        return;
    }
    case Column::Store::Decimal: {
        // A null row is appended first so that set converts the value in place on that last row;
        // integers and floats keep their SQLite type and anything else goes as text.
        c.appendNull();
        QString err;
        if (type == SQLITE_INTEGER) c.set(c.size() - 1, QVariant(qlonglong(sqlite3_column_int64(st, col))), &err);
        else if (type == SQLITE_FLOAT) c.set(c.size() - 1, QVariant(sqlite3_column_double(st, col)), &err);
        else c.set(c.size() - 1, QVariant(view().toString()), &err);
        return;
    }
    case Column::Store::Blob: {
        c.appendNull();
        QString err;
        const char *p = static_cast<const char *>(sqlite3_column_blob(st, col));
        c.set(c.size() - 1, QVariant(QByteArray(p, sqlite3_column_bytes(st, col))), &err);
        return;
    }
    }
}

// r indexes the row within c, not within a dataset; nulls bind as SQL NULL in every store.
void bindColumn(sqlite3_stmt *st, int idx, const Column &c, int r)
{
    if (c.isNull(r)) {
        sqlite3_bind_null(st, idx);
        return;
    }
    switch (c.store()) {
    case Column::Store::Text: bindText(st, idx, c.textAt(r)); return;
    case Column::Store::Int32: case Column::Store::Int64: case Column::Store::Bool:
        sqlite3_bind_int64(st, idx, c.intAt(r));
        return;
    case Column::Store::Float: sqlite3_bind_double(st, idx, c.floatAt(r)); return;
    case Column::Store::Decimal: bindText(st, idx, c.decimalText(r)); return;
    case Column::Store::Date: bindLatin1(st, idx, isoDate(QDate::fromJulianDay(c.intAt(r)))); return;
    case Column::Store::Time: bindLatin1(st, idx, isoTime(QTime::fromMSecsSinceStartOfDay(int(c.intAt(r))))); return;
    case Column::Store::Stamp: {
        qint64 s = c.stampAt(r);
        // Stamps are sent as the date and time joined by one space.
        bindLatin1(st, idx, isoDate(datetime::stampDate(s)) + ' ' + isoTime(datetime::stampTime(s)));
        return;
    }
    case Column::Store::Blob: {
        QByteArray b = c.blobAt(r);
        sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

void bindCell(sqlite3_stmt *st, int idx, const Dataset &ds, int row, int field)
{
    int r = 0;
    // cell maps the dataset row and field to the column holding it and its row there.
    const Column &c = ds.cell(row, field, &r);
    bindColumn(st, idx, c, r);
}

void bindCell(sqlite3_stmt *st, int idx, const Rows &rows, qint64 row, int field)
{
    int r = 0;
    // When rows has no column for the cell, its plain value is bound instead.
    if (const Column *c = rows.cell(row, field, &r))
        bindColumn(st, idx, *c, r);
    else
        bindPlain(st, idx, rows.value(row, field));
}

void bindVariant(sqlite3_stmt *st, int idx, const Field &target, const QVariant &v)
{
    // A one-row column of the target field's kind converts the variant by the same rules as stored
    // data; a rejected value throws with the field's name.
    Column c(target.kind, target.size, target.decimals);
    c.appendNull();
    QString err;
    if (!c.set(0, v, &err)) throw DatasetError(QStringLiteral("Campo '%1': %2").arg(target.name, err));
    bindColumn(st, idx, c, 0);
}

void bindPlain(sqlite3_stmt *st, int idx, const QVariant &v)
{
    // Invalid and null variants both bind SQL NULL.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, idx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int64(st, idx, v.toBool() ? 1 : 0); return;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Short:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, idx, v.toLongLong());
        return;
    case QMetaType::Double: case QMetaType::Float: sqlite3_bind_double(st, idx, v.toDouble()); return;
    case QMetaType::QDate: bindLatin1(st, idx, isoDate(v.toDate())); return;
    case QMetaType::QTime: bindLatin1(st, idx, isoTime(v.toTime())); return;
    case QMetaType::QDateTime:
        bindLatin1(st, idx, isoDate(v.toDateTime().date()) + ' ' + isoTime(v.toDateTime().time()));
        return;
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    // Any other type is bound as its string form.
    default: bindText(st, idx, v.toString());
    }
}

} // namespace ombrix::dataset::sqlite
