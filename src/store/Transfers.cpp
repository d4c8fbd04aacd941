#include "store/Transfers.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/Connection.h"
#include "store/DataView.h"
#include "store/TDM.h"

#include <QSet>
#include <QStringList>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <vector>

namespace {

// The record rules' own fill-in text (without the blank before "!").
const QString kFillIn = QStringLiteral("Необходимо заполнить все поля данных!");

// Result columns taken into the archive; the diagram picture stays behind.
const QString kResultColumns = QStringLiteral(
    "PUMeasureA, PUMeasureB, PUMeasureC, PUMeasureAB, PUMeasureBC, PUMeasureCA, PU, PIMeasureA, PIMeasureB, "
    "PIMeasureC, PI, PPowerSMeasure, PPowerQMeasure, PPowerPMeasure, PFPMeasure, PMistakeMeasure, PRectUA, "
    "PRectUB, PRectUC, PRectIA, PRectIB, PRectIC, PTimeMeasure, PDateMeasure, PFreq, PINDICATION, "
    "PIndicationInverse, PPowerType, PConType, PPhaseIndex");
const QString kSliceColumns =
    QStringLiteral("PBeginTime, PEndTime, PActEnergy, PActEnergyNot, PReactEnergy, PReactEnergyNot");

// A result is already in the archive when its meter holds one of the same moment
// (PDateMeasure) with the same measured values, compared exactly as stored. The measured
// values are what the instrument reports for a measurement: voltages, currents, powers,
// power factor, error, duration, angles, frequency, the meter's readings and the codes
// saying what was measured. PU and PI are left out (the program computes them from
// those at intake), and so is the picture the reports draw.
const char *const kResultIdentity[] = {
    "PDateMeasure",   "PUMeasureA",     "PUMeasureB",     "PUMeasureC",  "PUMeasureAB",
    "PUMeasureBC",    "PUMeasureCA",    "PIMeasureA",     "PIMeasureB",  "PIMeasureC",
    "PPowerPMeasure", "PPowerQMeasure", "PPowerSMeasure", "PFPMeasure",  "PMistakeMeasure",
    "PTimeMeasure",   "PRectUA",        "PRectUB",        "PRectUC",     "PRectIA",
    "PRectIB",        "PRectIC",        "PFreq",          "PINDICATION", "PIndicationInverse",
    "PPowerType",     "PConType",       "PPhaseIndex"};
// A slice is already in its day when the day holds one of the same times and energies:
// a second read of a day brings the same slices, and one whose energies differ is another
// reading, kept beside the filed one (the archive's rows are never changed).
const char *const kSliceIdentity[] = {"PBeginTime",    "PEndTime",     "PActEnergy",
                                      "PActEnergyNot", "PReactEnergy", "PReactEnergyNot"};

// "a.C IS s.C AND ..." over the identity columns; IS matches nulls too, and the leading
// column of each lets the look-up seek in its index: TResult (PSecIndex, PDateMeasure),
// TProfile (PSecIndex, PBeginTime).
template <size_t N> QString sameAs(const char *const (&columns)[N])
{
    QStringList terms;
    for (const char *c : columns)
        terms << QStringLiteral("a.%1 IS s.%1").arg(QLatin1String(c));
    return terms.join(QLatin1String(" AND "));
}

// The buffer meter's results (?2) that its archive meter (?1; -1 for none) does not hold.
QString resultsNotFiled()
{
    return CopyIdentity::resultsNotFiled(QStringLiteral("TSResult"));
}

// The buffer day's slices (?2) that its archive day (?1) does not hold.
QString slicesNotFiled()
{
    return CopyIdentity::slicesNotFiled(QStringLiteral("TSProfile"));
}

// A profile day is already in the archive when its meter holds a day of the same date
// and interval; the first of them (by key) takes the lacking slices.
const QString kFindDay = QStringLiteral(
    "SELECT PIndex FROM TDataProfile WHERE PSecIndex = ? AND PData IS ? AND PInterval IS ? ORDER BY PIndex LIMIT 1");
// The buffer meter's days with their number of slices.
const QString kBufferDays =
    QStringLiteral("SELECT d.PIndex, d.PData, d.PInterval, (SELECT count(*) FROM TSProfile WHERE PSecIndex = d.PIndex) "
                   "FROM TSDataProfile d WHERE d.PSecIndex = ? ORDER BY d.PIndex");

QString sameTrimmed(const QString &column)
{
    return QStringLiteral("rtrim(%1, ' ') = ? COLLATE %2").arg(column, QLatin1String(kFoldCollation));
}

QString foldedKey(const QVariant &type, const QVariant &number, const QVariant &address)
{
    const QChar separator(0x1F);
    return type.toString().toCaseFolded() + separator + number.toString().toCaseFolded() + separator
           + address.toString().toCaseFolded();
}

void showError(const QString &text)
{
    showMessage(text, msg(Msg::ErrorCaption), PromptIcon::Error);
}

}  // namespace

