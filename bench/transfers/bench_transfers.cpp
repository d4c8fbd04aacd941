// Timings of the transfers on a copy of the synthetic ten-year archive:
//  - copy all of a buffer of 100 meters, 1,000 results and 300,000 slices, run by the
//    main window with its copy window (how often its counters repaint, too), then the
//    same buffer copied again, when every row is found in the archive already;
//  - all 2,000 types (100,000 meters) into the buffer's meter list;
//  - deleting one type with 10,000 results and 500,000 slices, counted beforehand.
#include "BenchSupport.h"
#include "store/DataView.h"
#include "store/RowDeletion.h"
#include "store/TDM.h"
#include "store/Transfers.h"
#include "store/ui/UCopy.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Seconds of processor time this process used: the machine may be shared, and wall
// time then measures the neighbours too.
double cpuSeconds()
{
    // std::clock counts processor time used by this process. Dividing by CLOCKS_PER_SEC turns it
    // into seconds.
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Wall-clock figure and processor-time figure of one measurement.
void reportBoth(const char *what, double amount, double wallSeconds, double cpu, const char *unit)
{
    // One figure uses wall time and the other processor time. For example, 1,000 rows in 2 s wall
    // and 0.5 s processor print 500 and 2,000 rows/s.
    report(what, amount / wallSeconds, unit);
    const QByteArray cpuWhat = QByteArray(what) + " (processor time)";
    report(cpuWhat.constData(), amount / cpu, unit);
}

// A buffer as a read would leave it: 100 meters (half of them of archive types, in other
// letters), 10 results each, 60 days of 50 slices each.
void fillBuffer(const QString &path)
{
    // The buffer is written directly through SQLite before TDM opens, all in one transaction.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN");
    // Old buffer meters are removed first so the buffer holds only the rows below.
    db.exec("DELETE FROM TSTip");
    // n runs from 1 to 100. Even n gives 'тип' || n, for example 'тип4', and odd n gives 'НОВЫЙ'
    // || n. The reduction rate is 1000 + n.
    db.exec("WITH RECURSIVE m(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM m WHERE n < 100) "
            "INSERT INTO TSTip (PTipCH, PReductRate, PNumber, PAddress) "
            "SELECT CASE WHEN n % 2 = 0 THEN 'тип' || n ELSE 'НОВЫЙ' || n END, 1000 + n, 'B' || n, 'ул. Мира ' || n "
            "FROM m");
    // Each buffer meter is crossed with r = 0 to 9: 10 results each and 1,000 in all. The mistake
    // goes from 0 to 0.09. ORDER BY inserts them meter by meter.
    db.exec(
        "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < 9) "
        "INSERT INTO TSResult (PSecIndex, PUMeasureA, PUMeasureB, PUMeasureC, PIMeasureA, PFPMeasure, PMistakeMeasure, "
        "PDateMeasure, PFreq, PU, PI) SELECT t.PIndex, 220.1, 220.2, 220.3, 5.01, '0.98L', r.n * 0.01, "
        "'2024-03-05 12:00:00', 50, 220.2, 5.01 FROM TSTip t, r ORDER BY t.PIndex, r.n");
    // Sixty consecutive days from 2024-01-01 for each meter, 6,000 day rows in all.
    db.exec("WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 59) "
            "INSERT INTO TSDataProfile (PSecIndex, PData, PInterval) SELECT t.PIndex, date('2024-01-01', '+' || d.n || "
            "' days') "
            "|| ' 00:00:00', 30 FROM TSTip t, d ORDER BY t.PIndex, d.n");
    // Each day gets 50 slices, 30 minutes apart and keyed by the day, 300,000 slices in all. For
    // example, s = 2 runs from 01:00 to 01:30.
    db.exec("WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < 49) "
            "INSERT INTO TSProfile (PSecIndex, PBeginTime, PEndTime, PActEnergy, PActEnergyNot, PReactEnergy, "
            "PReactEnergyNot) "
            "SELECT d.PIndex, datetime(d.PData, '+' || (s.n * 30) || ' minutes'), datetime(d.PData, '+' || "
            "(s.n * 30 + 30) || ' minutes'), 1.5 + s.n, 0, 0.5, 0 FROM TSDataProfile d, s ORDER BY d.PIndex, s.n");
    db.exec("COMMIT");
}

// One type with 100 meters, each with 100 results and 50 days of 100 slices.
qint64 addLargeType(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN");
    db.exec("INSERT INTO TTip (PTipCH, PUnom, PInom, PReductRate, PClassT) VALUES ('БОЛЬШОЙ', 220, 5, 1000, 1)");
    // The new type's key becomes PSecIndex of its 100 meters.
    const qint64 type = db.getLastInsertRowid();
    db.exec(QStringLiteral("WITH RECURSIVE m(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM m WHERE n < 100) "
                           "INSERT INTO TIdent (PSecIndex, PNumber, PMaker, PYearOutput, PAddress) "
                           "SELECT %1, 'L' || n, 'Завод', 2020, 'ул. Большая' FROM m")
                .arg(type)
                .toStdString());
    // This subquery text is spliced into the inserts below as the IN list of the type's meters.
    const QString meters = QStringLiteral("(SELECT PIndex FROM TIdent WHERE PSecIndex = %1)").arg(type);
    // 100 meters × 100 gives 10,000 results.
    db.exec(QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100) "
                           "INSERT INTO TResult (PSecIndex, PUMeasureA, PMistakeMeasure) SELECT i.PIndex, 220, 0.1 "
                           "FROM TIdent i, r WHERE i.PIndex IN %1")
                .arg(meters)
                .toStdString());
    // 100 meters × 50 gives 5,000 days, all with the same date.
    db.exec(QStringLiteral(
                "WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < 50) "
                "INSERT INTO TDataProfile (PSecIndex, PData, PInterval) SELECT i.PIndex, '2024-01-01 00:00:00', 30 "
                "FROM TIdent i, d WHERE i.PIndex IN %1")
                .arg(meters)
                .toStdString());
    // 5,000 days × 100 gives 500,000 slices, chosen through days whose meter belongs to the type.
    db.exec(QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100) "
                           "INSERT INTO TProfile (PSecIndex, PActEnergy) SELECT d.PIndex, s.n FROM TDataProfile d, s "
                           "WHERE d.PSecIndex IN %1")
                .arg(meters)
                .toStdString());
    db.exec("COMMIT");
    // The key is passed to benchDeleteType later.
    return type;
}

