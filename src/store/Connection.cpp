/*
 * Wraps one SQLite connection to the archive. Opening checks the file's version and shape,
 * upgrades it, then enables foreign keys, a write-ahead log and NORMAL sync. Statements are
 * prepared strictly one at a time. Writes made between beginBatch and endBatch share a transaction
 * that is committed every 20000 writes or once it is a second old. A rollback of such a
 * transaction is reported through rolledBack_. ProgressHook stacks SQLite progress handlers per
 * connection to poll for cancellation.
 */
#include "store/Connection.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/Schema.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QStringView>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 1000;
// A batch commits at least this often, so a crash loses little and readers see progress.
constexpr int kMaxPendingWrites = 20000;
// Age is checked only after a write, so an idle batch commits at its next write or at endBatch.
constexpr qint64 kMaxTransactionAgeMs = 1000;

bool isAscii(const char *text, int size)
{
    for (int i = 0; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// Pure ASCII input compares bytewise with A–Z folded to lowercase, and a prefix sorts first: "abc"
// < "ABCD", while "ABC" equals "abc". Any other byte sends both strings through compareFolded on
// the decoded UTF-8.
int foldCollation(void *, int size1, const void *data1, int size2, const void *data2)
{
    const auto *a = static_cast<const char *>(data1);
    const auto *b = static_cast<const char *>(data2);
    if (isAscii(a, size1) && isAscii(b, size2)) {
        const int common = std::min(size1, size2);
        for (int i = 0; i < common; ++i) {
            const int ca = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] + 32 : a[i];
            const int cb = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] + 32 : b[i];
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return size1 == size2 ? 0 : (size1 < size2 ? -1 : 1);
    }
    return compareFolded(QString::fromUtf8(a, size1), QString::fromUtf8(b, size2));
}

QString sqliteError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database");
}

}  // namespace

// Reduces the sign of compare to -1, 0 or 1.
int compareFolded(QStringView a, QStringView b)
{
    const int r = a.compare(b, Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// A null or invalid value binds SQL NULL, and bool and every integer type bind as int64 (true
// gives 1). Floats bind as double and byte arrays as a blob. Dates and date-times bind as text
// like "2024-05-17 00:00:00", and anything else binds as its string form.
void bindValue(SQLite::Statement &statement, int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong: statement.bind(index, static_cast<int64_t>(value.toLongLong())); return;
        case QMetaType::Double:
        case QMetaType::Float: statement.bind(index, value.toDouble()); return;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            statement.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
            return;
        }
        case QMetaType::QDateTime:
            statement.bind(index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
            return;
        case QMetaType::QDate:
            statement.bind(index, value.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString());
            return;
        default: statement.bind(index, value.toString().toStdString()); return;
    }
}

// Text is decoded with its byte length, so embedded zero bytes are kept. NULL gives an invalid
// QVariant.
QVariant columnValue(const SQLite::Column &column)
{
    switch (column.getType()) {
        case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(column.getInt64()));
        case SQLITE_FLOAT: return QVariant(column.getDouble());
        case SQLITE_TEXT: return QVariant(QString::fromUtf8(column.getText(), column.getBytes()));
        case SQLITE_BLOB: return QVariant(QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes()));
        default: return QVariant();
    }
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

sqlite3 *Connection::handle() const
{
    return db_ ? db_->getHandle() : nullptr;
}