QString noArchiveTypeText()
{
    return ruEn(
        QStringLiteral("В архиве нет ни одного типа счетчика. Сначала создайте тип, затем добавляйте счетчики."),
        QStringLiteral("The archive holds no meter type. Create a type first, then add meters."));
}

namespace {

QString bufferRowText(int position)
{
    return ruEn(QStringLiteral("Буфер обмена, счетчик %1."), QStringLiteral("Exchange buffer, meter %1."))
        .arg(position);
}

QString externalRowText(int row)
{
    return ruEn(QStringLiteral("Внешние данные, строка %1."), QStringLiteral("External data, row %1.")).arg(row);
}

qint64 pragmaValue(Connection &db, const char *name, qint64 fallback)
{
    QString error;
    auto query = db.prepare(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)), &error);
    return query && query->executeStep() ? query->getColumn(0).getInt64() : fallback;
}

// How the store runs while a copy writes many rows, restored afterwards:
//  - a larger page cache, so reading the buffer's slices and writing the archive's
//    mostly stays in memory;
//  - no foreign-key check per row: every row the copy writes is filed under a parent
//    it has just found or stored itself, and it deletes nothing. The setting changes
//    only outside a transaction, that is before the first meter;
//  - the log is written back into the file once, after the last meter, rather than
//    every thousand pages: each meter is its own transaction, and a write-back after
//    every few of them rewrote the same index pages and waited for the disk each time.
class CopySettings {
public:
    explicit CopySettings(Connection &db)
        : db_(db), cacheSize_(pragmaValue(db, "cache_size", -2000)), foreignKeys_(pragmaValue(db, "foreign_keys", 1)),
          checkpointPages_(pragmaValue(db, "wal_autocheckpoint", 1000))
    {
        db.exec(QStringLiteral("PRAGMA cache_size = -65536"), nullptr);
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"), nullptr);
        db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"), nullptr);
    }
    ~CopySettings()
    {
        db_.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(checkpointPages_), nullptr);
        db_.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"), nullptr);
        db_.exec(QStringLiteral("PRAGMA foreign_keys = %1").arg(foreignKeys_), nullptr);
        db_.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize_), nullptr);
    }
    CopySettings(const CopySettings &) = delete;
    CopySettings &operator=(const CopySettings &) = delete;

private:
    Connection &db_;
    qint64 cacheSize_;
    qint64 foreignKeys_;
    qint64 checkpointPages_;
};

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toDouble() == b.toDouble();
}

}  // namespace

