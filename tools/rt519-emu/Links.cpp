/*
 * Gives the emulator two Link implementations: a pseudo-terminal and a real serial port. PtyLink
 * reads and writes a non-blocking master through QSocketNotifiers. Outgoing bytes queue in out_,
 * and flushOut drains that queue, turning on the write notifier only while the master refuses
 * bytes. An inotify watch on the slave path counts the PC's opens and closes in peers_. readWatch
 * is taken in before queueing, after draining and before reporting unread bytes, so each flush of
 * the slave input drops only bytes meant for a PC that has gone. SerialLink forwards QSerialPort's
 * readyRead, bytesWritten and errors as received, drained and failed.
 */
#include "Links.h"

#include <QFile>
#include <QSerialPort>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

// Reads errno when called, so it must run straight after the failing call, before anything else
// can change errno.
static QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

std::unique_ptr<PtyLink> PtyLink::open(QString *error)
{
    // O_NOCTTY keeps the master from becoming the emulator's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        *error = systemError("posix_openpt");
        return nullptr;
    }
    // The slave cannot be opened until both calls succeed; every failure path closes the master so
    // no descriptor is left open.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        *error = systemError("grantpt/unlockpt");
        ::close(master);
        return nullptr;
    }
    const char *name = ::ptsname(master);
    if (!name) {
        *error = systemError("ptsname");
        ::close(master);
        return nullptr;
    }
    const QString path = QString::fromLocal8Bit(name);
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        *error = systemError("open slave");
        ::close(master);
        return nullptr;
    }
    termios tio{};
    // If the settings cannot be read, the slave keeps its default line discipline and opening
    // still succeeds.
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<PtyLink>(new PtyLink(master, slave, path));
}

PtyLink::PtyLink(int master, int slave, QString slavePath)
    : master_(master), slave_(slave), slavePath_(std::move(slavePath))
{
    // Set up before the path is announced, so every open by the PC is seen.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // On any inotify failure watch_ stays -1 and peer tracking is off: unreadByPeer then reports
    // FIONREAD as is, and nothing is ever flushed.
    if (watch_ >= 0
        && ::inotify_add_watch(watch_, QFile::encodeName(slavePath_).constData(),
                               IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)
               < 0) {
        ::close(watch_);
        watch_ = -1;
    }
    if (watch_ >= 0) {
        watchNotifier_ = new QSocketNotifier(watch_, QSocketNotifier::Read, this);
        connect(watchNotifier_, &QSocketNotifier::activated, this, &PtyLink::readWatch);
    }
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyLink::readMaster);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    // A master with room is almost always writable, so this notifier would fire without pause;
    // flushOut enables it only after EAGAIN.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyLink::flushOut);
}

PtyLink::~PtyLink()
{
    // The notifiers go first so that none is left watching a descriptor that has already been
    // closed.
    delete readNotifier_;
    delete writeNotifier_;
    delete watchNotifier_;
    if (watch_ >= 0)
        ::close(watch_);
    ::close(slave_);
    ::close(master_);
}

void PtyLink::readMaster()
{
    QByteArray got;
    char buf[4096];
    // Reads until EAGAIN, so one activation takes in everything pending and emits it as a single
    // received.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // Cannot happen while the emulator holds the slave; stop listening rather than spin.
            readNotifier_->setEnabled(false);
            emit failed(systemError("read pty"));
        }
        break;
    }
    if (!got.isEmpty())
        emit received(got);
}

void PtyLink::readWatch()
{
    // Aligned so that event headers can be read in place from the buffer.
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(watch_, buf, sizeof buf);
        if (n <= 0)
            break;
        // Each record is a header followed by e->len name bytes; with len 0 the next record starts
        // at sizeof(inotify_event).
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
            if (e->mask & IN_OPEN)
                ++peers_;
            if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                // Clamped so that a close without a counted open never drives the count below
                // zero.
                peers_ = std::max(0, peers_ - 1);
                if (peers_ == 0)
                    ::tcflush(slave_, TCIFLUSH);  // unread bytes go with the port
            }
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

// For example, with the PC holding the port and 5 bytes unread, FIONREAD on the slave gives 5; if
// the ioctl fails, the result is 0.
qint64 PtyLink::unreadByPeer()
{
    if (watch_ >= 0) {
        readWatch();
        if (peers_ == 0)
            return 0;
    }
    int n = 0;
    return ::ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
}

void PtyLink::write(const QByteArray &bytes)
{
    // A close by the PC not yet taken in must drop only what was sent before it: taken
    // in after these bytes, it would drop them too, though the PC may have opened again
    // and be waiting for them.
    if (watch_ >= 0)
        readWatch();
    // Appended behind anything still queued, so bytes leave in the order they were written.
    out_.append(bytes);
    flushOut();
}

void PtyLink::flushOut()
{
    while (!out_.isEmpty()) {
        // A partial write removes only the bytes taken; the rest waits for the write notifier.
        const ssize_t n = ::write(master_, out_.constData(), size_t(out_.size()));
        if (n > 0) {
            out_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);  // the PC is not reading; wait for room
            return;
        }
        // Any other error drops the whole queue; control still falls through to emit drained.
        emit failed(systemError("write pty"));
        out_.clear();
        break;
    }
    writeNotifier_->setEnabled(false);
    // The PC's open comes before its first byte, so its event is already queued.
    if (watch_ >= 0) {
        readWatch();
        if (peers_ == 0)
            ::tcflush(slave_, TCIFLUSH);  // nobody listens: the bytes are lost
    }
    emit drained();
}

// Starts at 300 baud; any dataBits other than 7 gives 8 data bits.
std::unique_ptr<SerialLink> SerialLink::open(const QString &device, int dataBits, QString *error)
{
    auto port = std::make_unique<QSerialPort>(device);
    port->setBaudRate(300);
    port->setDataBits(dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    port->setParity(QSerialPort::EvenParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot open %1: %2").arg(device, port->errorString());
        return nullptr;
    }
    return std::unique_ptr<SerialLink>(new SerialLink(std::move(port), device));
}

SerialLink::SerialLink(std::unique_ptr<QSerialPort> port, QString device)
    : port_(std::move(port)), device_(std::move(device))
{
    connect(port_.get(), &QSerialPort::readyRead, this, [this] { emit received(port_->readAll()); });
    connect(port_.get(), &QSerialPort::bytesWritten, this, [this] {
        // Emitted once Qt's buffer is empty, not on every chunk written.
        if (port_->bytesToWrite() == 0)
            emit drained();
    });
    connect(port_.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // UnsupportedOperationError is not reported as a failure.
        if (e != QSerialPort::NoError && e != QSerialPort::UnsupportedOperationError)
            emit failed(port_->errorString());
    });
}

SerialLink::~SerialLink() = default;

void SerialLink::write(const QByteArray &bytes)
{
    port_->write(bytes);
}

// Counts only bytes still in Qt's buffer, not those held by the driver.
qint64 SerialLink::bytesPending() const
{
    return port_->bytesToWrite();
}

void SerialLink::setBaudRate(int baud)
{
    // The driver may still hold the last frame; it must leave at the old rate.
    port_->flush();
    ::tcdrain(int(port_->handle()));
    port_->setBaudRate(baud);
}

}  // namespace emu
