// SQLite database files as external tables: a self-contained file any tool opens.
// The file is opened by its path (never through SQL); a table name reaches SQL only
// after it was found among the file's tables, or checked as a new name, and quoted.
#include "external/ExternalTable.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace ext {
namespace {

// Wraps a name in double quotes and doubles any quote inside it, so a"b becomes "a""b" and SQLite
// reads it as one identifier whatever characters it holds.
QString quotedName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A null handle means sqlite3_open_v2 could not allocate one, so there is no handle to ask for a
// message.
QString lastError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

sqlite3 *openFile(const QString &path, int flags, QString *error)
{
    sqlite3 *db = nullptr;
    // On failure the handle, if one was allocated, still has to be closed, which is why it is
    // closed here before returning null.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        *error = lastError(db);
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to two seconds on a file locked by another connection instead of failing at once
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 2000);
    return db;
}

bool exec(sqlite3 *db, const char *sql, QString *error)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    *error = lastError(db);
    return false;
}

QStringList tableNames(sqlite3 *db, QString *error)
{
    QStringList names;
    sqlite3_stmt *st = nullptr;
    // ESCAPE makes the underscore literal, so only SQLite's own sqlite_ tables are skipped; LIKE
    // is case-insensitive for ASCII, so SQLITE_X is skipped too. Names come back sorted.
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE "
                           "'\\' ORDER BY name",
                           -1, &st, nullptr)
        != SQLITE_OK) {
        *error = lastError(db);
        return names;
    }
    // Stepping stops at the first non-row result, so an error during stepping ends the list
    // without setting error.
    while (sqlite3_step(st) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    return names;
}

class SqliteReader final : public TableReader {
public:
    ~SqliteReader() override
    {
        // Both calls accept null, so the destructor also covers an init that failed halfway.
        sqlite3_finalize(st_);
        sqlite3_close(db_);
    }

    bool init(const QString &path, const QString &table)
    {
        db_ = openFile(path, SQLITE_OPEN_READONLY, &error_);
        if (!db_)
            return false;
        QString name;
        // The match ignores case, but the file's own spelling is kept for the queries; if several
        // names differ only in case, the last one in sorted order wins.
        for (const QString &t : tableNames(db_, &error_))
            if (t.compare(table, Qt::CaseInsensitive) == 0)
                name = t;
        if (name.isEmpty())
            return fail(QStringLiteral("no table %1").arg(table));
        sqlite3_stmt *count = nullptr;
        if (sqlite3_prepare_v2(db_,
                               QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(name)).toUtf8().constData(), -1,
                               &count, nullptr)
            != SQLITE_OK)
            return fail(lastError(db_));
        // expected_ keeps its previous value if the count returns no row.
        if (sqlite3_step(count) == SQLITE_ROW)
            expected_ = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        if (sqlite3_prepare_v2(db_, QStringLiteral("SELECT * FROM %1").arg(quotedName(name)).toUtf8().constData(), -1,
                               &st_, nullptr)
            != SQLITE_OK)
            return fail(lastError(db_));
        // Columns are taken from the prepared SELECT * before any step; a column without a
        // declared type yields null, passed on as an empty string.
        for (int i = 0; i < sqlite3_column_count(st_); ++i) {
            const char *declared = sqlite3_column_decltype(st_, i);
            columns_.append(columnFromDeclared(QString::fromUtf8(sqlite3_column_name(st_, i)),
                                               QString::fromUtf8(declared ? declared : "")));
        }
        return true;
    }

    bool next(ExtRow &row) override
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_DONE)
            return false;
        // Reaching the end and an error both return false; only the error path goes through fail.
        if (rc != SQLITE_ROW)
            return fail(lastError(db_));
        // Every row is resized to the column count found in init, so each row has the same width.
        row.resize(columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            row[i] = sqliteValue(st_, i);
        return true;
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *st_ = nullptr;
};