namespace CopyIdentity {

QString resultColumns()
{
    return kResultColumns;
}

QString sliceColumns()
{
    return kSliceColumns;
}

QString resultsNotFiled(const QString &source)
{
    return QStringLiteral("FROM %1 s WHERE s.PSecIndex = ?2 AND NOT EXISTS "
                          "(SELECT 1 FROM main.TResult a WHERE a.PSecIndex = ?1 AND %2)")
        .arg(source, sameAs(kResultIdentity));
}

QString slicesNotFiled(const QString &source)
{
    return QStringLiteral("FROM %1 s WHERE s.PSecIndex = ?2 AND NOT EXISTS "
                          "(SELECT 1 FROM main.TProfile a WHERE a.PSecIndex = ?1 AND %2)")
        .arg(source, sameAs(kSliceIdentity));
}

QString findDay()
{
    return kFindDay;
}

}  // namespace CopyIdentity

QStringList archiveLookupStatements()
{
    return {QStringLiteral("SELECT count(*) %1").arg(resultsNotFiled()), kFindDay,
            QStringLiteral("SELECT count(*) %1").arg(slicesNotFiled())};
}

bool countNotInArchive(TDM &dm, NotInArchive *counts, QString *error)
{
    *counts = {};
    Connection &db = dm.connection();
    auto meters =
        db.prepare(QStringLiteral("SELECT PIndex, PTipCH, PNumber, PAddress FROM TSTip ORDER BY PIndex"), error);
    auto results = db.prepare(QStringLiteral("SELECT count(*) %1").arg(resultsNotFiled()), error);
    auto days = db.prepare(kBufferDays, error);
    auto findDay = db.prepare(kFindDay, error);
    auto lacking = db.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 %1)").arg(slicesNotFiled()), error);
    if (!meters || !results || !days || !findDay || !lacking)
        return false;
    try {
        struct Meter {
            qint64 key;
            QString type, number, address;
        };
        std::vector<Meter> buffer;
        while (meters->executeStep())
            buffer.push_back({meters->getColumn(0).getInt64(), columnValue(meters->getColumn(1)).toString(),
                              columnValue(meters->getColumn(2)).toString(),
                              columnValue(meters->getColumn(3)).toString()});
        meters.reset();
        for (const Meter &m : buffer) {
            // The archive meter the copy would file this one under; -1 when there is none yet.
            qint64 filed = -1;
            const LookupResult type = findArchiveType(dm.ADOQueryIdent, m.type);
            if (!type.ok) {
                *error = type.error;
                return false;
            }
            if (type.rowCount > 0) {
                const LookupResult meter = findArchiveMeter(dm.ADOQueryIdent, type.firstIndex, m.number, m.address);
                if (!meter.ok) {
                    *error = meter.error;
                    return false;
                }
                if (meter.rowCount > 0)
                    filed = meter.firstIndex;
            }
            results->bind(1, static_cast<int64_t>(filed));
            results->bind(2, static_cast<int64_t>(m.key));
            if (results->executeStep())
                counts->results += results->getColumn(0).getInt64();
            results->reset();
            days->bind(1, static_cast<int64_t>(m.key));
            while (days->executeStep()) {
                findDay->bind(1, static_cast<int64_t>(filed));
                bindValue(*findDay, 2, columnValue(days->getColumn(1)));
                bindValue(*findDay, 3, columnValue(days->getColumn(2)));
                const qint64 filedDay = findDay->executeStep() ? findDay->getColumn(0).getInt64() : -1;
                findDay->reset();
                bool missing = filedDay < 0;
                if (!missing) {
                    lacking->bind(1, static_cast<int64_t>(filedDay));
                    lacking->bind(2, static_cast<int64_t>(days->getColumn(0).getInt64()));
                    missing = lacking->executeStep() && lacking->getColumn(0).getInt() != 0;
                    lacking->reset();
                }
                if (missing)
                    ++counts->days;
            }
            days->reset();
        }
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

LookupResult findArchiveType(DataView &query, const QString &name)
{
    return lookup(
        query,
        QStringLiteral("SELECT PIndex FROM TTip WHERE %1 ORDER BY PIndex").arg(sameTrimmed(QStringLiteral("PTipCH"))),
        {trimRight(name)});
}

LookupResult findArchiveMeter(DataView &query, qint64 typeKey, const QString &number, const QString &address)
{
    return lookup(query,
                  QStringLiteral("SELECT PIndex FROM TIdent WHERE PSecIndex = ? AND %1 AND %2 ORDER BY PIndex")
                      .arg(sameTrimmed(QStringLiteral("PNumber")), sameTrimmed(QStringLiteral("PAddress"))),
                  {QVariant(typeKey), trimRight(number), trimRight(address)});
}

QList<qint64> keysOfRows(const DataView &view, const QList<int> &rows)
{
    QList<qint64> keys;
    keys.reserve(rows.size());
    for (int row : rows)
        if (const std::optional<qint64> key = view.keyAt(row))
            keys.append(*key);
    return keys;
}

QList<qint64> keysOfAllRows(const DataView &view)
{
    QList<qint64> keys;
    keys.reserve(view.recordCount());
    for (int row = 0; row < view.recordCount(); ++row)
        keys.append(*view.keyAt(row));
    return keys;
}

Transfers::Transfers(TDM &dm, Progress progress) : dm_(dm), progress_(std::move(progress)) {}

Transfers::~Transfers() = default;

SQLite::Statement *Transfers::statement(const QString &sql, QString *error)
{
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
        found->second->tryReset();
        found->second->clearBindings();
        return found->second.get();
    }
    std::unique_ptr<SQLite::Statement> prepared = dm_.connection().prepare(sql, error);
    if (!prepared)
        return nullptr;
    return statements_.emplace(sql, std::move(prepared)).first->second.get();
}