// `again`: the buffer was filed by the run before, so every row is looked up and left out.
void benchCopyAll(TDM &dm, bool again)
{
    qint64 repaints = 0;
    double shortestGapMs = -1;
    QElapsedTimer sinceRepaint;
    double seconds = 0;
    double cpu = 0;
    qint64 rows = 0;
    {
        // The window exists only inside these braces, so the figures are printed after it is
        // destroyed.
        TFMain window(dm);
        window.setWindowState(Qt::WindowNoState);
        window.resize(1366, 768);
        window.show();
        // Pending events are processed so the window is shown before the timer starts.
        QApplication::processEvents();
        QObject::connect(window.transfers().FCopy(), &TFCopy::countersShown, &window, [&] {
            // The first showing and the final one come unthrottled; the gaps between are the copy's.
            const double gap = sinceRepaint.isValid() ? sinceRepaint.nsecsElapsed() / 1e6 : -1;
            sinceRepaint.start();
            // The gap from the first showing to the second is skipped: repaints is still 1 then. A
            // gap counts only while the copy is running.
            if (gap >= 0 && window.transfers().FCopy()->running() && repaints > 1)
                shortestGapMs = shortestGapMs < 0 ? gap : std::min(shortestGapMs, gap);
            ++repaints;
        });
        // The buffer's meter count, taken before the copy, lets the check below confirm that every
        // meter went through.
        const qint64 before = dm.ADOSinhro.recordCount();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        window.transfers().copyAllToArchive();
        seconds = timer.nsecsElapsed() / 1e9;
        cpu = cpuSeconds() - cpuBefore;
        // Rows are read back from the copy window's counter labels.
        rows = window.transfers().FCopy()->LResults->text().toLongLong()
               + window.transfers().FCopy()->LMeters->text().toLongLong();
        if (window.transfers().FCopy()->LMeters->text().toLongLong() != before)
            qFatal("the copy stopped early");
        const CopyCounts &counts = window.transfers().FCopy()->counts();
        if (again) {
            // A second copy must file no result. Found results and slices are counted instead.
            if (counts.results != 0)
                qFatal("the second copy filed %lld rows again", qlonglong(counts.results));
            rows = counts.knownResults + counts.knownSlices + window.transfers().FCopy()->LMeters->text().toLongLong();
        }
    }
    std::printf("copy all%s: %lld results and slices (+meters) in %.3f s wall, %.3f s processor\n",
                again ? " again" : "", qlonglong(rows), seconds, cpu);
    reportBoth(again ? "copy all again, every row already in the archive" : "copy all into the ten-year archive", rows,
               seconds, cpu, "rows/s");
    report("copy window repaints", double(repaints), "times");
    // -1 is reported when no gap was counted.
    report("shortest gap between repaints during the copy", shortestGapMs, "ms");
}