class SqliteWriter final : public TableWriter {
public:
    ~SqliteWriter() override
    {
        // Statements are finalized before closing, since sqlite3_close refuses to close a
        // connection with open statements.
        sqlite3_finalize(insert_);
        // db_ is still set only when finish did not complete, so the open transaction is rolled
        // back and a file this writer created is removed.
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
            if (newFile_)
                QFile::remove(path_);
        }
    }

    bool create(const QString &path, const QString &table, const QList<ExtColumn> &columns)
    {
        path_ = path;
        // Checked before opening, because SQLITE_OPEN_CREATE would make the file exist.
        newFile_ = !QFileInfo::exists(path);
        if (!newFile_ && !isSqliteFile(path))
            return fail(QStringLiteral("%1 is not an SQLite database").arg(path));
        db_ = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error_);
        if (!db_)
            return false;
        // A new file is deleted whole on failure, so it goes without journal and sync; an existing
        // file keeps its journal so ROLLBACK can restore it.
        if (newFile_ && !exec(db_, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", &error_))
            return false;
        // The write lock is taken before checking for the table, so no other writer can create it
        // between the check and CREATE TABLE.
        if (!exec(db_, "BEGIN IMMEDIATE", &error_))
            return false;
        for (const QString &t : tableNames(db_, &error_))
            if (t.compare(table, Qt::CaseInsensitive) == 0)
                return fail(QStringLiteral("table %1 exists").arg(table));
        QStringList names;
        for (const ExtColumn &c : columns)
            names.append(c.name);
        names = uniqueNames(names);
        QStringList definitions, marks;
        // names[i] is paired with columns[i]; with three columns the insert becomes INSERT INTO
        // "t" VALUES (?,?,?).
        for (int i = 0; i < columns.size(); ++i) {
            definitions.append(quotedName(names[i]) + QLatin1Char(' ') + declaredType(columns[i]));
            marks.append(QStringLiteral("?"));
        }
        const QString name = quotedName(table);
        if (!exec(db_,
                  QStringLiteral("CREATE TABLE %1 (%2)")
                      .arg(name, definitions.join(QStringLiteral(", ")))
                      .toUtf8()
                      .constData(),
                  &error_))
            return false;
        if (sqlite3_prepare_v2(db_,
                               QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                   .arg(name, marks.join(QLatin1Char(',')))
                                   .toUtf8()
                                   .constData(),
                               -1, &insert_, nullptr)
            != SQLITE_OK)
            return fail(lastError(db_));
        columns_ = int(columns.size());
        table_ = table;
        return true;
    }

    bool write(const ExtRow &row) override
    {
        for (int i = 0; i < columns_; ++i) {
            // A row shorter than the table binds NULL for the missing columns; extra entries are
            // ignored.
            const QVariant v = i < row.size() ? row[i] : QVariant();
            int rc = SQLITE_OK;
            switch (v.typeId()) {
                // An invalid QVariant has no type and is stored as NULL; Bool is stored as the
                // integer 0 or 1.
                case QMetaType::UnknownType: rc = sqlite3_bind_null(insert_, i + 1); break;
                case QMetaType::LongLong:
                case QMetaType::Int:
                case QMetaType::Bool: rc = sqlite3_bind_int64(insert_, i + 1, v.toLongLong()); break;
                case QMetaType::Double: rc = sqlite3_bind_double(insert_, i + 1, v.toDouble()); break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is destroyed when the
                    // case ends.
                    rc = sqlite3_bind_blob64(insert_, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    if (v.isNull()) {
                        rc = sqlite3_bind_null(insert_, i + 1);
                        break;
                    }
                    const QByteArray t = v.toString().toUtf8();
                    // Any other type is stored as its string form in UTF-8, with its byte length
                    // so embedded NULs are kept.
                    rc = sqlite3_bind_text64(insert_, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                             SQLITE_UTF8);
                }
            }
            if (rc != SQLITE_OK)
                return fail(lastError(db_));
        }
        const int rc = sqlite3_step(insert_);
        // Resetting lets the same statement run for the next row; every parameter is bound again
        // each time.
        sqlite3_reset(insert_);
        if (rc != SQLITE_DONE)
            return fail(lastError(db_));
        ++rows_;
        return true;
    }

    bool finish() override
    {
        sqlite3_finalize(insert_);
        insert_ = nullptr;
        // Counted inside the transaction, so a shortfall leaves the file as it was.
        sqlite3_stmt *count = nullptr;
        // Stays -1 if the count cannot be read, which can never equal rows_, so the commit is
        // refused.
        qint64 stored = -1;
        if (sqlite3_prepare_v2(db_,
                               QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(table_)).toUtf8().constData(),
                               -1, &count, nullptr)
                == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            stored = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        // For example, 10 successful writes with 9 rows stored fails here, and the destructor then
        // rolls the transaction back.
        if (stored != rows_)
            return fail(QStringLiteral("%1 rows written, %2 stored").arg(rows_).arg(stored));
        if (!exec(db_, "COMMIT", &error_))
            return false;
        const int rc = sqlite3_close(db_);
        // Cleared even if closing failed, so the destructor neither rolls back nor removes the
        // committed file.
        db_ = nullptr;
        return rc == SQLITE_OK || fail(QStringLiteral("closing %1 failed").arg(path_));
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
    QString path_;
    QString table_;
    bool newFile_ = false;
    int columns_ = 0;
    qint64 rows_ = 0;
};

}  // namespace

QVariant sqliteValue(sqlite3_stmt *st, int i)
{
    // SQL NULL and any other type become an invalid QVariant; text and blob lengths come from
    // sqlite3_column_bytes.
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return qint64(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT: return sqlite3_column_double(st, i);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                     sqlite3_column_bytes(st, i));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        default: return {};
    }
}

bool listSqlite(const QString &path, QStringList *names, QString *error)
{
    if (!isSqliteFile(path)) {
        *error = QStringLiteral("%1 is not an SQLite database").arg(path);
        return false;
    }
    sqlite3 *db = openFile(path, SQLITE_OPEN_READONLY, error);
    if (!db)
        return false;
    // tableNames writes error only on failure, so an empty error after the call means the list is
    // complete.
    error->clear();
    *names = tableNames(db, error);
    sqlite3_close(db);
    return error->isEmpty();
}

std::unique_ptr<TableReader> openSqlite(const QString &path, const QString &table, QString *error)
{
    auto reader = std::make_unique<SqliteReader>();
    // On failure the reader is destroyed on return, which closes whatever init had opened.
    if (!reader->init(path, table)) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

std::unique_ptr<TableWriter> createSqlite(const QString &path, const QString &table, const QList<ExtColumn> &columns,
                                          QString *error)
{
    auto writer = std::make_unique<SqliteWriter>();
    // A writer that fails here is destroyed, so its destructor rolls back and removes a file it
    // created.
    if (!writer->create(path, table, columns)) {
        *error = writer->error();
        return nullptr;
    }
    return writer;
}

}  // namespace ext
