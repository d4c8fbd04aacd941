// The verification history's figures without a window: the order of a meter's results,
// the trend of its error, the class band, and the type summary's one query.
#include "HistoryFixture.h"
#include "SampleData.h"
#include "TestEnvironment.h"
#include "views/MeterHistory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Reads the ISO text, then relabels that same clock time as UTC without moving the hour, so an
// expected date does not depend on the zone of the machine running the test.
QDateTime at(const char *iso)
{
    QDateTime t = QDateTime::fromString(QLatin1String(iso), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Years of 365.25 days from the start of 2020, so a slope per year is exact.
QDateTime years(double n)
{
    // For example, years(1) is 31557600 seconds after the start and years(0.5) is 15778800, both
    // whole, so the qint64 cast loses nothing for the steps used here.
    return at("2020-01-01T00:00:00").addSecs(qint64(n * 365.25 * 86400));
}

struct TrendCase {
    const char *what;
    std::vector<TrendPoint> points;
    std::optional<double> slope;
};

TEST(ErrorTrend, LeastSquaresSlopePerYear)
{
    // No trend is expected from no points or two points, from times that stay within one day, or
    // from one shared moment, where the spread of x is zero. The falling case by hand: mean x
    // 0.8333, mean y 0.1667, Sxy -2.1667, Sxx 2.1667, slope -1.
    const TrendCase cases[] = {
        {"no results", {}, std::nullopt},
        {"two results", {{years(0), 0.1}, {years(1), 0.5}}, std::nullopt},
        {"three on a line", {{years(0), 0.1}, {years(1), 0.3}, {years(2), 0.5}}, 0.2},
        // mean x 1.5, mean y 0.45: Sxy = 1.3, Sxx = 5
        {"four scattered", {{years(0), 0.0}, {years(1), 0.5}, {years(2), 0.4}, {years(3), 0.9}}, 0.26},
        {"falling, unequal steps", {{years(0), 1.0}, {years(0.5), 0.5}, {years(2), -1.0}}, -1.0},
        {"order does not matter", {{years(3), 0.9}, {years(0), 0.0}, {years(2), 0.4}, {years(1), 0.5}}, 0.26},
        {"all on one day",
         {{at("2021-03-01T08:00:00"), 0.1}, {at("2021-03-01T12:00:00"), 0.9}, {at("2021-03-01T18:00:00"), -0.4}},
         std::nullopt},
        {"all at one moment", {{years(1), 0.1}, {years(1), 0.2}, {years(1), 0.3}}, std::nullopt},
    };
    for (const TrendCase &c : cases) {
        const std::optional<double> slope = errorTrendPerYear(c.points);
        // ASSERT stops the case when only one side has a value, so *c.slope below is never read
        // from an empty optional.
        ASSERT_EQ(slope.has_value(), c.slope.has_value()) << c.what;
        if (slope) {
            EXPECT_NEAR(*slope, *c.slope, 1e-9) << c.what;
        }
    }
}

// trendPoints drops rows with a null error and rows with an invalid date, and trendPerYear works
// only on what is left.
TEST(ErrorTrend, ResultsWithoutAnErrorOrADateAreLeftOut)
{
    MeterHistory h;
    const auto row = [](const QDateTime &date, const QVariant &error) {
        HistoryRow r;
        r.date = date;
        r.error = error;
        return r;
    };
    h.rows = {row(years(0), 0.1), row(years(1), QVariant()), row(years(2), 0.5)};
    EXPECT_EQ(h.trendPoints().size(), 2u);
    EXPECT_FALSE(h.trendPerYear()) << "two results with an error make no trend";
    // The points become (0, 0.1), (2, 0.5) and (4, 0.9), a line of slope 0.2. The undated 50.0 row
    // would pull the slope far off if it were counted.
    h.rows.push_back(row(years(4), 0.9));
    h.rows.push_back(row(QDateTime(), 50.0));  // undated: cannot be placed in time
    ASSERT_TRUE(h.trendPerYear());
    EXPECT_NEAR(*h.trendPerYear(), 0.2, 1e-9);
}

// For each test, the fixture builds the sample database in its own work directory, opens TDM on
// it, then writes the history rows; dm->open() needs the database to exist first.
class HistoryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->open());
        writeHistoryFixture(*dm);
    }
    // This member is declared before dm, and members are destroyed in reverse order, so dm goes
    // before the work directory does.
    ScopedWorkDir work;
    std::unique_ptr<TDM> dm;
};

