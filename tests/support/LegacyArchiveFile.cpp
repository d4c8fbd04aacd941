/*
 * Describes the predecessor's archive table by table and writes it through JetFile. Each of the
 * ten known tables keeps a row count and a maker called with indices 0 to count - 1, plus columns
 * appended after its standard ones; setRows wraps a fixed list in such a maker. save pulls the
 * rows lazily table by table, then writes the user tables added with addTable from their held
 * rows. sample fills every table with rows that cross-link by PSecIndex and marks a few rows with
 * odd values.
 */
#include "LegacyArchiveFile.h"

#include <QDateTime>

namespace {

// The PIndex column that opens every standard table, with its last field set to true where the
// other columns keep the default.
JetColumn key()
{
    return {QStringLiteral("PIndex"), JetType::Long, 0, true};
}
JetColumn link()
{
    return {QStringLiteral("PSecIndex"), JetType::Long};
}
JetColumn text(const char *name, int chars)
{
    return {QString::fromLatin1(name), JetType::Text, chars};
}
JetColumn of(const char *name, JetType type)
{
    return {QString::fromLatin1(name), type};
}

// The 33 columns of TResult and TSResult; sampleResult fills them by position, so reordering here
// shifts its indexed overrides such as r[16] for PDateMeasure and r[18] to r[23] for the angles.
QList<JetColumn> resultColumns()
{
    QList<JetColumn> c = {key(), link()};
    for (const char *name :
         {"PUMeasureA", "PUMeasureB", "PUMeasureC", "PUMeasureAB", "PUMeasureBC", "PUMeasureCA", "PIMeasureA",
          "PIMeasureB", "PIMeasureC", "PPowerPMeasure", "PPowerQMeasure", "PPowerSMeasure"})
        c.append(of(name, JetType::Double));
    c.append(text("PFPMeasure", 10));
    c.append(of("PMistakeMeasure", JetType::Double));
    c.append(of("PDateMeasure", JetType::DateTime));
    c.append(of("PTimeMeasure", JetType::Long));
    for (const char *name : {"PRectUA", "PRectUB", "PRectUC", "PRectIA", "PRectIB", "PRectIC", "PFreq", "PINDICATION",
                             "PIndicationInverse"})
        c.append(of(name, JetType::Double));
    for (const char *name : {"PPowerType", "PConType", "PPhaseIndex"})
        c.append(of(name, JetType::Short));
    c.append(of("PU", JetType::Double));
    c.append(of("PI", JetType::Double));
    c.append(of("PDiagramm", JetType::Ole));
    return c;
}

QList<JetColumn> dayColumns()
{
    return {key(), link(), of("PData", JetType::DateTime), of("PInterval", JetType::Long)};
}

QList<JetColumn> sliceColumns()
{
    return {key(),
            link(),
            of("PBeginTime", JetType::DateTime),
            of("PEndTime", JetType::DateTime),
            of("PActEnergy", JetType::Double),
            of("PActEnergyNot", JetType::Double),
            of("PReactEnergy", JetType::Double),
            of("PReactEnergyNot", JetType::Double)};
}

// Times are built in UTC, so the written values do not shift with the zone of the machine running
// the tests.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC);
}

// A result of the sample: index i is PIndex i + 1.
QVariantList sampleResult(qint64 i, qint64 meter)
{
    // Values cycle with i, so the many rows differ without being stored. For i = 123: n = 124, u =
    // 220.1 + 23/100 = 220.33, current = 5.0 + 4/1000 = 5.004, and the error below is (0 - 20)/100
    // = -0.2.
    const qint64 n = i + 1;
    const double u = 220.1 + double(i % 100) / 100.0, current = 5.0 + double(i % 7) / 1000.0;
    QVariantList r = {n,         meter,   u,       u + 0.2, u - 0.3,         u * 1.732, u * 1.731,
                      u * 1.733, current, current, current, u * current * 3, 12.5,      u * current * 3.01};
    r.append(QStringList{QStringLiteral("0.87L"), QStringLiteral("0.5C"), QStringLiteral("1")}[int(i % 3)]);
    r.append(double(i % 41 - 20) / 100.0);  // the error, within ±0.2 %
    // Ten minutes per row from the base time, so row i = 123 lies 73,800 s, that is 20 h 30 min,
    // after it.
    r.append(at(2020, 1, 1).addSecs(i * 600));
    r.append(30 + i % 50);
    for (double angle : {120.0, 240.0, 120.0, 30.5, 150.25, 270.0})
        r.append(angle);
    r.append(49.98 + double(i % 5) / 100.0);
    r.append(12345.678 + double(i));
    r.append(0.0);
    r.append(i % 2);
    r.append(i % 3);
    r.append(i % 3);
    r.append(u);
    r.append(current);
    r.append(QVariant());  // PDiagramm: the predecessor cleared it at exit
    // The marked rows are picked by PIndex after the common fill, so any table built with
    // sampleResult carries the mark at that index; TSResult's second and third rows are the
    // 999-angle and year-one results.
    if (n == LegacySample::kAnglesOf999) {
        for (int c = 18; c <= 23; ++c)  // PRectUA to PRectIC
            r[c] = 999.0;
    }
    if (n == LegacySample::kDatedYearOne)
        r[16] = at(1, 1, 1);  // PDateMeasure
    if (n == LegacySample::kNullsResult) {
        for (int c : {14, 25, 30, 31})  // PFPMeasure, PINDICATION, PU, PI
            r[c] = QVariant();
    }
    return r;
}