bool Transfers::settleEdits()
{
    return dm_.ADOTip.checkBrowseMode() && dm_.ADOSinhro.checkBrowseMode();
}

bool Transfers::storeFailed(const QString &error)
{
    showError(error);
    return false;
}

bool Transfers::report()
{
    if (progress_ && !progress_(counts_))
        stopWanted_ = true;
    return !stopWanted_;
}

bool Transfers::postOrCancel(DataView &view)
{
    if (view.post())
        return true;
    // The refusal was shown; a row of the copy's own must not come back at the next move.
    view.cancel();
    return false;
}

// ---------------------------------------------------------------- buffer → archive

bool Transfers::readBufferMeters(const QList<qint64> &keys, QList<BufferMeter> *meters)
{
    QString error;
    auto select = dm_.connection().prepare(
        QStringLiteral("SELECT PTipCH, PReductRate, PNumber, PAddress FROM TSTip WHERE PIndex = ?"), &error);
    if (!select)
        return storeFailed(error);
    try {
        for (qint64 key : keys) {
            select->bind(1, static_cast<int64_t>(key));
            if (select->executeStep()) {
                BufferMeter m;
                m.key = key;
                m.type = trimRight(columnValue(select->getColumn(0)).toString());
                m.constant = columnValue(select->getColumn(1));
                m.number = trimRight(columnValue(select->getColumn(2)).toString());
                m.address = trimRight(columnValue(select->getColumn(3)).toString());
                meters->append(m);
            }
            select->reset();
        }
    } catch (const std::exception &e) {
        return storeFailed(QString::fromUtf8(e.what()));
    }
    return true;
}

// Everything a rule would refuse halfway is refused here, before anything is written.
bool Transfers::checkBufferMeters(const QList<BufferMeter> &meters)
{
    QSet<QString> typesWithConstant;  // new types an earlier meter of this copy brings
    for (int i = 0; i < meters.size(); ++i) {
        const BufferMeter &m = meters.at(i);
        if (m.type.isEmpty() || m.number.isEmpty() || m.address.isEmpty()) {
            showError(kFillIn + QLatin1Char('\n') + bufferRowText(i + 1));
            return false;
        }
        const QString folded = m.type.toCaseFolded();
        if (!m.constant.isNull()) {
            typesWithConstant.insert(folded);
            continue;
        }
        if (typesWithConstant.contains(folded))
            continue;
        const LookupResult found = findArchiveType(dm_.ADOQueryIdent, m.type);
        if (!found.ok)
            return storeFailed(found.error);
        if (found.rowCount == 0) {  // a new type needs the constant
            showError(kFillIn + QLatin1Char('\n') + bufferRowText(i + 1));
            return false;
        }
    }
    return true;
}

