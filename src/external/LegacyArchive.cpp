/*
 * Converts a legacy Jet archive into the SQLite store. LegacyReader::plan lists the file's tables,
 * matches each schema column to a file column and adds up the rows the headers announce.
 * LegacyReader::write then fills a freshly created store with its indexes dropped, copying parents
 * before children so that orphan, keyless, too-long and duplicate rows are rejected, checks every
 * count and link, and rebuilds the indexes. convertLegacyArchive builds that store in a scratch
 * file beside the archive, writes any rejected rows to a text file, renames the original aside to
 * a free .jet name and moves the new file into its place.
 */
#include "external/LegacyArchive.h"

#include "external/ExternalTable.h"
#include "external/LegacyTexts.h"
#include "store/FileSync.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <memory>
#include <unordered_set>

namespace {

// Child table -> parent table; the others have no parent.
const QHash<QString, QString> &parents()
{
    // Each child row carries its parent's key; copyTable rejects children whose parent key was not
    // stored, and checkLinks tests the same pairs in SQL at the end.
    static const QHash<QString, QString> links = {
        {QStringLiteral("TIdent"), QStringLiteral("TTip")},
        {QStringLiteral("TResult"), QStringLiteral("TIdent")},
        {QStringLiteral("TDataProfile"), QStringLiteral("TIdent")},
        {QStringLiteral("TProfile"), QStringLiteral("TDataProfile")},
        {QStringLiteral("TSResult"), QStringLiteral("TSTip")},
        {QStringLiteral("TSDataProfile"), QStringLiteral("TSTip")},
        {QStringLiteral("TSProfile"), QStringLiteral("TSDataProfile")},
    };
    return links;
}

// Table and column names in the old file may differ in letter case from the schema, so all
// matching here ignores case; -1 when absent.
int indexOfName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool containsName(const QStringList &names, const QString &name)
{
    return indexOfName(names, name) >= 0;
}

// The scratch file while it is written: a fresh name beside `near`.
QString freshNameBeside(const QString &near)
{
    const QFileInfo info(near);
    // The probe sits in the archive's own folder so the later rename stays in one folder; an empty
    // result, when no file can be created there, is reported by convertLegacyArchive as a failure.
    QTemporaryFile probe(info.absoluteDir().filePath(QStringLiteral(".%1.new.XXXXXX").arg(info.fileName())));
    if (!probe.open())
        return {};
    const QString name = probe.fileName();
    probe.close();
    probe.remove();  // the new archive is created under the name, which must not exist
    return name;
}

// Owns one connection and every statement prepared through it; all statements are finalized before
// the connection closes, in close or in the destructor.
class Sqlite {
public:
    ~Sqlite()
    {
        for (sqlite3_stmt *st : statements_)
            sqlite3_finalize(st);
        if (db_)
            sqlite3_close(db_);
    }
    bool open(const QString &path, QString *error)
    {
        // Opened read-write without create: the file must already exist, as Schema::createDatabase
        // makes it.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            return true;
        *error = message();
        return false;
    }
    bool exec(const char *sql, QString *error)
    {
        char *text = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &text) == SQLITE_OK)
            return true;
        *error = QString::fromUtf8(text ? text : sqlite3_errmsg(db_));
        sqlite3_free(text);
        return false;
    }
    sqlite3_stmt *prepare(const QString &sql, QString *error)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            *error = message();
            return nullptr;
        }
        statements_.push_back(st);
        return st;
    }
    // The first column of a statement's first row as a number; -1 on failure.
    qint64 number(const QString &sql, QString *error)
    {
        sqlite3_stmt *st = prepare(sql, error);
        if (!st)
            return -1;
        // No row and a negative value both give -1, so a caller comparing the result with a count
        // treats an error as a mismatch.
        const qint64 value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        if (value < 0)
            *error = message();
        sqlite3_reset(st);
        return value;
    }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    bool close(QString *error)
    {
        for (sqlite3_stmt *st : statements_)
            sqlite3_finalize(st);
        statements_.clear();
        const bool ok = sqlite3_close(db_) == SQLITE_OK;
        if (!ok)
            *error = message();
        db_ = nullptr;
        return ok;
    }

private:
    sqlite3 *db_ = nullptr;
    std::vector<sqlite3_stmt *> statements_;
};

