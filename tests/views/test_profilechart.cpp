// The load-profile chart's arithmetic: labels, day marks, stepped points, the window.
#include "views/ProfileChart.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Slice i holds base + i, 2 * base + i, 3 * base + i and 4 * base + i in the four series, so each
// series can be told apart. With base 0 all four equal i.
ProfileSlices slicesOf(int n, double base = 1.0)
{
    ProfileSlices s;
    for (int i = 0; i < n; ++i) {
        s.activeIn.append(base + i);
        s.activeOut.append(2 * base + i);
        s.reactiveIn.append(3 * base + i);
        s.reactiveOut.append(4 * base + i);
    }
    return s;
}

QDateTime at(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

TEST(ProfileChart, HalfHourDayFromMidnight)
{
    const auto chart = ProfileChartData::make(slicesOf(48), at(2024, 3, 5, 0, 0), 30);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->count(), 48);
    EXPECT_EQ(chart->label(0), "00:00:00");
    EXPECT_EQ(chart->label(47), "23:30:00");
    EXPECT_EQ(chart->label(48), "23:30:00");  // the closing point
    // 48 half hours from midnight end at 23:30 on the same day, so there is no day mark.
    EXPECT_TRUE(chart->dayMarks().empty());
    const QVector<double> values = chart->seriesValues(ProfileQuantity::ActiveIn);
    EXPECT_EQ(values.size(), 49);
    EXPECT_EQ(values.last(), 0.0);
    // P- is series 0 ("Активная отпущенная"), P+ series 1.
    EXPECT_EQ(chart->value(ProfileQuantity::ActiveOut, 3), 2.0 + 3);
    EXPECT_EQ(chart->value(ProfileQuantity::ActiveIn, 3), 1.0 + 3);
    EXPECT_EQ(chart->value(ProfileQuantity::ReactiveOut, 3), 4.0 + 3);
    EXPECT_EQ(chart->value(ProfileQuantity::ReactiveIn, 3), 3.0 + 3);
    // Stepped: each value held flat to the next slice, then down to 0 at the end.
    const QList<QPointF> points = chart->steppedPoints(ProfileQuantity::ActiveIn, 0, 48);
    // Each slice gives two points, at its own x and at the next slice's x with the same value, and
    // one more point drops to 0: 2 * 48 + 1 = 97. Point 95 ends slice 47, whose value is 1 + 47 =
    // 48.
    ASSERT_EQ(points.size(), 97);
    EXPECT_EQ(points.at(0), QPointF(0, 1));
    EXPECT_EQ(points.at(1), QPointF(1, 1));
    EXPECT_EQ(points.at(2), QPointF(1, 2));
    EXPECT_EQ(points.at(95), QPointF(48, 48));
    EXPECT_EQ(points.at(96), QPointF(48, 0));
    // A window inside the day: no closing point.
    EXPECT_EQ(chart->steppedPoints(ProfileQuantity::ActiveIn, 10, 20).size(), 20);
    // Room for every slice: the stepped points themselves.
    EXPECT_EQ(chart->drawingPoints(ProfileQuantity::ActiveIn, 0, 48, 500), points);
}

TEST(ProfileChart, ManySlicesPerPixelKeepTheirExtremes)
{
    ProfileSlices s = slicesOf(17520, 0.0);
    s.activeIn[1000] = 500.0;  // one spike in a year
    s.activeIn[1001] = -3.0;
    const auto chart = ProfileChartData::make(s, at(2024, 1, 1, 0, 0), 30);
    const QList<QPointF> points = chart->drawingPoints(ProfileQuantity::ActiveIn, 0, 17520, 1000);
    // There are at most three points per pixel column plus the closing point, yet the lone -3
    // among 17.5 slices per pixel must survive.
    EXPECT_LE(points.size(), 3 * 1000 + 1);
    double high = 0, low = 0;
    for (const QPointF &p : points) {
        high = std::max(high, p.y());
        low = std::min(low, p.y());
        EXPECT_GE(p.x(), 0);
        EXPECT_LE(p.x(), 17520);
    }
    // 17519 is both the largest value and the last slice's value, so the end of the year is drawn.
    EXPECT_EQ(high, 17519.0);  // the last slice's value
    EXPECT_EQ(low, -3.0);
    EXPECT_EQ(points.last(), QPointF(17520, 0));
    EXPECT_EQ(points.first().x(), 0);
}

