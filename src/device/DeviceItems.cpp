/*
 * Helpers for the instrument's texts and dates: CP1251 conversion, trimming of trailing blanks,
 * the two-digit year rule, checked date construction and the rate label of an identification
 * digit.
 */
#include "device/DeviceItems.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr auto deviceCodePage = "windows-1251";

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

namespace DeviceItems {

QStringView trimTrailingBlanks(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.first(n);
}

QString decodeDeviceText(QByteArrayView bytes)
{
    QStringDecoder decoder(deviceCodePage);
    return decoder(bytes);
}

QByteArray encodeDeviceText(QStringView text)
{
    QStringEncoder encoder(deviceCodePage);
    return encoder(text);
}

bool isDeviceEncodable(QStringView text)
{
    // A character the code page lacks does not survive the round trip, so the decoded text differs
    // from the input.
    return decodeDeviceText(encodeDeviceText(text)) == text;
}

}  // namespace DeviceItems

int deviceYear(int twoDigitYear)
{
    // For example 24 gives 2024, 49 gives 2049, 50 gives 1950 and 99 gives 1999.
    return twoDigitYear < 50 ? twoDigitYear + 2000 : twoDigitYear + 1900;
}

std::optional<QDateTime> deviceDateTime(int twoDigitYear, int month, int day, int hour, int minute, int second)
{
    // Bounding the input keeps the addition in deviceYear far from int overflow; the real year
    // range is checked next.
    if (twoDigitYear > 9999 || twoDigitYear < -9999)
        return std::nullopt;  // no overflow below
    const int year = deviceYear(twoDigitYear);
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;
    if (!QTime::isValid(hour, minute, second))
        return std::nullopt;
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QDateTime noDeviceDate()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<QString> rateLabelText(QChar rateCharacter)
{
    static constexpr const char *labels[] = {"300",  "600",   "1200",  "2400",  "4800",
                                             "9600", "19200", "38400", "57600", "115200"};
    if (!isDigit(rateCharacter))
        return std::nullopt;
    // The digit check above keeps the index within 0..9, the ten labels.
    return QString::fromLatin1(labels[rateCharacter.unicode() - u'0']);
}