// A day of slices from `first`, `count` slices of `minutes`.
QList<QVariantList> slices(qint64 firstIndex, qint64 day, const QDateTime &first, int count, int minutes)
{
    QList<QVariantList> rows;
    // Each slice begins where the previous one ends; PIndex continues from firstIndex and
    // PSecIndex names the day row. 48 slices of 30 minutes or 24 of 60 cover exactly one day.
    for (int s = 0; s < count; ++s) {
        const QDateTime begin = first.addSecs(qint64(s) * minutes * 60);
        rows.append({firstIndex + s, day, begin, begin.addSecs(minutes * 60), 0.125 * s, 0.0, 0.0625 * s, s % 4 * 0.5});
    }
    return rows;
}

}  // namespace

QStringList LegacyArchiveFile::tableNames()
{
    return {QStringLiteral("TTip"),         QStringLiteral("TIdent"),        QStringLiteral("TResult"),
            QStringLiteral("TDataProfile"), QStringLiteral("TProfile"),      QStringLiteral("TSTip"),
            QStringLiteral("TSResult"),     QStringLiteral("TSDataProfile"), QStringLiteral("TSProfile"),
            QStringLiteral("TTableTip")};
}

QList<JetColumn> LegacyArchiveFile::columnsOf(const QString &table)
{
    if (table == QLatin1String("TTip"))
        return {key(),
                text("PTipCH", 10),
                of("PUnom", JetType::Double),
                of("PInom", JetType::Double),
                of("PReductRate", JetType::Double),
                of("PClassT", JetType::Double),
                of("PPhaseMode", JetType::Short),
                of("PTipEnergy", JetType::Short)};
    if (table == QLatin1String("TIdent"))
        return {key(),
                link(),
                text("PNumber", 10),
                text("PMaker", 16),
                of("PYearOutput", JetType::Long),
                text("PAddress", 19)};
    if (table == QLatin1String("TResult") || table == QLatin1String("TSResult"))
        return resultColumns();
    if (table == QLatin1String("TDataProfile") || table == QLatin1String("TSDataProfile"))
        return dayColumns();
    if (table == QLatin1String("TProfile") || table == QLatin1String("TSProfile"))
        return sliceColumns();
    if (table == QLatin1String("TSTip"))
        return {key(), text("PTipCH", 10), of("PReductRate", JetType::Double), text("PNumber", 10),
                text("PAddress", 19)};
    if (table == QLatin1String("TTableTip"))
        return {key(), text("PTip", 10), of("PReductRate", JetType::Double)};
    return {};
}

void LegacyArchiveFile::setRows(const QString &table, const QList<QVariantList> &rows)
{
    // The list is copied into the maker, so the caller's rows may go once this returns; the count
    // is the list's size.
    setGenerated(table, rows.size(), [rows](qint64 i) { return rows[qsizetype(i)]; });
}

void LegacyArchiveFile::setGenerated(const QString &table, qint64 count, LegacyRowMaker make)
{
    // operator[] creates the entry if needed and keeps any columns addColumn put there, whichever
    // call comes first; a second call replaces the earlier count and maker.
    Rows &t = tables_[table];
    t.count = count;
    t.make = std::move(make);
}

void LegacyArchiveFile::addColumn(const QString &table, const JetColumn &column)
{
    // These columns follow the standard ones, so every row of that table must end with a value for
    // each.
    tables_[table].extra.append(column);
}

void LegacyArchiveFile::addTable(const QString &name, const QList<JetColumn> &columns, const QList<QVariantList> &rows)
{
    extras_.append({name, columns, rows});
}

bool LegacyArchiveFile::save(const QString &path) const
{
    JetFile jet(version_);
    for (const QString &name : tableNames()) {
        // value() gives a default Rows for a table never set, with count 0, so the source stops at
        // once and the table is written empty, with no maker called.
        const Rows t = tables_.value(name);
        // The copy of t and the mutable counter live in the source, which JetFile calls until it
        // returns false; each call makes the next row in index order.
        jet.addTableFrom(name, columnsOf(name) + t.extra, [t, i = qint64(0)](QVariantList &row) mutable {
            if (i >= t.count)
                return false;
            row = t.make(i++);
            return true;
        });
    }
    for (const Extra &e : extras_)
        jet.addTable(e.name, e.columns, e.rows);
    return jet.save(path);
}

