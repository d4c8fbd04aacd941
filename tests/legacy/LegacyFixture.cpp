/*
 * Describes a legacy Jet database in memory, table by table: each table's columns are derived from
 * Schema, and its rows are given in Schema's column order. sample fills the standard tables;
 * removeColumn and addColumn reshape a table, keeping every row aligned with its columns; save
 * writes tables and extra through JetFile. expectedRow and storedValue give the value each written
 * cell is expected to read back as, so tests can compare an import against the rows written here.
 */
#include "LegacyFixture.h"

#include "store/Schema.h"

#include <QDateTime>
#include <QSet>

namespace {

// These integer columns are written as Short; every other integer column is written as Long.
const QSet<QString> kShortColumns = {QStringLiteral("PPhaseMode"), QStringLiteral("PTipEnergy"),
                                     QStringLiteral("PPowerType"), QStringLiteral("PConType"),
                                     QStringLiteral("PPhaseIndex")};

JetType jetTypeOf(const ColumnInfo &c)
{
    // Any column kind not listed here is written as Binary.
    switch (c.kind) {
        case ColumnKind::Integer: return kShortColumns.contains(c.name) ? JetType::Short : JetType::Long;
        case ColumnKind::Real: return JetType::Double;
        case ColumnKind::Text: return JetType::Text;
        case ColumnKind::DateTime: return JetType::DateTime;
        default: return JetType::Binary;
    }
}

QList<JetColumn> columnsOf(const QString &table)
{
    QList<JetColumn> out;
    // Schema::table(table) is dereferenced, so the name must be a table known to Schema. Text
    // sizes are carried over as given.
    for (const ColumnInfo &c : Schema::table(table)->columns)
        out.append({c.name, jetTypeOf(c), c.textSize});
    return out;
}

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// A result row of meter `meter`: 33 columns; some measured values missing.
QVariantList result(int key, int meter, const QDateTime &when, double seed)
{
    QVariantList r{key, meter};
    for (int i = 0; i < 12; ++i)  // voltages, currents, powers
        r.append(i == 4 ? QVariant() : QVariant(seed + i * 1.125));
    r.append(QStringLiteral("0.87L"));  // PFPMeasure
    r.append(-0.0625 * seed);           // PMistakeMeasure
    r.append(when);                     // PDateMeasure
    r.append(17);                       // PTimeMeasure
    for (int i = 0; i < 6; ++i)         // angles; 999: none
        r.append(i == 5 ? QVariant(999.0) : QVariant(120.0 * i + 0.5));
    r.append(49.98);          // PFreq
    r.append(123456.789);     // PINDICATION
    r.append(QVariant());     // PIndicationInverse
    r.append(0);              // PPowerType
    r.append(0);              // PConType
    r.append(2);              // PPhaseIndex
    r.append(seed + 0.3333);  // PU
    r.append(4.99);           // PI
    r.append(QVariant());     // PDiagramm
    return r;
}

}  // namespace

