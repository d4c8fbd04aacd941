#pragma once
// Merging an archive of the previous version (a colleague's EnergyDB.mdb, a second
// laptop's) into the open archive. Its archive tables are read into a scratch archive
// (LegacyArchive.h), which is attached to the connection; each of its meters is then
// filed as a copy from the exchange buffer files one: the type by name, the meter by
// type, number and address, results, profile days and slices by the copy's reading
// identity (CopyIdentity in store/Transfers.h). A file merged twice adds nothing the
// second time. Its buffer tables are left out. Each meter is stored whole or not at all.
#include "external/LegacyArchive.h"

class TDM;

struct LegacyMergeCounts {
    int meters = 0;  // meters of the file, merged so far
    int newTypes = 0, newMeters = 0, knownMeters = 0;
    int skippedMeters = 0;  // without a type name: nothing to file them under
    qint64 newResults = 0, knownResults = 0;
    qint64 newDays = 0, knownDays = 0;
    qint64 newSlices = 0, knownSlices = 0;
    qint64 rejected = 0;  // rows of the file the archive cannot hold (LegacyConversion::rejects)
};

struct LegacyMerge {
    enum Outcome { Done, Cancelled, NotLegacy, ReadFailed, Failed };
    Outcome outcome = Failed;
    QString error;
    LegacyConversion read;  // the reading of the file (missing tables, damage, rows left out)
    LegacyMergeCounts counts;
    int metersInFile = 0;
};

// Progress: first the reading (table names, rows), then the filing (table "TIdent",
// meters done and in all). False asks to stop: during the reading nothing is changed,
// during the filing every meter filed before stays.
LegacyMerge mergeLegacyArchive(TDM &dm, const QString &jetPath, const LegacyProgressFn &progress = {});
