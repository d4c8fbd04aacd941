#include "store/ArchiveVersions.h"

#include "lang/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

namespace ArchiveVersions {

const std::vector<Step> &steps()
{
    static const std::vector<Step> table = {
        // 0 -> 1: the archive query's filters. Without these every date or error
        // condition read all of TResult (a million rows in a ten-year archive): 150 ms
        // for a month's results, 300 ms for "latest date"; with them 3 ms and 0.1 ms.
        //  - (PDateMeasure, PSecIndex), (PMistakeMeasure, PSecIndex): a range condition
        //    seeks instead of scanning, min()/max() over the archive is one step down the
        //    index, and the lists of types and meters (and the buffer selection) find
        //    their meters in the index without reading the result rows.
        //  - (PSecIndex, PDateMeasure): the latest date over the ticked meters reads one
        //    entry per meter. It serves every lookup by PSecIndex too, so it replaces
        //    TResult_PSecIndex: one index fewer to build here and to keep up on each post.
        //  A file whose maker left TResult_PSecIndex out is upgraded all the same.
        //  No (PSecIndex, PMistakeMeasure): the least error of 1,000 meters takes 17 ms
        //  through the rows already, and each index costs a pass over TResult here.
        {QStringLiteral("добавлены индексы для отбора результатов по дате и погрешности"),
         QStringLiteral("indexes were added for selecting results by date and by error"),
         {QStringLiteral("CREATE INDEX TResult_PDateMeasure ON TResult (PDateMeasure, PSecIndex)"),
          QStringLiteral("CREATE INDEX TResult_PMistakeMeasure ON TResult (PMistakeMeasure, PSecIndex)"),
          QStringLiteral("CREATE INDEX TResult_PSecIndex_PDateMeasure ON TResult (PSecIndex, PDateMeasure)"),
          QStringLiteral("DROP INDEX IF EXISTS TResult_PSecIndex")}},
        // 1 -> 2: a copy finds the profile days and slices the archive holds already, so
        // that a buffer copied twice is filed once. A day is looked up by meter, date and
        // interval, a slice by day and begin time; each index leads with PSecIndex, so it
        // serves every look-up by parent too and replaces the index on PSecIndex alone
        // (no second index to keep up on each of a copy's many inserts). Results are
        // looked up by meter and date through TResult_PSecIndex_PDateMeasure of step 0.
        {QStringLiteral("добавлены индексы для поиска уже скопированных суточных профилей"),
         QStringLiteral("indexes were added for finding the profile days already copied"),
         {QStringLiteral("CREATE INDEX TDataProfile_PSecIndex_PData ON TDataProfile (PSecIndex, PData, PInterval)"),
          QStringLiteral("DROP INDEX IF EXISTS TDataProfile_PSecIndex"),
          QStringLiteral("CREATE INDEX TProfile_PSecIndex_PBeginTime ON TProfile (PSecIndex, PBeginTime)"),
          QStringLiteral("DROP INDEX IF EXISTS TProfile_PSecIndex")}},
    };
    return table;
}

int latest()
{
    return static_cast<int>(steps().size());
}

namespace {

bool run(sqlite3 *db, const QString &sql, QString *error)
{
    char *text = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &text) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(text ? text : sqlite3_errmsg(db));
    sqlite3_free(text);
    return false;
}

// The first column of the first row of a statement that only reads.
QString firstValue(sqlite3 *db, const char *sql, QString *error)
{
    sqlite3_stmt *st = nullptr;
    QString value;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    else if (error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rc == SQLITE_ROW ? value : QString();
}

// A new file (never an existing one), flushed to the disk before the upgrade relies on it.
bool copyFile(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(from), in.errorString());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to), out.errorString());
        return false;
    }
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(from), in.errorString());
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got) {
            ok = false;
            break;
        }
    }
    if (ok && (!out.flush() || ::fsync(out.handle()) != 0))
        ok = false;
    if (!ok && error->isEmpty())
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to), out.errorString());
    out.close();
    if (!ok)
        QFile::remove(to);
    return ok;
}

}  // namespace

int versionOf(sqlite3 *db, QString *error)
{
    bool ok = false;
    const int version = firstValue(db, "PRAGMA user_version", error).toInt(&ok);
    return ok ? version : -1;
}

bool applySteps(sqlite3 *db, const std::vector<Step> &table, int from, int to, QString *error)
{
    for (int v = from; v < to; ++v) {
        for (const QString &statement : table.at(size_t(v)).statements) {
            QString failure;
            if (!run(db, statement, &failure)) {
                *error = QStringLiteral("%1 -> %2: %3").arg(v).arg(v + 1).arg(failure);
                return false;
            }
        }
    }
    return true;
}

QString copyPathFor(const QString &path, int version)
{
    const QString first = QStringLiteral("%1.v%2.bak").arg(path).arg(version);
    if (!QFileInfo::exists(first) && !QFileInfo(first).isSymLink())
        return first;
    for (int n = 2;; ++n) {
        const QString next = QStringLiteral("%1.v%2.%3.bak").arg(path).arg(version).arg(n);
        if (!QFileInfo::exists(next) && !QFileInfo(next).isSymLink())
            return next;
    }
}

