// The report's tree and datasets on a small fixture archive, rendered through templates.
#include "ReportFixture.h"
#include "views/ReportData.h"
#include "views/ReportTemplate.h"

#include <QFile>

#include <numeric>

namespace {

// A parse failure is recorded with a non-fatal EXPECT and rendering still runs, so the caller's
// comparison also fails.
QString render(const QString &text, const ReportContent &content)
{
    const ReportTemplate t(text);
    EXPECT_TRUE(t.isValid()) << t.error().toStdString();
    return t.render(content.root);
}

// Selects the ticked keys, then builds with no progress callback and the date 2024-05-01, which
// the report shows as "01.05.2024". On failure it returns an empty ReportContent so later
// comparisons fail instead of crashing.
ReportContent build(TDM &dm, ReportKind kind, const std::vector<qint64> &keys)
{
    ReportDataBuilder builder(dm.connection(), kind, false);
    QString error;
    EXPECT_TRUE(builder.select(keys, &error)) << error.toStdString();
    auto content = builder.build(QDate(2024, 5, 1), {}, &error);
    EXPECT_TRUE(content.has_value()) << error.toStdString();
    return content.value_or(ReportContent{});
}

QVariantMap row(std::initializer_list<std::pair<const QString, QVariant>> values, int line)
{
    QVariantMap map(values);
    map.insert(QStringLiteral("Line#"), line);
    map.insert(QStringLiteral("First#"), line == 1);
    return map;
}

}  // namespace

class ReportDataTest : public ReportFixture {};

TEST_F(ReportDataTest, ArchiveProfilesNestTypeMeterDaysSlicesAsWrittenByHand)
{
    const qint64 type = addType(QStringLiteral("СЕ301"));
    const qint64 meter = addMeter(type, QStringLiteral("111"));
    const qint64 day1 = addDay(meter, QStringLiteral("2024-03-15 00:00:00"));
    const qint64 day2 = addDay(meter, QStringLiteral("2024-03-16 00:00:00"));
    addSlice(day1, 1.5);
    addSlice(day2, 2.5);
    // A third day whose slice must not appear, because its key is not passed to build.
    const qint64 other = addDay(meter, QStringLiteral("2024-03-17 00:00:00"));
    addSlice(other, 9.0);  // not ticked
    openStore();

    // For the profile kind the ticked keys are day ids, not meter ids.
    const ReportContent content = build(*dm, ReportKind::ArchiveProfiles, {day1, day2});
    // Each day has exactly one slice, so every slice's Line# is 1.
    auto slice = [](const QString &energy) {
        return row({{QStringLiteral("Время начала"), QStringLiteral("00:00:00")},
                    {QStringLiteral("Время окончания"), QStringLiteral("00:30:00")},
                    {QStringLiteral("Акт. принятая"), energy},
                    {QStringLiteral("Акт. выданная"), QString()},
                    {QStringLiteral("Реакт. принятая"), QStringLiteral("0.25")},
                    {QStringLiteral("Реакт. выданная"), QStringLiteral("0")}},
                   1);
    };
    // Days are numbered 1 and 2 in date order within their meter.
    auto day = [&](const QString &date, const QString &energy, int line) {
        QVariantMap d =
            row({{QStringLiteral("Дата начала"), date}, {QStringLiteral("Интервал"), QStringLiteral("30")}}, line);
        d.insert(QStringLiteral("DBProfile"), QVariantList{slice(energy)});
        return d;
    };
    QVariantMap meterRow = row({{QStringLiteral("Номер счетчика"), QStringLiteral("111")},
                                {QStringLiteral("Изготовитель"), QStringLiteral("Завод")},
                                {QStringLiteral("Год выпуска"), QStringLiteral("2020")},
                                {QStringLiteral("Адрес"), QStringLiteral("Адрес 111")}},
                               1);
    meterRow.insert(QStringLiteral("DBProfileData"),
                    QVariantList{day(QStringLiteral("15.03.2024"), QStringLiteral("1.5"), 1),
                                 day(QStringLiteral("16.03.2024"), QStringLiteral("2.5"), 2)});
    QVariantMap typeRow = row({{QStringLiteral("Тип счетчика"), QStringLiteral("СЕ301")},
                               {QStringLiteral("Номинальное напряжение"), QStringLiteral("220")},
                               {QStringLiteral("Номинальный ток"), QStringLiteral("5")},
                               {QStringLiteral("Постоянная счетчика"), QStringLiteral("1600")},
                               {QStringLiteral("Класс точности"), QStringLiteral("1")}},
                              1);
    typeRow.insert(QStringLiteral("DBIdent"), QVariantList{meterRow});
    // The root holds only the type list and the report date.
    const QVariantMap expected{{QStringLiteral("DBTip"), QVariantList{typeRow}},
                               {QStringLiteral("Date"), QStringLiteral("01.05.2024")}};
    EXPECT_EQ(content.root, expected);
    // Two detail rows: the two ticked days with one slice each.
    EXPECT_EQ(content.detailRows, 2);

    // Line# restarts inside each day, so both slices render "1". The NULL exported energy renders
    // as nothing between "/" and ";".
    EXPECT_EQ(render(QStringLiteral("{{#DBTip}}{{#DBIdent}}{{#DBProfileData}}{{#DBProfile}}"
                                    "{{Line#}}:{{Акт. принятая}}/{{Акт. выданная}};"
                                    "{{/DBProfile}}{{/DBProfileData}}{{/DBIdent}}{{/DBTip}}"),
                     content),
              QStringLiteral("1:1.5/;1:2.5/;"));
}

