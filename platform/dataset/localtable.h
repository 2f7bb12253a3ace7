#pragma once
// The local table store: one SQLite file per table, under the table's own file
// name (OX_ARQ.DAT, RESULTADO.DAT, ...). A LocalTable is a Dataset loaded from its
// file: the dataset's indexes, filters, ranges and seeks serve as the table's ordered
// and filtered views, and edits (edit/append/post/delete) write through to the file.
//
// File layout: the table is a SQLite table named after the file's base name; its
// column types name the field kinds ("TEXT(30)", "MEMO TEXT", "INTEGER", "FLOAT",
// "FMTBCD TEXT(12,2)", "DATE", ...; dates as ISO-8601 texts). Two small tables mark
// the file as ours and keep the named indexes: OMBRIX_TABELA and OMBRIX_INDICE.
// A file that lacks them (another program's file, or no SQLite file at all) is
// reported with DatasetError and never overwritten unless the caller asks for it.
#include "platform/dataset/dataset.h"

#include <QStringList>
#include <functional>

struct sqlite3;

namespace ombrix::dataset {

// Column type written for a field, and the field read back from a column type.
QString declaredType(const Field &f);
Field fieldFromDeclared(const QString &name, const QString &declared);

// Fills a dataset with a local table's fields and rows (keepFields: its own fields
// are kept, with their display settings and calculated fields, and filled by name),
// and opens it. Throws DatasetError for a missing or foreign file.
void loadLocalTable(Dataset &ds, const QString &path, bool keepFields = false);

class LocalTable : public Dataset {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class CreateMode { RefuseForeign, ReplaceForeign };

    explicit LocalTable(QObject *parent = nullptr);
    ~LocalTable() override;

    // Where the table lives: a folder and a table name ("OX_ARQ" or "OX_ARQ.DAT";
    // without an extension ".DAT" is added). Either separator is accepted.
    void setDatabaseName(const QString &folder);
    QString databaseName() const { return m_folder; }
    // A table of a scratch folder, thrown away with it at the end of a run: its changes
    // are written without waiting for the disk (no sync, the journal in memory). Set
    // before opening.
    void setScratch(bool on) { m_scratch = on; }
    void setTableName(const QString &name);
    QString tableName() const { return m_tableName; }
    void setFileName(const QString &path);  // folder and name at once
    QString fileName() const;               // full path of the table file
    QString baseName() const;               // the file name without folder and extension
    bool exists() const;

    // True when the file is a local table written by this store; otherwise false
    // with the reason ("não existe", "não é uma tabela local do Ombrix: ...").
    static bool isLocalTable(const QString &path, QString *why = nullptr);

    // Definitions used by createTable(); filled by the caller (or by
    // CreateTableBatchMove). Calculated fields are not stored.
    QList<Field> fieldDefs;
    QList<IndexDef> indexDefs;
    // Creates the empty table file from fieldDefs and indexDefs, replacing an old
    // table of ours. A file that is not ours is refused unless mode is ReplaceForeign.
    void createTable(CreateMode mode = CreateMode::RefuseForeign);
    void deleteTable();  // removes the file (ours only); closes first

    // Opening reads the fields, the index definitions and every row. A filter text
    // or index name set while closed is applied on open.
    void open() override;
    void close() override;
    void refresh();  // re-reads the rows from the file, keeping the current record
    bool setFilterText(const QString &text, QString *error = nullptr) override;
    void setIndexNameOnOpen(const QString &name) { m_pendingIndex = name; }

    // Named indexes kept in the file (and built in SQLite for other readers);
    // recreating one with the same name replaces it.
    void createIndex(const IndexDef &def);
    void dropIndex(const QString &name);

    // Edits that write through.
    State state() const { return m_state; }
    void edit();
    void append();
    void post();    // throws DatasetError (unique index, bad value, file error)
    void cancel();
    void deleteRecord();
    QVariant fieldValue(const QString &field) const override;  // the edit buffer while editing
    void setFieldValue(const QString &field, const QVariant &v) override;
    // Appends one record straight to the file and the rows (no events); used by copies.
    void appendRecord(const QVariantList &values);
    // Groups many writes into one transaction.
    void beginTransaction();
    void commit();
    void rollback();

    // Runs a statement of the store's SQL on this table's file (e.g. an UPDATE with
    // RTrim); bound values by position. The rows are re-read afterwards when open.
    void execSql(const QString &sql, const QVariantList &binds = {});

    std::function<bool(LocalTable &)> beforePost;  // false: the post is cancelled silently
    std::function<void(LocalTable &)> afterPost;
    std::function<void(LocalTable &)> beforeDelete;
    std::function<void(LocalTable &)> afterDelete;

    sqlite3 *handle() const { return m_db; }

private:
    void writeIndex(const IndexDef &def);
    void connect(bool create);
    void disconnect();
    void readStructure();
    void loadRows();
    void writeRow(int row, bool insert);
    void checkUnique(const QVariantList &values, int skipRow) const;

    QString m_folder, m_tableName;
    sqlite3 *m_db = nullptr;
    State m_state = State::Inactive;
    QVariantList m_buffer;
    int m_editRow = -1;
    QString m_pendingFilter;
    bool m_pendingFilterSet = false;
    QString m_pendingIndex;
    int m_txDepth = 0;
    bool m_scratch = false;
};

} // namespace ombrix::dataset
