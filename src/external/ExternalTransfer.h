#pragma once
// Moving rows between the external-data grid and external files.
//
// Export: the rows the grid shows (the result of the last archive query, as the
// statement view holds them) become a new table. dBASE, Paradox and new SQLite files
// are written to a temporary file in the target's folder, read back and counted, and
// renamed to the target; an existing dBASE or Paradox file is replaced that way only
// when the target says so. On any failure or cancel no new file is left and an old one
// stays as it was.
//
// Import: a table of an external file is read into a temporary table that keeps the
// external column kinds (as declared types: TEXT(n), SMALLINT, INTEGER, REAL, DATETIME
// ...), then shown through the grid's statement view. A table shorter than its file's
// header says is refused, and the grid is left untouched.
#include "external/ExternalTable.h"
#include "store/Schema.h"

class Connection;
class DataView;
struct sqlite3;

enum class TableTransferOutcome { Done, Cancelled, Failed };

struct TableTransferResult {
    TableTransferOutcome outcome = TableTransferOutcome::Failed;
    QString error;  // for logs and tests; the user sees the fixed messages
    qint64 rows = 0;
    qint64 expected = -1;       // rows the file said it holds, when fewer were read
    QList<ExtNote> notes = {};  // columns an import could not show
    bool ok() const { return outcome == TableTransferOutcome::Done; }
};

struct ExportTarget {
    ExtFormat format = ExtFormat::Dbase4;
    QString path;   // the file written (dBASE, Paradox: folder/table.dbf|.db)
    QString table;  // the table's name inside the file, or the file's base name
    // dBASE, Paradox: an existing file of that name (the user agreed) is replaced.
    bool replace = false;
};

namespace ext {

// The file an export under `format` writes when the user chose `chosen`: dBASE and
// Paradox take the base name in the chosen folder with their own extension; the
// others get their extension when the name has none.
QString exportFilePath(ExtFormat format, const QString &chosen);
// An entry of the folder with this name, letter case ignored.
bool existsIgnoringCase(const QString &path);
// That entry's path (the path itself when it exists as written); empty when none.
QString existingEntry(const QString &path);

// The columns an export writes for rows of `source` (a table of `db` holding columns
// c0, c1 ... described by `columns`): kinds and sizes from the declared types and the
// values actually present.
QList<ExtColumn> exportColumns(sqlite3 *db, const QString &source, const QList<ColumnInfo> &columns, QString *error);

TableTransferResult exportRows(sqlite3 *db, const QString &source, const QList<ColumnInfo> &columns,
                               const ExportTarget &target, const ExtProgress &progress = {});
// The rows of a statement view (the external-data grid's).
TableTransferResult exportView(Connection &connection, const DataView &view, const ExportTarget &target,
                               const ExtProgress &progress = {});

TableTransferResult importTable(Connection &connection, DataView &grid, ExtFormat format, const QString &path,
                                const QString &table, const ExtProgress &progress = {});

}  // namespace ext