TEST(ProfileChart, DayMarksAndSliceTimes)
{
    struct Case {
        const char *what;
        QDateTime start;
        int interval, slices;
        QList<int> marks;
        QStringList labels;
    };
    const QList<Case> cases = {
        {"a day from 22:00", at(2024, 3, 5, 22, 0), 30, 48, {4}, {"06:03:2024"}},
        {"three days of hours", at(2007, 3, 4, 0, 0), 60, 72, {24, 48}, {"05:03:2007", "06:03:2007"}},
        {"month end", at(2024, 2, 29, 23, 0), 60, 3, {1}, {"01:03:2024"}},
        {"two-day slices", at(2024, 1, 1, 12, 0), 2880, 3, {1, 2}, {"03:01:2024", "05:01:2024"}},
    };
    for (const Case &c : cases) {
        const auto chart = ProfileChartData::make(slicesOf(c.slices), c.start, c.interval);
        ASSERT_TRUE(chart) << c.what;
        QList<int> marks;
        QStringList labels;
        for (const DayMark &m : chart->dayMarks()) {
            marks << m.slice;
            labels << m.label;
        }
        EXPECT_EQ(marks, c.marks) << c.what;
        EXPECT_EQ(labels, c.labels) << c.what;
    }
    // An interval that does not divide the day does not drift.
    const auto seven = ProfileChartData::make(slicesOf(300), at(2024, 3, 5, 0, 0), 7);
    ASSERT_TRUE(seven);
    // Times come from index times interval, not a running sum: 205 * 7 = 1435, which is 23:55.
    // Slice 206 is at 1442, which is 00:02 the next day and the first mark.
    EXPECT_EQ(seven->sliceMinutes(205), 1435);
    EXPECT_EQ(seven->label(205), "23:55:00");
    EXPECT_EQ(seven->label(206), "00:02:00");
    EXPECT_EQ(seven->dayMarks().front().slice, 206);
    // Wall-clock times: a daylight-saving night keeps every slice.
    const auto spring = ProfileChartData::make(slicesOf(48), at(2024, 3, 31, 0, 0), 30);
    // Labels count wall-clock minutes from the start at index * 30, so slice 5 reads 02:30 and
    // slice 6 reads 03:00.
    EXPECT_EQ(spring->label(5), "02:30:00");
    EXPECT_EQ(spring->label(6), "03:00:00");
}

TEST(ProfileChart, NothingToDraw)
{
    // make gives no chart for a zero or negative interval, an invalid start, no slices, or series
    // of unequal length; here reactiveOut has 4 values against 5.
    EXPECT_FALSE(ProfileChartData::make(slicesOf(48), at(2024, 3, 5, 0, 0), 0));
    EXPECT_FALSE(ProfileChartData::make(slicesOf(48), at(2024, 3, 5, 0, 0), -30));
    EXPECT_FALSE(ProfileChartData::make(slicesOf(48), QDateTime(), 30));
    EXPECT_FALSE(ProfileChartData::make(slicesOf(0), at(2024, 3, 5, 0, 0), 30));
    ProfileSlices ragged = slicesOf(5);
    ragged.reactiveOut.removeLast();
    EXPECT_FALSE(ProfileChartData::make(ragged, at(2024, 3, 5, 0, 0), 30));
}

