#include "JetFile.h"

#include <QDateTime>
#include <QFile>
#include <QStringEncoder>
#include <QtEndian>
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

constexpr int kMapPage = 1;
constexpr int kCatalogPage = 2;  // where readers look for MSysObjects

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

// Texts as the file keeps them: UCS-2, or for Jet 3 the code page of the header (1251).
QByteArray text(const Layout &l, const QString &s)
{
    return l.jet3 ? QByteArray(QStringEncoder("windows-1251").encode(s)) : ucs2(s);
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
    return t != JetType::Text && t != JetType::Binary;
}

int fixedSize(JetType t)
{
    switch (t) {
        case JetType::Short: return 2;
        case JetType::Long: return 4;
        case JetType::Double:
        case JetType::DateTime: return 8;
        default: return 0;  // a boolean lives in the null mask
    }
}

// The header page: the version (0 Jet 3, 1 Jet 4, 2 ACE of Access 2007) and a header area
// that is all zero but for Jet 3's code page, masked with the RC4 stream of the
// well-known key as Access stores it.
QByteArray headerPage(JetVersion version, const Layout &l)
{
    QByteArray page(l.page, '\0');
    page[1] = 1;
    page.replace(4, 15, version == JetVersion::Ace ? "Standard ACE DB" : "Standard Jet DB");
    page[0x14] = char(version == JetVersion::Jet3 ? 0 : version == JetVersion::Jet4 ? 1 : 2);
    if (l.jet3)
        put16(page, 0x3C, 1251);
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

// A row: column count, fixed values, texts, their offsets backwards, the count of
// variable columns and the null mask (bit set: a value; for a boolean: true). A Jet 3 row
// is kept under 256 bytes here, so that it needs no table of offset jumps.
QByteArray packRow(const Layout &l, const QList<JetColumn> &columns, const QVariantList &values)
{
    QByteArray row;
    addSmall(l, row, int(columns.size()));
    QByteArray nulls((columns.size() + 7) / 8, '\0');
    QList<quint16> offsets;
    for (int pass = 0; pass < 2; ++pass) {  // fixed columns first, then texts
        for (int c = 0; c < columns.size(); ++c) {
            const JetType t = columns[c].type;
            if (isFixed(t) != (pass == 0))
                continue;
            const QVariant v = c < values.size() ? values[c] : QVariant();
            const bool present = t == JetType::Boolean ? v.toBool() : !v.isNull();
            if (present)
                nulls[c / 8] = char(quint8(nulls[c / 8]) | (1 << (c % 8)));
            if (!isFixed(t)) {
                offsets.append(quint16(row.size()));
                if (!v.isNull())
                    row.append(text(l, v.toString()));
                continue;
            }
            QByteArray field(fixedSize(t), '\0');
            if (!v.isNull()) {
                if (t == JetType::Short)
                    qToLittleEndian(qint16(v.toInt()), field.data());
                else if (t == JetType::Long)
                    qToLittleEndian(qint32(v.toInt()), field.data());
                else if (t == JetType::Double)
                    qToLittleEndian(v.toDouble(), field.data());
                else if (t == JetType::DateTime)
                    qToLittleEndian(v.typeId() == QMetaType::Double ? v.toDouble() : accessDays(v.toDateTime()),
                                    field.data());
            }
            row.append(field);
        }
    }
    addSmall(l, row, int(row.size()));  // where the texts end
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        addSmall(l, row, offsets[i]);
    addSmall(l, row, int(offsets.size()));
    row += nulls;
    return l.jet3 && row.size() > 255 ? QByteArray() : row;
}

QByteArray tableDefinition(const Layout &l, const QList<JetColumn> &columns, int rowCount, bool system, int mapRow)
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
    put32(d, l.tabUsageMap, quint32(kMapPage << 8 | mapRow));            // pages in use
    put32(d, l.tabUsageMap + 4, quint32(kMapPage << 8 | (mapRow + 1)));  // pages with free space
    int fixedAt = 0, varNo = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const JetType t = columns[i].type;
        const int size = t == JetType::Text      ? (l.jet3 ? 1 : 2) * columns[i].chars
                         : t == JetType::Boolean ? 1
                                                 : fixedSize(t);
        QByteArray e(l.entrySize, '\0');
        e[0] = char(t);
        if (l.jet3) {
            e[1] = char(i);
            put16(e, 3, quint16(isFixed(t) ? 0 : varNo++));
            put16(e, 5, quint16(i));
            e[13] = char(isFixed(t) ? 0x03 : 0x02);
            put16(e, 14, quint16(fixedAt));
            put16(e, 16, quint16(size));
        } else {
            put16(e, 5, quint16(i));
            put16(e, 7, quint16(isFixed(t) ? 0 : varNo++));
            put16(e, 9, quint16(i));
            if (t == JetType::Text)
                put16(e, 11, 0x0409);
            e[15] = char(isFixed(t) ? 0x03 : 0x02);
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

// An inline usage map: type 0, first page 0, one bit per page.
QByteArray usageMap(int page)
{
    QByteArray map(5 + 64, '\0');
    if (page >= 0)
        map[5 + page / 8] = char(1 << (page % 8));
    return map;
}

}  // namespace

void JetFile::addTable(const QString &name, const QList<JetColumn> &columns, const QList<QVariantList> &rows,
                       quint32 flags)
{
    tables_.append({name, columns, rows, flags});
}

bool JetFile::save(const QString &path) const
{
    const Layout &l = version_ == JetVersion::Jet3 ? kJet3 : kJet4;
    const QList<JetColumn> catalogColumns = {{QStringLiteral("Id"), JetType::Long},
                                             {QStringLiteral("Name"), JetType::Text, 255},
                                             {QStringLiteral("Type"), JetType::Short},
                                             {QStringLiteral("Flags"), JetType::Long},
                                             {QStringLiteral("LvProp"), JetType::Binary}};
    // Pages: header, maps, catalog definition and data, then a definition and a data
    // page for each table.
    QList<QByteArray> catalogRows;
    QList<QByteArray> maps = {usageMap(kCatalogPage + 1), usageMap(-1)};
    for (int t = 0; t < tables_.size(); ++t) {
        const int definition = 4 + 2 * t;
        catalogRows.append(
            packRow(l, catalogColumns, {definition, tables_[t].name, 1, qint64(qint32(tables_[t].flags))}));
        maps.append(usageMap(definition + 1));
        maps.append(usageMap(-1));
    }
    QByteArray pages = headerPage(version_, l);
    QByteArray page;
    if (!dataPage(l, 0, maps, &page))
        return false;
    pages += page;
    pages += tableDefinition(l, catalogColumns, int(catalogRows.size()), true, 0);
    if (!dataPage(l, kCatalogPage, catalogRows, &page))
        return false;
    pages += page;
    for (int t = 0; t < tables_.size(); ++t) {
        const Table &table = tables_[t];
        pages += tableDefinition(l, table.columns, int(table.rows.size()), false, 2 + 2 * t);
        QList<QByteArray> rows;
        for (const QVariantList &values : table.rows)
            rows.append(packRow(l, table.columns, values));
        if (rows.contains(QByteArray()) || !dataPage(l, quint32(4 + 2 * t), rows, &page))
            return false;
        pages += page;
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(pages) == pages.size();
}
