// Timings of "Графический вид" on the synthetic archive: opening the chart of a day of
// 48, 1,440 and 17,520 slices (read through the day's key among 5,000,000 slices),
// a scroll and a width step, the read-out under the pointer, and a diagram redraw.
#include "BenchSupport.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "views/ui/DiagramPicture.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Slice counts of the three bench day rows; the row at index d is dated kBenchDay plus 400·d days,
// so the three rows are 400 days apart.
const int kDays[] = {48, 1440, 17520};
const QDate kBenchDay(2030, 1, 1);  // days of the bench meter start here

// Nanoseconds to milliseconds as a double, so sub-millisecond steps keep their fraction.
double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// The first meter of the first type gets the bench days, once.
bool addBenchDays(TDM &dm)
{
    // Both views are put on their first row before the day rows are looked up or appended.
    dm.ADOTip.first();
    dm.ADOIdent.first();
    // A day row already dated kBenchDay means the days were added on an earlier run over this
    // copy, so nothing is appended again; only this first date is looked up.
    if (dm.ADODataProfile.locate(QStringLiteral("PData"), {QDateTime(kBenchDay, QTime(0, 0))}))
        return true;
    // The batch lives until the function returns, so it spans every append and post below, early
    // returns included.
    TDM::WriteBatch batch(dm);
    for (int d = 0; d < 3; ++d) {
        const int slices = kDays[d];
        DataView &days = dm.ADODataProfile;
        // A failed append or post returns false at once, and main then exits with 1.
        if (!days.append())
            return false;
        // Day d is dated d·400 days after kBenchDay: d = 2 gives 800 days later.
        days.setField(u"PData", QDateTime(kBenchDay.addDays(d * 400), QTime(0, 0)));
        days.setField(u"PInterval", 30);
        if (!days.post())
            return false;
        // The slices are appended after their day row is posted, and main later expects
        // ADOProfile, once that day is located, to hold exactly kDays[d] rows.
        for (int s = 0; s < slices; ++s) {
            DataView &slice = dm.ADOProfile;
            if (!slice.append())
                return false;
            // The values repeat so every day draws the same shapes: active energy runs 0.20 to
            // 0.67 over every 48 slices, the reverse part 0 to 0.006 over every 7, reactive energy
            // 0.050 to 0.096 over every 24.
            slice.setField(u"PActEnergy", 0.2 + (s % 48) * 0.01);
            slice.setField(u"PActEnergyNot", (s % 7) * 0.001);
            slice.setField(u"PReactEnergy", 0.05 + (s % 24) * 0.002);
            slice.setField(u"PReactEnergyNot", 0.0);
            if (!slice.post())
                return false;
        }
    }
    return true;
}

// The average is built up from each run's share, so it needs no division at the end.
struct Stats {
    double average = 0, worst = 0;
};

