#include "JetFile.h"

#include <QDateTime>
#include <QFile>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <array>

namespace {

// Where Jet 3 and Jet 4 (which ACE files share) put things.
struct Layout {
    bool jet3;
    int page;        // page size
    int rowCount;    // data page: the row count, the row offsets after it
    int tabRows;     // table definition: rows, then columns, indexes, maps, entries
    int tabColumns;  // the column count (the variable column count just before)
    int tabUsageMap;
    int tabColumnsStart;  // the column entries
    int entrySize;
};

const Layout kJet3{true, 2048, 8, 12, 25, 35, 43, 18};
const Layout kJet4{false, 4096, 12, 16, 45, 55, 63, 25};

constexpr int kMapPage = 1;      // the catalog's usage maps
constexpr int kCatalogPage = 2;  // where readers look for MSysObjects
constexpr int kCatalogData = 3;
constexpr int kInlineMapBytes = 64;  // an inline map names this many pages times 8
constexpr int kMostRowsOnPage = 255;

void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}
void add16(QByteArray &b, quint16 v)
{
    b.append(2, '\0');
    put16(b, int(b.size()) - 2, v);
}

QByteArray ucs2(const QString &s)
{
    QByteArray out;
    for (QChar c : s)
        add16(out, c.unicode());
    return out;
}

// Texts as the file keeps them: for Jet 3 in the Windows code page (1251), after that
// UCS-2, or where every character fits a byte and `compress` asks, Access's compressed form.
QByteArray text(const Layout &l, const QString &s, bool compress = false)
{
    if (l.jet3)
        return QStringEncoder("windows-1251").encode(s);
    const bool fits = std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 0xFF; });
    if (!compress || !fits || s.isEmpty())
        return ucs2(s);
    QByteArray out("\xff\xfe", 2);
    for (QChar c : s)
        out.append(char(c.unicode()));
    return out;
}

// A count or an offset of a row: a byte in Jet 3, two bytes after.
void addSmall(const Layout &l, QByteArray &b, int v)
{
    if (l.jet3)
        b.append(char(v));
    else
        add16(b, quint16(v));
}

// The stored double of a moment: days from 1899-12-30, and before that day the time of
// day counted away from it (1899-12-29 06:00 is -1.25).
double accessDays(const QDateTime &at)
{
    const double days = double(QDate(1899, 12, 30).daysTo(at.date()));
    const double time = at.time().msecsSinceStartOfDay() / 86400000.0;
    return days < 0 ? days - time : days + time;
}

bool isFixed(JetType t)
{
    return t != JetType::Text && t != JetType::Ole;
}

int fixedSize(JetType t)
{
    switch (t) {
        case JetType::Byte: return 1;
        case JetType::Short: return 2;
        case JetType::Long:
        case JetType::Single: return 4;
        case JetType::Double:
        case JetType::DateTime: return 8;
        default: return 0;  // a boolean lives in the null mask
    }
}

