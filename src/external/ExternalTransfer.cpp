/*
 * Moves rows between the application's SQLite connection and the external formats, in both
 * directions. Export reads a source table whose columns are named c0, c1 ... and derives the
 * external column kinds from one aggregate query. It writes the rows through the format's
 * TableWriter into a temporary file beside the target, reopens that file to confirm its row count,
 * and only then renames it into place or commits a FileReplacement; formats that add to an
 * existing file write into it directly. Import reads through the format's TableReader into a
 * staging temp table inside a savepoint, checks the count against the file's header, then points
 * the grid at that table with the external column names as aliases.
 */
#include "external/ExternalTransfer.h"

#include "external/ExternalFormats.h"
#include "external/FileReplacement.h"
#include "store/Connection.h"
#include "store/DataView.h"
#include "store/FieldValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <optional>
#include <sqlite3.h>

namespace ext {
namespace {

// Progress is reported, and a cancel request honoured, once every this many rows, and once more at
// the end.
constexpr int kProgressEvery = 4096;

QString quotedName(const QString &name)
{
    // NUL characters are removed and double quotes doubled, so a"b becomes "a""b".
    QString q = name;
    q.remove(QChar(0));
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

TableTransferResult failed(const QString &error)
{
    return {TableTransferOutcome::Failed, error, 0};
}
TableTransferResult cancelled()
{
    return {TableTransferOutcome::Cancelled, {}, 0};
}

QString sqliteError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A name in the target's folder that nothing uses, with the format's extension (the
// dBASE library insists on it).
QString temporaryPath(const QString &target)
{
    const QFileInfo info(target);
    // Retries random 8-hex-digit names until none matches a folder entry in any letter case. The
    // target's suffix is kept.
    for (;;) {
        const QString name = QStringLiteral(".rt519-%1.%2")
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(info.suffix());
        const QString path = info.dir().filePath(name);
        if (!existsIgnoringCase(path))
            return path;
    }
}

class SourceRows {
public:
    SourceRows(sqlite3 *db, const QString &source, int columns) : db_(db)
    {
        QStringList names;
        for (int i = 0; i < columns; ++i)
            names.append(QStringLiteral("c%1").arg(i));
        // The source must have columns c0 to c(columns-1). Ordering by rowid keeps rows in their
        // stored order.
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(names.join(QLatin1Char(',')), source).toUtf8();
        // If preparing fails, st_ stays null, next returns false at once and error() carries the
        // message.
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st_, nullptr) != SQLITE_OK)
            error_ = sqliteError(db);
    }
    ~SourceRows() { sqlite3_finalize(st_); }

    bool next(ExtRow &row)
    {
        if (!st_)
            return false;
        const int rc = sqlite3_step(st_);
        // SQLITE_DONE ends the rows cleanly. Any other code is kept as an error, which the caller
        // must check after the loop.
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                error_ = sqliteError(db_);
            return false;
        }
        const int n = sqlite3_column_count(st_);
        row.resize(n);
        for (int i = 0; i < n; ++i)
            row[i] = sqliteValue(st_, i);
        return true;
    }
    QString error() const { return error_; }

private:
    sqlite3 *db_;
    sqlite3_stmt *st_ = nullptr;
    QString error_;
};

// A table just written, opened again through the format's reader: its header's count
// must be the rows written (the readers check the file holds what the header says).
bool countBack(ExtFormat format, const QString &path, const QString &table, qint64 written, QString *error)
{
    // A format with a holdsRows hook (Excel) checks its own way. The others reopen the file
    // through openTable, with its signature and reader checks.
    if (const auto holdsRows = formatOf(format).holdsRows)
        return holdsRows(path, table, written, error);
    auto reader = openTable(format, path, table, error);
    if (!reader)
        return false;
    // A reader that states no count (-1) fails here too. Example: 10 rows written against a header
    // of 9 gives "10 rows written, the file says 9".
    if (reader->expectedRows() != written)
        return *error = QStringLiteral("%1 rows written, the file says %2").arg(written).arg(reader->expectedRows()),
               false;
    return true;
}

}  // namespace

