/*
 * Turns a day's profile slices into chart arithmetic. readProfileSlices copies four energy columns
 * by row index and fills a missing column with zeros. make validates the slices, reorders them
 * into ProfileQuantity order, caches each range and finds the slices where the wall clock passes
 * midnight. After that, point lists, labels and value ranges are read from the object. ChartWindow
 * and axisLabelSlices handle the visible slice range and the label spacing, independent of the
 * data.
 */
#include "views/ProfileChart.h"

#include "store/DataView.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

qint64 floorDiv(qint64 a, qint64 b)
{
    // Rounds toward minus infinity, unlike `/`: floorDiv(-7, 2) is -3 - 1 = -4.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::pair<double, double> rangeOf(const QVector<double> &values)
{
    // Both ends start at 0, so the range always includes zero. Non-finite values are ignored.
    double low = 0, high = 0;  // the zero line is always in view
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {low, high};
}

}  // namespace

ProfileSlices readProfileSlices(const DataView &slices)
{
    ProfileSlices s;
    const int n = slices.recordCount();
    const int columns[] = {slices.fieldIndex(u"PActEnergy"), slices.fieldIndex(u"PActEnergyNot"),
                           slices.fieldIndex(u"PReactEnergy"), slices.fieldIndex(u"PReactEnergyNot")};
    QVector<double> *targets[] = {&s.activeIn, &s.activeOut, &s.reactiveIn, &s.reactiveOut};
    for (QVector<double> *t : targets)
        t->resize(n);
    for (int row = 0; row < n; ++row)
        for (int q = 0; q < 4; ++q)
            (*targets[q])[row] = columns[q] < 0 ? 0.0 : slices.value(row, columns[q]).toDouble();
    return s;
}

std::optional<ProfileChartData> ProfileChartData::make(const ProfileSlices &slices, const QDateTime &dayStart,
                                                       int interval)
{
    const int n = slices.count();
    // count() follows activeIn, so the other three arrays must match its length.
    if (n == 0 || interval <= 0 || !dayStart.isValid() || slices.activeOut.size() != n || slices.reactiveIn.size() != n
        || slices.reactiveOut.size() != n)
        return std::nullopt;
    ProfileChartData d;
    d.count_ = n;
    d.interval_ = interval;
    // Only the wall-clock date and time are kept, re-read as UTC, so that sliceTime's additions
    // never meet a zone change.
    d.start_ = QDateTime(dayStart.date(), dayStart.time(), Qt::UTC);
    // The order follows the ProfileQuantity enum, outgoing before incoming, so values_[int(q)]
    // selects the right series.
    d.values_ = {slices.activeOut, slices.activeIn, slices.reactiveOut, slices.reactiveIn};
    for (int q = 0; q < kProfileQuantities; ++q)
        d.ranges_[q] = rangeOf(d.values_[q]);
    // A mark where the running time crosses into another day; never at slice 0.
    const qint64 startMs = dayStart.time().msecsSinceStartOfDay();
    const qint64 step = qint64(interval) * 60'000;
    qint64 previousDay = 0;
    // Example: start 23:00 and interval 30 min give day = floor((82,800,000 + 2 x 1,800,000) /
    // 86,400,000) = 1 at slice 2, so the mark is the next date at slice 2. previousDay starts at 0
    // because slice 0 lies in the start day.
    for (int m = 1; m < n; ++m) {
        const qint64 day = floorDiv(startMs + m * step, kMsPerDay);
        if (day == previousDay)
            continue;
        previousDay = day;
        d.marks_.push_back({m, dayStart.date().addDays(day).toString(QStringLiteral("dd:MM:yyyy"))});
    }
    return d;
}

QDateTime ProfileChartData::sliceTime(int m) const
{
    return start_.addSecs(sliceMinutes(m) * 60);
}

QString ProfileChartData::label(int m) const
{
    // Clamping makes m = count, and any value out of range, show the nearest slice's time.
    return sliceTime(std::clamp(m, 0, count_ - 1)).time().toString(QStringLiteral("hh:mm:ss"));
}

