/*
 * Converts between Qt strings and the device's CP1251 bytes, cuts device text into records, loads
 * a base file into a DeviceBase and lays records out into data blocks. fromText drops comments and
 * line breaks and joins the kept lines into one CP1251 text. parseUnits then scans that text for
 * NAME(value) items from left to right and closes a record at each CONST, Q_MINUS or WKPHASE item.
 * layoutBlocks takes those records in base order and packs or cuts them as BlockLayout says.
 */
#include "DeviceBase.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace emu {

std::optional<QByteArray> toDeviceText(const QString &text)
{
    // The encoder reports a character that has no CP1251 form through hasError, and the partial
    // output is then thrown away, so no lossy text reaches the caller.
    QStringEncoder enc("windows-1251");
    QByteArray out = enc.encode(text);
    if (enc.hasError())
        return std::nullopt;
    return out;
}

QString fromDeviceText(const QByteArray &bytes)
{
    return QStringDecoder("windows-1251").decode(bytes);
}

static bool isClosingName(QByteArrayView name)
{
    for (const char *c : closingNames)
        if (name == c)
            return true;
    return false;
}

// Splits text into units; on failure says why and at which byte offset.
static std::optional<QList<BaseUnit>> parseUnits(const QByteArray &text, QString *error, qsizetype *errorAt)
{
    QList<BaseUnit> units;
    qsizetype unitStart = 0;
    qsizetype pos = 0;
    // Stores where and why scanning stopped. Returning its nullopt lets each error path leave the
    // function in one statement.
    auto fail = [&](qsizetype at, const QString &why) {
        *errorAt = at;
        *error = why;
        return std::nullopt;
    };
    while (pos < text.size()) {
        // Both searches start at pos, so a ')' that comes before the next '(' belongs to no item
        // and is refused.
        const qsizetype open = text.indexOf('(', pos);
        const qsizetype strayClose = text.indexOf(')', pos);
        if (open < 0)
            return fail(pos, QStringLiteral("text after the last item: \"%1\"").arg(fromDeviceText(text.mid(pos))));
        if (strayClose >= 0 && strayClose < open)
            return fail(pos, QStringLiteral("\")\" outside an item: \"%1\"")
                                 .arg(fromDeviceText(text.mid(pos, strayClose - pos + 1))));
        // A '(' right at pos means the name is empty.
        if (open == pos)
            return fail(pos, QStringLiteral("an item without a name before \"(\""));
        const QByteArray name = text.mid(pos, open - pos);
        // The value runs to the first ')', so a value cannot hold ')'. A '(' inside it is taken as
        // part of the value.
        const qsizetype close = text.indexOf(')', open + 1);
        if (close < 0)
            return fail(pos, QStringLiteral("item %1 has no closing \")\"").arg(fromDeviceText(name)));
        pos = close + 1;
        // A non-closing item just stays in the pending record. Only a closing item cuts the record
        // off at pos.
        if (isClosingName(name)) {
            BaseUnit u;
            u.text = text.mid(unitStart, pos - unitStart);
            u.closingName = name;
            // open - name.size() is where the name starts, and subtracting unitStart makes it
            // relative to the record. Example: in "ADR(a)CONST(5)" the CONST name starts at 6 and
            // its '(' is at 11, so closingAt = 11 - 5 - 0 = 6.
            u.closingAt = open - name.size() - unitStart;
            units.append(u);
            unitStart = pos;
        }
    }
    // Items after the last closing item form no record, and the error points at where that tail
    // begins. An empty text passes and yields no units.
    if (unitStart < text.size())
        return fail(unitStart, QStringLiteral("the last record has no closing item (CONST, Q_MINUS or WKPHASE)"));
    return units;
}

std::optional<QList<BaseUnit>> DeviceBase::unitsOf(const QByteArray &text, QString *error)
{
    // Only fromText needs the offset, to find line numbers, so it is dropped here.
    qsizetype at = 0;
    return parseUnits(text, error, &at);
}

