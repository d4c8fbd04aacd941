/*
 * Merges an old Jet archive into the open one. The file is read into a scratch archive in a
 * temporary folder, the pending work of the connection is committed, and the scratch file is
 * attached as "legacy". Merger then reads every meter with its type, plus every named type that
 * has no meter, and files each meter inside its own savepoint: its type by name, the meter by
 * type, number and address, then its results and profile days and slices through the not-filed
 * queries of CopyIdentity. A failure rolls back only the current meter and restores the counts
 * kept in LegacyMerge::counts.
 */
#include "external/LegacyMerge.h"

#include "external/LegacyTexts.h"
#include "store/Connection.h"
#include "store/TDM.h"
#include "store/Transfers.h"

#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <vector>

namespace {

// Text values that take part in lookups by name, number and address are stripped of trailing
// whitespace here, so trailing blanks alone never make a type or meter count as new.
QString trimmedEnd(const QVariant &value)
{
    return trimRight(value.toString());
}

// One TIdent row joined with its TTip row. The key is the old PIndex, used to find the meter's
// results and days in the legacy tables. For a type without meters only type and typeValues are
// set, and typeValues must keep the order of the TTip insert columns that follow PTipCH.
struct OldMeter {
    qint64 key = 0;
    QString type;
    QVariantList typeValues;  // PUnom, PInom, PReductRate, PClassT, PPhaseMode, PTipEnergy
    QString number, address;
    QVariant maker, year;
};

// The old file's scratch archive, attached as "legacy" while the merge runs.
class Attachment {
public:
    // The path is attached with native separators. On failure the error is stored and attached_
    // stays false, so the destructor never detaches a database that was never attached. A failed
    // detach is ignored.
    Attachment(Connection &db, const QString &path, QString *error) : db_(db)
    {
        try {
            SQLite::Statement attach(db.database(), "ATTACH DATABASE ? AS legacy");
            attach.bind(1, QDir::toNativeSeparators(path).toStdString());
            attach.exec();
            attached_ = true;
        } catch (const std::exception &e) {
            *error = QString::fromUtf8(e.what());
        }
    }
    ~Attachment()
    {
        if (attached_)
            db_.exec(QStringLiteral("DETACH DATABASE legacy"), nullptr);
    }
    bool attached() const { return attached_; }

private:
    Connection &db_;
    bool attached_ = false;
};

class Merger {
public:
    // progress_ is kept as a reference, so the caller's function must outlive the Merger.
    Merger(TDM &dm, LegacyMerge &run, const LegacyProgressFn &progress) : dm_(dm), run_(run), progress_(progress) {}

    bool readMeters(QString *error);
    bool fileAll();

private:
    bool fileMeter(const OldMeter &meter, QString *error);
    bool fileType(const OldMeter &meter, qint64 *typeKey, QString *error);
    bool fileResults(qint64 oldMeter, qint64 meter, QString *error);
    bool fileDays(qint64 oldMeter, qint64 meter, QString *error);
    bool write(const QString &sql, const QVariantList &values, int *changes, QString *error);
    qint64 number(const QString &sql, qint64 key, QString *error);

