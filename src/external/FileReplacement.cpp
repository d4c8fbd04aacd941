/*
 * Gives a file a new version without touching the old one until the end: the constructor refuses a
 * read-only target and makes a temporary file in the target's folder, the caller writes there,
 * commit renames it over the target, and the destructor deletes it when no commit succeeded.
 */
#include "external/FileReplacement.h"

#include "lang/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

FileReplacement::FileReplacement(const QString &target) : target_(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(target_);
    // A file marked read-only is not replaced (a rename would ignore the mark).
    if (info.exists() && !(info.permissions() & QFile::WriteOwner)) {
        error_ = ruEn(QStringLiteral("файл защищён от записи"), QStringLiteral("the file is read-only"));
        return;
    }
    // The temporary name is the target's name after a dot, with a random tail, in the same folder,
    // so the final rename never crosses folders.
    QTemporaryFile temporary(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!temporary.open()) {
        error_ = temporary.errorString();
        return;
    }
    temporary.setAutoRemove(false);  // this object removes it unless committed
    temporary_ = temporary.fileName();
}

FileReplacement::~FileReplacement()
{
    if (!committed_ && !temporary_.isEmpty())
        QFile::remove(temporary_);
}

bool FileReplacement::commit()
{
    // Without a temporary file the constructor failed, and its message stays in error_.
    if (temporary_.isEmpty())
        return false;
    const QFile::Permissions permissions = QFile::exists(target_)
                                               ? QFile::permissions(target_)
                                               : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                     | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(temporary_, permissions);
    // std::filesystem::rename replaces an existing file in one step (QFile::rename won't).
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary_).toStdString()),
                            std::filesystem::path(QFile::encodeName(target_).toStdString()), ec);
    if (ec) {
        error_ = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    // From here the destructor leaves the file alone, since it now is the target.
    committed_ = true;
    return true;
}