// Opens only an existing file, closing any earlier connection first. The outcome is filled with
// the versions found, even on refusal. Every early return drops the local Database, so a refused
// file leaves the connection closed.
bool Connection::open(const QString &path, QString *error, ArchiveVersions::Outcome *upgrade)
{
    close();
    ArchiveVersions::Outcome ignored;
    ArchiveVersions::Outcome &outcome = upgrade ? *upgrade : ignored;
    outcome = ArchiveVersions::Outcome();
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    try {
        // No SQLITE_OPEN_CREATE: a missing file must never be made here.
        auto db = std::make_unique<SQLite::Database>(info.absoluteFilePath().toStdString(), SQLite::OPEN_READWRITE,
                                                     kBusyTimeoutMs);
        // The collation is registered before the checks and the upgrade, so statements run by them
        // can use it.
        sqlite3_create_collation(db->getHandle(), kFoldCollation, SQLITE_UTF8, nullptr, foldCollation);
        // Up to the upgrade nothing here writes: a file this program cannot use is left
        // exactly as it was (and a locked or foreign file fails on the first read).
        const int version = ArchiveVersions::versionOf(db->getHandle(), error);
        if (version < 0)
            return false;
        outcome.from = version;
        outcome.to = ArchiveVersions::latest();
        if (version > ArchiveVersions::latest()) {
            outcome.kind = ArchiveVersions::Outcome::Newer;
            *error = QStringLiteral("%1: the archive is of version %2, newer than %3")
                         .arg(path, QString::number(version), QString::number(ArchiveVersions::latest()));
            return false;
        }
        const QString mismatch = Schema::verify(db->getHandle(), version);
        if (!mismatch.isEmpty()) {
            *error = mismatch;
            return false;
        }
        // Only a read-only file that is already current is refused here; an older one goes on to
        // upgrade().
        const bool readOnly = sqlite3_db_readonly(db->getHandle(), "main") == 1;
        if (readOnly && version == ArchiveVersions::latest()) {
            *error = QStringLiteral("%1: the file can only be read").arg(path);
            return false;
        }
        outcome = ArchiveVersions::upgrade(db->getHandle(), info.absoluteFilePath(), version);
        if (outcome.kind == ArchiveVersions::Outcome::Failed) {
            *error = QStringLiteral("%1: not upgraded: %2").arg(path, outcome.reason);
            return false;
        }
        db->exec("PRAGMA foreign_keys = ON");
        SQLite::Statement mode(*db, "PRAGMA journal_mode = WAL");
        if (!mode.executeStep()
            || QString::fromUtf8(mode.getColumn(0).getText()).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            *error = QStringLiteral("%1: cannot use a write-ahead log").arg(path);
            return false;
        }
        mode.reset();
        db->exec("PRAGMA synchronous = NORMAL");
        // db_ and path_ are set only after every check has passed.
        db_ = std::move(db);
        path_ = info.absoluteFilePath();
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

// Commits a pending batch, showing a message on failure, before dropping the database. batchDepth_
// keeps its value.
void Connection::close()
{
    if (!db_)
        return;
    commitPendingOrTell();
    db_.reset();
    transactionOpen_ = false;
    pendingWrites_ = 0;
}

// The text is compiled once with the raw API to look at its tail. Only whitespace or a single ";"
// may follow the statement: "SELECT 1; " passes, "SELECT 1; SELECT 2" is refused. *readOnly, when
// asked for, tells whether the statement leaves the database unchanged.
std::unique_ptr<SQLite::Statement> Connection::prepare(const QString &sql, QString *error, bool *readOnly)
{
    if (!db_) {
        *error = QStringLiteral("The database is not open");
        return nullptr;
    }
    const QByteArray text = sql.toUtf8();
    // Look at the tail first: SQLiteCpp would silently ignore a second statement.
    sqlite3_stmt *probe = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db_->getHandle(), text.constData(), static_cast<int>(text.size()), &probe, &tail)
        != SQLITE_OK) {
        *error = sqliteError(db_->getHandle());
        sqlite3_finalize(probe);
        return nullptr;
    }
    if (readOnly)
        *readOnly = probe && sqlite3_stmt_readonly(probe);
    sqlite3_finalize(probe);
    // SQLITE_OK with no statement means the text held only whitespace or comments.
    if (!probe) {
        *error = QStringLiteral("Empty statement");
        return nullptr;
    }
    const QByteArray rest = QByteArray(tail).trimmed();
    if (!rest.isEmpty() && rest != ";") {
        *error = QStringLiteral("Only one statement may be run at a time");
        return nullptr;
    }
    try {
        return std::make_unique<SQLite::Statement>(*db_, text.constData());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return nullptr;
    }
}

bool Connection::exec(const QString &sql, QString *error)
{
    if (!db_) {
        if (error)
            *error = QStringLiteral("The database is not open");
        return false;
    }
    if (db_->tryExec(sql.toStdString()) != SQLITE_OK) {
        if (error)
            *error = sqliteError(db_->getHandle());
        return false;
    }
    return true;
}

qint64 Connection::lastInsertRowid() const
{
    return db_ ? db_->getLastInsertRowid() : 0;
}

// Outside a batch each write commits by itself. Inside one, the first write opens the transaction
// and restarts the count and the clock.
bool Connection::beginTransactionIfBatching(QString *error)
{
    if (batchDepth_ == 0 || transactionOpen_)
        return true;
    if (!exec(QStringLiteral("BEGIN"), error))
        return false;
    transactionOpen_ = true;
    pendingWrites_ = 0;
    transactionAge_.start();
    return true;
}

