#pragma once
// Versions of the archive file. A file carries its version in PRAGMA user_version
// (files of the first releases: 0). Version N+1 is version N with the statements of
// step N applied; data/schema.sql describes version 0. Opening a file of an older
// version upgrades it in one transaction, after keeping a copy of the file as it was;
// a file of a newer version is refused untouched.
//
// A later change of the archive adds one step at the end of the table in
// ArchiveVersions.cpp, with a note on why.
#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

namespace ArchiveVersions {

struct Step {
    QString russian;  // what the step does, for the user
    QString english;
    QStringList statements;
};

// The upgrade steps in order: steps()[N] turns version N into N+1.
const std::vector<Step> &steps();
// The version this program makes and works with.
int latest();

// The file's version; -1 (and `error`) when it cannot be read.
int versionOf(sqlite3 *db, QString *error);
// Runs the statements of steps [from, to) inside the caller's transaction.
bool applySteps(sqlite3 *db, const std::vector<Step> &table, int from, int to, QString *error);

struct Outcome {
    enum Kind {
        Current,   // nothing to do
        Upgraded,  // from -> to, copy kept at copyPath
        Newer,     // made by a newer program: refused, not changed
        Failed,    // not upgraded, the file left as it was; reason says why
    };
    Kind kind = Current;
    int from = 0;
    int to = 0;
    QString copyPath;
    QString reason;
};

// The free name for the copy of `path` at `version` beside it: EnergyDB.mdb.v0.bak,
// else EnergyDB.mdb.v0.2.bak, .v0.3.bak, ...
QString copyPathFor(const QString &path, int version);

// Upgrades the open file `path` from `version` to the table's last version: keeps the
// copy, then applies every step and sets the version in one transaction. On any
// failure the transaction is rolled back and the copy removed. The caller has checked
// the file against the shape of `version`.
Outcome upgrade(sqlite3 *db, const QString &path, int version, const std::vector<Step> &table = steps());

// The one message telling the user what happened (Upgraded, Newer, Failed).
QString message(const Outcome &outcome, const QString &path);

}  // namespace ArchiveVersions