TEST_F(ReportDataTest, MeterWithoutResultsRendersAnEmptyListNotAnotherMetersRows)
{
    const qint64 type = addType(QStringLiteral("СЕ301"));
    const qint64 withResults = addMeter(type, QStringLiteral("A"));
    const qint64 without = addMeter(type, QStringLiteral("B"));
    addResult(withResults, QStringLiteral("TResult"), 0.5);
    addResult(withResults, QStringLiteral("TResult"), -0.25);
    openStore();

    const ReportContent content = build(*dm, ReportKind::ArchiveResults, {withResults, without});
    // The inverted section prints "нет" for meter B instead of reusing A's results. Each diagram
    // tag renders as "diagram:N", where N is that result's index in pictureRows: 0 for the first,
    // 1 for the second.
    EXPECT_EQ(render(QStringLiteral("{{#DBTip}}{{#DBIdent}}[{{Номер счетчика}}:{{#DBResult}}{{Погрешность}} "
                                    "{{Вектораня диаграмма}};{{/DBResult}}{{^DBResult}}нет{{/DBResult}}]"
                                    "{{/DBIdent}}{{/DBTip}}"),
                     content),
              QStringLiteral("[A:0.5 diagram:0;-0.25 diagram:1;][B:нет]"));
    // pictureRows keeps raw column values under column names, not aliases.
    ASSERT_EQ(content.pictureRows.size(), 2u);
    EXPECT_EQ(content.pictureRows[1].value(QStringLiteral("PMistakeMeasure")).toDouble(), -0.25);
    EXPECT_EQ(content.pictureRows[1].value(QStringLiteral("PUMeasureA")).toDouble(), 220.0);
}

// More than a thousand ticked keys, written through the store itself inside a single WriteBatch.
TEST_F(ReportDataTest, ThousandAndOneTickedBufferMetersBuild)
{
    openStore();
    std::vector<qint64> keys;
    {
        TDM::WriteBatch batch(*dm);
        for (int i = 0; i < 1001; ++i) {
            dm->ADOSinhro.append();
            // Only three type names repeat, yet the built root holds 1001 DBSinhroTip entries, one
            // per ticked meter.
            dm->ADOSinhro.setField(u"PTipCH", QStringLiteral("CE%1").arg(i % 3));
            dm->ADOSinhro.setField(u"PNumber", QString::number(i));
            // A failed post ends the test; the batch is still destroyed on the way out.
            ASSERT_TRUE(dm->ADOSinhro.post());
            // The key is read back after post, so it is the id the store assigned.
            keys.push_back(dm->ADOSinhro.field(u"PIndex").toLongLong());
            // Each meter gets one result row; the test sets only its PMistakeMeasure.
            dm->ADOSinhroResult.append();
            dm->ADOSinhroResult.setField(u"PMistakeMeasure", 0.1);
            ASSERT_TRUE(dm->ADOSinhroResult.post());
        }
    }
    const ReportContent content = build(*dm, ReportKind::BufferResults, keys);
    EXPECT_EQ(content.root.value(QStringLiteral("DBSinhroTip")).toList().size(), 1001);
    EXPECT_EQ(content.detailRows, 1001);
}

TEST_F(ReportDataTest, TreeGroupsTypesByTheKeyItSortsBy)
{
    // "ce301" and "CE301 " land in one group, told apart from "CE301" only by case and a trailing
    // space. The "CE301" meter without results is left out of the tree.
    const qint64 a = addBufferMeter(QStringLiteral("ce301"), QStringLiteral("1"));
    const qint64 b = addBufferMeter(QStringLiteral("Ам"), QStringLiteral("2"));
    const qint64 c = addBufferMeter(QStringLiteral("CE301 "), QStringLiteral("3"));
    addBufferMeter(QStringLiteral("CE301"), QStringLiteral("no results"));
    for (qint64 meter : {a, b, c})
        addResult(meter, QStringLiteral("TSResult"));
    openStore();

    QString error;
    const auto tree = loadReportTree(dm->connection(), ReportKind::BufferResults, &error);
    // Two groups: the first takes its name and typeKey from meter a and holds a and then c; "Ам"
    // comes second.
    ASSERT_EQ(tree.size(), 2u) << error.toStdString();
    EXPECT_EQ(tree[0].typeName, QStringLiteral("ce301"));
    EXPECT_EQ(tree[0].typeKey, a);
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[1].key, c);
    EXPECT_EQ(tree[1].typeName, QStringLiteral("Ам"));
}

