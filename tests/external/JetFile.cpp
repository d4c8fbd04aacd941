#include "JetFile.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <array>

namespace {

constexpr int kPage = 4096;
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

// The header page: version 1 (Jet 4) and an all-zero header area, stored as readers
// expect it, masked with the RC4 stream of the well-known key.
QByteArray headerPage()
{
    QByteArray page(kPage, '\0');
    page[1] = 1;
    page.replace(4, 15, "Standard Jet DB");
    page[0x14] = 1;
    const std::array<quint8, 4> key = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<quint8, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < 128; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        page[0x18 + n] = char(s[(s[i] + s[j]) & 0xFF]);
    }
    return page;
}

// A data page of rows packed from the page end; `owner` is the table definition page.
bool dataPage(quint32 owner, const QList<QByteArray> &rows, QByteArray *page)
{
    *page = QByteArray(kPage, '\0');
    (*page)[0] = 1;
    (*page)[1] = 1;
    put32(*page, 4, owner);
    put16(*page, 12, quint16(rows.size()));
    int end = kPage;
    for (int i = 0; i < rows.size(); ++i) {
        const int start = end - int(rows[i].size());
        if (start < 14 + 2 * (i + 1))
            return false;
        page->replace(start, rows[i].size(), rows[i]);
        put16(*page, 14 + 2 * i, quint16(start));
        end = start;
    }
    put16(*page, 2, quint16(end - 14 - 2 * rows.size()));
    return true;
}

// A row: column count, fixed values, texts, their offsets backwards, the count of
// variable columns and the null mask (bit set: a value; for a boolean: true).
QByteArray packRow(const QList<JetColumn> &columns, const QVariantList &values)
{
    QByteArray row;
    add16(row, quint16(columns.size()));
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
                    row.append(ucs2(v.toString()));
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
                else if (t == JetType::DateTime) {
                    const QDateTime at = v.toDateTime();
                    const double days =
                        double(QDate(1899, 12, 30).daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
                    qToLittleEndian(days, field.data());
                }
            }
            row.append(field);
        }
    }
    add16(row, quint16(row.size()));  // where the texts end
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        add16(row, offsets[i]);
    add16(row, quint16(offsets.size()));
    return row + nulls;
}

QByteArray tableDefinition(const QList<JetColumn> &columns, int rowCount, bool system, int mapRow)
{
    QByteArray d(63, '\0');
    d[0] = 2;
    d[1] = 1;
    d[2] = 'V';
    d[3] = 'C';
    put32(d, 16, quint32(rowCount));
    d[40] = char(system ? 0x53 : 0x4E);
    int varCount = 0;
    for (const JetColumn &c : columns)
        varCount += isFixed(c.type) ? 0 : 1;
    put16(d, 41, quint16(columns.size()));
    put16(d, 43, quint16(varCount));
    put16(d, 45, quint16(columns.size()));
    put32(d, 55, quint32(kMapPage << 8 | mapRow));        // pages in use
    put32(d, 59, quint32(kMapPage << 8 | (mapRow + 1)));  // pages with free space
    int fixedAt = 0, varNo = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const JetType t = columns[i].type;
        QByteArray e(25, '\0');
        e[0] = char(t);
        put16(e, 5, quint16(i));
        put16(e, 7, quint16(isFixed(t) ? 0 : varNo++));
        put16(e, 9, quint16(i));
        if (t == JetType::Text)
            put16(e, 11, 0x0409);
        e[15] = char(isFixed(t) ? 0x03 : 0x02);
        put16(e, 21, quint16(fixedAt));
        put16(e, 23, quint16(t == JetType::Text ? 2 * columns[i].chars : t == JetType::Boolean ? 1 : fixedSize(t)));
        fixedAt += fixedSize(t);
        d.append(e);
    }
    for (const JetColumn &c : columns) {
        const QByteArray name = ucs2(c.name);
        add16(d, quint16(name.size()));
        d.append(name);
    }
    put32(d, 8, quint32(d.size()));
    d.resize(kPage, '\0');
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
        catalogRows.append(packRow(catalogColumns, {definition, tables_[t].name, 1, qint64(qint32(tables_[t].flags))}));
        maps.append(usageMap(definition + 1));
        maps.append(usageMap(-1));
    }
    QByteArray pages = headerPage();
    QByteArray page;
    if (!dataPage(0, maps, &page))
        return false;
    pages += page;
    pages += tableDefinition(catalogColumns, int(catalogRows.size()), true, 0);
    if (!dataPage(kCatalogPage, catalogRows, &page))
        return false;
    pages += page;
    for (int t = 0; t < tables_.size(); ++t) {
        const Table &table = tables_[t];
        pages += tableDefinition(table.columns, int(table.rows.size()), false, 2 + 2 * t);
        QList<QByteArray> rows;
        for (const QVariantList &values : table.rows)
            rows.append(packRow(table.columns, values));
        if (!dataPage(quint32(4 + 2 * t), rows, &page))
            return false;
        pages += page;
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(pages) == pages.size();
}