TEST(ProfileChart, ValueRangeNeverFlat)
{
    const auto zeros = ProfileChartData::make(slicesOf(10, 0.0), at(2024, 3, 5, 0, 0), 30);
    ProfileSlices flat;
    flat.activeIn = flat.activeOut = flat.reactiveIn = flat.reactiveOut = QVector<double>(10, 0.0);
    const auto allZero = ProfileChartData::make(flat, at(2024, 3, 5, 0, 0), 30);
    // All zeros must still give a range whose low end is below its high end, and so must choosing
    // no series.
    const auto range = allZero->valueRange({true, true, true, true});
    EXPECT_LT(range.first, range.second);
    EXPECT_EQ(zeros->valueRange({false, true, false, false}).first, 0.0);
    // With base 0 each series runs from 0 to 9, so the chosen one gives 0 at the foot and 9 * 1.05
    // = 9.45 at the top.
    EXPECT_DOUBLE_EQ(zeros->valueRange({false, true, false, false}).second, 9.0 * 1.05);
    EXPECT_LT(allZero->valueRange({false, false, false, false}).first,
              allZero->valueRange({false, false, false, false}).second);
}

TEST(ProfileChart, WindowAndScrolling)
{
    ChartWindow w = ChartWindow::whole(48);
    EXPECT_EQ(w.scrollMaximum(), 0);
    EXPECT_EQ(w.end(), 48);
    w = w.withWidth(10);
    // The scroll maximum is the total less the width: 48 - 10 = 38.
    EXPECT_EQ(w.scrollMaximum(), 38);
    EXPECT_EQ(w.position, 0);
    w = w.scrolledTo(20);
    EXPECT_EQ(w.position, 20);
    EXPECT_EQ(w.end(), 30);
    w = w.scrolledTo(38).withWidth(20);
    // Widening to 20 at position 38 would end at 58, so the position is pulled back to 48 - 20 =
    // 28.
    EXPECT_EQ(w.position, 28);
    EXPECT_EQ(w.end(), 48);
    EXPECT_EQ(w.scrollMaximum(), 28);
    // Out of range requests are held to the bounds.
    EXPECT_EQ(w.scrolledTo(100).position, 28);
    EXPECT_EQ(w.scrolledTo(-5).position, 0);
    EXPECT_EQ(w.withWidth(0).width, 1);
    EXPECT_EQ(w.withWidth(1000).width, 48);
    EXPECT_EQ(w.withWidth(1000).position, 0);

    const auto chart = ProfileChartData::make(slicesOf(48), at(2024, 3, 5, 0, 0), 30);
    // sliceAt returns the slice i whose span [i, i + 1) holds x, and -1 outside 0..48.
    EXPECT_EQ(chart->sliceAt(0.0), 0);
    EXPECT_EQ(chart->sliceAt(47.99), 47);
    EXPECT_EQ(chart->sliceAt(48.0), -1);
    EXPECT_EQ(chart->sliceAt(-0.1), -1);
}

// Here 960 / 60 = 16 labels fit, and 48 / 16 gives a step of 3. A window of width 5 from slice 10
// reaches 15, and all six are labelled at 1000 pixels. With 24 slices on 480 pixels the step is
// again 3 and counts from slice 0, so from position 5 the first label is at 6.
TEST(ProfileChart, AxisLabelsAreThinnedAndStable)
{
    // 48 slices on 960 pixels with 60-pixel labels: every 3rd slice.
    EXPECT_EQ(axisLabelSlices(ChartWindow::whole(48), 960, 60).mid(0, 3), (QList<int>{0, 3, 6}));
    // Plenty of room: every slice of the window.
    EXPECT_EQ(axisLabelSlices(ChartWindow::whole(48).withWidth(5).scrolledTo(10), 1000, 60),
              (QList<int>{10, 11, 12, 13, 14, 15}));
    // A year of half hours: few labels, at the same slices whatever the scroll position.
    const ChartWindow year = ChartWindow::whole(17520);
    const QList<int> labels = axisLabelSlices(year, 1200, 70);
    EXPECT_LE(labels.size(), 1200 / 70 + 1);
    // Every gap is the same because labels sit on multiples of one step, not on the scroll
    // position.
    const int step = labels.at(1) - labels.at(0);
    for (int i = 1; i < labels.size(); ++i)
        EXPECT_EQ(labels.at(i) - labels.at(i - 1), step);
    // 24 slices on 480 pixels, 60-pixel labels: every 3rd slice, counted from slice 0.
    EXPECT_EQ(axisLabelSlices(ChartWindow::whole(48).withWidth(24).scrolledTo(5), 480, 60).first(), 6);
}

}  // namespace
