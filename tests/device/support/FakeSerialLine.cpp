/*
 * Plays a serial line whose open and write can be made to fail; written bytes collect until
 * takeWritten and are handed over inside write unless switched off.
 */
#include "FakeSerialLine.h"

bool FakeSerialLine::open(const QString &portName, const LineSettings &settings)
{
    // A failed open changes no state and records nothing.
    if (!openSucceeds)
        return false;
    open_ = true;
    settings_ = settings;
    opened << portName;
    openedWith << settings;
    return true;
}

bool FakeSerialLine::write(const QByteArray &bytes)
{
    // A write on a closed line fails and is not recorded.
    if (!open_ || !writeSucceeds)
        return false;
    writes << bytes;
    unread_ += bytes;
    if (handOverAtOnce)
        handOver();
    return true;
}

void FakeSerialLine::receive(const QByteArray &chunk)
{
    if (events_.received)
        events_.received(chunk);
}

void FakeSerialLine::handOver()
{
    if (events_.handedOver)
        events_.handedOver();
}

void FakeSerialLine::loseLine()
{
    open_ = false;
    if (events_.lost)
        events_.lost();
}

QByteArray FakeSerialLine::takeWritten()
{
    // Empties the pending bytes; writes keeps every write.
    return std::exchange(unread_, {});
}