// Resets the statement after running so it can be run again. When a batch reaches 20000 writes or
// a second of age, it commits here, and a failed commit makes this write return false although its
// statement ran.
bool Connection::write(SQLite::Statement &statement, QString *error, int *changes)
{
    if (!db_) {
        *error = QStringLiteral("The database is not open");
        return false;
    }
    if (!beginTransactionIfBatching(error))
        return false;
    try {
        const int n = statement.exec();
        statement.reset();
        if (changes)
            *changes = n;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        statement.tryReset();
        noteWriteFailure(error);
        return false;
    }
    if (transactionOpen_
        && (++pendingWrites_ >= kMaxPendingWrites || transactionAge_.elapsed() >= kMaxTransactionAgeMs))
        return commitPending(error);
    return true;
}

void Connection::noteWriteFailure(QString *error)
{
    // Most failures undo only the failing statement; a few (disk full, I/O) undo the
    // whole transaction, and with it the batch's uncommitted writes.
    if (transactionOpen_ && sqlite3_get_autocommit(db_->getHandle())) {
        // Autocommit back on while a transaction was thought open means SQLite rolled it back.
        // Clearing the state lets the next write begin anew.
        transactionOpen_ = false;
        pendingWrites_ = 0;
        *error += QStringLiteral(" (the changes since the last save were not stored)");
        if (rolledBack_)
            rolledBack_();
    }
}

// With no transaction open, this counts as success. If COMMIT fails while SQLite still holds the
// transaction, transactionOpen_ stays true, so a later call can retry.
bool Connection::commitPending(QString *error)
{
    if (!transactionOpen_ || !db_)
        return true;
    QString failure;
    if (exec(QStringLiteral("COMMIT"), &failure)) {
        transactionOpen_ = false;
        pendingWrites_ = 0;
        return true;
    }
    if (sqlite3_get_autocommit(db_->getHandle())) {
        transactionOpen_ = false;
        failure += QStringLiteral(" (the changes since the last save were not stored)");
        if (rolledBack_)
            rolledBack_();
    }
    if (error)
        *error = failure;
    return false;
}

void Connection::beginBatch()
{
    ++batchDepth_;
}

// Batches nest, so only the outermost endBatch commits; an unmatched endBatch is ignored.
void Connection::endBatch()
{
    if (batchDepth_ == 0)
        return;
    if (--batchDepth_ == 0)
        commitPendingOrTell();
}

// Used where no caller receives an error, so the failure is shown to the user instead.
void Connection::commitPendingOrTell()
{
    QString error;
    if (!commitPending(&error))
        showMessage(ruEn(QStringLiteral("Не удалось сохранить изменения в базе данных: %1"),
                         QStringLiteral("Unable to save the changes to the database: %1"))
                        .arg(error),
                    msg(Msg::ErrorCaption), PromptIcon::Error);
}

// Each hook remembers the hook that was active before it and takes its place on the current
// handle. steps is the number of SQLite virtual machine steps between calls of the handler.
ProgressHook::ProgressHook(Connection &connection, std::function<bool()> poll, int steps)
    : connection_(connection), db_(connection.handle()), poll_(std::move(poll)), steps_(steps),
      outer_(connection.progressHook_)
{
    connection_.progressHook_ = this;
    install();
}

ProgressHook::~ProgressHook()
{
    connection_.progressHook_ = outer_;
    // A connection closed or opened anew meanwhile has no handler of this hook.
    if (!db_ || connection_.handle() != db_)
        return;
    // The outer hook's handler comes back only if it was made on this same handle; otherwise the
    // handler is removed.
    if (outer_ && outer_->db_ == db_)
        outer_->install();
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

void ProgressHook::install()
{
    if (db_)
        sqlite3_progress_handler(db_, steps_, &ProgressHook::onProgress, this);
}

// A nonzero return makes SQLite interrupt the running statement. Nothing stops while unstoppable_
// is above zero, and polling_ keeps a poll from re-entering here. Once a poll answers true, the
// hook stays stopped without polling again.
int ProgressHook::onProgress(void *data)
{
    auto *hook = static_cast<ProgressHook *>(data);
    if (hook->connection_.unstoppable_ > 0 || hook->polling_)
        return 0;
    if (!hook->stopped_ && hook->poll_) {
        hook->polling_ = true;
        try {
            hook->stopped_ = hook->poll_();
        } catch (...) {
            // Nothing may be thrown through SQLite; a poll that failed asks for nothing.
        }
        hook->polling_ = false;
    }
    return hook->stopped_ ? 1 : 0;
}
