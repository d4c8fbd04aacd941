// The emulator's pseudo-terminal in this process, so the order of the PC's opens and
// closes and of the emulator's writes can be laid down exactly.
#include "Links.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int openAsThePc(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

// Reads until `count` bytes came or ms passed.
QByteArray readBytes(int fd, qsizetype count, int ms)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < count && t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
    }
    return got;
}

}  // namespace

// The PC closes the port after an exchange and opens it again at once for the next;
// the emulator may learn of both only as it answers the new exchange's first frame.
// What the PC left unread goes with the close; the answer must still reach it.
TEST(PtyLink, AnswerAfterAQuickCloseAndReopenReachesThePc)
{
    QString error;
    const auto link = emu::PtyLink::open(&error);
    ASSERT_TRUE(link) << error.toStdString();
    const int before = openAsThePc(link->slavePath());
    ASSERT_GE(before, 0);
    link->write("unread");
    ::close(before);
    const int pc = openAsThePc(link->slavePath());
    ASSERT_GE(pc, 0);

    link->write("/KLV5RT519\r\n");
    EXPECT_EQ(readBytes(pc, 12, 2000), "/KLV5RT519\r\n");
    ::close(pc);
}