    TDM &dm_;
    LegacyMerge &run_;
    const LegacyProgressFn &progress_;
    std::vector<OldMeter> meters_;
    std::vector<OldMeter> bareTypes_;  // types of the file without meters: only the type row
};

// Values are bound from position 1 in list order. changes, when not null, receives the number of
// rows written, which is how the callers count added rows.
bool Merger::write(const QString &sql, const QVariantList &values, int *changes, QString *error)
{
    Connection &db = dm_.connection();
    auto statement = db.prepare(sql, error);
    if (!statement)
        return false;
    for (int i = 0; i < values.size(); ++i)
        bindValue(*statement, i + 1, values[i]);
    return db.write(*statement, error, changes);
}

// Returns the first column of the first row, 0 when there is no row and -1 on a prepare or step
// error. The count queries passed in always yield a row.
qint64 Merger::number(const QString &sql, qint64 key, QString *error)
{
    auto statement = dm_.connection().prepare(sql, error);
    if (!statement)
        return -1;
    try {
        statement->bind(1, static_cast<int64_t>(key));
        return statement->executeStep() ? statement->getColumn(0).getInt64() : 0;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return -1;
    }
}

// The rows are ordered by type, then by meter, so meters of one type are filed together.
// metersInFile counts every joined row, including rows with an empty type name that fileMeter will
// later skip.
bool Merger::readMeters(QString *error)
{
    auto query = dm_.connection().prepare(
        QStringLiteral("SELECT i.PIndex, t.PTipCH, t.PUnom, t.PInom, t.PReductRate, t.PClassT, t.PPhaseMode, "
                       "t.PTipEnergy, i.PNumber, i.PMaker, i.PYearOutput, i.PAddress "
                       "FROM legacy.TIdent i JOIN legacy.TTip t ON t.PIndex = i.PSecIndex ORDER BY t.PIndex, i.PIndex"),
        error);
    if (!query)
        return false;
    try {
        while (query->executeStep()) {
            OldMeter m;
            m.key = query->getColumn(0).getInt64();
            m.type = trimmedEnd(columnValue(query->getColumn(1)));
            for (int c = 2; c <= 7; ++c)
                m.typeValues.append(columnValue(query->getColumn(c)));
            m.number = trimmedEnd(columnValue(query->getColumn(8)));
            m.maker = columnValue(query->getColumn(9));
            m.year = columnValue(query->getColumn(10));
            m.address = trimmedEnd(columnValue(query->getColumn(11)));
            meters_.push_back(m);
        }
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    run_.metersInFile = int(meters_.size());
    auto bare = dm_.connection().prepare(
        QStringLiteral("SELECT t.PTipCH, t.PUnom, t.PInom, t.PReductRate, t.PClassT, t.PPhaseMode, t.PTipEnergy "
                       "FROM legacy.TTip t WHERE NOT EXISTS (SELECT 1 FROM legacy.TIdent i WHERE i.PSecIndex = "
                       "t.PIndex) ORDER BY t.PIndex"),
        error);
    if (!bare)
        return false;
    try {
        while (bare->executeStep()) {
            OldMeter t;
            t.type = trimmedEnd(columnValue(bare->getColumn(0)));
            for (int c = 1; c <= 6; ++c)
                t.typeValues.append(columnValue(bare->getColumn(c)));
            // A type with an empty name could not be looked up or filed by name, so it is dropped
            // here.
            if (!t.type.isEmpty())
                bareTypes_.push_back(t);
        }
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// Each meter runs in its own savepoint. Once it is released, that meter stays even if a later one
// fails or the user cancels. On failure the code rolls back to the savepoint and also releases it,
// so no savepoint is left open, and the counts go back to their value before the meter so they
// match what is stored. After an error the outcome stays Failed. Types without meters get no
// progress report and no cancel check.
bool Merger::fileAll()
{
    Connection &db = dm_.connection();
    for (const OldMeter &meter : meters_) {
        if (progress_ && !progress_({QStringLiteral("TIdent"), run_.counts.meters, run_.metersInFile, true})) {
            run_.outcome = LegacyMerge::Cancelled;
            return false;
        }
        QString error;
        if (!db.exec(QStringLiteral("SAVEPOINT rt519_merge_meter"), &error)) {
            run_.error = error;
            return false;
        }
        const LegacyMergeCounts before = run_.counts;
        if (fileMeter(meter, &error) && db.exec(QStringLiteral("RELEASE rt519_merge_meter"), &error)) {
            // Meters skipped for an empty type name count here too, because fileMeter returns true
            // for them.
            ++run_.counts.meters;
            continue;
        }
        db.exec(QStringLiteral("ROLLBACK TO rt519_merge_meter"), nullptr);
        db.exec(QStringLiteral("RELEASE rt519_merge_meter"), nullptr);
        run_.counts = before;
        run_.error = error;
        return false;
    }
    // Types without meters come too: their ratings are worth having.
    for (const OldMeter &type : bareTypes_) {
        QString error;
        qint64 key = 0;
        if (!db.exec(QStringLiteral("SAVEPOINT rt519_merge_type"), &error) || !fileType(type, &key, &error)
            || !db.exec(QStringLiteral("RELEASE rt519_merge_type"), &error)) {
            db.exec(QStringLiteral("ROLLBACK TO rt519_merge_type"), nullptr);
            db.exec(QStringLiteral("RELEASE rt519_merge_type"), nullptr);
            run_.error = error;
            return false;
        }
    }
    if (progress_)
        progress_({QStringLiteral("TIdent"), run_.counts.meters, run_.metersInFile, true});
    return true;
}

bool Merger::fileMeter(const OldMeter &meter, QString *error)
{
    if (meter.type.isEmpty()) {
        ++run_.counts.skippedMeters;
        return true;
    }
    qint64 typeKey = 0;
    if (!fileType(meter, &typeKey, error))
        return false;
    // When several meters match, the first index is used. Without a match, the meter is inserted
    // and its new rowid becomes the key.
    const LookupResult found = findArchiveMeter(dm_.ADOQueryIdent, typeKey, meter.number, meter.address);
    if (!found.ok) {
        *error = found.error;
        return false;
    }
    qint64 meterKey = found.firstIndex;
    if (found.rowCount > 0) {
        ++run_.counts.knownMeters;
    } else {
        if (!write(QStringLiteral("INSERT INTO TIdent (PSecIndex, PNumber, PMaker, PYearOutput, PAddress) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {typeKey, meter.number, meter.maker, meter.year, meter.address}, nullptr, error))
            return false;
        meterKey = dm_.connection().lastInsertRowid();
        ++run_.counts.newMeters;
    }
    // Days are filed only when the results succeed, because of the short-circuit.
    return fileResults(meter.key, meterKey, error) && fileDays(meter.key, meterKey, error);
}

// A type found by name stays as the archive has it; a new one takes the old file's values.
bool Merger::fileType(const OldMeter &meter, qint64 *typeKey, QString *error)
{
    // An existing type keeps its own ratings. Only a new type takes PTipCH followed by the six
    // values in typeValues.
    const LookupResult found = findArchiveType(dm_.ADOQueryIdent, meter.type);
    if (!found.ok) {
        *error = found.error;
        return false;
    }
    if (found.rowCount > 0) {
        *typeKey = found.firstIndex;
        return true;
    }
    if (!write(QStringLiteral("INSERT INTO TTip (PTipCH, PUnom, PInom, PReductRate, PClassT, PPhaseMode, PTipEnergy) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               QVariantList{meter.type} + meter.typeValues, nullptr, error))
        return false;
    *typeKey = dm_.connection().lastInsertRowid();
    ++run_.counts.newTypes;
    return true;
}

bool Merger::fileResults(qint64 oldMeter, qint64 meter, QString *error)
{
    // Counting first allows an early return when the file holds no results for the meter. The
    // count also yields the known figure: for example, 10 in the file with 7 inserted gives 3
    // known.
    const qint64 inFile =
        number(QStringLiteral("SELECT count(*) FROM legacy.TResult WHERE PSecIndex = ?"), oldMeter, error);
    if (inFile < 0)
        return false;
    if (inFile == 0)
        return true;
    const QString columns = CopyIdentity::resultColumns();
    int added = 0;
    // Parameter 1 is the new meter key and parameter 2 the old one. CopyIdentity supplies the FROM
    // part, with alias s, that keeps only the results not yet filed under the meter.
    if (!write(QStringLiteral("INSERT INTO main.TResult (PSecIndex, %1) SELECT ?1, %1 %2 ORDER BY s.PIndex")
                   .arg(columns, CopyIdentity::resultsNotFiled(QStringLiteral("legacy.TResult"))),
               {meter, oldMeter}, &added, error))
        return false;
    run_.counts.newResults += added;
    run_.counts.knownResults += inFile - added;
    return true;
}

bool Merger::fileDays(qint64 oldMeter, qint64 meter, QString *error)
{
    Connection &db = dm_.connection();
    struct Day {
        qint64 key;
        QVariant date, interval;
        qint64 slices;
    };
    std::vector<Day> days;
    // Every day of the old meter is read together with its slice count before anything is
    // inserted.
    auto read = db.prepare(QStringLiteral("SELECT d.PIndex, d.PData, d.PInterval, "
                                          "(SELECT count(*) FROM legacy.TProfile WHERE PSecIndex = d.PIndex) "
                                          "FROM legacy.TDataProfile d WHERE d.PSecIndex = ? ORDER BY d.PIndex"),
                           error);
    auto findDay = db.prepare(CopyIdentity::findDay(), error);
    if (!read || !findDay)
        return false;
    try {
        read->bind(1, static_cast<int64_t>(oldMeter));
        while (read->executeStep())
            days.push_back({read->getColumn(0).getInt64(), columnValue(read->getColumn(1)),
                            columnValue(read->getColumn(2)), read->getColumn(3).getInt64()});
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    const QString slices = CopyIdentity::sliceColumns();
    for (const Day &day : days) {
        qint64 filed = -1;
        try {
            // The statement is reset after each day so the same prepared lookup can serve the next
            // one. filed stays -1 when no day with this date and interval is filed for the meter.
            findDay->bind(1, static_cast<int64_t>(meter));
            bindValue(*findDay, 2, day.date);
            bindValue(*findDay, 3, day.interval);
            if (findDay->executeStep())
                filed = findDay->getColumn(0).getInt64();
            findDay->reset();
        } catch (const std::exception &e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
        int added = 0;
        // A new day gets all of its slices copied. An existing day gets only the slices the
        // archive lacks: for example, 96 in the file with 90 added gives 6 known.
        if (filed < 0) {
            if (!write(QStringLiteral("INSERT INTO TDataProfile (PSecIndex, PData, PInterval) VALUES (?, ?, ?)"),
                       {meter, day.date, day.interval}, nullptr, error))
                return false;
            const qint64 newDay = db.lastInsertRowid();
            if (!write(QStringLiteral("INSERT INTO main.TProfile (PSecIndex, %1) SELECT ?, %1 FROM legacy.TProfile "
                                      "WHERE PSecIndex = ? ORDER BY PIndex")
                           .arg(slices),
                       {newDay, day.key}, &added, error))
                return false;
            ++run_.counts.newDays;
        } else {
            if (!write(QStringLiteral("INSERT INTO main.TProfile (PSecIndex, %1) SELECT ?1, %1 %2 ORDER BY s.PIndex")
                           .arg(slices, CopyIdentity::slicesNotFiled(QStringLiteral("legacy.TProfile"))),
                       {filed, day.key}, &added, error))
                return false;
            ++run_.counts.knownDays;
        }
        run_.counts.newSlices += added;
        run_.counts.knownSlices += day.slices - added;
    }
    return true;
}

}  // namespace

// Only Jet3 and Jet4 files are merged. An Ace file gets its own refusal text.
LegacyMerge mergeLegacyArchive(TDM &dm, const QString &jetPath, const LegacyProgressFn &progress)
{
    LegacyMerge run;
    const ArchiveFileKind kind = archiveFileKind(jetPath);
    if (kind != ArchiveFileKind::Jet3 && kind != ArchiveFileKind::Jet4) {
        run.outcome = LegacyMerge::NotLegacy;
        run.error = kind == ArchiveFileKind::Ace ? legacyAceRefusal(jetPath) : legacyUnknownFileText(jetPath);
        return run;
    }
    // The temporary folder, together with the scratch copy, is removed when this function returns.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        run.error = scratch.errorString();
        return run;
    }
    const QString copy = scratch.filePath(QStringLiteral("legacy.mdb"));
    run.read = readLegacyInto(jetPath, copy, legacyArchiveTables(), progress);
    // Rows left out are counted even when the reading fails, so the caller can still report them.
    run.counts.rejected = run.read.rejects.size();
    if (run.read.outcome != LegacyConversion::Done) {
        run.outcome =
            run.read.outcome == LegacyConversion::Cancelled ? LegacyMerge::Cancelled : LegacyMerge::ReadFailed;
        return run;
    }
    Connection &db = dm.connection();
    // On failure the outcome stays Failed, with the error stored in run.
    if (!db.commitPending(&run.error))
        return run;
    {
        Attachment attachment(db, copy, &run.error);
        if (!attachment.attached())
            return run;
        Merger merger(dm, run, progress);
        if (merger.readMeters(&run.error) && merger.fileAll())
            run.outcome = LegacyMerge::Done;
    }
    dm.ADOTip.requery();
    return run;
}
