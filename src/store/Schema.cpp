/*
 * Works out the expected tables of every archive version once, by running the embedded version-0
 * schema and then each upgrade step in an in-memory SQLite database, reading the tables back after
 * each one. versionTables caches that list. tables and table serve the latest version, verify
 * compares an opened file with the entry for its version, and createDatabase builds a new file
 * from the same schema text and steps. Both sides of a comparison are described by describeColumn,
 * so one rule applies to both.
 */
#include "store/Schema.h"

#include "store/ArchiveVersions.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

extern const char *const kEmbeddedSchemaText;

namespace {

// Upper case with all whitespace removed: "text (10)" and "TEXT(10)" both become "TEXT(10)".
QString normalisedType(const QString &declared)
{
    QString t = declared.toUpper();
    t.remove(QRegularExpression(QStringLiteral("\\s+")));
    return t;
}

// The first test that matches wins, so order matters: "FLOATING POINT" is Integer because it
// contains INT, and "DATETIME" is DateTime.
ColumnKind kindOf(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return ColumnKind::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return ColumnKind::Text;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return ColumnKind::DateTime;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return ColumnKind::Real;
    if (t.contains(QLatin1String("BLOB")))
        return ColumnKind::Blob;
    return ColumnKind::Other;
}

// Uses the raw sqlite3 API because verify is given a sqlite3 handle. An unknown table or a failed
// prepare gives an empty list, which verify reads as a missing table.
QList<ColumnInfo> readColumns(sqlite3 *db, const QString &table)
{
    QList<ColumnInfo> columns;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT name, type FROM pragma_table_info(?)").toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return columns;
    const QByteArray name = table.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the name.
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        columns.append(
            Schema::describeColumn(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                                   QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)))));
    }
    sqlite3_finalize(st);
    return columns;
}

QList<TableInfo> readTables(SQLite::Database &db)
{
    QList<TableInfo> tables;
    // Ordering by rowid gives the order in which the schema created the tables, the order tables()
    // promises.
    SQLite::Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                "AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (names.executeStep()) {
        TableInfo info;
        info.name = QString::fromUtf8(names.getColumn(0).getText());
        info.columns = readColumns(db.getHandle(), info.name);
        tables.append(info);
    }
    return tables;
}

// The tables of every version, 0 to the latest.
QList<QList<TableInfo>> parseVersions()
{
    // SQLite itself reads the schema text and the steps, so the C++ side never disagrees
    // with them.
    SQLite::Database memory(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    memory.exec(kEmbeddedSchemaText);
    // Entry 0 is the schema text alone and entry v is the shape after the steps up to v, so the
    // list index is the version number.
    QList<QList<TableInfo>> versions{readTables(memory)};
    for (int v = 0; v < ArchiveVersions::latest(); ++v) {
        QString error;
        // The steps are built into the program, so a step that fails here ends the program.
        if (!ArchiveVersions::applySteps(memory.getHandle(), ArchiveVersions::steps(), v, v + 1, &error))
            qFatal("archive step %s", qPrintable(error));
        versions.append(readTables(memory));
    }
    return versions;
}

const QList<QList<TableInfo>> &versionTables()
{
    // A function-local static: parsed once on first use, and C++ makes that initialisation
    // thread-safe.
    static const QList<QList<TableInfo>> parsed = parseVersions();
    return parsed;
}

}  // namespace

namespace Schema {

QString text()
{
    return QString::fromUtf8(kEmbeddedSchemaText);
}

const QList<TableInfo> &tables()
{
    // The last entry is the latest version.
    return versionTables().constLast();
}

const TableInfo *table(QStringView name)
{
    for (const TableInfo &t : tables())
        if (name.compare(t.name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

ColumnInfo describeColumn(const QString &name, const QString &declaredType)
{
    ColumnInfo c;
    c.name = name;
    c.declaredType = declaredType;
    c.kind = kindOf(declaredType);
    if (c.kind == ColumnKind::Text) {
        // The size is the first number in parentheses: "TEXT(10)" gives 10, and a plain "TEXT"
        // keeps 0.
        const auto m = QRegularExpression(QStringLiteral("\\(\\s*(\\d+)\\s*\\)")).match(declaredType);
        if (m.hasMatch())
            c.textSize = m.captured(1).toInt();
    }
    return c;
}

QString verify(sqlite3 *db, int version)
{
    // Reading the schema is the first access to the file: a locked file or one that is
    // not a database fails here, before anything is changed.
    sqlite3_stmt *probe = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(probe);
    // Finalize runs even when prepare failed; SQLite treats finalizing a null statement as a
    // no-op.
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW)
        return QString::fromUtf8(sqlite3_errmsg(db));

    // A version above every known one, or a negative one, is reported rather than checked.
    if (version < 0 || version >= versionTables().size())
        return QStringLiteral("the archive is of version %1, unknown to this program").arg(version);
    // Only the expected tables are checked; extra tables in the file are accepted.
    for (const TableInfo &expected : versionTables().at(version)) {
        const QList<ColumnInfo> found = readColumns(db, expected.name);
        if (found.isEmpty())
            return QStringLiteral("table %1 is missing").arg(expected.name);
        if (found.size() != expected.columns.size())
            return QStringLiteral("table %1 has %2 columns instead of %3")
                .arg(expected.name)
                .arg(found.size())
                .arg(expected.columns.size());
        for (int i = 0; i < found.size(); ++i) {
            const ColumnInfo &want = expected.columns.at(i);
            const ColumnInfo &have = found.at(i);
            // Names are compared ignoring letter case, and types after normalisedType.
            if (have.name.compare(want.name, Qt::CaseInsensitive) != 0)
                return QStringLiteral("table %1: column %2 is %3 instead of %4")
                    .arg(expected.name)
                    .arg(i + 1)
                    .arg(have.name, want.name);
            if (normalisedType(have.declaredType) != normalisedType(want.declaredType))
                return QStringLiteral("table %1: column %2 is of type %3 instead of %4")
                    .arg(expected.name, want.name, have.declaredType, want.declaredType);
        }
    }
    return QString();
}

bool createDatabase(const QString &path, QString *error, int version)
{
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 already exists").arg(path);
        return false;
    }
    try {
        // The file is created before the version is checked, so a bad version also reaches the
        // catch and the removal below.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        if (version < 0 || version > ArchiveVersions::latest())
            throw std::runtime_error(QStringLiteral("there is no version %1").arg(version).toStdString());
        // The schema text is version 0; a newer file is made the way an older one is
        // upgraded, so both always hold the same.
        db.exec("BEGIN");
        db.exec(kEmbeddedSchemaText);
        QString failure;
        if (!ArchiveVersions::applySteps(db.getHandle(), ArchiveVersions::steps(), 0, version, &failure))
            throw std::runtime_error(failure.toStdString());
        // user_version records the version the file now has.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version).toStdString());
        db.exec("COMMIT");
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    }
    // db was destroyed when the try block ended, so the file is closed before it is removed after
    // any failure.
    QFile::remove(path);
    return false;
}

}  // namespace Schema