TransferOutcome Transfers::copyBufferMeters(const QList<qint64> &bufferKeys)
{
    counts_ = {};
    planned_ = processed_ = 0;
    stopWanted_ = false;
    QList<BufferMeter> meters;
    if (!readBufferMeters(bufferKeys, &meters) || !checkBufferMeters(meters))
        return TransferOutcome::Stopped;
    planned_ = int(meters.size());
    const CopySettings settings(dm_.connection());
    TransferOutcome outcome = TransferOutcome::Done;
    for (const BufferMeter &m : meters) {
        if (stopWanted_) {
            outcome = TransferOutcome::Cancelled;
            break;
        }
        const int row = dm_.ADOSinhro.rowOfKey(m.key);
        if (row >= 0)
            dm_.ADOSinhro.moveTo(row);
        if (!copyOneMeter(m)) {
            outcome = TransferOutcome::Stopped;
            break;
        }
        ++processed_;
    }
    statements_.clear();  // none may keep a read open past the copy's settings
    refreshArchiveViews();
    return outcome;
}

bool Transfers::copyOneMeter(const BufferMeter &meter)
{
    Connection &db = dm_.connection();
    QString error;
    if (!db.exec(QStringLiteral("SAVEPOINT rt519_copy_meter"), &error))
        return storeFailed(error);
    const CopyCounts before = counts_;
    bool ok = fileType(meter) && fileMeter(meter);
    if (ok) {
        ++counts_.meters;
        report();
        ok = copyResults(meter.key, *dm_.ADOIdent.currentKey()) && copyProfiles(meter.key, *dm_.ADOIdent.currentKey());
    }
    if (ok && db.exec(QStringLiteral("RELEASE rt519_copy_meter"), &error))
        return true;
    if (ok)
        showError(error);  // the commit itself failed
    // The meter goes as a whole; the views may hold rows that are no longer stored.
    db.exec(QStringLiteral("ROLLBACK TO rt519_copy_meter"), nullptr);
    db.exec(QStringLiteral("RELEASE rt519_copy_meter"), nullptr);
    counts_ = before;
    dm_.ADOTip.cancel();
    dm_.ADOIdent.cancel();
    dm_.ADOTip.requery();
    return false;
}

bool Transfers::fileType(const BufferMeter &meter)
{
    DataView &tip = dm_.ADOTip;
    const LookupResult found = findArchiveType(dm_.ADOQueryIdent, meter.type);
    if (!found.ok)
        return storeFailed(found.error);
    if (found.rowCount > 0) {
        int row = tip.rowOfKey(found.firstIndex);
        if (row < 0 && tip.requery())  // stored by someone else since the view was read
            row = tip.rowOfKey(found.firstIndex);
        if (row < 0 || !tip.moveTo(row))
            return storeFailed(tip.lastError());
        // The buffer's constant wins, but only a constant it really holds.
        if (meter.constant.isNull() || sameValue(tip.field(u"PReductRate"), meter.constant))
            return true;
        if (!tip.edit() || !tip.setField(u"PReductRate", meter.constant)) {
            tip.cancel();
            return storeFailed(tip.lastError());
        }
        return postOrCancel(tip);
    }
    const bool filled = tip.append() && tip.setField(u"PTipCH", meter.type)
                        && tip.setField(u"PReductRate", meter.constant) && tip.setField(u"PUnom", 0)
                        && tip.setField(u"PInom", 0) && tip.setField(u"PClassT", 0) && tip.setField(u"PPhaseMode", 3)
                        && tip.setField(u"PTipEnergy", 2);
    if (!filled) {
        tip.cancel();
        return storeFailed(tip.lastError());
    }
    return postOrCancel(tip);
}