void bindCell(sqlite3_stmt *st, int index, const QVariant &value)
{
    // Null or invalid values become SQL NULL; bool and all integer kinds are bound as 64-bit
    // integers, doubles as reals, anything else as its UTF-8 string, which SQLite copies
    // (SQLITE_TRANSIENT) because the byte array dies at the end of the block.
    if (value.isNull() || !value.isValid()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: sqlite3_bind_int64(st, index, value.toLongLong()); return;
        case QMetaType::Double: sqlite3_bind_double(st, index, value.toDouble()); return;
        default: {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
}

// Filled by plan for each requested table found in the file and read by copyTable.
struct TablePlan {
    const TableInfo *schema = nullptr;
    QList<int> sourceColumn;  // per schema column: the reader's column
    // The row count the file's header states, -1 when the reader gives none; -1 is left out of the
    // progress total and of the count check.
    qint64 expected = -1;
};

// Used once: plan, then write; both report failure through the shared LegacyConversion and return
// false.
class LegacyReader {
public:
    LegacyReader(const QString &jetPath, const QStringList &tables, const LegacyProgressFn &progress,
                 LegacyConversion &run)
        : jetPath_(jetPath), tables_(tables), progress_(progress), run_(run)
    {}

    // Lists what the file holds; false (with the outcome set) when it cannot be converted.
    bool plan();
    bool write(const QString &target);

private:
    bool fail(LegacyConversion::Outcome outcome, const QString &error)
    {
        run_.outcome = outcome;
        run_.error = error;
        return false;
    }
    bool copyTable(Sqlite &db, const QString &table, TablePlan &plan);
    bool checkLinks(Sqlite &db);
    // A missing callback never cancels; a callback returning false ends the conversion as
    // Cancelled.
    bool report(const QString &table)
    {
        if (!progress_ || progress_({table, done_, total_}))
            return true;
        return fail(LegacyConversion::Cancelled, {});
    }

    QString jetPath_;
    QStringList tables_;
    // Held by reference, so the caller's function must outlive the reader.
    const LegacyProgressFn &progress_;
    LegacyConversion &run_;
    QHash<QString, TablePlan> plans_;
    // Keys stored so far, per table that another table links to; a child reads its parent's set,
    // so parents must be copied first.
    QHash<QString, std::unordered_set<qint64>> keys_;  // of parent tables
    qint64 done_ = 0;
    qint64 total_ = 0;
};

// Every missing table and column is collected before failing, so one Missing outcome lists them
// all; unknown tables and columns are only noted as extra.
bool LegacyReader::plan()
{
    QStringList names;
    QString error;
    if (!ext::listTables(ExtFormat::Access, jetPath_, &names, &error))
        return fail(LegacyConversion::Damaged, error);
    for (const QString &name : names)
        if (!containsName(legacyAllTables(), name))
            run_.extraTables.append(name);
    for (const QString &table : tables_) {
        const int at = indexOfName(names, table);
        if (at < 0) {
            run_.missing.append(table);
            continue;
        }
        auto reader = ext::openTable(ExtFormat::Access, jetPath_, names[at], &error);
        if (!reader)
            return fail(LegacyConversion::Damaged, QStringLiteral("%1: %2").arg(table, error));
        QStringList columns;
        for (const ExtColumn &c : reader->columns())
            columns.append(c.name);
        TablePlan plan;
        plan.schema = Schema::table(table);
        plan.expected = reader->expectedRows();
        for (const ColumnInfo &column : plan.schema->columns) {
            const int source = indexOfName(columns, column.name);
            plan.sourceColumn.append(source);
            if (source < 0)
                run_.missing.append(table + QLatin1Char('.') + column.name);
        }
        for (const QString &c : columns) {
            bool known = false;
            for (const ColumnInfo &column : plan.schema->columns)
                known = known || column.name.compare(c, Qt::CaseInsensitive) == 0;
            if (!known)
                run_.extraColumns.append(table + QLatin1Char('.') + c);
        }
        // Example: header counts of 100 and 40 give a total of 140; a table with an unknown count
        // adds 0.
        total_ += std::max<qint64>(plan.expected, 0);
        plans_.insert(table, plan);
    }
    if (!run_.missing.isEmpty())
        return fail(LegacyConversion::Missing, {});
    return true;
}

bool LegacyReader::write(const QString &target)
{
    QString error;
    // Creates the file with the store's tables and indexes; the indexes are taken out again below.
    if (!Schema::createDatabase(target, &error))
        return fail(LegacyConversion::Failed, error);
    Sqlite db;
    // The scratch file is worthless until it is complete and checked: no journal to keep
    // up, nothing flushed before the end. Links are checked as rows come (and once more
    // over the whole file at the end).
    if (!db.open(target, &error)
        || !db.exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA foreign_keys = OFF; "
                    "PRAGMA cache_size = -131072; BEGIN",
                    &error))
        return fail(LegacyConversion::Failed, error);
    // The indexes are built once over the whole tables at the end, not row by row: a
    // third of the time on a large archive.
    QStringList names, creates;
    // The index definitions are read from sqlite_master so the same CREATE statements can be
    // replayed after the copy; indexes that SQLite makes for constraints have no sql and stay.
    if (sqlite3_stmt *list = db.prepare(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), &error)) {
        while (sqlite3_step(list) == SQLITE_ROW) {
            names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0))));
            creates.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 1))));
        }
    }
    for (const QString &name : names)
        if (!db.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name).toUtf8().constData(), &error))
            return fail(LegacyConversion::Failed, error);
    // Tables are copied in the order given; legacyAllTables lists each parent before its children,
    // which the parent-key check in copyTable depends on.
    for (const QString &table : tables_)
        if (!copyTable(db, table, plans_[table]))
            return false;
    for (const QString &create : creates)
        if (!db.exec(create.toUtf8().constData(), &error))
            return fail(LegacyConversion::Failed, error);
    // A failure before COMMIT returns with the transaction still open, and readLegacyInto then
    // removes the file.
    if (!checkLinks(db))
        return false;
    if (!db.exec("COMMIT", &error) || !db.close(&error))
        return fail(LegacyConversion::Failed, error);
    // The file is synced after closing, so convertLegacyArchive renames only a file that has
    // reached the disk.
    if (!syncToDisk(target, false))
        return fail(LegacyConversion::Failed, QStringLiteral("%1: cannot be written to disk").arg(target));
    return true;
}

