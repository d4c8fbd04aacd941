#pragma once
// The external table formats, one row each: what the file dialogs show, how a file of
// the format is recognised, listed, read and written. Everything that differs per
// format reads its row, so a new format is its unit (src/external/<Format>Table.cpp),
// an entry of ExtFormat with the unit's entry points below, and its row in
// ExternalFormats.cpp.
//
//   for (const ExternalFormat &f : ext::formats()) dialogFilters << f.filter;
//   const ExternalFormat &excel = ext::formatOf(ExtFormat::Excel);
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// In the order of the import dialog's list.
enum class ExtFormat { Access, Dbase3, Dbase4, Paradox3, Paradox4, Paradox5, Paradox7, Excel, Sqlite };

class TableReader;
class TableWriter;
struct ExtColumn;
struct sqlite3_stmt;

struct ExternalFormat {
    ExtFormat id = ExtFormat::Access;
    QString label = {};   // as the file dialogs show it: "dBASE IV"
    QString filter = {};  // the dialogs' filter: "dBASE IV (*.dbf)"
    QString suffix = {};  // given to a file written without one: "dbf"
    // Place in the export dialog's list; -1 where the format is not written.
    int exportPlace = -1;
    // Whether the file's first 128 bytes (fewer for a short file) are of the format.
    bool (*signature)(const QByteArray &head) = nullptr;
    // The tables inside a file; null where the file is its one table, named by the
    // file's base name (it is then written beside the chosen name with its suffix).
    bool (*list)(const QString &path, QStringList *names, QString *error) = nullptr;
    std::unique_ptr<TableReader> (*open)(const QString &path, const QString &table, QString *error) = nullptr;
    // A new table (see ext::createTable); null where the format is not written.
    std::unique_ptr<TableWriter> (*create)(const QString &path, const QString &table, const QList<ExtColumn> &columns,
                                           QString *error) = nullptr;
    // An existing file takes the new table inside (one transaction, or the file replaced
    // in one step once the new one has been read back) instead of being refused.
    bool addsToFile = false;
    qint64 maxRows = -1;  // rows one table holds; -1: no limit
    // Whether a new table may take this name, past the common rule; null: any.
    bool (*validName)(const QString &name) = nullptr;
    // Whether a table just written holds `rows` rows as its file says; null: the header
    // count its reader gives.
    bool (*holdsRows)(const QString &path, const QString &table, qint64 rows, QString *error) = nullptr;
    // The table picker's heading with the file name as %1, in Russian and English.
    QString pickerRu = {};
    QString pickerEn = {};
};

namespace ext {

// Every format, in the order of ExtFormat.
const QList<ExternalFormat> &formats();
const ExternalFormat &formatOf(ExtFormat f);
// The written formats in the export dialog's order.
QList<ExternalFormat> exportFormats();

// The format units' entry points the rows call.
std::unique_ptr<TableReader> openDbf(const QString &path, QString *error);
std::unique_ptr<TableWriter> createDbf(const QString &path, const QList<ExtColumn> &columns, QString *error);

std::unique_ptr<TableReader> openParadox(const QString &path, QString *error);
// version 50 or 70
std::unique_ptr<TableWriter> createParadox(const QString &path, const QString &table, int version,
                                           const QList<ExtColumn> &columns, QString *error);

// One column of the current row of an SQLite statement as a row value.
QVariant sqliteValue(sqlite3_stmt *statement, int column);
bool listSqlite(const QString &path, QStringList *names, QString *error);
std::unique_ptr<TableReader> openSqlite(const QString &path, const QString &table, QString *error);
std::unique_ptr<TableWriter> createSqlite(const QString &path, const QString &table, const QList<ExtColumn> &columns,
                                          QString *error);

bool listXls(const QString &path, QStringList *names, QString *error);
std::unique_ptr<TableReader> openXls(const QString &path, const QString &table, QString *error);
// A new workbook holding the table as its one sheet; for an existing BIFF8 workbook,
// the table added as a new sheet with every other part kept (appendXls).
std::unique_ptr<TableWriter> createXls(const QString &path, const QString &table, const QList<ExtColumn> &columns,
                                       QString *error);
std::unique_ptr<TableWriter> appendXls(const QString &path, const QString &table, const QList<ExtColumn> &columns,
                                       QString *error);
// Whether the named table's sheet holds a title row and `rows` rows, as its DIMENSIONS
// record says (without reading every cell).
bool xlsHoldsRows(const QString &path, const QString &table, qint64 rows, QString *error);

}  // namespace ext