bool Transfers::fileMeter(const BufferMeter &meter)
{
    DataView &ident = dm_.ADOIdent;
    const std::optional<qint64> typeKey = dm_.ADOTip.currentKey();
    if (!typeKey)
        return storeFailed(noArchiveTypeText());
    const LookupResult found = findArchiveMeter(dm_.ADOQueryIdent, *typeKey, meter.number, meter.address);
    if (!found.ok)
        return storeFailed(found.error);
    if (found.rowCount > 0) {
        const int row = ident.rowOfKey(found.firstIndex);
        if (row < 0 || !ident.moveTo(row))
            return storeFailed(ident.lastError());
        return true;
    }
    const bool filled = ident.append() && ident.setField(u"PNumber", meter.number)
                        && ident.setField(u"PAddress", meter.address)
                        && ident.setField(u"PMaker", QStringLiteral("Неизвестен")) && ident.setField(u"PYearOutput", 0);
    if (!filled) {
        ident.cancel();
        return storeFailed(ident.lastError());
    }
    return postOrCancel(ident);
}

// Results the archive meter already holds are left out.
bool Transfers::copyResults(qint64 bufferMeter, qint64 archiveMeter)
{
    Connection &db = dm_.connection();
    QString error;
    SQLite::Statement *total = statement(QStringLiteral("SELECT count(*) FROM TSResult WHERE PSecIndex = ?"), &error);
    SQLite::Statement *insert =
        statement(QStringLiteral("INSERT INTO TResult (PSecIndex, %1) SELECT ?1, %1 %2 ORDER BY s.PIndex")
                      .arg(kResultColumns, resultsNotFiled()),
                  &error);
    if (!total || !insert)
        return storeFailed(error);
    qint64 inBuffer = 0;
    try {
        total->bind(1, static_cast<int64_t>(bufferMeter));
        if (total->executeStep())
            inBuffer = total->getColumn(0).getInt64();
        total->reset();
    } catch (const std::exception &e) {
        return storeFailed(QString::fromUtf8(e.what()));
    }
    insert->bind(1, static_cast<int64_t>(archiveMeter));
    insert->bind(2, static_cast<int64_t>(bufferMeter));
    int copied = 0;
    if (!db.write(*insert, &error, &copied))
        return storeFailed(error);
    counts_.results += copied;
    counts_.newResults += copied;
    counts_.knownResults += inBuffer - copied;
    report();
    return true;
}