std::optional<DeviceBase> DeviceBase::fromText(const QString &text, BaseError *error)
{
    QByteArray joined;                        // the device text, CP1251
    QList<std::pair<qsizetype, int>> starts;  // offset in joined where each kept line starts
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);  // editors' BOM
    for (int i = 0; i < lines.size(); ++i) {
        // trimmed also removes a trailing CR, so files with CR LF line ends read the same.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto bytes = toDeviceText(line);
        if (!bytes) {
            *error = {i + 1, QStringLiteral("a character that the device's code page (CP1251) cannot carry")};
            return std::nullopt;
        }
        // Maps an offset in joined back to its 1-based file line. Lines skipped as blank or
        // comment get no entry.
        starts.append({joined.size(), i + 1});
        joined += *bytes;
    }
    QString why;
    qsizetype at = 0;
    const auto units = parseUnits(joined, &why, &at);
    if (!units) {
        int line = starts.isEmpty() ? 1 : starts.first().second;
        for (const auto &[offset, n] : starts)
            if (offset <= at)
                line = n;
        *error = {line, why};
        return std::nullopt;
    }
    DeviceBase base;
    base.units_ = *units;
    return base;
}

int DeviceBase::meterCount() const
{
    // Counts only records closed by CONST; results and profile slices are not counted.
    int n = 0;
    for (const auto &u : units_)
        if (u.isMeter())
            ++n;
    return n;
}

// Only units marked written appear. Each is decoded back from CP1251 and put on its own line, a
// form that fromText can read again.
QString DeviceBase::writtenAsText() const
{
    QString out;
    for (const auto &u : units_)
        if (u.written)
            out += fromDeviceText(u.text) + QLatin1Char('\n');
    return out;
}

QString DeviceBase::asText() const
{
    QString out;
    for (const auto &u : units_)
        out += fromDeviceText(u.text) + QLatin1Char('\n');
    return out;
}

// With crlf, the CR LF is added after the closing item, so it travels in the block that ends the
// record.
static QByteArray unitText(const BaseUnit &u, bool crlf)
{
    return crlf ? u.text + "\r\n" : u.text;
}

QList<QByteArray> layoutBlocks(const QList<BaseUnit> &units, const BlockLayout &layout)
{
    // A block size below 1 is treated as 1, so cutting never works with a zero size.
    const qsizetype size = std::max(1, layout.blockSize);
    QList<QByteArray> blocks;
    QByteArray current;
    QByteArray currentKind;
    // Closes the block being filled. An empty block is never emitted.
    auto flush = [&] {
        if (!current.isEmpty())
            blocks.append(current);
        current.clear();
    };
    for (const auto &u : units) {
        const QByteArray text = unitText(u, layout.crlf);
        // An empty block accepts any kind of record. Otherwise only records with the same closing
        // name share a block.
        const bool sameKind = current.isEmpty() || currentKind == u.closingName;
        // Packing adds only whole records. A record that does not fit the room left starts a fresh
        // block.
        if (layout.pack && sameKind && current.size() + text.size() <= size) {
            current += text;
            currentKind = u.closingName;
            continue;
        }
        flush();
        // Cut the record into blocks; the last one holds the whole closing item.
        qsizetype pos = 0;
        // Example: with blockSize 10 and "NUM(12)CONST(5)" (closingAt 7), the first cut is min(10,
        // 7) = 7, which gives "NUM(12)". The remaining 8 bytes fit, so "CONST(5)" is left as the
        // start of the next block.
        while (text.size() - pos > size) {
            qsizetype cut = pos + size;
            if (!layout.splitAnywhere)
                cut = std::min(cut, u.closingAt);
            // Once pos reaches closingAt, or when closingAt is 0, the rest stays together even if
            // it is longer than blockSize.
            if (cut <= pos)
                break;  // the closing item alone is longer than a block
            blocks.append(text.mid(pos, cut - pos));
            pos = cut;
        }
        // The tail holds the closing item. It stays open so that, when packing, later records of
        // the same kind may join it.
        current = text.mid(pos);
        currentKind = u.closingName;
        if (!layout.pack)
            flush();
    }
    // Emits the last open block.
    flush();
    return blocks;
}

}  // namespace emu