TEST_F(HistoryStore, ResultsComeByMeasurementDateNotByKey)
{
    QString error;
    const std::optional<MeterHistory> h = MeterHistory::load(dm->connection(), 10, &error);
    ASSERT_TRUE(h) << error.toStdString();
    EXPECT_EQ(h->type, QStringLiteral("СЕ301"));
    EXPECT_EQ(h->number, QStringLiteral("1001"));
    std::vector<qint64> keys;
    for (const HistoryRow &r : h->rows)
        keys.push_back(r.key);
    // Key 100 is the smallest key but has the latest date, so it comes last. The dated order is
    // 2019-03-10, 2020-11-20, 2021-07-15, then 103, then 2023-05-01.
    EXPECT_EQ(keys, (std::vector<qint64>{101, 104, 102, 103, 100}));
    std::vector<Verdict> verdicts;
    for (const HistoryRow &r : h->rows)
        verdicts.push_back(r.verdict);
    // The class band is -1..1, so 0.2, 0.4 and 0.7 pass and -1.4 fails. Row 103 has no error, so
    // it has no verdict.
    EXPECT_EQ(verdicts,
              (std::vector<Verdict>{Verdict::Pass, Verdict::Pass, Verdict::Fail, Verdict::None, Verdict::Pass}));
    EXPECT_EQ(h->lastVerification(), at("2023-05-01T10:00:00"));
    ASSERT_TRUE(h->band());
    EXPECT_EQ(h->band()->low, -1.0);
    EXPECT_EQ(h->band()->high, 1.0);
    EXPECT_EQ(h->rows.front().values.value(QStringLiteral("PINDICATION")).toDouble(), 100.25);

    // Four results with an error (103 has none): 2019-03-10 0.2, 2020-11-20 0.4,
    // 2021-07-15 -1.4, 2023-05-01 0.7. The slope by hand, in days from the first:
    const double d[] = {0, 621.0729166667, 858.1875, 1513.0208333333};
    const double e[] = {0.2, 0.4, -1.4, 0.7};
    double mx = 0, my = 0;
    for (int i = 0; i < 4; ++i) {
        mx += d[i] / 365.25 / 4;
        my += e[i] / 4;
    }
    double sxy = 0, sxx = 0;
    for (int i = 0; i < 4; ++i) {
        sxy += (d[i] / 365.25 - mx) * (e[i] - my);
        sxx += (d[i] / 365.25 - mx) * (d[i] / 365.25 - mx);
    }
    ASSERT_TRUE(h->trendPerYear());
    // The tolerance is 1e-6 rather than 1e-9 because the day offsets above are rounded to ten
    // decimals.
    EXPECT_NEAR(*h->trendPerYear(), sxy / sxx, 1e-6);
}

TEST_F(HistoryStore, MeterWithoutResultsOrWithoutClass)
{
    QString error;
    // A meter with no results still loads, with empty rows, no trend and an invalid last date.
    const std::optional<MeterHistory> empty = MeterHistory::load(dm->connection(), 11, &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->rows.empty());
    EXPECT_FALSE(empty->trendPerYear());
    EXPECT_FALSE(empty->lastVerification().isValid());
    EXPECT_EQ(empty->number, QStringLiteral("1002"));

    // Meter 30 has results but no class, so it has no band and each of its verdicts is None.
    const std::optional<MeterHistory> noClass = MeterHistory::load(dm->connection(), 30, &error);
    ASSERT_TRUE(noClass);
    EXPECT_FALSE(noClass->band());
    ASSERT_EQ(noClass->rows.size(), 2u);
    EXPECT_EQ(noClass->rows[0].verdict, Verdict::None);
    EXPECT_EQ(noClass->rows[1].verdict, Verdict::None);
}

TEST_F(HistoryStore, TypeSummaryOfEachKindOfType)
{
    struct Expected {
        qint64 type;
        int meters, results, judged, passes;
        std::optional<double> largest;
        const char *last;  // empty: none
    };
    const Expected cases[] = {
        // 5 results, 4 with an error and so a verdict, 3 within class 1; -1.4 is the largest.
        {1, 2, 5, 4, 3, -1.4, "2023-05-01T10:00:00"},
        {2, 0, 0, 0, 0, std::nullopt, ""},
        // No class: results but no verdict, so no share of passes.
        {3, 1, 2, 0, 0, -3.5, "2024-06-30T10:00:00"},
        {99, 0, 0, 0, 0, std::nullopt, ""},  // no such type
    };
    // load succeeds for every case, even type 99, which matches nothing; its counts come back as
    // zeros and its optionals empty.
    for (const Expected &c : cases) {
        QString error;
        const std::optional<TypeSummary> s = TypeSummary::load(dm->connection(), c.type, &error);
        ASSERT_TRUE(s) << error.toStdString();
        EXPECT_EQ(s->meters, c.meters) << c.type;
        EXPECT_EQ(s->results, c.results) << c.type;
        EXPECT_EQ(s->judged, c.judged) << c.type;
        EXPECT_EQ(s->passes, c.passes) << c.type;
        // largestError chooses by size and keeps the sign, so -1.4 beats 0.7 for type 1.
        EXPECT_EQ(s->largestError, c.largest) << c.type;
        EXPECT_EQ(s->lastVerification, *c.last ? at(c.last) : QDateTime()) << c.type;
        // passShare exists only when at least one result was judged. Type 3 has results but no
        // verdicts, so it has no share.
        EXPECT_EQ(s->passShare().has_value(), c.judged > 0) << c.type;
    }
    const TypeSummary first = *TypeSummary::load(dm->connection(), 1, nullptr);
    EXPECT_EQ(*first.passShare(), 0.75);
    // The text shows the share (3 of 4 judged results) to one decimal, the error with its sign and
    // the date as dd.MM.yyyy, with the fields parted by four spaces.
    EXPECT_EQ(typeSummaryText(first),
              QStringLiteral("Счетчиков: 2    Результатов: 5    Годных: 75.0 %    "
                             "Наибольшая погрешность: -1.4 %    Последняя поверка: 01.05.2023"));
    // The counts show 0, while the share, the largest error and the date each show a dash when
    // absent.
    EXPECT_EQ(typeSummaryText(*TypeSummary::load(dm->connection(), 2, nullptr)),
              QStringLiteral("Счетчиков: 0    Результатов: 0    Годных: —    Наибольшая погрешность: —    "
                             "Последняя поверка: —"));
}

}  // namespace
