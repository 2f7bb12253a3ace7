/*
 * Copies a dataset into a local SQLite table in two steps. CreateTableBatchMove derives the
 * table's field definitions from the source, measuring text values when a declared size cannot be
 * used, and creates the table. BatchMove then inserts every record, inside one transaction, into
 * the columns the table really has. Both walk records by position through rowAt.
 */
#include "platform/dataset/batchmove.h"

#include "platform/dataset/datasetlog.h"
#include "platform/dataset/sqlitebind.h"

#include <sqlite3.h>

namespace ombrix::dataset {

bool isInconsistentField(const Field &f)
{
    // A memo with no size, or a string too long to keep as a string, cannot be sized from its
    // declaration.
    return (f.kind == FieldKind::Memo && f.size == 0) || (f.kind == FieldKind::String && f.size > 4000);
}

Field batchMoveField(const Field &src, int longest)
{
    // Names are upper-cased; the first branch that applies decides the type.
    Field f(src.name.toUpper(), src.kind, src.size, src.decimals);
    if (src.kind == FieldKind::FMTBcd) {
        f.kind = FieldKind::Float;
        f.size = 0;
        f.decimals = 0;
    } else if (src.size >= 256 && src.size <= 4000) {
        f.kind = FieldKind::Memo;
        f.size = 254;
    } else if (isInconsistentField(src)) {
        // Measured values shorter than 255 give a string of that length, or of 30 when every value
        // was empty; longer ones give a memo with no size.
        if (longest < 255) {
            f.kind = FieldKind::String;
            f.size = longest > 0 ? longest : 30;
        } else {
            f.kind = FieldKind::Memo;
            f.size = 0;
        }
    } else if (src.kind == FieldKind::TimeStamp) {
        f.kind = FieldKind::DateTime;
    } else if (src.kind == FieldKind::AutoInc) {
        f.kind = FieldKind::Integer;
        f.size = 0;
    }
    return f;
}

void CreateTableBatchMove(Dataset &source, LocalTable &target, const BatchMoveOptions &options)
{
    datasetLog(QStringLiteral("CreateTableBatchMove - Inicio"));
    datasetLog(QStringLiteral("CreateTableBatchMove - Verificando se existe alguma inconsistencia entre os tipos e os tamanhos"));
    std::vector<int> fields;
    for (int f = 0; f < source.fieldCount(); ++f)
        if (options.withCalculated || !source.field(f).calculated) fields.push_back(f);
    std::vector<int> longest(size_t(source.fieldCount()), 0);
    bool inconsistent = false;
    for (int f : fields) inconsistent = inconsistent || isInconsistentField(source.field(f));
    // Records are read only when some chosen field needs measuring.
    if (inconsistent) {
        datasetLog(QStringLiteral("CreateTableBatchMove - Encontrado inconsistencias, calcular tamanho do campo manualmente"));
        const int n = source.recordCount();
        for (int p = 0; p < n; ++p) {
            int row = source.rowAt(p);
            for (int f : fields) {
                if (!isInconsistentField(source.field(f))) continue;
                QString t = source.text(row, f);
                qsizetype len = t.size();
                while (len > 0 && t[len - 1] == u' ') --len;
                if (len == 0) len = t.size();
                longest[size_t(f)] = std::max(longest[size_t(f)], int(std::min<qsizetype>(len, 1 << 30)));
            }
        }
    }
    datasetLog(QStringLiteral("CreateTableBatchMove - Definindo tipos equivalentes para a tabela local"));
    target.indexDefs.clear();
    target.fieldDefs.clear();
    for (int f : fields) {
        Field def = batchMoveField(source.field(f), longest[size_t(f)]);
        // The created table holds stored values, so calculation is dropped from the definitions.
        def.calculated = false;
        def.calculator = nullptr;
        target.fieldDefs << def;
    }
    datasetLog(QStringLiteral("CreateTableBatchMove - Execute CreateTable"));
    target.createTable(options.mode);
    datasetLog(QStringLiteral("CreateTableBatchMove - Fim"));
}

int BatchMove(Dataset &source, LocalTable &target, bool dataFieldsOnly)
{
    // The table is closed for the copy and reopened afterwards only if it was open.
    const bool wasActive = target.isActive();
    if (wasActive) target.close();
    target.beginTransaction();
    int copied = 0;
    try {
        sqlite3 *db = target.handle();
        QList<Field> targetFields;
        {
            // Columns come from the created table itself, with column 1 the name and column 2 the
            // declared type, so fields the table lacks are never bound.
            sqlite::Statement st(db, QStringLiteral("PRAGMA table_info(%1)").arg(sqlite::quoteIdent(target.baseName())));
            while (st.step()) targetFields << fieldFromDeclared(st.text(1), st.text(2));
        }
        QStringList cols, marks;
        std::vector<int> src;
        for (const Field &tf : targetFields) {
            int f = source.fieldIndex(tf.name);
            // A table column with no source field of that name, or with a calculated one when only
            // data fields are wanted, is left out of the insert.
            if (f < 0 || (dataFieldsOnly && source.field(f).calculated)) continue;
            cols << sqlite::quoteIdent(tf.name);
            marks << QStringLiteral("?");
            src.push_back(f);
        }
        if (!cols.isEmpty()) {
            sqlite::Statement st(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(sqlite::quoteIdent(target.baseName()), cols.join(u", "), marks.join(u", ")));
            const int n = source.recordCount();
            for (int p = 0; p < n; ++p) {
                int row = source.rowAt(p);
                // Parameters are numbered from 1 in the order of cols.
                for (size_t k = 0; k < src.size(); ++k) sqlite::bindCell(st.get(), int(k) + 1, source, row, src[k]);
                st.exec();
                st.reset();
                ++copied;
            }
        }
        target.commit();
    } catch (...) {
        target.rollback();
        if (wasActive) target.open();
        throw;
    }
    if (wasActive) target.open();
    else target.close();
    return copied;
}

} // namespace ombrix::dataset
