#pragma once
// Copying any dataset into a new local table.
//
//   LocalTable target;                 // folder and name set, not open
//   target.setFileName(folder + "/RESULTADO.DAT");
//   CreateTableBatchMove(source, target);   // empty table shaped like the source
//   BatchMove(source, target);              // every record of the source's view
//
// Field kinds of the created table, per source field in order (first rule that fits;
// names upper-cased; no field required):
//   1. FMTBcd -> Float;  2. size 256..4000 (any kind) -> Memo (size 254);
//   3. an inconsistent field (Memo of size 0, String above 4000) -> String of its
//      longest text (trailing blanks not counted; 30 when every value is empty), or
//      Memo when that text has 255 characters or more;
//   4. TimeStamp -> DateTime;  5. AutoInc -> Integer;  6. any other: the same.
#include "platform/dataset/localtable.h"

namespace ombrix::dataset {

struct BatchMoveOptions {
    bool withCalculated = true;  // calculated fields become columns holding their values
    LocalTable::CreateMode mode = LocalTable::CreateMode::RefuseForeign;
};

// The target field for one source field; `longest` is the measured longest text
// (only read for inconsistent fields).
Field batchMoveField(const Field &source, int longest);
bool isInconsistentField(const Field &f);

// Defines the target's fields (and no indexes) from the open source and creates the
// empty table file, replacing an old table of ours (a foreign file is refused unless
// options.mode says otherwise).
void CreateTableBatchMove(Dataset &source, LocalTable &target, const BatchMoveOptions &options = {});

// Appends every record of the source's current view to the target table (fields
// matched by name, ignoring case; target fields without a source stay null), in one
// transaction; returns the number of records. The source's cursor does not move.
// With dataFieldsOnly, calculated fields of the source are not copied.
int BatchMove(Dataset &source, LocalTable &target, bool dataFieldsOnly = false);

} // namespace ombrix::dataset
