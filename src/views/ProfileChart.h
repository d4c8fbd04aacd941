#pragma once
// The load-profile chart's arithmetic, without a window: the slices of one profile
// day as four quantities over slice numbers, the time label of every slice, the day
// marks, the stepped points the chart draws, and the visible window's scroll state.
//
//   ProfileSlices slices = readProfileSlices(dm.ADOProfile);        // the cursor stays
//   std::optional<ProfileChartData> chart = ProfileChartData::make(slices, dayStart, interval);
//   ChartWindow window = ChartWindow::whole(chart->count());       // width 10: window.withWidth(10)
//   QList<QPointF> area = chart->steppedPoints(ProfileQuantity::ActiveIn, window.position, window.end());
//
// Slice m starts at day start + m x interval minutes by the wall clock: no time zone,
// no daylight saving, no drift from a rounded slices-per-day figure.
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>
#include <optional>
#include <vector>

class DataView;

// The quantities in the chart's series order: "отпущенная" is the ...Not column.
enum class ProfileQuantity { ActiveOut = 0, ActiveIn = 1, ReactiveOut = 2, ReactiveIn = 3 };
constexpr int kProfileQuantities = 4;

// One day's slices, one element per slice in view order.
struct ProfileSlices {
    QVector<double> activeIn;     // P+  PActEnergy
    QVector<double> activeOut;    // P-  PActEnergyNot
    QVector<double> reactiveIn;   // Q+  PReactEnergy
    QVector<double> reactiveOut;  // Q-  PReactEnergyNot
    int count() const { return int(activeIn.size()); }
};

// The rows of a slice view, read without moving its cursor. Null values read as 0.
ProfileSlices readProfileSlices(const DataView &slices);

struct DayMark {
    int slice = 0;  // the first slice of the new day
    QString label;  // its date, "dd:MM:yyyy"
};

class ProfileChartData {
public:
    // Empty when there is nothing to draw: no slices, arrays of different lengths, a
    // day start that is not a time, or an interval that is not a positive number of minutes.
    static std::optional<ProfileChartData> make(const ProfileSlices &slices, const QDateTime &dayStart, int interval);

    int count() const { return count_; }
    int interval() const { return interval_; }
    // Minutes from the day start to the start of slice m.
    qint64 sliceMinutes(int m) const { return qint64(m) * interval_; }
    QDateTime sliceTime(int m) const;
    // "hh:mm:ss" of slice m; the closing point (m = count) is labelled like the last slice.
    QString label(int m) const;
    const std::vector<DayMark> &dayMarks() const { return marks_; }

    double value(ProfileQuantity q, int slice) const { return values_[int(q)].at(slice); }
    // The drawing points of slices [first, last), each held flat to the next slice,
    // and the closing point (count, 0) when the range reaches the end: 2n + 1 points
    // for the whole day. Qt Charts has no stepped mode, hence the doubled points.
    QList<QPointF> steppedPoints(ProfileQuantity q, int first, int last) const;
    // The points to draw slices [first, last) on a plot `columns` pixels wide: the
    // stepped points while every slice has a pixel, otherwise for each column's slices
    // their lowest and highest value, so a year costs no more to draw than a day. The
    // closing point as in steppedPoints.
    QList<QPointF> drawingPoints(ProfileQuantity q, int first, int last, int columns) const;
    // The closing point's series values: count + 1 values, the last one 0.
    QVector<double> seriesValues(ProfileQuantity q) const;
    // The value range over the whole day of the quantities shown (never of zero height).
    std::pair<double, double> valueRange(const std::array<bool, kProfileQuantities> &shown) const;
    // The slice under chart x, or -1 outside the slices.
    int sliceAt(double x) const;

private:
    int count_ = 0;
    int interval_ = 0;
    QDateTime start_;  // as the clock reads, in UTC so that no zone rule applies
    std::array<QVector<double>, kProfileQuantities> values_;
    std::array<std::pair<double, double>, kProfileQuantities> ranges_;
    std::vector<DayMark> marks_;
};

// The visible window of the chart: `width` slices from `position`. The scroll bar runs
// from 0 to count - width; the axis shows [position, position + width].
struct ChartWindow {
    int count = 0;
    int width = 0;
    int position = 0;

    static ChartWindow whole(int count) { return {count, count, 0}; }
    int scrollMaximum() const { return count - width; }
    int end() const { return position + width; }
    // Scrolled to p, kept within the scroll range.
    ChartWindow scrolledTo(int p) const;
    // A new width (1 to count); a window that would run past the end moves back.
    ChartWindow withWidth(int w) const;
};

// The slices that get an axis label in the window, so that labels `labelPixels` wide
// never overlap on a plot `plotPixels` wide: every k-th slice, k from a steady series
// (1, 2, 3, 4, 6, 8, 12, 24, 48, then doubling), so labels stay put while scrolling.
QList<int> axisLabelSlices(const ChartWindow &window, double plotPixels, double labelPixels);
