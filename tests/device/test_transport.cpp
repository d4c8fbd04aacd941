// The transport on a scripted line: notices in order and one at a time, RTS, settings,
// port changes and the port list.
#include "FakeClock.h"
#include "FakeSerialLine.h"
#include "device/AsynCom.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The port owns the fake line through its unique_ptr, while the rig keeps a raw pointer to script
// it; clock and line are declared before port because port's initializer uses both.
struct TransportRig {
    FakeClock clock;
    FakeSerialLine *line = new FakeSerialLine;
    TAsynCom port{std::unique_ptr<SerialLine>(line), clock};
    QStringList log;

    TransportRig()
    {
        port.setByteSize(bs8);
        port.setPortName("ttyTEST");
        // Every notice the port gives is logged in order, so tests can check both sequence and
        // content.
        port.OnReadBuffer = [this](const QByteArray &s, const TPortStatus &, quint32, quint32) { log << "read " + s; };
        port.OnWriteBuffer = [this](const QByteArray &s) { log << "sent " + s; };
    }
};

TEST(Transport, WriteIsReportedSentAfterItsLineTimeAndHoldsRepliesTillThen)
{
    TransportRig rig;
    ASSERT_TRUE(rig.port.Open());
    rig.port.Write("12345");
    rig.line->receive("ab");  // a reply can't be taken before its question has left
    rig.line->receive("c");
    // 193 ms is one short of the line time for five characters at 300 baud 8E1.
    rig.clock.advance(193);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.clock.advance(1);
    // The sent notice comes first, then the held chunks in arrival order, each as its own read.
    EXPECT_EQ(rig.log, (QStringList{"sent 12345", "read ab", "read c"}));
    rig.line->receive("d");
    // Once the write has been reported, a new chunk is delivered at once.
    EXPECT_EQ(rig.log.last(), "read d");
}

TEST(Transport, LineTimeCountsFromTheHandOver)
{
    TransportRig rig;
    // With the hand-over delayed, the line time must count from handOver, not from Write.
    rig.line->handOverAtOnce = false;
    rig.port.Open();
    rig.port.Write("12345");
    // A full second before the hand-over counts for nothing.
    rig.clock.advance(1000);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.line->handOver();
    rig.clock.advance(193);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.clock.advance(1);
    EXPECT_EQ(rig.log, QStringList{"sent 12345"});
}

TEST(Transport, FramesWrittenBackToBackAreReportedOnceWithBothLineTimes)
{
    TransportRig rig;
    rig.port.Open();
    rig.port.Write("12345");
    rig.clock.advance(100);
    rig.port.Write("6");
    // The second write came at 100 ms, so the notice is due 230 ms later, at 330 ms, not at 194 ms
    // for the first frame alone.
    rig.clock.advance(229);
    EXPECT_TRUE(rig.log.isEmpty());
    rig.clock.advance(1);  // six characters from the second hand-over: 230 ms
    // Both frames are reported once, joined into one notice.
    EXPECT_EQ(rig.log, QStringList{"sent 123456"});
}

TEST(Transport, FailedWriteStillReportsSoRepliesAreTimed)
{
    TransportRig rig;
    rig.port.Open();
    rig.line->writeSucceeds = false;
    rig.port.Write("12345");
    // The notice still comes at 194 ms although the line refused the bytes, so reply timing in the
    // engine still starts.
    rig.clock.advance(194);
    EXPECT_EQ(rig.log, QStringList{"sent 12345"});
}

TEST(Transport, CloseDeliversNothingAfterwards)
{
    TransportRig rig;
    rig.port.Open();
    rig.port.Write("12345");
    rig.line->receive("held");
    // Closing drops the held reply and the pending notice.
    rig.port.Close();
    rig.clock.advance(10000);
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_FALSE(rig.port.Connected());

    // Closed: a write goes nowhere and reports nothing.
    rig.port.Write("x");
    rig.clock.advance(10000);
    EXPECT_TRUE(rig.log.isEmpty());
    // LastWritten keeps the write made while closed, but the line received only the earlier frame.
    EXPECT_EQ(rig.port.LastWritten(), "x");
    EXPECT_EQ(rig.line->writes, QByteArrayList{"12345"});
}

