/*
 * Rewrites the open archive in compact form. First any pending batch writes are committed. The
 * connection then leaves the write-ahead log and takes an exclusive lock, and VACUUM INTO writes a
 * copy into a temporary file beside the archive. That copy is flushed to disk and then replaces
 * the archive through the ReplaceFile callback. The connection ends up closed whether or not
 * compaction succeeded, so callers must reopen it.
 */
#include "store/Compaction.h"

#include "lang/Messages.h"
#include "store/Connection.h"
#include "store/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <system_error>

namespace {

// Reads the first column of the first row as text. A statement that yields no row still succeeds
// and leaves *value unchanged.
bool singleValue(Connection &connection, const QString &sql, QString *value, QString *error)
{
    auto statement = connection.prepare(sql, error);
    if (!statement)
        return false;
    try {
        if (statement->executeStep())
            *value = QString::fromUtf8(statement->getColumn(0).getText());
        statement->reset();
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool compactOpen(Connection &connection, QString *error, const ReplaceFile &replace)
{
    const QString path = connection.path();
    if (!connection.commitPending(error))
        return false;
    QString mode;
    QString reason;
    // Leaving the write-ahead log needs the file to itself: this fails while another
    // program has it open, whose later writes would otherwise go to the replaced file.
    connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), nullptr);
    if (!singleValue(connection, QStringLiteral("PRAGMA journal_mode = DELETE"), &mode, &reason)
        || mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        *error = ruEn(QStringLiteral("файл открыт другой программой (%1)"),
                      QStringLiteral("the file is open in another program (%1)"))
                     .arg(reason.isEmpty() ? mode : reason);
        return false;
    }
    // Hold the file exclusively until it is replaced.
    if (!connection.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), error)
        || !connection.exec(QStringLiteral("BEGIN EXCLUSIVE"), error)
        || !connection.exec(QStringLiteral("COMMIT"), error))
        return false;

    const QFileInfo info(path);
    // The temporary file sits in the archive's own folder, so the final rename stays within one
    // file system.
    QTemporaryFile copy(info.dir().filePath(info.fileName() + QStringLiteral(".XXXXXX.tmp")));
    if (!copy.open()) {
        *error = ruEn(QStringLiteral("не удалось создать временный файл в папке %1: %2"),
                      QStringLiteral("unable to create a temporary file in the folder %1: %2"))
                     .arg(QDir::toNativeSeparators(info.absolutePath()), copy.errorString());
        return false;
    }
    const QString copyPath = copy.fileName();
    copy.close();  // VACUUM INTO accepts an existing empty file

    auto vacuum = connection.prepare(QStringLiteral("VACUUM INTO ?"), error);
    if (!vacuum)
        return false;
    try {
        vacuum->bind(1, copyPath.toStdString());
        vacuum->exec();
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // Finalizes the VACUUM statement before the connection may be closed below.
    vacuum.reset();
    if (!syncToDisk(copyPath, false)) {
        *error = ruEn(QStringLiteral("не удалось записать временный файл %1"),
                      QStringLiteral("unable to write the temporary file %1"))
                     .arg(QDir::toNativeSeparators(copyPath));
        return false;
    }
    // After the switch to DELETE mode and the exclusive transaction, no log should remain. A log
    // still present would be left beside the replaced file, so compaction stops there.
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix))) {
            *error = ruEn(QStringLiteral("рядом с файлом остался журнал %1"),
                          QStringLiteral("a journal %1 was left beside the file"))
                         .arg(QDir::toNativeSeparators(path + QLatin1String(suffix)));
            return false;
        }
    }
#ifdef Q_OS_WIN
    connection.close();  // Windows cannot replace a file that is open
#endif
    // On failure, auto-remove is still on, so the temporary copy is deleted when it goes out of
    // scope.
    if (!replace(copyPath, path, error))
        return false;
    // The copy now lives on as the archive. The folder is synced so that the rename itself reaches
    // the disk.
    copy.setAutoRemove(false);
    syncToDisk(info.absolutePath(), true);
    return true;
}

}  // namespace

bool replaceFileAtomically(const QString &from, const QString &to, QString *error)
{
    std::error_code code;
    std::filesystem::rename(nativePath(from), nativePath(to), code);
    if (code) {
        *error = QString::fromStdString(code.message());
        return false;
    }
    return true;
}

// A closed connection yields false without setting *error. An open one is closed after compaction
// in either case.
bool compactDatabase(Connection &connection, QString *error, const ReplaceFile &replace)
{
    const bool ok = connection.isOpen() && compactOpen(connection, error, replace);
    connection.close();
    return ok;
}