Outcome upgrade(sqlite3 *db, const QString &path, int version, const std::vector<Step> &table)
{
    Outcome outcome;
    outcome.from = version;
    outcome.to = static_cast<int>(table.size());
    if (version == outcome.to)
        return outcome;
    const auto failed = [&](const QString &reason) {
        outcome.kind = Outcome::Failed;
        outcome.reason = reason;
        outcome.copyPath.clear();
        return outcome;
    };
    if (version > outcome.to || version < 0) {
        outcome.kind = Outcome::Newer;
        return outcome;
    }
    if (sqlite3_db_readonly(db, "main") == 1)
        return failed(
            ruEn(QStringLiteral("файл доступен только для чтения"), QStringLiteral("the file can only be read")));

    QString error;
    // In a write-ahead log the file alone may lack the last commits: move them into it
    // first, so the copy holds the whole archive.
    if (firstValue(db, "PRAGMA journal_mode", &error).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        sqlite3_stmt *st = nullptr;
        int busy = 1;
        if (sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            busy = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (busy != 0)
            return failed(ruEn(QStringLiteral("файл занят другой программой"),
                               QStringLiteral("the file is in use by another program")));
    }
    // The write lock is held from before the copy to the commit: nothing else changes the
    // file in between, so the copy is the file as it was.
    if (!run(db, QStringLiteral("BEGIN IMMEDIATE"), &error))
        return failed(error);
    // Another program that wrote between the checkpoint and the lock left its rows in the log.
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        run(db, QStringLiteral("ROLLBACK"), nullptr);
        return failed(ruEn(QStringLiteral("файл занят другой программой"),
                           QStringLiteral("the file is in use by another program")));
    }
    outcome.copyPath = copyPathFor(path, version);
    if (!copyFile(path, outcome.copyPath, &error)) {
        run(db, QStringLiteral("ROLLBACK"), nullptr);
        return failed(ruEn(QStringLiteral("не удалось сохранить копию файла (%1)"),
                           QStringLiteral("the copy of the file could not be kept (%1)"))
                          .arg(error));
    }
    // Building an index sorts a whole table; with room for it in memory the sort does
    // not go through temporary files (a ten-year archive: about 30 MB per index).
    const QString cacheSize = firstValue(db, "PRAGMA cache_size", nullptr);
    run(db, QStringLiteral("PRAGMA cache_size = -65536"), nullptr);
    bool ok = applySteps(db, table, version, outcome.to, &error)
              && run(db, QStringLiteral("PRAGMA user_version = %1").arg(outcome.to), &error)
              && run(db, QStringLiteral("COMMIT"), &error);
    if (!cacheSize.isEmpty())
        run(db, QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize), nullptr);
    if (!ok) {
        if (!sqlite3_get_autocommit(db))
            run(db, QStringLiteral("ROLLBACK"), nullptr);
        QFile::remove(outcome.copyPath);
        return failed(error);
    }
    outcome.kind = Outcome::Upgraded;
    return outcome;
}

QString message(const Outcome &outcome, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (outcome.kind) {
        case Outcome::Current: return {};
        case Outcome::Upgraded: {
            QString done;
            for (int v = outcome.from; v < outcome.to && v < latest(); ++v)
                done += QStringLiteral("\n- ") + ruEn(steps().at(size_t(v)).russian, steps().at(size_t(v)).english);
            return ruEn(QStringLiteral("Архив %1 обновлён с версии %2 до версии %3:%4\n"
                                       "Копия файла в прежнем виде сохранена: %5"),
                        QStringLiteral("The archive %1 was upgraded from version %2 to version %3:%4\n"
                                       "A copy of the file as it was is kept: %5"))
                .arg(file, QString::number(outcome.from), QString::number(outcome.to), done,
                     QDir::toNativeSeparators(outcome.copyPath));
        }
        case Outcome::Newer:
            return ruEn(QStringLiteral("Архив %1 имеет версию %2, а эта программа работает с версиями до %3.\n"
                                       "Откройте его более новой версией программы. Файл не открыт и не изменён."),
                        QStringLiteral("The archive %1 is of version %2, and this program works with versions up "
                                       "to %3.\nOpen it with a newer version of the program. The file was not "
                                       "opened and was not changed."))
                .arg(file, QString::number(outcome.from), QString::number(outcome.to));
        case Outcome::Failed:
            return ruEn(QStringLiteral("Не удалось обновить архив %1 с версии %2 до версии %3: %4\n"
                                       "Файл оставлен без изменений."),
                        QStringLiteral("Unable to upgrade the archive %1 from version %2 to version %3: %4\n"
                                       "The file was left unchanged."))
                .arg(file, QString::number(outcome.from), QString::number(outcome.to), outcome.reason);
    }
    return {};
}

}  // namespace ArchiveVersions