// The header page: the version (0 Jet 3, 1 Jet 4, 2 ACE of Access 2007) and a header area
// that is all zero but for Jet 3's code page, masked with the RC4 stream of the
// well-known key as Access stores it.
QByteArray headerPage(JetVersion version, const Layout &l, quint16 codePage)
{
    QByteArray page(l.page, '\0');
    page[1] = 1;
    page.replace(4, 15, version == JetVersion::Ace ? "Standard ACE DB" : "Standard Jet DB");
    page[0x14] = char(version == JetVersion::Jet3 ? 0 : version == JetVersion::Jet4 ? 1 : 2);
    if (l.jet3)
        put16(page, 0x3C, codePage);
    const std::array<quint8, 4> key = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<quint8, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < (l.jet3 ? 126 : 128); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        page[0x18 + n] = char(quint8(page[0x18 + n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return page;
}

// A data page of rows packed from the page end; `owner` is the table definition page.
bool dataPage(const Layout &l, quint32 owner, const QList<QByteArray> &rows, QByteArray *page)
{
    if (rows.size() > kMostRowsOnPage)
        return false;
    *page = QByteArray(l.page, '\0');
    (*page)[0] = 1;
    (*page)[1] = 1;
    put32(*page, 4, owner);
    put16(*page, l.rowCount, quint16(rows.size()));
    const int offsets = l.rowCount + 2;
    int end = l.page;
    for (int i = 0; i < rows.size(); ++i) {
        const int start = end - int(rows[i].size());
        if (start < offsets + 2 * (i + 1))
            return false;
        page->replace(start, rows[i].size(), rows[i]);
        put16(*page, offsets + 2 * i, quint16(start));
        end = start;
    }
    put16(*page, 2, quint16(end - offsets - 2 * rows.size()));
    return true;
}

// Jet 3 keeps offsets in a byte: a row past 256 bytes lists, for each 256 bytes of its
// values, the first variable column (or the end) at or past that mark. Its length counts
// these bytes too, and where that adds one mark more than the values need, Access writes
// a last dummy byte that readers skip. Empty when the jumps cannot be laid out.
QByteArray jumps(const QList<int> &offsets, int dataEnd, int fixedTail)
{
    const int needed = dataEnd / 256;
    for (int count = needed; count <= needed + 1; ++count) {
        const int length = dataEnd + fixedTail + count;
        if ((length - 1) / 256 != count)
            continue;
        QByteArray out;
        for (int mark = count - 1; mark >= 0; --mark) {  // the first mark sits last, before the count
            if (mark >= needed) {
                out.append(char(0xFF));
                continue;
            }
            int column = 0;
            while (offsets[column] < (mark + 1) * 256)
                ++column;
            out.append(char(column));
        }
        return out;
    }
    return {};
}

// A row: column count, fixed values, texts, their offsets backwards (the end first), for
// Jet 3 its jumps, the count of variable columns and the null mask (bit set: a value; for
// a boolean: true). Empty when the row cannot be stored.
QByteArray packRow(const Layout &l, const QList<JetColumn> &columns, const QVariantList &values, bool compress)
{
    QByteArray row;
    addSmall(l, row, int(columns.size()));
    QByteArray nulls((columns.size() + 7) / 8, '\0');
    QList<int> offsets;
    for (int pass = 0; pass < 2; ++pass) {  // fixed columns first, then texts
        for (int c = 0; c < columns.size(); ++c) {
            const JetType t = columns[c].type;
            if (isFixed(t) != (pass == 0))
                continue;
            QVariant v = c < values.size() ? values[c] : QVariant();
            if (t == JetType::Ole)
                v = QVariant();
            const bool present = t == JetType::Boolean ? v.toBool() : !v.isNull();
            if (present)
                nulls[c / 8] = char(quint8(nulls[c / 8]) | (1 << (c % 8)));
            if (!isFixed(t)) {
                offsets.append(int(row.size()));
                if (!v.isNull())
                    row.append(text(l, v.toString(), compress));
                continue;
            }
            QByteArray field(fixedSize(t), '\0');
            if (!v.isNull()) {
                if (t == JetType::Byte)
                    field[0] = char(quint8(v.toInt()));
                else if (t == JetType::Short)
                    qToLittleEndian(qint16(v.toInt()), field.data());
                else if (t == JetType::Long)
                    qToLittleEndian(qint32(v.toLongLong()), field.data());
                else if (t == JetType::Single)
                    qToLittleEndian(v.toFloat(), field.data());
                else if (t == JetType::Double)
                    qToLittleEndian(v.toDouble(), field.data());
                else if (t == JetType::DateTime)
                    qToLittleEndian(v.typeId() == QMetaType::Double ? v.toDouble() : accessDays(v.toDateTime()),
                                    field.data());
            }
            row.append(field);
        }
    }
    const int dataEnd = int(row.size());
    offsets.append(dataEnd);
    QByteArray tail;
    if (l.jet3 && dataEnd + int(offsets.size()) + 1 + int(nulls.size()) > 256) {
        tail = jumps(offsets, dataEnd, int(offsets.size()) + 1 + int(nulls.size()));
        if (tail.isEmpty())
            return {};
    }
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        addSmall(l, row, offsets[i] & (l.jet3 ? 0xFF : 0xFFFF));
    row += tail;
    addSmall(l, row, int(offsets.size()) - 1);
    row += nulls;
    return row.size() > l.page - l.rowCount - 4 ? QByteArray() : row;
}

// `maps`: the page holding the table's usage map (row 0) and free-space map (row 1).
QByteArray tableDefinition(const Layout &l, const QList<JetColumn> &columns, qint64 rowCount, bool system, int maps)
{
    QByteArray d(l.tabColumnsStart, '\0');
    d[0] = 2;
    d[1] = 1;
    d[2] = 'V';
    d[3] = 'C';
    put32(d, l.tabRows, quint32(rowCount));
    d[l.jet3 ? 20 : 40] = char(system ? 0x53 : 0x4E);
    int varCount = 0;
    for (const JetColumn &c : columns)
        varCount += isFixed(c.type) ? 0 : 1;
    put16(d, l.tabColumns - 2, quint16(varCount));
    put16(d, l.tabColumns, quint16(columns.size()));
    put32(d, l.tabUsageMap, quint32(maps) << 8);          // pages in use
    put32(d, l.tabUsageMap + 4, quint32(maps) << 8 | 1);  // pages with free space
    int fixedAt = 0, varNo = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const JetType t = columns[i].type;
        const int size = t == JetType::Text      ? (l.jet3 ? 1 : 2) * columns[i].chars
                         : t == JetType::Boolean ? 1
                                                 : fixedSize(t);
        // fixed, may be null, numbered by Access
        const char flags = char((isFixed(t) ? 0x03 : 0x02) | (columns[i].autoNumber ? 0x04 : 0));
        QByteArray e(l.entrySize, '\0');
        e[0] = char(t);
        if (l.jet3) {
            e[1] = char(i);
            put16(e, 3, quint16(isFixed(t) ? 0 : varNo++));
            put16(e, 5, quint16(i));
            e[13] = flags;
            put16(e, 14, quint16(fixedAt));
            put16(e, 16, quint16(size));
        } else {
            put16(e, 5, quint16(i));
            put16(e, 7, quint16(isFixed(t) ? 0 : varNo++));
            put16(e, 9, quint16(i));
            if (t == JetType::Text)
                put16(e, 11, 0x0409);
            e[15] = flags;
            put16(e, 21, quint16(fixedAt));
            put16(e, 23, quint16(size));
        }
        fixedAt += fixedSize(t);
        d.append(e);
    }
    for (const JetColumn &c : columns) {
        const QByteArray name = text(l, c.name);
        addSmall(l, d, int(name.size()));
        d.append(name);
    }
    put32(d, 8, quint32(d.size()));
    d.resize(l.page, '\0');
    return d;
}

// An inline usage map (type 0): its first page, then one bit per page from there.
QByteArray inlineMap(quint32 first, qint64 count)
{
    QByteArray map(5 + kInlineMapBytes, '\0');
    put32(map, 1, first);
    for (qint64 i = 0; i < count; ++i)
        map[5 + int(i / 8)] = char(quint8(map[5 + int(i / 8)]) | (1 << (i % 8)));
    return map;
}

// Writes the pages in order and goes back to fill the few whose contents are known
// only at the end (a table's definition and maps, the catalog).
class PageWriter {
public:
    PageWriter(const Layout &l, const QString &path) : l_(l), file_(path) {}
    bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    quint32 count() const { return count_; }
    quint32 add(const QByteArray &page)
    {
        ok_ = ok_ && file_.write(page) == page.size();
        return count_++;
    }
    quint32 reserve() { return add(QByteArray(l_.page, '\0')); }
    void fill(quint32 at, const QByteArray &page)
    {
        const qint64 end = file_.pos();
        ok_ = ok_ && file_.seek(qint64(at) * l_.page) && file_.write(page) == page.size() && file_.seek(end);
    }
    bool finish()
    {
        ok_ = ok_ && file_.flush();
        file_.close();
        return ok_;
    }

private:
    const Layout &l_;
    QFile file_;
    quint32 count_ = 0;
    bool ok_ = true;
};

// A table's rows onto data pages as they come; then its maps, and its definition.
bool writeTable(PageWriter &out, const Layout &l, const QList<JetColumn> &columns, const JetRowSource &source,
                bool system, bool compress, quint32 *definition)
{
    *definition = out.reserve();
    const quint32 maps = out.reserve();
    const quint32 first = out.count();
    QList<QByteArray> pending;
    int room = 0;
    qint64 rows = 0;
    QByteArray page;
    const auto flush = [&] {
        if (pending.isEmpty())
            return true;
        if (!dataPage(l, *definition, pending, &page))
            return false;
        out.add(page);
        pending.clear();
        return true;
    };
    QVariantList values;
    while (source && source(values)) {
        const QByteArray row = packRow(l, columns, values, compress);
        if (row.isEmpty())
            return false;
        if (pending.isEmpty() || row.size() + 2 > room || pending.size() == kMostRowsOnPage) {
            if (!flush())
                return false;
            room = l.page - l.rowCount - 2;
        }
        pending.append(row);
        room -= int(row.size()) + 2;
        ++rows;
        values.clear();
    }
    if (!flush())
        return false;
    const qint64 pages = out.count() - first;
    QByteArray used;
    if (pages <= kInlineMapBytes * 8) {
        used = inlineMap(first, pages);
    } else {
        // A reference map: entry k names the bitmap page of the pages k*B to (k+1)*B - 1.
        const quint32 span = quint32(l.page - 4) * 8, last = out.count() - 1;
        used = QByteArray(1 + 4 * int(last / span + 1), '\0');
        used[0] = 1;
        for (quint32 k = first / span; k <= last / span; ++k) {
            QByteArray bitmap(l.page, '\0');
            bitmap[0] = 5;
            bitmap[1] = 1;
            for (quint32 p = std::max(first, k * span); p <= std::min(last, (k + 1) * span - 1); ++p)
                bitmap[4 + int((p - k * span) / 8)] =
                    char(quint8(bitmap[4 + int((p - k * span) / 8)]) | (1 << (p % 8)));
            put32(used, 1 + 4 * int(k), out.add(bitmap));
        }
    }
    if (!dataPage(l, 0, {used, inlineMap(0, 0)}, &page))
        return false;
    out.fill(maps, page);
    out.fill(*definition, tableDefinition(l, columns, rows, system, int(maps)));
    return true;
}

}  // namespace

void JetFile::addTable(const QString &name, const QList<JetColumn> &columns, const QList<QVariantList> &rows,
                       quint32 flags)
{
    addTableFrom(
        name, columns,
        [rows, at = qsizetype(0)](QVariantList &row) mutable {
            if (at == rows.size())
                return false;
            row = rows[at++];
            return true;
        },
        flags);
}

void JetFile::addTableFrom(const QString &name, const QList<JetColumn> &columns, JetRowSource source, quint32 flags)
{
    tables_.append({name, columns, std::move(source), flags});
}

bool JetFile::save(const QString &path) const
{
    const Layout &l = version_ == JetVersion::Jet3 ? kJet3 : kJet4;
    const QList<JetColumn> catalogColumns = {{QStringLiteral("Id"), JetType::Long},
                                             {QStringLiteral("Name"), JetType::Text, 255},
                                             {QStringLiteral("Type"), JetType::Short},
                                             {QStringLiteral("Flags"), JetType::Long},
                                             {QStringLiteral("LvProp"), JetType::Ole}};
    // Pages: header, the catalog's maps, definition and data (filled last), then each
    // table's definition, maps and data pages.
    PageWriter out(l, path);
    if (!out.open())
        return false;
    out.add(headerPage(version_, l, codePage_));
    out.reserve();
    out.reserve();
    out.reserve();
    QList<QByteArray> catalogRows;
    for (const Table &table : tables_) {
        quint32 definition = 0;
        if (!writeTable(out, l, table.columns, table.rows, false, compressed_, &definition))
            return false;
        catalogRows.append(packRow(l, catalogColumns, {definition, table.name, 1, qint64(qint32(table.flags))}, false));
    }
    QByteArray page;
    if (catalogRows.contains(QByteArray()) || !dataPage(l, 0, {inlineMap(kCatalogData, 1), inlineMap(0, 0)}, &page))
        return false;
    out.fill(kMapPage, page);
    out.fill(kCatalogPage, tableDefinition(l, catalogColumns, catalogRows.size(), true, kMapPage));
    if (!dataPage(l, kCatalogPage, catalogRows, &page))
        return false;
    out.fill(kCatalogData, page);
    return out.finish();
}