LegacyArchiveFile LegacyArchiveFile::sample(JetVersion version)
{
    using namespace LegacySample;
    LegacyArchiveFile a(version);
    a.setRows(QStringLiteral("TTip"), {{1, QStringLiteral("СО-505"), 220.0, 5.0, 1000.0, 2.0, 0, 0},
                                       {2, QStringLiteral("ЦЭ6803В"), 57.7, 5.0, 2000.0, 1.0, 2, 0},
                                       {3, QStringLiteral("Меркурий"), 220.0, 10.0, 3200.0, 0.5, 1, 1}});
    a.addColumn(QStringLiteral("TIdent"), {QString::fromUtf8(kExtraColumn), JetType::Text, 50});
    a.setRows(
        QStringLiteral("TIdent"),
        {{1, 1, QStringLiteral("0012345"), QStringLiteral("Энергомера"), 2019, QStringLiteral("ул. Ленина, 1"),
          QStringLiteral("проверен")},
         {2, 1, QStringLiteral("0012346"), QStringLiteral("Неизвестен"), 0, QVariant(), QVariant()},
         {3, 2, QStringLiteral("7700001"), QStringLiteral("Инкотекс"), 2021, QStringLiteral("пр. Мира 15-3"),
          QVariant()},
         {4, 3, QStringLiteral("A-99"), QVariant(), 2005, QStringLiteral("Сухой Лог"), QStringLiteral("замена")},
         {5, 3, QStringLiteral("B-100"), QStringLiteral("Тайпит"), 2010, QStringLiteral("д. 2, кв. 3"), QVariant()}});
    // Meters cycle 1 to 5 over the five TIdent rows, i = 0 giving meter 1 and i = 7 meter 3,
    // except PIndex kOrphanResult, which points at kMissingMeter, a meter no TIdent row has.
    a.setGenerated(QStringLiteral("TResult"), kResults,
                   [](qint64 i) { return sampleResult(i, i + 1 == kOrphanResult ? kMissingMeter : i % 5 + 1); });
    a.setRows(QStringLiteral("TDataProfile"),
              {{1, 1, at(2024, 3, 1), 30}, {2, 1, at(2024, 3, 2), 30}, {3, 4, at(2024, 3, 1), 60}});
    // PIndex runs on across the three days, 1 to 48, 49 to 96 and 97 to 120, and the days link to
    // TDataProfile rows 1, 2 and 3 with their intervals 30, 30 and 60; LegacySample::counts relies
    // on the total 120.
    a.setRows(QStringLiteral("TProfile"), slices(1, 1, at(2024, 3, 1), 48, 30) + slices(49, 2, at(2024, 3, 2), 48, 30)
                                              + slices(97, 3, at(2024, 3, 1), 24, 60));
    a.setRows(QStringLiteral("TSTip"),
              {{1, QStringLiteral("СО-505"), 1000.0, QStringLiteral("0012345"), QStringLiteral("ул. Ленина, 1")},
               {2, QStringLiteral("Нева 103"), 3200.0, QStringLiteral("N-1"), QVariant()}});
    a.setRows(QStringLiteral("TSResult"), {sampleResult(0, 1), sampleResult(1, 1), sampleResult(2, 2)});
    a.setRows(QStringLiteral("TSDataProfile"), {{1, 1, at(2024, 4, 1), 30}});
    a.setRows(QStringLiteral("TSProfile"), slices(1, 1, at(2024, 4, 1), 48, 30));
    a.setRows(QStringLiteral("TTableTip"), {{1, QStringLiteral("СО-505"), 1000.0},
                                            {2, QStringLiteral("ЦЭ6803В"), 2000.0},
                                            {3, QStringLiteral("Меркурий"), 3200.0}});
    a.addTable(QString::fromUtf8(kExtraTable),
               {{QStringLiteral("N"), JetType::Long}, {QStringLiteral("Текст"), JetType::Text, 100}},
               {{1, QStringLiteral("Поверка по графику")}, {2, QVariant()}});
    return a;
}

QMap<QString, qint64> LegacySample::counts()
{
    return {{QStringLiteral("TTip"), 3},           {QStringLiteral("TIdent"), 5},
            {QStringLiteral("TResult"), kResults}, {QStringLiteral("TDataProfile"), 3},
            {QStringLiteral("TProfile"), 120},     {QStringLiteral("TSTip"), 2},
            {QStringLiteral("TSResult"), 3},       {QStringLiteral("TSDataProfile"), 1},
            {QStringLiteral("TSProfile"), 48},     {QStringLiteral("TTableTip"), 3},
            {QString::fromUtf8(kExtraTable), 2}};
}
