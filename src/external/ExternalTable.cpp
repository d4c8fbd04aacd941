/*
 * Shared helpers for the format units: mapping column kinds to SQLite declared types and back,
 * converting 8-bit text through cached per-code-page tables, day numbers and ISO date and time
 * texts, companion-file lookup, and unique column names. encode and decode send every call through
 * codecNamed, which keeps one ByteCodec per code page and thread, so its byte tables are built
 * once. The date helpers share one day count that gives 1 for 0001-01-01, and isoDate reverses
 * dayNumber.
 */
#include "external/ExternalTable.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>

namespace ext {

bool isDbase(ExtFormat f)
{
    return f == ExtFormat::Dbase3 || f == ExtFormat::Dbase4;
}

bool isParadox(ExtFormat f)
{
    return f == ExtFormat::Paradox3 || f == ExtFormat::Paradox4 || f == ExtFormat::Paradox5 || f == ExtFormat::Paradox7;
}

QString declaredType(const ExtColumn &c)
{
    switch (c.kind) {
        // A size of 0 or below gives plain TEXT, which columnFromDeclared reads back as text with
        // no limit.
        case ExtKind::Text: return c.size > 0 ? QStringLiteral("TEXT(%1)").arg(c.size) : QStringLiteral("TEXT");
        case ExtKind::Memo: return QStringLiteral("MEMO");
        case ExtKind::Short: return QStringLiteral("SMALLINT");
        case ExtKind::Integer: return QStringLiteral("INTEGER");
        case ExtKind::BigInt: return QStringLiteral("BIGINT");
        case ExtKind::Float: return QStringLiteral("REAL");
        case ExtKind::DateTime: return QStringLiteral("DATETIME");
        case ExtKind::Date: return QStringLiteral("DATE");
        case ExtKind::Time: return QStringLiteral("TIME");
        case ExtKind::Boolean: return QStringLiteral("BOOLEAN");
        case ExtKind::Binary: return QStringLiteral("BLOB");
    }
    // Reached only for a kind value outside the listed ones.
    return QStringLiteral("TEXT");
}

ExtColumn columnFromDeclared(const QString &name, const QString &declared)
{
    ExtColumn c;
    c.name = name;
    // The tests run in order and the first match wins, so SMALLINT and BIGINT are checked before
    // the general INT test, which would take them. "smallint" gives Short. "unsigned big int"
    // gives Integer, since it does not start with BIGINT. "varchar(20)" gives Text of size 20. An
    // unknown type gives Text with no size.
    const QString t = declared.toUpper().trimmed();
    static const QRegularExpression sized(QStringLiteral("\\(\\s*(\\d+)"));
    if (t.startsWith(QLatin1String("SMALLINT")) || t == QLatin1String("SHORT"))
        c.kind = ExtKind::Short;
    else if (t.startsWith(QLatin1String("BIGINT")))
        c.kind = ExtKind::BigInt;
    else if (t.contains(QLatin1String("INT")))
        c.kind = ExtKind::Integer;
    else if (t.contains(QLatin1String("CHAR")) || t.startsWith(QLatin1String("TEXT"))
             || t.contains(QLatin1String("CLOB"))) {
        c.kind = ExtKind::Text;
        // The first number after an opening parenthesis becomes the size; a type without one gets
        // 0, which means no limit.
        const auto m = sized.match(t);
        c.size = m.hasMatch() ? m.captured(1).toInt() : 0;
    } else if (t == QLatin1String("MEMO"))
        c.kind = ExtKind::Memo;
    else if (t.startsWith(QLatin1String("DATETIME")) || t.startsWith(QLatin1String("TIMESTAMP")))
        c.kind = ExtKind::DateTime;
    else if (t == QLatin1String("DATE"))
        c.kind = ExtKind::Date;
    else if (t == QLatin1String("TIME"))
        c.kind = ExtKind::Time;
    else if (t.startsWith(QLatin1String("BOOL")))
        c.kind = ExtKind::Boolean;
    else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
             || t.startsWith(QLatin1String("NUMERIC")) || t.startsWith(QLatin1String("DECIMAL")))
        c.kind = ExtKind::Float;
    else if (t.contains(QLatin1String("BLOB")))
        c.kind = ExtKind::Binary;
    else
        c.kind = ExtKind::Text;
    return c;
}

namespace {

// A single-byte code page as two tables, built once from Qt's converter: the formats
// convert millions of short texts, and a converter looked up by name for each costs
// more than the rest of the row.
class ByteCodec {
public:
    // An empty name or "UTF-8" bypasses the tables; otherwise each of the 256 bytes is decoded
    // alone.
    explicit ByteCodec(const QByteArray &name) : utf8_(name.isEmpty() || name == "UTF-8")
    {
        if (utf8_)
            return;
        QStringDecoder decoder(name.constData());
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            // An unknown code page name maps each byte to the code point of the same value.
            QString one = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString(QChar(b));
            // Resetting after each byte keeps a byte that starts a multi-byte sequence from
            // leaving state behind for the next byte.
            decoder.resetState();
            // A byte that does not decode to exactly one UTF-16 unit reads as U+FFFD.
            toUnicode_[b] = one.size() == 1 ? one.at(0).unicode() : char16_t(0xFFFD);
            // Where several bytes decode to the same character, the lowest byte is kept for
            // encoding.
            if (one.size() == 1 && !fromUnicode_.contains(toUnicode_[b]))
                fromUnicode_.insert(toUnicode_[b], uchar(b));
        }
    }