QString exportFilePath(ExtFormat format, const QString &chosen)
{
    const QFileInfo info(chosen);
    // A format whose file is its table always gets its own suffix in the chosen folder: under
    // dBASE "out.txt" becomes "out.dbf" and "a.b.c" becomes "a.b.dbf".
    if (!namesTablesInside(format))
        return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + suffixOf(format));
    // Other formats keep a chosen suffix and gain one only when there is none.
    if (info.suffix().isEmpty())
        return chosen + QLatin1Char('.') + suffixOf(format);
    return chosen;
}

bool existsIgnoringCase(const QString &path)
{
    return !existingEntry(path).isEmpty();
}

QString existingEntry(const QString &path)
{
    const QFileInfo info(path);
    // An exact match is answered without listing the folder. Otherwise the folder is scanned and
    // the entry's actual spelling returned.
    if (info.exists())
        return path;
    const QStringList entries =
        info.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries)
        if (e.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(e);
    return {};
}

QList<ExtColumn> exportColumns(sqlite3 *db, const QString &source, const QList<ColumnInfo> &columns, QString *error)
{
    // One pass over the rows for what the declared types leave open: the longest text
    // of a text column without a size, the range of whole numbers, and what an
    // expression column holds. A column whose values contradict its declared type is
    // treated as an expression.
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        parts.append(QStringLiteral("sum(typeof(c%1)='integer'), sum(typeof(c%1)='real'), sum(typeof(c%1)='text'), "
                                    "sum(typeof(c%1)='blob'), max(length(c%1)), min(c%1), max(c%1)")
                         .arg(i));
    }
    // The seven parts per column are: 0 integer count, 1 real count, 2 text count, 3 blob count, 4
    // longest length, 5 minimum, 6 maximum. A declared kind computes only the parts listed for it
    // and selects NULL for the rest, which sqlite3_column_int64 returns as 0.
    auto needs = [&](int i, int part) {
        const ColumnInfo &c = columns[i];
        switch (c.kind) {
            case ColumnKind::Text: return part == 4 || part == 3;
            case ColumnKind::Integer: return part >= 5 || part == 1 || part == 2 || part == 3;
            case ColumnKind::Real: return part == 2 || part == 3;
            case ColumnKind::DateTime: return part == 0 || part == 1 || part == 3;
            default: return true;
        }
    };
    QStringList wanted;
    for (int i = 0; i < columns.size(); ++i) {
        // Splits the seven aggregates apart again; this relies on none of them containing ", "
        // itself.
        const QStringList seven = parts[i].split(QStringLiteral(", "));
        for (int p = 0; p < 7; ++p)
            wanted.append(needs(i, p) ? seven[p] : QStringLiteral("NULL"));
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM %2").arg(wanted.join(QStringLiteral(", ")), source).toUtf8();
    // Every column keeps at least its blob sum, so the query is an aggregate and yields one row
    // even for an empty source. On failure error is set and the empty list makes exportRows fail.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW) {
        *error = sqliteError(db);
        sqlite3_finalize(st);
        return {};
    }
    QList<ExtColumn> out;
    for (int i = 0; i < columns.size(); ++i) {
        const int b = 7 * i;
        const qint64 ints = sqlite3_column_int64(st, b), reals = sqlite3_column_int64(st, b + 1);
        const qint64 texts = sqlite3_column_int64(st, b + 2), blobs = sqlite3_column_int64(st, b + 3);
        const int longest = sqlite3_column_int(st, b + 4);
        const qint64 low = sqlite3_column_int64(st, b + 5), high = sqlite3_column_int64(st, b + 6);
        const ColumnInfo &info = columns[i];
        ExtColumn c;
        c.name = info.name;
        // Any blob makes the column binary, whatever its declared kind. A date-time column stays
        // date-time only while it holds no numbers. Text comes next: a declared integer column
        // holding one text value is exported as text, sized to at least its longest value and at
        // least 1.
        if (blobs > 0) {
            c.kind = ExtKind::Binary;
        } else if (info.kind == ColumnKind::DateTime && ints == 0 && reals == 0) {
            c.kind = ExtKind::DateTime;
        } else if (info.kind == ColumnKind::Text || texts > 0
                   || (ints == 0 && reals == 0 && !FieldValue::isNumeric(info.kind))) {
            c.kind = ExtKind::Text;
            c.size = std::max({info.textSize, longest, 1});
        } else if (reals > 0 || info.kind == ColumnKind::Real) {
            c.kind = ExtKind::Float;
        } else {
            // Whole numbers within ±2147483647 make the column Integer; a maximum of 3000000000
            // makes it BigInt.
            c.kind = low >= -2147483647 && high <= 2147483647 ? ExtKind::Integer : ExtKind::BigInt;
        }
        out.append(c);
    }
    sqlite3_finalize(st);
    return out;
}