// Runs step(i) for i from 0 to times − 1 and times each run by wall clock; with times 0 both
// fields stay 0.
template <typename F> Stats repeat(int times, F &&step)
{
    Stats s;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        const double ms = msSince(t);
        // Four runs of 2, 2, 2 and 6 ms add 0.5 + 0.5 + 0.5 + 1.5 = 3 ms to the average; the worst
        // is 6 ms.
        s.average += ms / times;
        s.worst = std::max(s.worst, ms);
    }
    return s;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    const QString shared = QFileInfo(SyntheticArchive::ensure()).absolutePath();
    // A folder given as the first argument replaces the default, which is the shared archive's
    // folder with "-views" appended.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : shared + QStringLiteral("-views");
    // An empty path means no copy could be made, and the bench exits with 1.
    const QString copy = SyntheticArchive::ownCopy(folder);
    if (copy.isEmpty())
        return 1;
    QDir::setCurrent(folder);
    TDM dm;
    // Either a failed open or a failed addition of the bench days ends the run with 1.
    if (!dm.open() || !addBenchDays(dm))
        return 1;
    TFMain window(dm);
    window.resize(1366, 768);
    TDBGrid *dayGrid = window.grid(QStringLiteral("DBGridDataProfile"));
    TFGraph &graph = *window.views().FGraph();
    graph.resize(1366, 768);

    for (int d = 0; d < 3; ++d) {
        const int n = kDays[d];
        QElapsedTimer t;
        t.start();
        // The time of moving to the day row includes reading the slice keys of that day.
        dm.ADODataProfile.locate(QStringLiteral("PData"), {QDateTime(kBenchDay.addDays(d * 400), QTime(0, 0))});
        const double move = msSince(t);
        // A day without exactly its kDays count of slices stops the bench, since every later
        // figure depends on that count.
        if (dm.ADOProfile.recordCount() != n) {
            std::fprintf(stderr, "day %d: %d slices, expected %d\n", d, dm.ADOProfile.recordCount(), n);
            return 1;
        }
        report(qPrintable(QStringLiteral("day row moved, slice keys of %1 slices read (ms)").arg(n)), move, "ms");
        window.enterGrid(dayGrid);
        // Five openings. Each one processes the queued events and then grabs the window, so the
        // time includes layout and painting.
        const Stats open = repeat(5, [&](int) {
            window.action(QStringLiteral("AShowProfile"))->trigger();
            QApplication::processEvents();
            (void)graph.grab();  // laid out and painted, as the user first sees it
        });
        report(qPrintable(QStringLiteral("chart of %1 slices opened and drawn: average").arg(n)), open.average, "ms");
        report(qPrintable(QStringLiteral("chart of %1 slices opened and drawn: worst").arg(n)), open.worst, "ms");

        // The window is a quarter of the day, at least 1: 48 gives 12, 1,440 gives 360 and 17,520
        // gives 4,380.
        graph.widthField()->setValue(std::max(1, n / 4));
        const Stats scroll = repeat(50, [&](int i) {
            // Taking the position modulo maximum + 1 keeps it within 0 to maximum: with a maximum
            // of 0, every step stays at 0.
            graph.scrollBar()->setValue((i * 7) % (graph.scrollBar()->maximum() + 1));
            (void)graph.picture();
        });
        report(qPrintable(QStringLiteral("scroll step on %1 slices, window %2, drawn: average").arg(n).arg(n / 4)),
               scroll.average, "ms");
        report(qPrintable(QStringLiteral("scroll step on %1 slices, window %2, drawn: worst").arg(n).arg(n / 4)),
               scroll.worst, "ms");
        const Stats width = repeat(50, [&](int i) {
            // The widths stay within 1 to n. For n = 48, i = 1 gives 38 and i = 2 gives 74 mod 48
            // + 1 = 27.
            graph.widthField()->setValue(1 + (i * 37) % n);
            (void)graph.picture();
        });
        report(qPrintable(QStringLiteral("width step on %1 slices, drawn: average").arg(n)), width.average, "ms");
        report(qPrintable(QStringLiteral("width step on %1 slices, drawn: worst").arg(n)), width.worst, "ms");
        // The whole day is shown before the read-out is timed.
        graph.widthField()->setValue(n);
        const QPointF middle(graph.chart()->plotArea().center());
        // The average is in milliseconds, so multiplying by 1,000 reports microseconds per
        // read-out.
        const Stats hover = repeat(10000, [&](int) { (void)graph.readOutAt(middle); });
        report(qPrintable(QStringLiteral("read-out under the pointer on %1 slices: average").arg(n)),
               hover.average * 1000, "us");
    }

    // The diagram of a result, redrawn at a maximised window's picture size.
    window.enterGrid(window.grid(QStringLiteral("DBGridTResult")));
    dm.ADOResult.first();
    window.action(QStringLiteral("AShowProfile"))->trigger();
    TFDiagram &diagram = *window.views().FDiagram();
    diagram.resize(1366, 768);
    // The diagram is given a fixed row of measurements, so every redraw draws the same picture.
    diagram.showRow({{QStringLiteral("PConType"), 1},
                     {QStringLiteral("PUMeasureA"), 230.0},
                     {QStringLiteral("PUMeasureB"), 229.0},
                     {QStringLiteral("PUMeasureC"), 231.0},
                     {QStringLiteral("PUMeasureAB"), 398.0},
                     {QStringLiteral("PUMeasureBC"), 397.0},
                     {QStringLiteral("PUMeasureCA"), 399.0},
                     {QStringLiteral("PIMeasureA"), 5.0},
                     {QStringLiteral("PIMeasureC"), 4.9},
                     {QStringLiteral("PRectUA"), 120.0},
                     {QStringLiteral("PRectUB"), 120.0},
                     {QStringLiteral("PRectIA"), 15.0},
                     {QStringLiteral("PRectIC"), 17.0}});
    // Two hundred redraws, each timed separately.
    const Stats redraw = repeat(200, [&](int) { (void)diagram.picture(); });
    report("diagram redraw, 1016 x 768 picture: average", redraw.average, "ms");
    report("diagram redraw, 1016 x 768 picture: worst", redraw.worst, "ms");
    // Even i clicks next and odd i clicks prior, so the steps move back and forth between two
    // results; only the worst is reported.
    const Stats stepping = repeat(100, [&](int i) {
        (i % 2 ? diagram.priorButton() : diagram.nextButton())->click();
        // repaint() paints at once, so the screen drawing falls inside each timing.
        diagram.repaint();
    });
    report("diagram step to the next result, redrawn on screen: worst", stepping.worst, "ms");
    return 0;
}
