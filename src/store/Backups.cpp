#include "store/Backups.h"

#include "lang/LangFile.h"
#include "store/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QUrl>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Backups {

namespace {

Clock &clock()
{
    static Clock current;
    return current;
}

QString baseName(const QString &databasePath)
{
    return QFileInfo(databasePath).completeBaseName();  // "EnergyDB"
}

QString suffixOf(const QString &databasePath)
{
    const QString suffix = QFileInfo(databasePath).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

QString dailyName(const QString &databasePath, QDate date)
{
    return baseName(databasePath) + QLatin1Char('_') + date.toString(QStringLiteral("yyyy-MM-dd"))
           + suffixOf(databasePath);
}

QString replacedName(const QString &databasePath, const QDateTime &when)
{
    return baseName(databasePath) + QLatin1Char('_') + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
           + QStringLiteral("_replaced") + suffixOf(databasePath);
}

// Meters and results of a copy, read without changing it: the copy is opened as
// immutable, so not even a journal or lock file is made beside it.
void readCounts(Copy &copy)
{
    try {
        QUrl url = QUrl::fromLocalFile(copy.path);
        url.setQuery(QStringLiteral("immutable=1"));
        SQLite::Database db(url.toString(QUrl::FullyEncoded).toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        copy.meters = db.execAndGet("SELECT COUNT(*) FROM TIdent").getInt64();
        copy.results = db.execAndGet("SELECT COUNT(*) FROM TResult").getInt64();
    } catch (const std::exception &) {
        copy.meters = copy.results = -1;
    }
}

QString noFolder(const QString &folder)
{
    return text("BackupNoFolder", QStringLiteral("не удалось создать папку %1"),
                QStringLiteral("unable to create the folder %1"))
        .arg(QDir::toNativeSeparators(folder));
}

bool removeFile(const QString &path)
{
    return QFile::remove(path);
}

}  // namespace

QString text(const char *key, const QString &russian, const QString &english)
{
    if (!englishChosen())
        return russian;
    LangSection section(QStringLiteral("Archive"));
    // The file keeps a text on one line; "\n" in it stands for a line break.
    return section.text(QLatin1String(key), english).replace(QLatin1String("\\n"), QLatin1String("\n"));
}

QString folderFor(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backup"));
}

void setClock(Clock clock)
{
    Backups::clock() = std::move(clock);
}

QDateTime now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

bool copyFileSafely(const QString &from, const QString &to, QString *error)
{
    const QFileInfo target(to);
    QString temporary;
    {
        QTemporaryFile file(target.dir().filePath(target.fileName() + QStringLiteral(".XXXXXX.tmp")));
        if (!file.open()) {
            *error = file.errorString();
            return false;
        }
        file.setAutoRemove(false);
        temporary = file.fileName();
    }
    std::error_code code;
    std::filesystem::copy_file(nativePath(from), nativePath(temporary),
                               std::filesystem::copy_options::overwrite_existing, code);
    if (!code && !syncToDisk(temporary, false))
        code = std::make_error_code(std::errc::io_error);
    if (!code)
        std::filesystem::rename(nativePath(temporary), nativePath(to), code);
    if (code) {
        removeFile(temporary);
        *error = QString::fromLocal8Bit(code.message());
        return false;
    }
    syncToDisk(target.absolutePath(), true);
    return true;
}

// The backup folder, made if need be, once no log lies beside the database: a log means
// another program still has it open, so the file alone is incomplete (for a copy) or the
// log would be played into a restored file. Empty, with `error` set, when either fails.
static QString backupFolderBesideClosedFile(const QString &databasePath, QString *error)
{
    for (const char *suffix : {"-wal", "-journal"}) {
        if (QFileInfo::exists(databasePath + QLatin1String(suffix))) {
            *error = text("BackupJournal", QStringLiteral("файл открыт другой программой (%1)"),
                          QStringLiteral("the file is open in another program (%1)"))
                         .arg(QDir::toNativeSeparators(databasePath + QLatin1String(suffix)));
            return {};
        }
    }
    const QString folder = folderFor(databasePath);
    if (!QDir().mkpath(folder)) {
        *error = noFolder(folder);
        return {};
    }
    return folder;
}

bool keepDailyCopy(const QString &databasePath, QString *error)
{
    const QString folder = backupFolderBesideClosedFile(databasePath, error);
    if (folder.isEmpty())
        return false;
    const QDate today = now().date();
    if (!copyFileSafely(databasePath, QDir(folder).filePath(dailyName(databasePath, today)), error))
        return false;
    rotate(databasePath, today);
    return true;
}

QList<Copy> list(const QString &databasePath, bool withCounts)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:_(\\d{2}-\\d{2}-\\d{2})_replaced)?$"));
    const QString prefix = baseName(databasePath) + QLatin1Char('_');
    const QString suffix = suffixOf(databasePath);
    QList<Copy> copies;
    const QDir folder(folderFor(databasePath));
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files)) {
        const QString name = info.fileName();
        if (!name.startsWith(prefix) || !name.endsWith(suffix))
            continue;
        const auto match = pattern.match(name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()));
        if (!match.hasMatch())
            continue;
        Copy copy;
        copy.path = info.absoluteFilePath();
        copy.date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
        if (!copy.date.isValid())
            continue;
        if (match.hasCaptured(2)) {
            copy.replaced = true;
            copy.time = QTime::fromString(match.captured(2), QStringLiteral("HH-mm-ss"));
        }
        if (withCounts)
            readCounts(copy);
        copies.append(copy);
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        if (a.date != b.date)
            return a.date > b.date;
        if (a.replaced != b.replaced)
            return !a.replaced;  // a day's closing copy before what a restore kept that day
        return a.time.value_or(QTime()) > b.time.value_or(QTime());
    });
    return copies;
}

void rotate(const QString &databasePath, QDate today)
{
    QSet<int> keptWeeks;
    int dailies = 0;
    int weeklies = 0;
    auto weekOf = [](QDate date) {
        int year = 0;
        const int week = date.weekNumber(&year);
        return year * 100 + week;
    };
    for (const Copy &copy : list(databasePath, false)) {  // newest first
        bool keep = false;
        if (copy.replaced) {
            keep = copy.date.daysTo(today) <= kReplacedKeptDays;
        } else if (dailies < kDailyCopies) {
            keep = true;
            ++dailies;
            keptWeeks.insert(weekOf(copy.date));
        } else if (!keptWeeks.contains(weekOf(copy.date)) && weeklies < kWeeklyCopies) {
            // The newest copy of a week no kept copy stands for yet.
            keep = true;
            ++weeklies;
            keptWeeks.insert(weekOf(copy.date));
        }
        if (!keep)
            removeFile(copy.path);
    }
}

bool restore(const QString &databasePath, const QString &copyPath, QString *keptAs, QString *error)
{
    // A log left beside the archive would be played into the restored file.
    const QString folder = backupFolderBesideClosedFile(databasePath, error);
    if (folder.isEmpty())
        return false;
    // A name of its own, even for a second restore within the same second.
    QDateTime when = now();
    while (QFileInfo::exists(QDir(folder).filePath(replacedName(databasePath, when))))
        when = when.addSecs(1);
    const QString kept = QDir(folder).filePath(replacedName(databasePath, when));
    if (!copyFileSafely(databasePath, kept, error))
        return false;
    if (!copyFileSafely(copyPath, databasePath, error))
        return false;
    QFile::remove(databasePath + QStringLiteral("-shm"));  // belongs to the file replaced
    if (keptAs)
        *keptAs = kept;
    return true;
}

}  // namespace Backups