TableTransferResult exportRows(sqlite3 *db, const QString &source, const QList<ColumnInfo> &columns,
                               const ExportTarget &target, const ExtProgress &progress)
{
    QString error;
    const QList<ExtColumn> out = exportColumns(db, source, columns, &error);
    // An empty list means either an error from exportColumns or a source without columns.
    if (out.isEmpty())
        return failed(error.isEmpty() ? QStringLiteral("no columns") : error);
    // Some formats add a table to an existing file (SQLite in one transaction, Excel by
    // replacing the workbook in one step once the new one has been read back).
    const ExternalFormat &format = formatOf(target.format);
    // inPlace needs an exact-name match. A file that exists only under another letter case falls
    // to the check below, which refuses it for formats that add to files.
    const bool inPlace = format.addsToFile && QFileInfo::exists(target.path);
    // A file replaced is written beside it and takes its place only once read back.
    std::optional<FileReplacement> replacement;
    if (!inPlace && existsIgnoringCase(target.path)) {
        // Replacing needs the caller's consent, a format that does not add tables to files, and a
        // regular file at the target.
        if (!target.replace || format.addsToFile || !QFileInfo(target.path).isFile())
            return failed(QStringLiteral("%1 exists").arg(target.path));
        replacement.emplace(target.path);
        if (!replacement->isReady())
            return failed(replacement->errorString());
        // The writers make their file themselves; the name stays reserved meanwhile.
        QFile::remove(replacement->temporaryPath());
    }
    // Rows are written into the existing file, the replacement's reserved name, or a fresh
    // dot-prefixed name beside the target.
    const QString file = inPlace       ? target.path
                         : replacement ? replacement->temporaryPath()
                                       : temporaryPath(target.path);

    qint64 total = -1;
    {
        sqlite3_stmt *count = nullptr;
        // A failed count leaves total at -1. progress then receives -1 as the total, and the row
        // limit below never rejects it.
        if (sqlite3_prepare_v2(db, QStringLiteral("SELECT count(*) FROM %1").arg(source).toUtf8().constData(), -1,
                               &count, nullptr)
                == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            total = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    // More rows than a table of the format holds (a sheet: 65,536 with the title row) are
    // refused before anything is written.
    if (format.maxRows >= 0 && total > format.maxRows)
        return failed(QStringLiteral("%1 rows do not fit one sheet").arg(total));
    auto writer = createTable(target.format, file, target.table, out, &error);
    if (!writer)
        return failed(error);
    SourceRows rows(db, source, int(columns.size()));
    ExtRow row;
    qint64 written = 0;
    // Rows reach the writer in rowid order, and a write error returns at once.
    while (rows.next(row)) {
        if (!writer->write(row))
            return failed(writer->error());
        // Progress is called at rows 4096, 8192 ...; a false answer stops the export.
        if (++written % kProgressEvery == 0 && progress && !progress(written, total))
            return cancelled();  // the writer removes its file
    }
    if (!rows.error().isEmpty())
        return failed(rows.error());
    // A failed finish removes the temporary file; an existing file written in place is not
    // removed.
    if (!writer->finish()) {
        if (!inPlace)
            QFile::remove(file);
        return failed(writer->error());
    }
    writer.reset();
    // In-place writes skip the read-back. A new file is counted before it takes the target's name
    // and is removed if the count disagrees.
    if (!inPlace) {
        if (!countBack(target.format, file, target.table, written, &error)) {
            QFile::remove(file);
            return failed(error);
        }
        // The read-back has passed, so the replacement may now take the target's place; its error
        // is returned if it cannot.
        if (replacement) {
            if (!replacement->commit())
                return failed(replacement->errorString());
        }
        // QFile::rename never replaces: a file that appeared meanwhile stays.
        else if (existsIgnoringCase(target.path) || !QFile::rename(file, target.path)) {
            QFile::remove(file);
            return failed(QStringLiteral("cannot rename to %1").arg(target.path));
        }
    }
    // A final report with the full count, whatever kProgressEvery's step; its answer is ignored.
    if (progress)
        progress(written, total);
    return {TableTransferOutcome::Done, {}, written};
}

TableTransferResult exportView(Connection &connection, const DataView &view, const ExportTarget &target,
                               const ExtProgress &progress)
{
    // Only an active statement view has a table to read. SourceRows and exportColumns address its
    // columns as c0, c1 ...
    if (!view.isActive() || !view.isStatementView())
        return failed(QStringLiteral("no rows"));
    QList<ColumnInfo> columns;
    for (int i = 0; i < view.columnCount(); ++i)
        columns.append(view.column(i));
    // The view's table is read from the temp schema, with its name quoted for the SQL text.
    return exportRows(connection.handle(), QStringLiteral("temp.") + quotedName(view.tableName()), columns, target,
                      progress);
}

namespace {

const QString kStaging = QStringLiteral("rt519_import");

class Staging {
public:
    explicit Staging(sqlite3 *db) : db_(db) {}
    // A staging still open after an error or cancel before commit rolls back its rows. The table
    // is then dropped whether or not it was committed.
    ~Staging()
    {
        if (open_)
            sqlite3_exec(db_, "ROLLBACK TO rt519_import; RELEASE rt519_import", nullptr, nullptr, nullptr);
        sqlite3_finalize(insert_);
        drop();
    }

    void drop() { sqlite3_exec(db_, "DROP TABLE IF EXISTS temp.rt519_import", nullptr, nullptr, nullptr); }

    bool create(const QList<ExtColumn> &columns, QString *error)
    {
        // Dropping first removes any staging table left on this connection. Each column gets the
        // name c<i> and the declared type of its kind.
        drop();
        QStringList definitions, marks;
        for (int i = 0; i < columns.size(); ++i) {
            definitions.append(QStringLiteral("c%1 %2").arg(i).arg(declaredType(columns[i])));
            marks.append(QStringLiteral("?"));
        }
        const QByteArray create =
            QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(kStaging, definitions.join(QStringLiteral(", "))).toUtf8();
        const QByteArray insert =
            QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(kStaging, marks.join(QLatin1Char(','))).toUtf8();
        // The table is created before the savepoint opens, so a rollback removes the rows but not
        // the table; drop removes the table.
        if (sqlite3_exec(db_, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(db_, "SAVEPOINT rt519_import", nullptr, nullptr, nullptr) != SQLITE_OK)
            return *error = sqliteError(db_), false;
        // From here on the destructor rolls back, even if preparing the insert fails.
        open_ = true;
        if (sqlite3_prepare_v2(db_, insert.constData(), -1, &insert_, nullptr) != SQLITE_OK)
            return *error = sqliteError(db_), false;
        return true;
    }

    bool add(const ExtRow &row, QString *error)
    {
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &v = row[i];
            // Int and LongLong bind as 64-bit integers and Bool as 0 or 1. Any other type, a null
            // QVariant included, binds as NULL. SQLITE_TRANSIENT makes SQLite copy the bytes
            // before the local array goes.
            switch (v.typeId()) {
                case QMetaType::LongLong:
                case QMetaType::Int: sqlite3_bind_int64(insert_, i + 1, v.toLongLong()); break;
                case QMetaType::Bool: sqlite3_bind_int(insert_, i + 1, v.toBool() ? 1 : 0); break;
                case QMetaType::Double: sqlite3_bind_double(insert_, i + 1, v.toDouble()); break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    sqlite3_bind_blob64(insert_, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::QString: {
                    const QByteArray t = v.toString().toUtf8();
                    sqlite3_bind_text64(insert_, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                        SQLITE_UTF8);
                    break;
                }
                default: sqlite3_bind_null(insert_, i + 1);
            }
        }
        const int rc = sqlite3_step(insert_);
        // Resetting at once readies the statement for the next row, whatever the step returned.
        sqlite3_reset(insert_);
        return rc == SQLITE_DONE || (*error = sqliteError(db_), false);
    }

    bool commit(QString *error)
    {
        // open_ is cleared before the release, so the destructor does not roll back after a commit
        // attempt, whether or not the attempt succeeded.
        open_ = false;
        return sqlite3_exec(db_, "RELEASE rt519_import", nullptr, nullptr, nullptr) == SQLITE_OK
               || (*error = sqliteError(db_), false);
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *insert_ = nullptr;
    bool open_ = false;
};

}  // namespace

TableTransferResult importTable(Connection &connection, DataView &grid, ExtFormat format, const QString &path,
                                const QString &table, const ExtProgress &progress)
{
    QString error;
    auto reader = openTable(format, path, table, &error);
    if (!reader)
        return failed(error);
    sqlite3 *db = connection.handle();
    Staging staging(db);
    if (!staging.create(reader->columns(), &error))
        return failed(error);
    ExtRow row;
    qint64 read = 0;
    // -1 when the file states no count, and progress then receives -1 as the total.
    const qint64 total = reader->expectedRows();
    while (reader->next(row)) {
        if (!staging.add(row, &error))
            return failed(error);
        if (++read % kProgressEvery == 0 && progress && !progress(read, total))
            return cancelled();
    }
    if (!reader->error().isEmpty())
        return failed(reader->error());
    // Deleted records the reader passed over count toward the header's total. Example: a header of
    // 100 with 3 skipped and 95 read gives 98, a failure with rows 95 and expected 97.
    if (total >= 0 && read + reader->skipped() != total) {
        TableTransferResult r = failed(QStringLiteral("the file says %1 rows, %2 were read").arg(total).arg(read));
        r.rows = read;
        r.expected = total - reader->skipped();
        return r;
    }
    // Only a complete, count-checked import is released from its savepoint; every earlier return
    // rolls back through the destructor.
    if (!staging.commit(&error))
        return failed(error);

    // The grid shows the external names, duplicates and all; the staging table's own
    // column names stay c0, c1 ...
    QStringList select;
    const QList<ExtColumn> &columns = reader->columns();
    // An empty external name shows as F plus the column's 1-based number, e.g. F3 for the third
    // column.
    for (int i = 0; i < columns.size(); ++i)
        select.append(
            QStringLiteral("c%1 AS %2")
                .arg(i)
                .arg(quotedName(columns[i].name.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : columns[i].name)));
    // The grid is closed before its SQL changes, so it reopens on the staging table.
    grid.close();
    grid.setSql(
        QStringLiteral("SELECT %1 FROM temp.%2 ORDER BY rowid").arg(select.join(QStringLiteral(", ")), kStaging));
    if (!grid.open())
        return failed(grid.lastError());
    // The staging table is dropped only after the grid has opened its query on it; the
    // destructor's later drop finds nothing.
    staging.drop();
    if (progress)
        progress(read, total);
    TableTransferResult done{TableTransferOutcome::Done, {}, read};
    // Passes the reader's per-column notes, such as a missing companion file, on to the caller.
    done.notes = reader->notes();
    return done;
}

}  // namespace ext