TEST_F(ReportDataTest, ProfileTreeShowsDaysThatHaveSlices)
{
    const qint64 meter = addMeter(addType(QStringLiteral("T")), QStringLiteral("77"));
    // A day starting at 00:30, which shows in the node text "77 (15.03.2024 00:30)".
    const qint64 day = addDay(meter, QStringLiteral("2024-03-15 00:30:00"));
    addSlice(day, 1);
    // A day without slices is left out of the tree, and so is buffer meter 6 below.
    addDay(meter, QStringLiteral("2024-03-16 00:00:00"));  // no slices
    const qint64 bufferMeter = addBufferMeter(QStringLiteral("T"), QStringLiteral("5"));
    addSlice(addDay(bufferMeter, QStringLiteral("2024-03-15 00:00:00"), QStringLiteral("TSDataProfile")), 1,
             QStringLiteral("TSProfile"));
    addDay(addBufferMeter(QStringLiteral("T"), QStringLiteral("6")), QStringLiteral("2024-03-15 00:00:00"),
           QStringLiteral("TSDataProfile"));
    openStore();

    QString error;
    const auto days = loadReportTree(dm->connection(), ReportKind::ArchiveProfiles, &error);
    ASSERT_EQ(days.size(), 1u);
    ASSERT_EQ(days[0].children.size(), 1u);
    EXPECT_EQ(days[0].children[0].key, meter);
    // A profile node carries the meter as key and the day separately as dayKey.
    EXPECT_EQ(days[0].children[0].dayKey, day);
    EXPECT_EQ(days[0].children[0].text, QStringLiteral("77 (15.03.2024 00:30)"));

    const auto buffer = loadReportTree(dm->connection(), ReportKind::BufferProfiles, &error);
    ASSERT_EQ(buffer.size(), 1u);
    ASSERT_EQ(buffer[0].children.size(), 1u);
    EXPECT_EQ(buffer[0].children[0].key, bufferMeter);
}

// Compares the whole database file before and after a build, so any write made by building fails
// the test.
TEST_F(ReportDataTest, BuildingLeavesTheDatabaseFileUntouched)
{
    const qint64 meter = addMeter(addType(QStringLiteral("T")), QStringLiteral("1"));
    addResult(meter);
    openStore();
    auto bytes = [&] {
        QFile file(dbPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray before = bytes();
    build(*dm, ReportKind::ArchiveResults, {meter});
    EXPECT_EQ(bytes(), before);
}

TEST_F(ReportDataTest, ProgressCountsEveryRowReadAndEndsWithTheReading)
{
    // Kind 3 reads four levels: the type, the meter, the ticked days and their slices.
    const qint64 meter = addMeter(addType(QStringLiteral("T")), QStringLiteral("1"));
    const qint64 day1 = addDay(meter, QStringLiteral("2024-03-15 00:00:00"));
    const qint64 day2 = addDay(meter, QStringLiteral("2024-03-16 00:00:00"));
    for (int i = 0; i < 3; ++i)
        addSlice(day1, i);
    addSlice(day2, 7);
    addSlice(addDay(meter, QStringLiteral("2024-03-17 00:00:00")), 9);  // not ticked
    openStore();

    ReportDataBuilder builder(dm->connection(), ReportKind::ArchiveProfiles, false);
    QString error;
    ASSERT_TRUE(builder.select({day1, day2}, &error)) << error.toStdString();
    // One type, one meter, the two ticked days and their 3 + 1 slices; the unticked day and its
    // slice are not counted.
    const qint64 rows = 1 + 1 + 2 + 4;
    EXPECT_EQ(builder.rowCount(), rows);

    std::vector<qint64> done;
    // The callback runs once per row read, with d counting 1, 2, … up to total, and total fixed at
    // 8.
    auto content = builder.build(
        QDate(2024, 5, 1),
        [&](qint64 d, qint64 total) {
            EXPECT_EQ(total, rows);
            done.push_back(d);
            return true;
        },
        &error);
    ASSERT_TRUE(content.has_value()) << error.toStdString();
    // The expected sequence 1..8 built with iota.
    std::vector<qint64> expected(rows);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(done, expected);

    // Stopping halfway gives no report and no error.
    error = QStringLiteral("unchanged?");
    // Returning false once d reaches 3 stops the build after the third row. The result is empty,
    // and the error is cleared rather than left as "unchanged?".
    content = builder.build(
        QDate(2024, 5, 1), [](qint64 d, qint64) { return d < 3; }, &error);
    EXPECT_FALSE(content.has_value());
    EXPECT_TRUE(error.isEmpty());
}