// Streams one table through a prepared INSERT, sorting each row into stored or rejected, then
// checks two counts: rows read plus rows skipped against the header, and rows stored against
// count(*) in the new file.
bool LegacyReader::copyTable(Sqlite &db, const QString &table, TablePlan &plan)
{
    QString error;
    if (!report(table))
        return false;
    auto reader = ext::openTable(ExtFormat::Access, jetPath_, table, &error);
    if (!reader)
        return fail(LegacyConversion::Damaged, QStringLiteral("%1: %2").arg(table, error));
    const QList<ColumnInfo> &columns = plan.schema->columns;
    QStringList names, marks;
    for (const ColumnInfo &c : columns) {
        names.append(c.name);
        marks.append(QStringLiteral("?"));
    }
    sqlite3_stmt *insert = db.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')), &error);
    if (!insert)
        return fail(LegacyConversion::Failed, error);
    const QString parent = parents().value(table);
    // Null for a table without parent; for a child it points at its parent's key set, which is
    // empty when the parent was not copied yet.
    const std::unordered_set<qint64> *parentKeys = parent.isEmpty() ? nullptr : &keys_[parent];
    // Iterating a QHash yields its values, so this asks whether the table is any table's parent;
    // only such tables keep their keys.
    const bool isParent =
        std::any_of(parents().cbegin(), parents().cend(), [&](const QString &p) { return p == table; });
    std::unordered_set<qint64> &ownKeys = keys_[table];
    // The key comes from the schema's first column and, for a child, the link to its parent from
    // the second; plan has already failed if either is absent in the file.
    const int keyColumn = plan.sourceColumn[0];
    const int linkColumn = parent.isEmpty() ? -1 : plan.sourceColumn[1];
    qint64 read = 0, stored = 0;
    ExtRow row;
    while (reader->next(row)) {
        ++read;
        ++done_;
        // Progress is reported every 2048 rows read across all tables, which is also where a
        // cancel is noticed.
        if (done_ % 2048 == 0 && !report(table))
            return false;
        const QVariant key = row.value(keyColumn);
        auto reject = [&](LegacyReject::Why why, const QString &detail) {
            run_.rejects.append({table, key.toString(), why, detail});
        };
        if (key.isNull()) {
            reject(LegacyReject::Why::NoKey, {});
            continue;
        }
        if (parentKeys) {
            const QVariant link = row.value(linkColumn);
            if (link.isNull() || !parentKeys->count(link.toLongLong())) {
                reject(LegacyReject::Why::NoParent, link.toString());
                continue;
            }
        }
        // Text longer than the column's declared size rejects the whole row: with size 20, a
        // 21-character value is reported under that column's name; null values and text columns
        // without a size pass.
        bool fits = true;
        for (int c = 0; c < columns.size() && fits; ++c) {
            if (columns[c].kind != ColumnKind::Text || columns[c].textSize <= 0)
                continue;
            const QVariant value = row.value(plan.sourceColumn[c]);
            if (!value.isNull() && value.toString().size() > columns[c].textSize) {
                reject(LegacyReject::Why::TextTooLong, columns[c].name);
                fits = false;
            }
        }
        if (!fits)
            continue;
        for (int c = 0; c < columns.size(); ++c) {
            // Pictures are drawn anew by the program; the old file's are left behind.
            if (columns[c].kind == ColumnKind::Blob)
                sqlite3_bind_null(insert, c + 1);
            else
                bindCell(insert, c + 1, row.value(plan.sourceColumn[c]));
        }
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        // Any constraint failure, such as a repeated key in the new table, is recorded as a
        // duplicate key and the row skipped; other step errors end the conversion.
        if (rc == SQLITE_CONSTRAINT) {
            reject(LegacyReject::Why::DuplicateKey, {});
            continue;
        }
        if (rc != SQLITE_DONE)
            return fail(LegacyConversion::Failed, QStringLiteral("%1: %2").arg(table, db.message()));
        ++stored;
        // A key is kept only after its row is in the new file, so a rejected parent leaves its
        // children orphaned and rejected too.
        if (isParent)
            ownKeys.insert(key.toLongLong());
    }
    // A reader that stopped with an error marks the file damaged even when the counts below would
    // agree.
    if (!reader->error().isEmpty())
        return fail(LegacyConversion::Damaged, QStringLiteral("%1: %2").arg(table, reader->error()));
    // What the file says it holds, what was read, what was stored and left out must agree.
    if (plan.expected >= 0 && read + reader->skipped() != plan.expected)
        return fail(LegacyConversion::Damaged, QStringLiteral("%1: the file says it holds %2 rows, %3 were read")
                                                   .arg(table)
                                                   .arg(plan.expected)
                                                   .arg(read + reader->skipped()));
    // Example: a header of 100 with 97 read and 3 skipped passes; the new file must then hold
    // exactly the rows counted as stored, and -1 from a failed count never matches.
    const qint64 inFile = db.number(QStringLiteral("SELECT count(*) FROM %1").arg(table), &error);
    if (inFile != stored)
        return fail(LegacyConversion::Failed,
                    QStringLiteral("%1: %2 rows stored, %3 found in the new file").arg(table).arg(stored).arg(inFile));
    run_.tables.append({table, stored});
    return report(table);
}

