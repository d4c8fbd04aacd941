#pragma once
// One interface for every external table format: list the tables of a file, open one
// as columns (name, kind, size) with a row iterator, write rows to a new table.
//
//   QStringList names;
//   if (!listTables(ExtFormat::Excel, path, &names, &error)) ...
//   auto reader = openTable(ExtFormat::Dbase4, path, {}, &error);
//   ExtRow row;
//   while (reader->next(row)) use(row);
//   if (!reader->error().isEmpty()) ...          // a read error is never the end
//
// Values in a row: a null QVariant, qint64 (Short, Integer, BigInt), double (Float),
// bool (Boolean), QByteArray (Binary) or QString (Text, Memo; DateTime as
// "YYYY-MM-DD HH:MM:SS", Date "YYYY-MM-DD", Time "HH:MM:SS").
#include "external/ExternalFormats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

enum class ExtKind { Text, Memo, Short, Integer, BigInt, Float, DateTime, Date, Time, Boolean, Binary };

struct ExtColumn {
    QString name;
    ExtKind kind = ExtKind::Text;
    int size = 0;  // Text: most characters (0: no limit)
};

using ExtRow = QVariantList;

// Why the contents of a column are not shown: the reader says so once per column, at the
// first value it cannot give, and gives the value as missing.
struct ExtNote {
    enum class Why { MissingFile, DamagedFile, Unsupported };
    QString column;
    Why why = Why::MissingFile;
    QString file;  // the companion file concerned (memo, blob), without its folder
};

class TableReader {
public:
    virtual ~TableReader() = default;
    const QList<ExtColumn> &columns() const { return columns_; }
    // Rows the file says it holds; -1 when it does not say.
    qint64 expectedRows() const { return expected_; }
    // Records passed over so far that the expected count includes (deleted ones).
    qint64 skipped() const { return skipped_; }
    // The next row; false at the end or on an error (error() is then not empty).
    virtual bool next(ExtRow &row) = 0;
    QString error() const { return error_; }
    const QList<ExtNote> &notes() const { return notes_; }

protected:
    bool fail(const QString &error)
    {
        error_ = error;
        return false;
    }
    void note(int column, ExtNote::Why why, const QString &file = {})
    {
        const QString name = columns_.value(column).name;
        for (const ExtNote &n : notes_)
            if (n.column == name)
                return;
        notes_.append({name, why, file});
    }
    QList<ExtColumn> columns_;
    QList<ExtNote> notes_;
    qint64 expected_ = -1;
    qint64 skipped_ = 0;
    QString error_;
};

class TableWriter {
public:
    virtual ~TableWriter() = default;
    virtual bool write(const ExtRow &row) = 0;
    // Flushes and closes; every write and the close are checked.
    virtual bool finish() = 0;
    QString error() const { return error_; }

protected:
    bool fail(const QString &error)
    {
        if (error_.isEmpty())
            error_ = error;
        return false;
    }
    QString error_;
};

// Called with the rows done and the rows in all (or -1); false asks to stop.
using ExtProgress = std::function<bool(qint64 done, qint64 total)>;

namespace ext {

bool isDbase(ExtFormat f);
bool isParadox(ExtFormat f);
// Whether the format names its table in the file (picker) or by the file itself. This
// and the functions below that take a format read its row (ExternalFormats.h).
bool namesTablesInside(ExtFormat f);
QString suffixOf(ExtFormat f);  // "dbf", "db", "xls", "mdb", "sqlite"

// SQLite declared type of a kind ("TEXT(16)", "INTEGER", "SMALLINT", "REAL",
// "DATETIME" ...) and back. Short, Integer and BigInt stay apart by their names.
QString declaredType(const ExtColumn &column);
ExtColumn columnFromDeclared(const QString &name, const QString &declared);

// Text of 8-bit files.
QByteArray encode(const QString &text, const QByteArray &codec);
QString decode(const char *data, qsizetype size, const QByteArray &codec);

// Day numbers counted from 0001-01-01 = 1 (Paradox dates) and ISO texts.
qint64 dayNumber(int year, int month, int day);
bool parseIsoDateTime(const QString &text, int *year, int *month, int *day, int *msOfDay);
QString isoDateTime(qint64 dayNo, qint64 msOfDay);
QString isoDate(qint64 dayNo);
QString isoTime(qint64 msOfDay);

// The file beside `path` of the same base name with the extension `suffix`, in any
// letter case (a table's memo or blob file); empty when there is none.
QString companionFile(const QString &path, const QString &suffix);

// Same names folded to one (letter case ignored): "A", "a" -> "A", "a_2".
QStringList uniqueNames(const QStringList &names, int maxBytes = 0, const QByteArray &codec = {});

// Whether a new table may take this name in a file of the format.
bool validTableName(ExtFormat f, const QString &name);

// Whether a file starts as the format says (a .dbf under the Paradox filter is not;
// under Access an SQLite file does, as the export writes one in its place).
bool hasSignature(ExtFormat f, const QString &path);
bool isSqliteFile(const QString &path);

// Tables of a file in the picker's terms: Access and SQLite table names; Excel defined
// names as "Name" and sheets as "Sheet$". dBASE and Paradox: the file's base name.
bool listTables(ExtFormat f, const QString &path, QStringList *names, QString *error);
std::unique_ptr<TableReader> openTable(ExtFormat f, const QString &path, const QString &table, QString *error);
// A new table: for dBASE, Paradox and a new SQLite file `path` must not exist; an
// existing SQLite file gets the table inside one transaction.
std::unique_ptr<TableWriter> createTable(ExtFormat f, const QString &path, const QString &table,
                                         const QList<ExtColumn> &columns, QString *error);

}  // namespace ext