    QString decode(const char *data, qsizetype size) const
    {
        if (utf8_)
            return QString::fromUtf8(data, size);
        // Each byte becomes one character, so the output length equals the input size.
        QString out(size, Qt::Uninitialized);
        QChar *p = out.data();
        for (qsizetype i = 0; i < size; ++i)
            p[i] = QChar(toUnicode_[uchar(data[i])]);
        return out;
    }

    QByteArray encode(const QString &text) const
    {
        if (utf8_)
            return text.toUtf8();
        // Each UTF-16 unit becomes one byte. Units below 0x80 pass through unchanged and others go
        // through the table; a character with no byte becomes '?', and so does each half of a
        // surrogate pair.
        QByteArray out(text.size(), Qt::Uninitialized);
        char *p = out.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            p[i] = c < 0x80 ? char(c) : char(fromUnicode_.value(c, uchar('?')));
        }
        return out;
    }

private:
    bool utf8_;
    char16_t toUnicode_[256] = {};
    QHash<char16_t, uchar> fromUnicode_;
};

const ByteCodec &codecNamed(const QByteArray &name)
{
    // The cache is per thread, so no locking is needed. Entries are never removed, so a returned
    // reference stays valid for the thread's life. The shared pointers keep each codec at a fixed
    // address when the hash grows.
    thread_local QHash<QByteArray, std::shared_ptr<ByteCodec>> cache;
    thread_local QByteArray lastName;
    thread_local const ByteCodec *last = nullptr;
    // Consecutive calls for the same code page are answered here without a hash lookup.
    if (last && name == lastName)
        return *last;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, std::make_shared<ByteCodec>(name));
    lastName = name;
    last = it->get();
    return *last;
}

}  // namespace

QByteArray encode(const QString &text, const QByteArray &codec)
{
    return codecNamed(codec).encode(text);
}

QString decode(const char *data, qsizetype size, const QByteArray &codec)
{
    return codecNamed(codec).decode(data, size);
}

qint64 dayNumber(int year, int month, int day)
{
    // base is the Julian day just before 0001-01-01, so that date gives 1 and the next day gives
    // 2.
    static const qint64 base = QDate(1, 1, 1).toJulianDay() - 1;
    return QDate(year, month, day).toJulianDay() - base;
}

bool parseIsoDateTime(const QString &text, int *year, int *month, int *day, int *msOfDay)
{
    // The date is required. The time, its seconds and a 1–3 digit fraction are optional, with a
    // space or "T" before the time. Absent parts read as 0.
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    const auto m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    *year = m.captured(1).toInt();
    *month = m.captured(2).toInt();
    *day = m.captured(3).toInt();
    // Example: 01:02:03.5 gives ((1*60+2)*60+3)*1000+500 = 3723500 in msOfDay.
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    // The fraction is padded on the right to milliseconds: ".5" gives 500, ".05" gives 50.
    const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
    // Rejects impossible calendar dates, hours above 23, and minutes or seconds above 59. year,
    // month and day have already been written even when this returns false.
    if (!QDate::isValid(*year, *month, *day) || h > 23 || mi > 59 || s > 59)
        return false;
    *msOfDay = ((h * 60 + mi) * 60 + s) * 1000 + ms;
    return true;
}

QString isoDate(qint64 dayNo)
{
    static const qint64 base = QDate(1, 1, 1).toJulianDay() - 1;
    return QDate::fromJulianDay(dayNo + base).toString(QStringLiteral("yyyy-MM-dd"));
}

QString isoTime(qint64 msOfDay)
{
    // Milliseconds are dropped: 3723500 gives "01:02:03".
    const qint64 s = msOfDay / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString isoDateTime(qint64 dayNo, qint64 msOfDay)
{
    return isoDate(dayNo) + QLatin1Char(' ') + isoTime(msOfDay);
}

QString companionFile(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    const QString wanted = info.completeBaseName() + QLatin1Char('.') + suffix;
    // Listing the folder lets "T.DB" find "t.MB" on a case-sensitive file system. The first
    // case-insensitive match in listing order wins.
    const QStringList entries = info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.dir().filePath(e);
    return {};
}

QStringList uniqueNames(const QStringList &names, int maxBytes, const QByteArray &codec)
{
    // A room of 0 or below means no byte limit. Otherwise characters are chopped from the end
    // until the encoded text fits, measured in windows-1251 when no codec is given.
    auto cut = [&](const QString &name, int room) {
        QString n = name;
        if (room <= 0)
            return n;
        while (!n.isEmpty() && encode(n, codec.isEmpty() ? QByteArray("windows-1251") : codec).size() > room)
            n.chop(1);
        return n;
    };
    QStringList out;
    QSet<QString> taken;
    for (const QString &original : names) {
        // An empty name becomes "F" before cutting and deduplication.
        QString base = original.isEmpty() ? QStringLiteral("F") : original;
        QString name = cut(base, maxBytes);
        // Each retry cuts the base shorter by the suffix's length, so base plus suffix still fits.
        // With maxBytes 10, "abcdefghijxx" after "ABCDEFGHIJ" becomes "abcdefgh_2".
        for (int n = 2; taken.contains(name.toLower()); ++n) {
            const QString suffix = QStringLiteral("_%1").arg(n);
            name = cut(base, maxBytes > 0 ? maxBytes - int(suffix.size()) : 0) + suffix;
        }
        taken.insert(name.toLower());
        out.append(name);
    }
    return out;
}

}  // namespace ext
