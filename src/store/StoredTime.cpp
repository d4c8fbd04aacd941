/*
 * Reads and writes the text form of stored times: "YYYY-MM-DD hh:mm:ss", with 'T' also accepted
 * between date and time, or the date alone as midnight. Times are taken and given as UTC.
 */
#include "store/StoredTime.h"

#include <cstdio>

namespace {

// Gives -1 on any non-digit, which then makes the QDate or QTime invalid.
int digitsAt(QStringView t, int from, int count)
{
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        if (!t[i].isDigit())
            return -1;
        n = n * 10 + t[i].digitValue();
    }
    return n;
}

}  // namespace

// Written out by hand: grids and long intakes handle thousands of these.
std::optional<QDateTime> parseStoredTime(QStringView text)
{
    const QStringView t = text.trimmed();
    // The size is checked before the time positions are read, so no index goes past the text.
    const bool withTime = t.size() == 19 && (t[10] == u' ' || t[10] == u'T') && t[13] == u':' && t[16] == u':';
    // Only lengths 10 and 19 get this far, so positions 4 and 7 always exist.
    if ((t.size() != 10 && !withTime) || t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    const QDate date(digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2));
    const QTime time = withTime ? QTime(digitsAt(t, 11, 2), digitsAt(t, 14, 2), digitsAt(t, 17, 2)) : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The fields are read as UTC, with no local-time conversion.
    return QDateTime(date, time, Qt::UTC);
}

QString storedTimeText(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    char text[32];
    // Fixed widths with zero padding, so the text is 19 characters for any four-digit year.
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second());
    return QString::fromLatin1(text, n);
}
