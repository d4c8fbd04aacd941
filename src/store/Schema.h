#pragma once
// The database schema, built into the program from data/schema.sql (version 0 of the
// archive) and the upgrade steps of ArchiveVersions. The program never creates the
// working file; it checks an opened file against the shape of the file's version and
// takes column types and text sizes from the latest one.
#include "store/ArchiveVersions.h"

#include <QList>
#include <QString>
#include <QStringView>

struct sqlite3;

enum class ColumnKind { Integer, Real, Text, DateTime, Blob, Other };

struct ColumnInfo {
    QString name;
    QString declaredType;  // as written in the schema, e.g. "TEXT(10)"
    ColumnKind kind = ColumnKind::Other;
    int textSize = 0;  // most characters a text column may hold; 0: no limit
};

struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
};

namespace Schema {

QString text();  // data/schema.sql: version 0
// The tables of the latest version in the order the schema creates them.
const QList<TableInfo> &tables();
const TableInfo *table(QStringView name);  // letter case ignored; null when unknown

ColumnInfo describeColumn(const QString &name, const QString &declaredType);

// Empty when the database holds every table of the schema at `version` with the same
// columns in the same order and of the same declared types; otherwise what differs.
QString verify(sqlite3 *db, int version = ArchiveVersions::latest());

// Makes a new database file holding the empty tables at `version` (older ones are for
// tests and benchmarks of the upgrade). Refuses an existing path.
bool createDatabase(const QString &path, QString *error, int version = ArchiveVersions::latest());

}  // namespace Schema
