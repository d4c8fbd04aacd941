// Timings of the store on a synthetic archive of 2,000 types, 100,000 meters,
// 1,000,000 results and 5,000,000 profile slices: opening TDM, moving the type and
// meter views (children re-read), memory, and appending 300,000 slices through the
// buffer views. Prints one line per figure.
#include "BenchSupport.h"
#include "common/Prompts.h"
#include "store/DataViewModel.h"
#include "store/Schema.h"
#include "store/TDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace SyntheticArchive;
// Each timed append adds one 30-minute slice, so 48 slices make one day. 300,000 / 48 gives 6,250
// day rows.
constexpr int kAppendedSlices = 300000;
constexpr int kAppendedSlicesPerDay = 48;

// All three figures are milliseconds per move, including the child reads.
struct MoveTimes {
    double average = 0;
    double p95 = 0;
    double worst = 0;
};

// Moves `view` to random rows; each move re-reads its children, and the first rows
// of every child are read as a grid would show them.
MoveTimes timeMoves(DataView &view, const std::vector<DataView *> &children, int moves)
{
    // The fixed seed gives every run the same sequence of rows, so runs on the same archive can be
    // compared.
    QRandomGenerator random(519);
    MoveTimes t;
    double total = 0;
    std::vector<double> all;
    for (int i = 0; i < moves; ++i) {
        const int row = random.bounded(view.recordCount());
        QElapsedTimer timer;
        timer.start();
        view.moveTo(row);
        // At most 30 rows of each child are read, across all columns. The figure therefore covers
        // what a grid would fetch after the move, not only moveTo itself.
        for (DataView *child : children)
            for (int r = 0; r < std::min(child->recordCount(), 30); ++r)
                for (int c = 0; c < child->columnCount(); ++c)
                    (void)child->value(r, c);
        // Nanoseconds divided by 1e6 gives milliseconds.
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        all.push_back(ms);
    }
    // The list is sorted so the percentile and the worst case can be read by position.
    std::sort(all.begin(), all.end());
    t.average = total / moves;
    // With 500 moves the index is 500 * 95 / 100 = 475, the 476th smallest time.
    t.p95 = all.at(all.size() * 95 / 100);
    t.worst = all.back();
    return t;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    // --fresh regenerates the cached archive before anything is timed.
    const bool fresh = QCoreApplication::arguments().contains(QStringLiteral("--fresh"));

    const QString path = ensure(fresh);
    const QString folder = QFileInfo(path).absolutePath();
    // dm.open() takes no path, so the archive's folder becomes the current directory first.
    QDir::setCurrent(folder);
    // 1,048,576 bytes make one MiB.
    report("file size", QFileInfo(path).size() / 1048576.0, "MiB");
    report("RSS before open", rssKiB() / 1024.0, "MiB");

    TDM dm;
    QElapsedTimer timer;
    timer.start();
    // If the store does not open, the program exits with status 1 before any timing is printed.
    if (!dm.open())
        return 1;
    report("open TDM with its ten views", timer.nsecsElapsed() / 1e6, "ms");
    report("RSS after open", rssKiB() / 1024.0, "MiB");

    // --append-only skips the move, sort, locate and query figures and goes straight to the
    // intake.
    const bool appendOnly = QCoreApplication::arguments().contains(QStringLiteral("--append-only"));
    if (!appendOnly) {
        // A type move re-reads four views below it. The meter move further down re-reads three.
        const MoveTimes tipMoves =
            timeMoves(dm.ADOTip, {&dm.ADOIdent, &dm.ADOResult, &dm.ADODataProfile, &dm.ADOProfile}, 500);
        report("move ADOTip, children re-read: average", tipMoves.average, "ms");
        report("move ADOTip, children re-read: 95th percentile", tipMoves.p95, "ms");
        report("move ADOTip, children re-read: worst", tipMoves.worst, "ms");
        const MoveTimes identMoves = timeMoves(dm.ADOIdent, {&dm.ADOResult, &dm.ADODataProfile, &dm.ADOProfile}, 500);
        report("move ADOIdent, children re-read: average", identMoves.average, "ms");
        report("move ADOIdent, children re-read: 95th percentile", identMoves.p95, "ms");
        report("move ADOIdent, children re-read: worst", identMoves.worst, "ms");
        timer.restart();
        dm.ADOIdent.setSort(QStringLiteral("PSecindex ASC, PAddress DESC"));
        report("sort ADOIdent by address", timer.nsecsElapsed() / 1e6, "ms");
        timer.restart();
        dm.ADOTip.setSort(QStringLiteral("PTipCH DESC"));
        report("sort ADOTip by name (2,000 rows)", timer.nsecsElapsed() / 1e6, "ms");
        timer.restart();
        dm.ADOTip.locate(QStringLiteral("PTipCH"), {QStringLiteral("тип1999")});
        report("locate a type by name", timer.nsecsElapsed() / 1e6, "ms");

        // A query over every result: copied into a temporary table, read by pages.
        timer.restart();
        dm.ADODataSetSQL.setSql(
            QStringLiteral("SELECT r.*, i.PNumber FROM TResult r JOIN TIdent i ON i.PIndex = r.PSecIndex"));
        // A failed query is printed, but its time is still reported.
        if (!dm.ADODataSetSQL.open())
            std::printf("query failed: %s\n", qPrintable(dm.ADODataSetSQL.lastError()));
        report("open a query of 1,000,000 results", timer.nsecsElapsed() / 1e6, "ms");
        DataViewModel queryModel(&dm.ADODataSetSQL);
        timer.restart();
        // A stride of 97 samples rows across the whole result. For 1,000,000 rows it reads
        // floor(999,999 / 97) + 1 = 10,310 rows.
        for (int r = 0; r < queryModel.rowCount(); r += 97)
            for (int c = 0; c < queryModel.columnCount(); ++c)
                (void)queryModel.data(queryModel.index(r, c));
        report("read every 97th row of it through the model", timer.nsecsElapsed() / 1e6, "ms");
        report("RSS with the 1,000,000-row query open", rssKiB() / 1024.0, "MiB");
        // The query view is closed before the intake, so the intake figures do not include it.
        dm.ADODataSetSQL.close();
    }

    // Intake: 300,000 slices through the buffer views, grid updates suspended.
    dm.ADOExport.setSql(QStringLiteral("DELETE FROM TSTip"));
    // The buffer is emptied before the timer starts, so the appends begin from an empty TSTip.
    dm.ADOExport.execute();
    // Requery makes ADOSinhro stop showing the rows that were just deleted.
    dm.ADOSinhro.requery();
    // Controls stay off until after the batch ends and are re-enabled below.
    dm.ADOSinhroResult.disableControls();
    dm.ADOSinhroProfile.disableControls();
    timer.restart();
    {
        // The batch lives until the closing brace, which comes before the elapsed time is read.
        // Whatever the batch does when it ends is therefore inside the figure.
        TDM::WriteBatch batch(dm);
        // One buffer meter is posted first, and the slices below are appended after it.
        dm.ADOSinhro.append();
        dm.ADOSinhro.setField(u"PTipCH", QStringLiteral("СЕ301"));
        dm.ADOSinhro.setField(u"PReductRate", 1000.0);
        dm.ADOSinhro.setField(u"PNumber", QStringLiteral("12345"));
        dm.ADOSinhro.setField(u"PAddress", QStringLiteral("ул. Мира 1"));
        dm.ADOSinhro.post();
        // UTC, so the figure is the store's cost and not the time-zone lookups of QDateTime.
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < kAppendedSlices; ++i) {
            if (i % kAppendedSlicesPerDay == 0) {
                // A day row is added at i = 0, 48, 96 and so on. For example, i = 48 gives 48 *
                // 1800 = 86,400 s, which is 2024-01-02 00:00.
                dm.ADOSDataProfile.append();
                dm.ADOSDataProfile.setField(u"PData", start.addSecs(i * 1800));
                dm.ADOSDataProfile.setField(u"PInterval", 30);
                dm.ADOSDataProfile.post();
            }
            DataView &slices = dm.ADOSinhroProfile;
            slices.append();
            // Slice i covers [i*1800, i*1800+1800) seconds after start. For example, i = 1 is
            // 00:30 to 01:00.
            slices.setField(u"PBeginTime", start.addSecs(i * 1800));
            slices.setField(u"PEndTime", start.addSecs(i * 1800 + 1800));
            // i % 40 cycles the active energy from 0 to 9.75 in steps of 0.25.
            slices.setField(u"PActEnergy", 0.25 * (i % 40));
            slices.setField(u"PActEnergyNot", 0.0);
            slices.setField(u"PReactEnergy", 0.05 * (i % 40));
            slices.setField(u"PReactEnergyNot", 0.0);
            // A failed post ends main with status 1 while still inside the batch.
            if (!slices.post())
                return 1;
        }
    }
    const double batchSeconds = timer.nsecsElapsed() / 1e9;
    // Slices per second: 300,000 divided by the batch seconds.
    report("append 300,000 slices in a WriteBatch", kAppendedSlices / batchSeconds, "rows/s");
    dm.ADOSinhroResult.enableControls();
    dm.ADOSinhroProfile.enableControls();
    report("RSS after the appends", rssKiB() / 1024.0, "MiB");

    // The same without a batch (each post commits), on fewer rows.
    constexpr int kUnbatched = 30000;
    timer.restart();
    // Each post stands alone here. Only 30,000 rows are used, and the post result is not checked.
    for (int i = 0; i < kUnbatched; ++i) {
        DataView &slices = dm.ADOSinhroProfile;
        slices.append();
        // The begin time is given as text here, not as a QDateTime.
        slices.setField(u"PBeginTime", QStringLiteral("2024-01-01 00:00:00"));
        slices.setField(u"PActEnergy", 1.0);
        slices.post();
    }
    report("append slices without a batch (WAL, synchronous=NORMAL)", kUnbatched / (timer.nsecsElapsed() / 1e9),
           "rows/s");

    // A grid over all 330,000 buffer slices (a query view), scrolled down and back.
    dm.ADOQuerySQL.setSql(QStringLiteral("SELECT * FROM TSProfile"));
    // The open result is not checked. If the open fails, rowCount decides how much is read.
    dm.ADOQuerySQL.open();
    DataViewModel sliceModel(&dm.ADOQuerySQL);
    timer.restart();
    // Every row and column is read once, top to bottom.
    for (int r = 0; r < sliceModel.rowCount(); ++r)
        for (int c = 0; c < sliceModel.columnCount(); ++c)
            (void)sliceModel.data(sliceModel.index(r, c));
    // Nanoseconds divided by 1e3 give microseconds, which are then divided by the row count.
    // max(1, ...) keeps an empty result from dividing by zero.
    report("scroll a grid over all buffer slices: per row",
           timer.nsecsElapsed() / 1e3 / std::max(1, sliceModel.rowCount()), "us");
    report("RSS after scrolling it", rssKiB() / 1024.0, "MiB");
    // Reading back from the last row shows whether revisited rows add to resident memory.
    for (int r = sliceModel.rowCount() - 1; r >= 0; --r)
        for (int c = 0; c < sliceModel.columnCount(); ++c)
            (void)sliceModel.data(sliceModel.index(r, c));
    report("RSS after scrolling it back", rssKiB() / 1024.0, "MiB");
    dm.ADOQuerySQL.close();

    timer.restart();
    // This second delete is timed. The first one only cleared the buffer before the intake.
    dm.ADOExport.setSql(QStringLiteral("DELETE FROM TSTip"));
    dm.ADOExport.execute();
    report("empty the buffer (children deleted with their meter)", timer.nsecsElapsed() / 1e6, "ms");
    dm.ADOSinhro.requery();
    timer.restart();
    // Closing is timed separately from the work before it.
    dm.close();
    report("close (clear pictures, compact when worth it)", timer.nsecsElapsed() / 1e6, "ms");
    return 0;
}