// A day the archive meter already holds takes only the slices it lacks; a new day takes
// all of them at once, with no look-up per slice.
bool Transfers::copyProfiles(qint64 bufferMeter, qint64 archiveMeter)
{
    Connection &db = dm_.connection();
    QString error;
    SQLite::Statement *days = statement(kBufferDays, &error);
    SQLite::Statement *findDay = statement(kFindDay, &error);
    SQLite::Statement *insertDay =
        statement(QStringLiteral("INSERT INTO TDataProfile (PSecIndex, PData, PInterval) VALUES (?, ?, ?)"), &error);
    SQLite::Statement *insertSlices =
        statement(QStringLiteral("INSERT INTO TProfile (PSecIndex, %1) SELECT ?, %1 FROM TSProfile "
                                 "WHERE PSecIndex = ? ORDER BY PIndex")
                      .arg(kSliceColumns),
                  &error);
    SQLite::Statement *insertLacking =
        statement(QStringLiteral("INSERT INTO TProfile (PSecIndex, %1) SELECT ?1, %1 %2 ORDER BY s.PIndex")
                      .arg(kSliceColumns, slicesNotFiled()),
                  &error);
    if (!days || !findDay || !insertDay || !insertSlices || !insertLacking)
        return storeFailed(error);
    struct Day {
        qint64 key;
        QVariant date, interval;
        qint64 slices;
    };
    std::vector<Day> bufferDays;
    try {
        days->bind(1, static_cast<int64_t>(bufferMeter));
        while (days->executeStep())
            bufferDays.push_back({days->getColumn(0).getInt64(), columnValue(days->getColumn(1)),
                                  columnValue(days->getColumn(2)), days->getColumn(3).getInt64()});
        days->reset();
        for (const Day &day : bufferDays) {
            findDay->bind(1, static_cast<int64_t>(archiveMeter));
            bindValue(*findDay, 2, day.date);
            bindValue(*findDay, 3, day.interval);
            const qint64 filedDay = findDay->executeStep() ? findDay->getColumn(0).getInt64() : -1;
            findDay->reset();
            int copied = 0;
            if (filedDay < 0) {
                insertDay->bind(1, static_cast<int64_t>(archiveMeter));
                bindValue(*insertDay, 2, day.date);
                bindValue(*insertDay, 3, day.interval);
                if (!db.write(*insertDay, &error))
                    return storeFailed(error);
                insertSlices->bind(1, static_cast<int64_t>(db.lastInsertRowid()));
                insertSlices->bind(2, static_cast<int64_t>(day.key));
                if (!db.write(*insertSlices, &error, &copied))
                    return storeFailed(error);
                ++counts_.newDays;
            } else {
                insertLacking->bind(1, static_cast<int64_t>(filedDay));
                insertLacking->bind(2, static_cast<int64_t>(day.key));
                if (!db.write(*insertLacking, &error, &copied))
                    return storeFailed(error);
                ++counts_.knownDays;
                counts_.knownSlices += day.slices - copied;
            }
            counts_.results += copied;
            counts_.newSlices += copied;
            report();
        }
    } catch (const std::exception &e) {
        return storeFailed(QString::fromUtf8(e.what()));
    }
    return true;
}

void Transfers::refreshArchiveViews()
{
    // Results, days and slices were stored past the views; read the current meter's again.
    dm_.ADOResult.requery();
    dm_.ADODataProfile.requery();
}

// ---------------------------------------------------------------- external rows → archive

bool externalColumnsFit(const DataView &external)
{
    if (external.columnCount() < 4)
        return false;
    const auto isText = [&](int c) { return external.column(c).kind == ColumnKind::Text; };
    const ColumnInfo &year = external.column(2);
    const QString declared = year.declaredType.trimmed().toUpper();
    const bool int32 = declared == QLatin1String("INTEGER") || declared == QLatin1String("INT");
    return isText(0) && isText(1) && isText(3) && (int32 || year.kind == ColumnKind::Real);
}

TransferOutcome Transfers::addExternalRows(DataView &external, const QList<int> &rows)
{
    counts_ = {};
    planned_ = processed_ = 0;
    stopWanted_ = false;
    if (external.columnCount() < 4) {
        showError(msg(Msg::NotEnoughData));
        return TransferOutcome::Stopped;
    }
    if (!externalColumnsFit(external)) {
        showError(msg(Msg::TypeMismatch));
        return TransferOutcome::Stopped;
    }
    const std::optional<qint64> typeKey = dm_.ADOTip.currentKey();
    if (!typeKey || dm_.ADOTip.state() == ViewState::Insert) {
        showError(noArchiveTypeText());
        return TransferOutcome::Stopped;
    }
    const auto text = [&](int row, int column) { return trimRight(external.value(row, column).toString()); };
    for (int row : rows) {
        if (text(row, 0).isEmpty() || text(row, 1).isEmpty() || external.value(row, 2).isNull()
            || text(row, 3).isEmpty()) {
            showError(kFillIn + QLatin1Char('\n') + externalRowText(row + 1));
            return TransferOutcome::Stopped;
        }
    }
    DataView &ident = dm_.ADOIdent;
    planned_ = int(rows.size());
    for (int row : rows) {
        if (stopWanted_)
            return TransferOutcome::Cancelled;
        external.moveTo(row);
        const QString number = text(row, 0);
        const QString address = text(row, 3);
        const LookupResult found = findArchiveMeter(dm_.ADOQueryIdent, *typeKey, number, address);
        if (!found.ok) {
            storeFailed(found.error);
            return TransferOutcome::Stopped;
        }
        if (found.rowCount > 0) {
            ++processed_;
            continue;
        }
        const bool filled = ident.append() && ident.setField(u"PNumber", number)
                            && ident.setField(u"PMaker", external.value(row, 1).toString())
                            && ident.setField(u"PYearOutput", external.value(row, 2))
                            && ident.setField(u"PAddress", address);
        if (!filled) {
            ident.cancel();
            storeFailed(ident.lastError());
            return TransferOutcome::Stopped;
        }
        if (!postOrCancel(ident))
            return TransferOutcome::Stopped;
        ++counts_.meters;
        ++processed_;
        report();
    }
    return TransferOutcome::Done;
}

