#pragma once
// Transfers between the exchange buffer and the archive, run on the data module's
// views (types and meters, so the record rules apply) and set-based statements
// (results, days and slices).
//
//   Transfers copy(dm, [&](const CopyCounts &c) { window.show(c); return true; });
//   if (!copy.settleEdits()) return;                    // a pending edit was refused
//   copy.copyBufferMeters(keysOfMarkedBufferMeters);     // messages shown by itself
//
// Every buffer meter is one unit: its archive type and meter rows, results, days and
// slices are stored together or not at all. A failure keeps every meter before it.
#include "store/UTools.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace SQLite {
class Statement;
}

class DataView;
class TDM;

struct CopyCounts {
    int meters = 0;      // buffer meters filed (new or found), external rows added
    qint64 results = 0;  // results and profile slices copied
    // The buffer's results, profile days and slices: filed by this copy, or found
    // already in the archive and left out. A day found there takes the slices it lacks.
    qint64 newResults = 0, newDays = 0, newSlices = 0;
    qint64 knownResults = 0, knownDays = 0, knownSlices = 0;
    bool anyKnown() const { return knownResults + knownDays + knownSlices > 0; }
};

// What of the exchange buffer the archive does not hold: results, and profile days that
// are not there or lack some of their slices.
struct NotInArchive {
    qint64 results = 0;
    qint64 days = 0;
    bool any() const { return results + days > 0; }
};

enum class TransferOutcome {
    Done,
    Stopped,    // refused or failed; the message was shown and earlier units stay
    Cancelled,  // the progress callback asked to stop; every unit before it stays
};

// Lookups of the archive's identities: trailing blanks removed on both sides, letter
// case ignored (Cyrillic too), values bound. rowCount 0 is "not found"; ok false is a
// store error.
LookupResult findArchiveType(DataView &query, const QString &name);
LookupResult findArchiveMeter(DataView &query, qint64 typeKey, const QString &number, const QString &address);

// Counts what of the buffer a copy would still file. False (and `error`) on a store error.
bool countNotInArchive(TDM &dm, NotInArchive *counts, QString *error);

// The statements with which a copy looks for what the archive holds already (parameters
// as `?`), for checking that they seek in their indexes.
QStringList archiveLookupStatements();

// The copy's reading identity, for a source of the same shape as the buffer (an old
// archive attached to the connection), so every way into the archive matches alike.
namespace CopyIdentity {
QString resultColumns();  // the result columns a copy files ("PUMeasureA, ...")
QString sliceColumns();
// "FROM <source> s WHERE ...": the source's results of meter ?2 that archive meter ?1
// does not hold; the slices of source day ?2 that archive day ?1 does not hold.
QString resultsNotFiled(const QString &source);
QString slicesNotFiled(const QString &source);
// The archive's day of meter ?1 with date ?2 and interval ?3 (PIndex), if any.
QString findDay();
}  // namespace CopyIdentity

// Why meters cannot be added: the archive holds no meter type to file them under.
QString noArchiveTypeText();

// Whether an external table's columns can become meters: text number, maker and address
// (first, second, fourth) and a year (third) that is a 32-bit integer or floating-point
// column, told by declared type (SMALLINT and BIGINT are other integers).
bool externalColumnsFit(const DataView &external);

// Keys (PIndex) of the given view rows, in the given order.
QList<qint64> keysOfRows(const DataView &view, const QList<int> &rows);
// Keys of every row of the view, in view order.
QList<qint64> keysOfAllRows(const DataView &view);

class Transfers {
public:
    // Called after each meter and each profile day; false asks to stop after the
    // current meter.
    using Progress = std::function<bool(const CopyCounts &)>;

    explicit Transfers(TDM &dm, Progress progress = {});
    ~Transfers();

    // Posts the pending edits of the archive and buffer views (and their children);
    // false when a post was refused (its message was shown).
    bool settleEdits();

    // Copies the buffer meters (TSTip keys), in the given order, into the archive.
    TransferOutcome copyBufferMeters(const QList<qint64> &bufferKeys);
    // Adds rows of an external table view (number, maker, year, address in its first
    // four columns) as meters of the current archive type, skipping meters it holds.
    TransferOutcome addExternalRows(DataView &external, const QList<int> &rows);
    // Puts every meter of the given types, or the given meters, into the buffer's
    // meter list, leaving out those it holds. The number added, or -1 on a store
    // failure (shown).
    int putTypesInBuffer(const QList<qint64> &typeKeys);
    int putMetersInBuffer(const QList<qint64> &meterKeys);

    const CopyCounts &counts() const { return counts_; }
    // The meters (buffer meters or external rows) the last copy set out to file once its
    // checks passed (0 when they refused it), and how many of them it did not reach or
    // could not file: a stop or a failure leaves them out.
    int planned() const { return planned_; }
    int notFiled() const { return planned_ - processed_; }

private:
    struct BufferMeter {
        qint64 key = 0;
        QString type, number, address;
        QVariant constant;
    };

    bool readBufferMeters(const QList<qint64> &keys, QList<BufferMeter> *meters);
    bool checkBufferMeters(const QList<BufferMeter> &meters);
    bool copyOneMeter(const BufferMeter &meter);
    bool fileType(const BufferMeter &meter);
    bool fileMeter(const BufferMeter &meter);
    bool copyResults(qint64 bufferMeter, qint64 archiveMeter);
    bool copyProfiles(qint64 bufferMeter, qint64 archiveMeter);
    bool postOrCancel(DataView &view);
    bool storeFailed(const QString &error);
    bool report();
    void refreshArchiveViews();
    int putInBuffer(const QString &sourceSql, const QList<qint64> &keys);
    // The copy's statements, prepared once for all its meters.
    SQLite::Statement *statement(const QString &sql, QString *error);

    TDM &dm_;
    Progress progress_;
    CopyCounts counts_;
    int planned_ = 0;
    int processed_ = 0;  // of planned_: filed, or for external rows found already there
    bool stopWanted_ = false;
    std::map<QString, std::unique_ptr<SQLite::Statement>> statements_;
};
