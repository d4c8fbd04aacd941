#pragma once
// Archives of the previous version of the program: EnergyDB.mdb as a Microsoft Jet file
// (Access 97 = Jet 3, Access 2000 = Jet 4) with the ten tables of the archive, the
// exchange buffer and TTableTip. Here, without windows:
//  - telling what kind of file stands where the archive is expected;
//  - converting such a file into a new archive of the latest version beside it, renamed
//    into place only when complete and checked, the original kept byte for byte;
//  - reading the archive tables of such a file into a scratch archive (for a merge).
// Every Access table is read through the helper process (ext::openTable).
//
//   LegacyConversion run = convertLegacyArchive(path, [&](const LegacyProgress &p) {
//       window.show(p);
//       return !window.cancelled();
//   });
//   if (run.outcome == LegacyConversion::Done) ... run.keptPath, run.rejects ...
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class ArchiveFileKind {
    Missing,  // no file
    Store,    // this program's database (SQLite)
    Jet3,     // Access 97
    Jet4,     // Access 2000-2003
    Ace,      // Access 2007 and later (.accdb): never written by the previous version
    Other,    // anything else (empty, text, damaged header)
};

// Looks at the first bytes only; never changes the file.
ArchiveFileKind archiveFileKind(const QString &path);

struct LegacyProgress {
    QString table;      // the table being read
    qint64 done = 0;    // rows read over all tables so far
    qint64 total = -1;  // rows the file says it holds over all tables; -1 unknown
    // A merge filing meters: done and total count the file's meters.
    bool filing = false;
};
// False asks to stop; the work then ends as if it had never started.
using LegacyProgressFn = std::function<bool(const LegacyProgress &)>;

// A row the new archive cannot hold, left out and listed.
struct LegacyReject {
    enum class Why { NoParent, TextTooLong, DuplicateKey, NoKey };
    QString table;
    QString key;  // its PIndex as read
    Why why = Why::NoParent;
    QString detail;  // the column concerned, or the missing parent's key
};

struct LegacyTableCount {
    QString table;
    qint64 rows = 0;  // stored
};

struct LegacyConversion {
    enum Outcome {
        Done,
        Cancelled,  // nothing changed, no new file
        Missing,    // the file lacks tables or columns of the archive (missing says which)
        Damaged,    // the reader refused the file (error says why)
        Failed,     // another failure (error says why); nothing changed
    };
    Outcome outcome = Failed;
    QString error;
    QStringList missing;       // "TResult", "TIdent.PAddress"
    QStringList extraTables;   // tables the user added, ignored
    QStringList extraColumns;  // "TTip.PNote", ignored
    QList<LegacyTableCount> tables;
    QList<LegacyReject> rejects;
    QString keptPath;     // where the original is kept (Done)
    QString rejectsPath;  // the list of rows left out (Done, when any)
    qint64 rowsStored() const;
};

// The tables of an archive of the previous version, parents before children.
const QStringList &legacyArchiveTables();  // TTip, TIdent, TResult, TDataProfile, TProfile
const QStringList &legacyAllTables();      // and the buffer's tables and TTableTip

// Where the original of `path` is kept: EnergyDB.jet.mdb beside it, or the first free
// of EnergyDB.jet.2.mdb, .jet.3.mdb, ...
QString keptOriginalPath(const QString &path);

// Converts the Jet file `path` in place: a new archive of the latest version is written
// beside it, checked (every table's count against the reader's, every link), and only
// then the original is renamed to keptOriginalPath() and the new file to `path`. On any
// outcome but Done the folder is as it was.
LegacyConversion convertLegacyArchive(const QString &path, const LegacyProgressFn &progress = {});

// Reads `tables` (of legacyAllTables()) of the Jet file `jetPath` into the new archive
// file `target` (which must not exist), with the same checks; the original is only read.
// On any outcome but Done `target` does not exist afterwards.
LegacyConversion readLegacyInto(const QString &jetPath, const QString &target, const QStringList &tables,
                                const LegacyProgressFn &progress = {});

// Texts for the user, in the language in force.
QString legacyRejectReason(const LegacyReject &reject);
QString legacyConversionSummary(const LegacyConversion &run);
QString legacyFailureText(const LegacyConversion &run, const QString &path);