// ---------------------------------------------------------------- archive → buffer

int Transfers::putTypesInBuffer(const QList<qint64> &typeKeys)
{
    return putInBuffer(QStringLiteral("SELECT t.PTipCH, t.PReductRate, i.PNumber, i.PAddress FROM TIdent i "
                                      "JOIN TTip t ON t.PIndex = i.PSecIndex WHERE i.PSecIndex = ? ORDER BY i.PIndex"),
                       typeKeys);
}

int Transfers::putMetersInBuffer(const QList<qint64> &meterKeys)
{
    return putInBuffer(QStringLiteral("SELECT t.PTipCH, t.PReductRate, i.PNumber, i.PAddress FROM TIdent i "
                                      "JOIN TTip t ON t.PIndex = i.PSecIndex WHERE i.PIndex = ?"),
                       meterKeys);
}

// The buffer's identities are read once into a set, so each meter is checked without
// a scan of the buffer.
int Transfers::putInBuffer(const QString &sourceSql, const QList<qint64> &keys)
{
    Connection &db = dm_.connection();
    QString error;
    auto held = db.prepare(QStringLiteral("SELECT PTipCH, PNumber, PAddress FROM TSTip"), &error);
    auto source = db.prepare(sourceSql, &error);
    auto insert = db.prepare(
        QStringLiteral("INSERT INTO TSTip (PTipCH, PReductRate, PNumber, PAddress) VALUES (?, ?, ?, ?)"), &error);
    if (!held || !source || !insert) {
        showError(error);
        return -1;
    }
    int added = 0;
    bool ok = true;
    {
        TDM::WriteBatch batch(dm_);
        try {
            QSet<QString> inBuffer;
            while (held->executeStep())
                inBuffer.insert(foldedKey(columnValue(held->getColumn(0)), columnValue(held->getColumn(1)),
                                          columnValue(held->getColumn(2))));
            held.reset();
            for (qint64 key : keys) {
                source->bind(1, static_cast<int64_t>(key));
                while (ok && source->executeStep()) {
                    QVariant values[4];
                    for (int c = 0; c < 4; ++c)
                        values[c] = columnValue(source->getColumn(c));
                    const QString identity = foldedKey(values[0], values[2], values[3]);
                    if (inBuffer.contains(identity))
                        continue;
                    for (int c = 0; c < 4; ++c)
                        bindValue(*insert, c + 1, values[c]);
                    ok = db.write(*insert, &error);
                    if (ok) {
                        inBuffer.insert(identity);
                        ++added;
                    }
                }
                source->reset();
                if (!ok)
                    break;
            }
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            ok = false;
        }
    }
    dm_.ADOSinhro.requery();
    if (!ok) {
        showError(error);
        return -1;
    }
    return added;
}