bool LegacyReader::checkLinks(Sqlite &db)
{
    QString error;
    // For each child among the converted tables, counts rows whose PSecIndex matches no PIndex in
    // its parent; a failed count gives -1 and fails too.
    for (auto it = parents().cbegin(); it != parents().cend(); ++it) {
        if (!tables_.contains(it.key()))
            continue;
        const qint64 orphans = db.number(QStringLiteral("SELECT count(*) FROM %1 c WHERE NOT EXISTS "
                                                        "(SELECT 1 FROM %2 p WHERE p.PIndex = c.PSecIndex)")
                                             .arg(it.key(), it.value()),
                                         &error);
        if (orphans != 0)
            return fail(
                LegacyConversion::Failed,
                QStringLiteral("%1: %2 rows without a parent in %3").arg(it.key()).arg(orphans).arg(it.value()));
    }
    return true;
}

// Example: kept /d/arch.jet.mdb gives /d/arch.jet.rejected.txt, so each kept copy has its own
// list.
QString rejectsPathFor(const QString &kept)
{
    const QFileInfo info(kept);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".rejected.txt"));
}

bool writeRejects(const QString &path, const LegacyConversion &run)
{
    QFile file(path);
    // NewOnly never overwrites an existing file; one tab-separated line per rejected row follows
    // the header, each ending in CR LF.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    QByteArray text = legacyRejectsHeader().toUtf8();
    for (const LegacyReject &r : run.rejects)
        text += QStringLiteral("%1\tPIndex=%2\t%3\r\n").arg(r.table, r.key, legacyRejectReason(r)).toUtf8();
    const bool ok = file.write(text) == text.size() && file.flush();
    file.close();
    return ok && syncToDisk(path, false);
}

}  // namespace

qint64 LegacyConversion::rowsStored() const
{
    qint64 n = 0;
    for (const LegacyTableCount &t : tables)
        n += t.rows;
    return n;
}

