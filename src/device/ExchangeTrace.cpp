/*
 * Writes one line per chunk sent or received to a trace file named by an environment variable.
 * Each line holds a timestamp, the direction, the bytes in hex and a readable form in which
 * control codes appear by name, other low codes in hex and the rest as CP1251 text. Without the
 * variable or an openable file no trace object is made, and an unopened one writes nothing.
 */
#include "device/ExchangeTrace.h"

#include <QFile>
#include <QStringDecoder>

namespace {

const char *controlName(unsigned char c)
{
    switch (c) {
        case 0x01: return "SOH";
        case 0x02: return "STX";
        case 0x03: return "ETX";
        case 0x04: return "EOT";
        case 0x06: return "ACK";
        case 0x0A: return "LF";
        case 0x0D: return "CR";
        case 0x15: return "NAK";
        default: return nullptr;
    }
}

QString hexByte(unsigned char c)
{
    return QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString readableBytes(QByteArrayView bytes)
{
    QStringDecoder cp1251("windows-1251");
    QString out;
    // The byte after ETX or EOT is the block check, shown in hex even when it is printable, so it
    // is not read as part of the text.
    bool checkByteNext = false;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (checkByteNext) {
            out += QLatin1Char('<') + hexByte(c) + QLatin1Char('>');
            checkByteNext = false;
        } else if (const char *name = controlName(c)) {
            out += QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>');
            checkByteNext = c == 0x03 || c == 0x04;
        } else if (c < 0x20 || c == 0x7F) {
            out += QLatin1Char('<') + hexByte(c) + QLatin1Char('>');
        } else {
            // Each byte is decoded alone; CP1251 has one byte per character, so no character is
            // split.
            out += cp1251(QByteArrayView(&ch, 1));
        }
    }
    return out;
}

std::unique_ptr<ExchangeTrace> ExchangeTrace::fromEnvironment()
{
    const QString path = qEnvironmentVariable("RT519_TRACE");
    if (path.isEmpty())
        return nullptr;
    auto trace = std::make_unique<ExchangeTrace>(path);
    if (!trace->isOpen())
        return nullptr;
    return trace;
}

ExchangeTrace::ExchangeTrace(const QString &path) : file_(std::make_unique<QFile>(path))
{
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qWarning("RT519_TRACE: cannot write %s: %s", qPrintable(path), qPrintable(file_->errorString()));
        // A null file marks the trace as closed: fromEnvironment then returns no trace and
        // writeLine does nothing.
        file_.reset();
    }
}

ExchangeTrace::~ExchangeTrace() = default;

bool ExchangeTrace::isOpen() const
{
    return file_ != nullptr;
}

QString ExchangeTrace::formatLine(const QDateTime &when, Direction direction, QByteArrayView bytes)
{
    QString hex;
    hex.reserve(bytes.size() * 3);
    for (char c : bytes) {
        if (!hex.isEmpty())
            hex += QLatin1Char(' ');
        hex += hexByte(static_cast<unsigned char>(c));
    }
    // For example, a lone ACK sent to the device gives the time, "PC→ ", then "06" and "<ACK>".
    const QString tag = direction == Direction::ToDevice ? QStringLiteral("PC→ ") : QStringLiteral("←DEV");
    return QStringLiteral("%1 %2  %3   %4")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), tag, hex, readableBytes(bytes));
}

void ExchangeTrace::record(Direction direction, QByteArrayView bytes)
{
    writeLine(formatLine(QDateTime::currentDateTime(), direction, bytes));
}

void ExchangeTrace::note(const QString &text)
{
    writeLine(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
              + QStringLiteral(" ----  ") + text);
}

void ExchangeTrace::writeLine(const QString &line)
{
    if (!file_)
        return;
    file_->write((line + QLatin1Char('\n')).toUtf8());
    // Each line is written and flushed at once rather than buffered until the file closes.
    file_->flush();  // a crash or a pulled cable must not lose the last lines
}