QList<QPointF> ProfileChartData::steppedPoints(ProfileQuantity q, int first, int last) const
{
    first = std::clamp(first, 0, count_);
    last = std::clamp(last, first, count_);
    const QVector<double> &v = values_[int(q)];
    QList<QPointF> points;
    points.reserve(2 * (last - first) + 1);
    // Example: values [5, 7] over the whole day give (0,5), (1,5), (1,7), (2,7) and then the
    // closing (2,0).
    for (int k = first; k < last; ++k) {
        points.append(QPointF(k, v[k]));
        points.append(QPointF(k + 1, v[k]));
    }
    if (last == count_)
        points.append(QPointF(count_, 0.0));
    return points;
}

QList<QPointF> ProfileChartData::drawingPoints(ProfileQuantity q, int first, int last, int columns) const
{
    first = std::clamp(first, 0, count_);
    last = std::clamp(last, first, count_);
    if (columns <= 0 || last - first <= columns)
        return steppedPoints(q, first, last);
    const QVector<double> &v = values_[int(q)];
    QList<QPointF> points;
    points.reserve(3 * columns + 1);
    const double span = last - first;
    for (int c = 0; c < columns; ++c) {
        // Example: slices 0 to 1000 on 100 columns give column 3 the slices [30, 40), drawn as
        // (30,min), (30,max), (40,max).
        const int a = first + int(span * c / columns), b = first + int(span * (c + 1) / columns);
        if (a >= b)
            continue;
        const auto [low, high] = std::minmax_element(v.begin() + a, v.begin() + b);
        points.append(QPointF(a, *low));
        points.append(QPointF(a, *high));
        points.append(QPointF(b, *high));
    }
    if (last == count_)
        points.append(QPointF(count_, 0.0));
    return points;
}

QVector<double> ProfileChartData::seriesValues(ProfileQuantity q) const
{
    QVector<double> values = values_[int(q)];
    values.append(0.0);
    return values;
}

std::pair<double, double> ProfileChartData::valueRange(const std::array<bool, kProfileQuantities> &shown) const
{
    double low = 0, high = 0;
    for (int q = 0; q < kProfileQuantities; ++q)
        if (shown[q]) {
            low = std::min(low, ranges_[q].first);
            high = std::max(high, ranges_[q].second);
        }
    if (high - low <= 0)
        return {low, low + 1.0};  // all values 0: a range the axis can draw
    // Example: ranges -2 to 18 give {-2, 19}, with 5 % headroom added above only. With nothing
    // shown the result is {0, 1}.
    return {low, high + (high - low) * 0.05};
}

int ProfileChartData::sliceAt(double x) const
{
    // The negated test also rejects NaN.
    if (!(x >= 0) || x >= count_)
        return -1;
    return int(std::floor(x));
}

ChartWindow ChartWindow::scrolledTo(int p) const
{
    ChartWindow w = *this;
    // The outer max keeps the range valid when the width exceeds the count.
    w.position = std::clamp(p, 0, std::max(0, scrollMaximum()));
    return w;
}

ChartWindow ChartWindow::withWidth(int newWidth) const
{
    ChartWindow w = *this;
    // The lower bound is 1, or 0 for an empty chart. Example: count 96, position 90, new width 20
    // moves the position back to 76.
    w.width = std::clamp(newWidth, std::min(1, count), count);
    w.position = std::clamp(position, 0, w.scrollMaximum());
    return w;
}

QList<int> axisLabelSlices(const ChartWindow &window, double plotPixels, double labelPixels)
{
    QList<int> slices;
    if (window.width <= 0 || plotPixels <= 0)
        return slices;
    // needed is how many slices one label covers. Example: labels 60 px wide, 96 slices on 480 px
    // give needed 12, so every 12th slice is labelled. Beyond 48 the step doubles: needed 100
    // gives 192.
    const double needed = labelPixels * window.width / plotPixels;
    int step = 1;
    for (int nice : {1, 2, 3, 4, 6, 8, 12, 24, 48}) {
        step = nice;
        if (nice >= needed)
            break;
    }
    while (step < needed)
        step *= 2;
    const int last = std::min(window.end(), window.count - 1);
    // The first label falls on the first multiple of step at or after position (position 5, step 4
    // gives 8), which keeps labels fixed while scrolling.
    for (int k = (window.position + step - 1) / step * step; k <= last; k += step)
        slices.append(k);
    return slices;
}