// Missing when no regular file exists, Other when unreadable or unrecognized; the 16-byte SQLite
// header, its zero byte included, marks a store.
ArchiveFileKind archiveFileKind(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return ArchiveFileKind::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return ArchiveFileKind::Other;
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return ArchiveFileKind::Store;
    // The kind byte at 0x14 must exist, so at least 0x15 bytes are needed; the name is the 15
    // bytes from offset 4.
    if (head.size() < 0x15)
        return ArchiveFileKind::Other;
    const QByteArray name = head.mid(4, 15);
    if (name == "Standard ACE DB")
        return ArchiveFileKind::Ace;
    if (name != "Standard Jet DB")
        return ArchiveFileKind::Other;
    // 0 gives Jet3, 1 gives Jet4, any other value Ace.
    switch (head[0x14]) {
        case 0: return ArchiveFileKind::Jet3;
        case 1: return ArchiveFileKind::Jet4;
        default: return ArchiveFileKind::Ace;
    }
}

const QStringList &legacyArchiveTables()
{
    static const QStringList names = {QStringLiteral("TTip"), QStringLiteral("TIdent"), QStringLiteral("TResult"),
                                      QStringLiteral("TDataProfile"), QStringLiteral("TProfile")};
    return names;
}

// The archive's five tables followed by the other legacy tables; plan reports any table outside
// this list as extra.
const QStringList &legacyAllTables()
{
    static const QStringList names =
        legacyArchiveTables()
        + QStringList{QStringLiteral("TSTip"), QStringLiteral("TSResult"), QStringLiteral("TSDataProfile"),
                      QStringLiteral("TSProfile"), QStringLiteral("TTableTip")};
    return names;
}

// Example: /d/arch.mdb becomes /d/arch.jet.mdb, or /d/arch.jet.2.mdb, /d/arch.jet.3.mdb and so on
// while that name or its rejects file is taken; without a suffix, /d/arch becomes /d/arch.jet.
QString keptOriginalPath(const QString &path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString kept = dir.filePath(base + QStringLiteral(".jet") + suffix);
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo::exists(rejectsPathFor(kept)); ++n)
        kept = dir.filePath(base + QStringLiteral(".jet.%1").arg(n) + suffix);
    return kept;
}

LegacyConversion readLegacyInto(const QString &jetPath, const QString &target, const QStringList &tables,
                                const LegacyProgressFn &progress)
{
    LegacyConversion run;
    // An existing target is never overwritten; the run returns with this error and without Done.
    if (QFileInfo::exists(target)) {
        run.error = QStringLiteral("%1 exists already").arg(target);
        return run;
    }
    LegacyReader reader(jetPath, tables, progress, run);
    // On any failure the partial file and a possible journal are removed, while the outcome and
    // error set by fail are kept.
    if (reader.plan() && reader.write(target))
        run.outcome = LegacyConversion::Done;
    else
        for (const QString &leftover : {target, target + QStringLiteral("-journal")})
            QFile::remove(leftover);
    return run;
}

// The new store is built beside the archive, the rejects are written, the original is renamed
// aside and the new file takes its name; on failure the original keeps its name and the scratch
// file is removed.
LegacyConversion convertLegacyArchive(const QString &path, const LegacyProgressFn &progress)
{
    const QString scratch = freshNameBeside(path);
    if (scratch.isEmpty()) {
        LegacyConversion run;
        run.error = QStringLiteral("no new file can be made beside %1").arg(path);
        return run;
    }
    LegacyConversion run = readLegacyInto(path, scratch, legacyAllTables(), progress);
    if (run.outcome != LegacyConversion::Done)
        return run;
    auto giveUp = [&](const QString &why) {
        QFile::remove(scratch);
        if (!run.rejectsPath.isEmpty())
            QFile::remove(run.rejectsPath);
        run.outcome = LegacyConversion::Failed;
        run.error = why;
        run.keptPath.clear();
        run.rejectsPath.clear();
        return run;
    };
    const QString kept = keptOriginalPath(path);
    // The rejects file is written before any rename, so a failure here leaves the archive where it
    // was.
    if (!run.rejects.isEmpty()) {
        run.rejectsPath = rejectsPathFor(kept);
        if (!writeRejects(run.rejectsPath, run)) {
            const QString where = run.rejectsPath;
            run.rejectsPath.clear();  // not ours to remove: it may be another's file
            return giveUp(QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(where)));
        }
    }
    // The original is renamed, never rewritten: its bytes stay as they were.
    if (!QFile::rename(path, kept))
        return giveUp(QStringLiteral("cannot rename %1").arg(QDir::toNativeSeparators(path)));
    if (!QFile::rename(scratch, path)) {
        // Puts the original back under its name before giving up.
        QFile::rename(kept, path);
        return giveUp(QStringLiteral("cannot rename %1").arg(QDir::toNativeSeparators(scratch)));
    }
    // The folder holding both renames is synced so the new names reach the disk.
    syncToDisk(QFileInfo(path).absolutePath(), true);
    run.keptPath = kept;
    return run;
}