LegacyFixture LegacyFixture::sample(bool orphanAndLongText)
{
    LegacyFixture f;
    // Each call replaces the table entry whole, with columns from Schema and the given rows.
    auto put = [&](const char *name, QList<QVariantList> rows) {
        f.tables[QLatin1String(name)] = {columnsOf(QLatin1String(name)), rows};
    };
    // Row values line up with Schema's columns by position, and expectedRow pairs them the same
    // way. Null values are given explicitly as QVariant().
    put("TTip", {{1, QStringLiteral("СО-505"), 220.0, 5.0, 1600.0, 2.0, 0, 0},
                 {4, QStringLiteral("ЦЭ6803В"), 57.7, 1.0, 5000.0, 0.5, 2, 1},
                 {7, QStringLiteral("Меркурий"), QVariant(), QVariant(), 800.0, QVariant(), 3, 2}});
    put("TIdent",
        {{3, 1, QStringLiteral("0012345"), QStringLiteral("Энергомера"), 2005, QStringLiteral("ул. Ленина, 1")},
         {8, 4, QStringLiteral("777"), QStringLiteral("Неизвестен"), 0, QStringLiteral("ТП-14 «Юг»")},
         {9, 4, QStringLiteral("778"), QVariant(), QVariant(), QStringLiteral("ТП-14")}});
    put("TResult", {result(2, 3, at(2019, 4, 1, 10, 15, 30), 220.5), result(5, 8, at(1999, 12, 31, 23, 59, 59), 57.5),
                    result(6, 8, at(2024, 2, 29, 8, 0, 1), 58.25)});
    put("TDataProfile", {{1, 3, at(2020, 3, 1, 0, 30, 0), 30}, {2, 9, at(2020, 3, 2, 0, 0, 0), 60}});
    put("TProfile", {{1, 1, at(2020, 3, 1, 0, 0, 0), at(2020, 3, 1, 0, 30, 0), 0.5, 0.0, 0.125, QVariant()},
                     {2, 1, at(2020, 3, 1, 0, 30, 0), at(2020, 3, 1, 1, 0, 0), 0.75, 0.0, 0.25, 0.0},
                     {4, 2, at(2020, 3, 2, 0, 0, 0), at(2020, 3, 2, 1, 0, 0), 1.5, 0.0, 0.5, 0.0}});
    put("TSTip", {{2, QStringLiteral("СО-505"), 1600.0, QStringLiteral("0012345"), QStringLiteral("ул. Ленина, 1")}});
    put("TSResult", {result(1, 2, at(2021, 6, 7, 9, 8, 7), 221.0)});
    put("TSDataProfile", {{3, 2, at(2021, 6, 7, 0, 0, 0), 30}});
    put("TSProfile", {{1, 3, at(2021, 6, 7, 0, 0, 0), at(2021, 6, 7, 0, 30, 0), 0.25, 0.0, 0.0, 0.0}});
    put("TTableTip", {{1, QStringLiteral("СО-505"), 1600.0}, {2, QStringLiteral("ЦЭ6803В"), 5000.0}});
    // This adds a result row for meter 99, which matches no TIdent key (3, 8 or 9). It also widens
    // TIdent's third column to 20 characters and adds an 11-character serial, longer than the 10
    // the archive keeps.
    if (orphanAndLongText) {
        f.tables[QStringLiteral("TResult")].rows.append(result(11, 99, at(2018, 1, 2, 3, 4, 5), 1.0));
        // The user widened the column in Access; the archive keeps 10 characters.
        f.tables[QStringLiteral("TIdent")].columns[2].chars = 20;
        f.tables[QStringLiteral("TIdent")].rows.append(
            {12, 1, QStringLiteral("12345678901"), QStringLiteral("Инкотекс"), 2010, QStringLiteral("Садовая, 5")});
    }
    return f;
}

bool LegacyFixture::save(const QString &path, JetVersion version) const
{
    JetFile jet(version);
    // Tables are added first and extra tables after them; the result of JetFile::save is returned
    // as is.
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        jet.addTable(it.key(), it->columns, it->rows);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        jet.addTable(it.key(), it->columns, it->rows);
    return jet.save(path);
}

void LegacyFixture::removeColumn(const QString &table, const QString &column)
{
    LegacyTable &t = tables[table];
    // Only the first column with that name is removed, and each row loses the value at the same
    // index. An unknown column leaves the table unchanged.
    for (int c = 0; c < t.columns.size(); ++c) {
        if (t.columns[c].name != column)
            continue;
        t.columns.removeAt(c);
        for (QVariantList &row : t.rows)
            row.removeAt(c);
        return;
    }
}

void LegacyFixture::addColumn(const QString &table, const JetColumn &column, const QVariant &value)
{
    // Every existing row receives value, so rows added afterwards must supply the new column
    // themselves.
    LegacyTable &t = tables[table];
    t.columns.append(column);
    for (QVariantList &row : t.rows)
        row.append(value);
}

QVariantList LegacyFixture::expectedRow(const QString &table, int row) const
{
    const LegacyTable &t = tables[table];
    QVariantList out;
    // Each cell is converted by the type of its own column, so a Short and a Long cell both come
    // out as 64-bit integers.
    for (int c = 0; c < t.columns.size(); ++c)
        out.append(storedValue(t.rows[row][c], t.columns[c].type));
    return out;
}

QVariant storedValue(const QVariant &written, JetType type)
{
    // Null stays null for every type, before any conversion.
    if (written.isNull())
        return {};
    switch (type) {
        case JetType::Short:
        // Short and Long both widen to long long, so the column width does not matter when values
        // are compared.
        case JetType::Long: return QVariant(written.toLongLong());
        case JetType::Double: return QVariant(written.toDouble());
        // Dates are expected as text. For example, at(2019, 4, 1, 10, 15, 30) reads back as
        // "2019-04-01 10:15:30".
        case JetType::DateTime: return written.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Binary cells are always expected as null, whatever was written.
        case JetType::Binary: return {};
        default: return written.toString();
    }
}