void benchTypesIntoBuffer(TDM &dm)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds();
    const QList<qint64> types = keysOfAllRows(dm.ADOTip);
    // The returned count is the number of meters put into the buffer, and it is what the rate is
    // based on.
    const int added = Transfers(dm).putTypesInBuffer(types);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("all %lld types: %d meters into the buffer in %.3f s\n", qlonglong(types.size()), added, seconds);
    reportBoth("archive types into the buffer", added, seconds, cpu, "meters/s");
}

void benchDeleteType(TDM &dm, qint64 type)
{
    // Requery lets the view see TTip as it stands before the count and the delete.
    dm.ADOTip.requery();
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    QString error;
    // Counting the cascade is timed apart from the delete.
    const CascadeCounts with = countCascade(dm, dm.ADOTip, {type}, &ok, &error);
    const double countSeconds = timer.nsecsElapsed() / 1e9;
    // The timer is restarted so the delete figure excludes the count.
    timer.start();
    const double cpuBefore = cpuSeconds();
    int deleted = 0;
    if (!deleteRowsByKey(dm, dm.ADOTip, {type}, &deleted, &error))
        qFatal("%s", qPrintable(error));
    dm.ADOTip.requery();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    // countCascade gives no day count here, so 50 days per meter is used, as addLargeType makes
    // them: 100 × 50 = 5,000.
    const qint64 days = with.meters * 50;
    // 1 + 100 + 10,000 + 5,000 + 500,000 = 515,101 rows for the type addLargeType made.
    const qint64 rows = 1 + with.meters + with.results + days + with.slices;
    std::printf("delete type: %lld meters, %lld results, %lld slices counted in %.3f s, %lld rows deleted in %.3f s\n",
                qlonglong(with.meters), qlonglong(with.results), qlonglong(with.slices), countSeconds, qlonglong(rows),
                seconds);
    reportBoth("deleting a large type", rows, seconds, cpu, "cascaded rows/s");
}

}  // namespace

int main(int argc, char **argv)
{
    // A QApplication is used because benchCopyAll shows a window.
    QApplication app(argc, argv);
    PrintingPrompts prompts;
    installPrompts(&prompts);
    const QString archive = SyntheticArchive::ensure();
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("EnergyDB.mdb"));
    // The shell copy quotes both paths. Any non-zero exit stops the bench.
    if (std::system(QStringLiteral("cp --reflink=auto '%1' '%2'").arg(archive, copy).toLocal8Bit().constData()) != 0)
        qFatal("cannot copy the archive");
    // Both fills are done before TDM opens the copy.
    fillBuffer(copy);
    const qint64 largeType = addLargeType(copy);
    // dm.open() takes no path, so the temporary folder becomes the current directory.
    QDir::setCurrent(folder.path());
    {
        TDM dm;
        if (!dm.open())
            qFatal("cannot open the archive copy");
        benchCopyAll(dm, false);
        // The second run relies on the first having filed the whole buffer.
        benchCopyAll(dm, true);
        benchDeleteType(dm, largeType);
        // The buffer is emptied so all types go into an empty meter list.
        dm.connection().exec(QStringLiteral("DELETE FROM TSTip"), nullptr);
        dm.ADOSinhro.requery();
        benchTypesIntoBuffer(dm);
    }
    // The current directory leaves the temporary folder before QTemporaryDir removes it at the end
    // of main.
    QDir::setCurrent(QDir::rootPath());
    return 0;
}
