#include "store/InstanceLock.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

InstanceLock::InstanceLock(const QString &databasePath) : lockPath_(lockFileFor(databasePath)) {}

InstanceLock::~InstanceLock()
{
    release();
}

#ifdef Q_OS_WIN

// Windows: a file opened without sharing cannot be opened again until its holder
// closes it, which the system does when the holder ends.
InstanceLock::Outcome InstanceLock::tryLock()
{
    if (isLocked())
        return Outcome::Taken;
    error_.clear();
    int fd = -1;
    const errno_t code = _wsopen_s(&fd, reinterpret_cast<const wchar_t *>(lockPath_.utf16()),
                                   _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (code == 0) {
        handle_ = fd;
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        _chsize(fd, 0);
        _write(fd, pid.constData(), unsigned(pid.size()));
        return Outcome::Taken;
    }
    if (code == EACCES && QFile::exists(lockPath_))
        return Outcome::HeldElsewhere;
    error_ = QString::fromLocal8Bit(std::strerror(code));
    return Outcome::Unavailable;
}

void InstanceLock::release()
{
    if (!isLocked())
        return;
    _close(handle_);
    handle_ = -1;
    QFile::remove(lockPath_);
}

#else

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (isLocked())
        return Outcome::Taken;
    error_.clear();
    const QByteArray path = QFile::encodeName(lockPath_);
    // A holder that ends removes the file while it still holds the lock; a lock won on
    // a file removed meanwhile is worth nothing, so try again on the new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return Outcome::Unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK)
                return Outcome::HeldElsewhere;
            error_ = QString::fromLocal8Bit(std::strerror(code));
            return Outcome::Unavailable;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &named) != 0 || held.st_ino != named.st_ino
            || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        // Who holds it, for a person looking at the folder.
        const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
            const ssize_t n = ::write(fd, pid.constData(), std::size_t(pid.size()));
        handle_ = fd;
        return Outcome::Taken;
    }
    error_ = QStringLiteral("the lock file keeps being replaced");
    return Outcome::Unavailable;
}

void InstanceLock::release()
{
    if (!isLocked())
        return;
    ::unlink(QFile::encodeName(lockPath_).constData());
    ::close(handle_);
    handle_ = -1;
}

#endif
