#pragma once
// The one SQLite connection of the store and what every view and command shares:
// opening an existing file only, the collation that ignores letter case (Cyrillic
// too), single-statement preparation, value binding, and grouped commits.
//
// Grouped commits: while a batch is open (WriteBatch), writes run inside one
// transaction that is committed every few thousand writes or after a second, at
// every refused post, when the last batch ends and at close. Outside a batch every
// write commits at once.
#include "store/ArchiveVersions.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace SQLite {
class Database;
class Statement;
class Column;
}  // namespace SQLite
struct sqlite3;
class ProgressHook;

// Collation name for texts compared without regard to letter case.
inline constexpr const char *kFoldCollation = "UNOCASE";

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing database file for reading and writing; never creates one.
    // Checks the file against the schema of its version before it changes anything in
    // it; a file of an older version is upgraded (see ArchiveVersions), one of a newer
    // version refused untouched. `upgrade`, when given, tells which of these happened.
    bool open(const QString &path, QString *error, ArchiveVersions::Outcome *upgrade = nullptr);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }
    SQLite::Database &database() { return *db_; }
    sqlite3 *handle() const;

    // Exactly one statement; anything after it is an error, not silently dropped.
    // readOnly, when given, tells whether the statement only reads.
    std::unique_ptr<SQLite::Statement> prepare(const QString &sql, QString *error, bool *readOnly = nullptr);
    // Runs a prepared statement that changes data, inside the open batch if any.
    bool write(SQLite::Statement &statement, QString *error, int *changes = nullptr);
    // Runs statements that take no values (pragmas, DDL); throws nothing.
    bool exec(const QString &sql, QString *error);
    qint64 lastInsertRowid() const;

    // Grouped commits. beginBatch/endBatch nest; commitPending() makes every earlier
    // write durable now and keeps the batch open.
    void beginBatch();
    void endBatch();
    bool commitPending(QString *error = nullptr);
    bool inBatch() const { return batchDepth_ > 0; }

    // Called when a failure inside a batch rolled back its uncommitted writes, so the
    // owner can re-read its views.
    void setRolledBackHandler(std::function<void()> handler) { rolledBack_ = std::move(handler); }

private:
    friend class ProgressHook;
    friend class UnstoppableWork;

    bool beginTransactionIfBatching(QString *error);
    void noteWriteFailure(QString *error);
    void commitPendingOrTell();

    std::unique_ptr<SQLite::Database> db_;
    QString path_;
    int batchDepth_ = 0;
    bool transactionOpen_ = false;
    int pendingWrites_ = 0;
    QElapsedTimer transactionAge_;
    std::function<void()> rolledBack_;
    ProgressHook *progressHook_ = nullptr;  // the innermost one living
    int unstoppable_ = 0;
};

// While one lives, `poll` runs every few thousand steps of the connection's statements,
// on the thread running them; once it answers true, the running statement stops with
// SQLITE_INTERRUPT and fails as any failed statement does. Statements that `poll` itself
// causes (a repaint reading rows) are neither polled nor stopped. Hooks nest: when one
// goes, the one before it is back, or none.
//
//   ProgressHook hook(dm.connection(), [&] { return window.cancelPressed(); });
//   if (!view.replaceStatement(sql, parameters) && hook.stopped()) ...cancelled, not failed...
class ProgressHook {
public:
    static constexpr int kSteps = 4000;

    ProgressHook(Connection &connection, std::function<bool()> poll, int steps = kSteps);
    ~ProgressHook();
    ProgressHook(const ProgressHook &) = delete;
    ProgressHook &operator=(const ProgressHook &) = delete;

    // Whether `poll` asked for the stop; from then on every statement run under this hook
    // is stopped at its first poll.
    bool stopped() const { return stopped_; }

private:
    static int onProgress(void *hook);
    void install();

    Connection &connection_;
    sqlite3 *db_;
    std::function<bool()> poll_;
    int steps_;
    ProgressHook *outer_;
    bool polling_ = false;
    bool stopped_ = false;
};

// Work past its point of no return: while one lives no ProgressHook polls or stops the
// connection's statements, so what was begun ends whole (the rows swapped in, the
// buffer's views opened again).
class UnstoppableWork {
public:
    explicit UnstoppableWork(Connection &connection) : connection_(connection) { ++connection_.unstoppable_; }
    ~UnstoppableWork() { --connection_.unstoppable_; }
    UnstoppableWork(const UnstoppableWork &) = delete;
    UnstoppableWork &operator=(const UnstoppableWork &) = delete;

private:
    Connection &connection_;
};

// Values cross into SQL only as bound parameters.
void bindValue(SQLite::Statement &statement, int index, const QVariant &value);
QVariant columnValue(const SQLite::Column &column);
// Case-insensitive comparison used by the collation: Unicode case folding.
int compareFolded(QStringView a, QStringView b);
