#pragma once
// Copies of the archive kept in the folder "backup" beside it.
//
// At each close the closed (and compacted) file is copied there under the day's name,
// EnergyDB_2024-05-17.mdb, replacing that day's earlier copy. Kept are the copies of
// the seven newest days that have one, and for the four newest ISO weeks before
// those, the newest copy of each week; older copies are removed. A restore first keeps
// the file it replaces as EnergyDB_2024-05-17_15-30-12_replaced.mdb; such copies stay
// four weeks.
//
// Every copy is written to a temporary name, flushed to disk and renamed, so a copy
// is whole or absent; the archive itself is only ever read, except by restore(),
// which replaces it in one rename.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace Backups {

constexpr int kDailyCopies = 7;
constexpr int kWeeklyCopies = 4;
constexpr int kReplacedKeptDays = 28;

struct Copy {
    QString path;
    QDate date;
    std::optional<QTime> time;  // set for a file kept by a restore
    bool replaced = false;      // kept by a restore, not by a close
    // Read from the copy itself; -1 when it cannot be read.
    qint64 meters = -1;
    qint64 results = -1;
};

// "<folder of the archive>/backup".
QString folderFor(const QString &databasePath);

// The local clock of the copies' names; tests set another (null puts the real one back).
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
QDateTime now();

// Copies the closed archive as the day's copy and removes the copies no longer kept.
// False, with the reason in *error, when no copy could be made; the archive is
// untouched either way.
bool keepDailyCopy(const QString &databasePath, QString *error);

// The copies in the folder, newest first; with counts when `withCounts` (each copy is
// opened read-only and never changed).
QList<Copy> list(const QString &databasePath, bool withCounts);

// Removes what the rules above no longer keep, as of `today`.
void rotate(const QString &databasePath, QDate today);

// Restores the closed archive from `copyPath`: the current file is kept first as a
// "replaced" copy (its path in *keptAs); the copy then replaces the archive in one
// rename. False, with *error, leaves the archive as it was.
bool restore(const QString &databasePath, const QString &copyPath, QString *keptAs, QString *error);

// A text of the archive's copies: Russian, or under the English setting the language
// file's entry `key` of the section "Archive", `english` when it has none.
QString text(const char *key, const QString &russian, const QString &english);

// Copies `from` to `to` through a temporary file beside `to`, flushed and renamed;
// `to` is replaced only by a whole copy.
bool copyFileSafely(const QString &from, const QString &to, QString *error);

}  // namespace Backups