TEST(Transport, RtsDrivenOnlyWhenAsked)
{
    for (bool drive : {false, true}) {
        SCOPED_TRACE(drive);
        TransportRig rig;
        // Without setRTS(true), the line's RTS is never touched.
        rig.port.setRTS(drive);
        rig.port.Open();
        rig.port.Write("a");
        rig.clock.advance(1000);
        rig.port.Write("b");
        rig.clock.advance(1000);
        // Cleared (the state after opening) for every write, set once the frame has gone.
        EXPECT_EQ(rig.line->rtsChanges, drive ? (QList<bool>{true, false, true}) : QList<bool>{});
    }
}

TEST(Transport, SettingsAndPortChanges)
{
    TransportRig rig;
    // Defaults before any setting: 300 baud, even parity and one stop bit.
    EXPECT_EQ(rig.port.BaudRate(), br300);
    EXPECT_EQ(rig.port.Parity(), ptEVEN);
    EXPECT_EQ(rig.port.Stopbits(), sb1BITS);

    // While closed the number is only stored.
    rig.port.setComNumber(12);
    // setComNumber builds the name from "COM" and the number, and the line is not opened while the
    // port is closed.
    EXPECT_EQ(rig.port.PortName(), "COM12");
    EXPECT_TRUE(rig.line->opened.isEmpty());

    rig.port.Open();
    rig.port.SetBaudRate(br9600);
    // While the port is open, each setting reaches the line at once.
    EXPECT_EQ(rig.line->settings().baudRate, br9600);
    rig.port.setParity(ptNONE);
    EXPECT_EQ(rig.line->settings().parity, ptNONE);

    // While open a new port closes the old one and opens the new one with the settings.
    rig.port.setComNumber(12);  // unchanged: nothing happens
    rig.port.setComNumber(3);
    EXPECT_EQ(rig.line->opened, (QStringList{"COM12", "COM3"}));
    // The newly opened port takes the rate and parity that were set while the old one was open.
    EXPECT_EQ(rig.line->openedWith.last(), (LineSettings{br9600, bs8, ptNONE, sb1BITS}));
    EXPECT_TRUE(rig.port.Connected());

    rig.line->openSucceeds = false;
    rig.port.setPortName("/dev/ttyNONE");
    // When opening the new port fails, the port is left disconnected.
    EXPECT_FALSE(rig.port.Connected());
}

TEST(Transport, PortListOffersExtraPortsFirstInTheirOrder)
{
    // A colon-separated list with an empty entry and a repeat; the expected result drops both and
    // keeps first-seen order.
    qputenv("RT519_EXTRA_PORTS", "/tmp/rt519-b:/tmp/rt519-a::/tmp/rt519-b");
    // The stale entry shows that EnumPorts replaces the list rather than appending to it.
    QStringList ports{"stale"};
    TAsynCom::EnumPorts(ports);
    ASSERT_GE(ports.size(), 2);
    EXPECT_EQ(ports.mid(0, 2), (QStringList{"/tmp/rt519-b", "/tmp/rt519-a"}));
    EXPECT_EQ(ports.count("/tmp/rt519-b"), 1);

    qunsetenv("RT519_EXTRA_PORTS");
    TAsynCom::EnumPorts(ports);
    EXPECT_FALSE(ports.contains("/tmp/rt519-a"));
    EXPECT_FALSE(ports.contains("stale"));
}

TEST(Transport, TraceOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    {
        TransportRig rig;
        rig.port.Open();
        rig.port.Write("\x01"
                       "B0\x03u");
    }
    // Without RT519_TRACE, no trace file is written.
    EXPECT_FALSE(QFile::exists(path));

    qputenv("RT519_TRACE", path.toLocal8Bit());
    {
        TransportRig rig;
        rig.port.Open();
        rig.port.Write("\x01"
                       "B0\x03u");
        // Lets the write be reported first, so the reply is not held behind it and the trace
        // records one line each way.
        rig.clock.advance(1000);
        rig.line->receive("\x06");
    }
    qunsetenv("RT519_TRACE");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);  // opened, one line each way, closed
    // Each trace line shows the direction, the hex bytes, then a readable form with control bytes
    // named in angle brackets.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("PC→   01 42 30 03 75   <SOH>B0<ETX><75>"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("←DEV  06   <ACK>"))) << lines[2].toStdString();
}

}  // namespace
