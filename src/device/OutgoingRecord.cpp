/*
 * Turns buffer meter rows into the W1 record frames a write exchange sends, and checks beforehand
 * that every row's texts fit the record syntax. The constant is built by hand from 15 significant
 * digits, so its text does not depend on the locale and uses the given decimal separator. Texts
 * are encoded to the device code page only when the frame is built, and the check byte is left to
 * the engine.
 */
#include "device/OutgoingRecord.h"

#include "common/Prompts.h"
#include "device/DeviceItems.h"
#include "lang/Messages.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03;
constexpr int generalPrecision = 15;

bool isControl(QChar c)
{
    // Codes below 0x20 and DEL count as control characters, both in the sendability check and in
    // the message.
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// The stored text with control characters made visible, for a message.
QString shown(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (isControl(c))
            c = u'?';
    return out;
}

}  // namespace

QString meterConstantText(std::optional<double> constant, const QString &decimalSeparator)
{
    if (!constant)
        return {};
    const double value = *constant;
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    char buffer[64];
    // Scientific form with 14 digits after the point gives exactly 15 significant digits and the
    // exponent of the first one; for example, 3200.5 gives 3.20050000000000e+03.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific,
                                       generalPrecision - 1);
    const std::string_view text(buffer, written.ptr - buffer);
    const auto e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    // Trailing zeros are dropped, but at least one digit stays: 3200.5 leaves 32005 with exponent
    // 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::stoi(std::string(text.substr(e + 1)));  // of the first digit

    QString out = value < 0 ? QStringLiteral("-") : QString();
    const auto ascii = [](std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); };
    // Exponents of 15 and up, or below -5, keep the scientific form: 1e20 gives 1E20, and 1.5e-7
    // gives 1,5E-7 with a decimal comma.
    if (exponent >= generalPrecision || exponent < -5) {
        out += ascii(std::string_view(digits).substr(0, 1));
        if (digits.size() > 1)
            out += decimalSeparator + ascii(std::string_view(digits).substr(1));
        out += u'E' + QString::number(exponent);
    } else if (exponent >= 0) {
        // When all the digits lie before the separator, they are padded with zeros. For example,
        // 1600 leaves digits 16 with exponent 3, so two zeros follow.
        if (int(digits.size()) <= exponent + 1) {
            out += ascii(digits) + QString(exponent + 1 - int(digits.size()), u'0');
        } else {
            // Otherwise the first exponent+1 digits form the whole part: 32005 with exponent 3
            // gives 3200,5.
            out += ascii(std::string_view(digits).substr(0, exponent + 1)) + decimalSeparator
                   + ascii(std::string_view(digits).substr(exponent + 1));
        }
    } else {
        // Exponents from -1 to -5 get leading zeros: 0.00012 has digits 12 and exponent -4, giving
        // 0,00012.
        out += u'0' + decimalSeparator + QString(-exponent - 1, u'0') + ascii(digits);
    }
    return out;
}

QString meterRecordText(const BufferMeterRow &row, const QString &decimalSeparator)
{
    return QStringLiteral("ADR(") + row.PAddress + QStringLiteral(")NUM(") + row.PNumber + QStringLiteral(")TYPE(")
           + row.PTipCH + QStringLiteral(")CONST(") + meterConstantText(row.PReductRate, decimalSeparator) + u')';
}

QByteArray meterRecordFrame(const BufferMeterRow &row, const QString &decimalSeparator)
{
    QByteArray frame;
    frame += SOH;
    frame += "W1";
    frame += STX;
    // The record is encoded to the device code page, and no check byte follows the ETX.
    frame += DeviceItems::encodeDeviceText(meterRecordText(row, decimalSeparator));
    frame += ETX;
    return frame;
}

bool isSendableText(const QString &text)
{
    for (QChar c : text)
        if (c == u'(' || c == u')' || isControl(c))
            return false;
    return DeviceItems::isDeviceEncodable(text);
}

std::optional<QString> unsendableMeterMessage(const std::vector<BufferMeterRow> &rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BufferMeterRow &row = rows[i];
        const std::pair<QString, const QString *> fields[] = {
            {ruEn(QStringLiteral("Адрес"), QStringLiteral("Address")), &row.PAddress},
            {ruEn(QStringLiteral("Номер"), QStringLiteral("Number")), &row.PNumber},
            {ruEn(QStringLiteral("Тип"), QStringLiteral("Type")), &row.PTipCH}};
        // Fields are checked in the order address, number, type, and only the first failing field
        // of the first failing row is reported.
        for (const auto &[label, value] : fields) {
            if (isSendableText(*value))
                continue;
            return ruEn(QString::fromUtf16(u"Счетчик в строке %1 (тип \"%2\", номер \"%3\", адрес \"%4\") "
                                           u"не может быть записан в прибор: поле \"%5\" содержит скобку, "
                                           u"управляющий символ или символ, которого нет в кодировке прибора.\r\n"
                                           u"Исправьте запись. В прибор ничего не передано."),
                        QStringLiteral("The meter in row %1 (type \"%2\", number \"%3\", address \"%4\") "
                                       "cannot be written to the device: field \"%5\" holds a bracket, a control "
                                       "character or a character the device's code page lacks.\r\n"
                                       "Correct the record. Nothing was sent to the device."))
                .arg(i + 1)
                .arg(shown(row.PTipCH), shown(row.PNumber), shown(row.PAddress), label);
        }
    }
    return std::nullopt;
}

bool checkMetersSendable(const std::vector<BufferMeterRow> &rows)
{
    const auto refusal = unsendableMeterMessage(rows);
    if (!refusal)
        return true;
    showMessage(*refusal, msg(Msg::ErrorCaption), PromptIcon::Error);
    return false;
}
