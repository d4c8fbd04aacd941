#pragma once
// The format units behind ext::listTables / openTable / createTable.
#include "external/ExternalTable.h"

struct sqlite3_stmt;

namespace ext {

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

}  // namespace ext
