// Timings of "История поверок" and of the type summary on the synthetic archive: the
// history of a meter with 1,000 results (read, then shown with its table and chart),
// and the summary of the bench meter's type and of other types, with the query plans.
#include "BenchSupport.h"
#include "store/Command.h"
#include "store/Connection.h"
#include "store/TDM.h"
#include "views/MeterHistory.h"
#include "views/ui/UHistory.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The bench meter's result count; the recursive insert below makes exactly this many rows.
constexpr int kBenchResults = 1000;
// The meter is found again by this number, so later runs reuse it.
const char *const kBenchNumber = "BENCH1000";

// nsecsElapsed gives nanoseconds, so 2,500,000 ns is 2.5 ms.
double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Binds the values to ?1, ?2 and so on in order and returns the first column of the first row; -1
// when the statement cannot be prepared, gives no row or gives NULL, so callers treat values up to
// 0 as missing.
qint64 scalar(Connection &c, const QString &sql, const QVariantList &values = {})
{
    QString error;
    auto s = c.prepare(sql, &error);
    if (!s)
        return -1;
    for (int i = 0; i < values.size(); ++i)
        bindValue(*s, i + 1, values[i]);
    return s->executeStep() && !s->getColumn(0).isNull() ? s->getColumn(0).getInt64() : -1;
}

// The bench meter under the first type, with its results' keys out of date order; once.
qint64 benchMeter(TDM &dm)
{
    Connection &c = dm.connection();
    const QVariantList number{QString::fromLatin1(kBenchNumber)};
    // A meter already carrying this number is reused; inserting again would add another thousand
    // results to the archive copy.
    qint64 meter = scalar(c, QStringLiteral("SELECT PIndex FROM TIdent WHERE PNumber = ?"), number);
    if (meter > 0)
        return meter;
    // The lowest type key; the new meter is attached to it.
    const qint64 type = scalar(c, QStringLiteral("SELECT MIN(PIndex) FROM TTip"));
    dm.ADOExport.setSql(QStringLiteral("INSERT INTO TIdent (PSecIndex, PNumber) VALUES (?, ?)"),
                        {type, number.front()});
    if (!dm.ADOExport.execute())
        return -1;
    // The key of the row just inserted, read back by its number.
    meter = scalar(c, QStringLiteral("SELECT PIndex FROM TIdent WHERE PNumber = ?"), number);
    // One statement for the thousand rows; a result every three days, shuffled by key.
    dm.ADOExport.setSql(
        QStringLiteral("INSERT INTO TResult (PSecIndex, PDateMeasure, PMistakeMeasure, PUMeasureA, PIMeasureA, "
                       "PFPMeasure, PINDICATION) "
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "SELECT ?, datetime('2016-01-01 10:00:00', '+' || (((i * 7919) % ?) * 3) || ' days'), "
                       "CASE WHEN i % 50 = 0 THEN NULL ELSE ((i * 37) % 300) / 100.0 - 1.5 END, "
                       "230 + (i % 7) / 10.0, 5, '1', 1000 + i * 2.5 FROM n"),
        {kBenchResults - 1, meter, kBenchResults});
    // The recursive n counts 0 to kBenchResults - 1; since the multiplier shares no factor with
    // 1000, (i * 7919) % 1000 visits every value once, so each result gets its own day, three
    // apart, e.g. i = 1 gives 919 * 3 = 2,757 days; every 50th row has a NULL error.
    return dm.ADOExport.execute() ? meter : -1;
}

// The median and the slowest of a series of runs, in milliseconds.
struct Stats {
    double median = 0, worst = 0;
};

// Runs step times times, passing the run index; after sorting, median is element size/2, e.g. the
// 11th fastest of 20 runs, and worst the last; times must be at least 1.
template <typename F> Stats repeat(int times, F &&step)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        ms.push_back(msSince(t));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Prints the detail column (index 3) of each plan row; key is bound to the first parameter, so the
// query must have one.
void printPlan(Connection &c, const QString &sql, qint64 key)
{
    QString error;
    auto s = c.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, &error);
    if (!s)
        return;
    bindValue(*s, 1, key);
    while (s->executeStep())
        std::printf("    plan: %s\n", s->getColumn(3).getText());
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    const QString shared = QFileInfo(SyntheticArchive::ensure()).absolutePath();
    // The first argument is the folder unless it starts with '-', so options such as --shot are
    // not taken for a folder.
    const QString folder = argc > 1 && !QString::fromLocal8Bit(argv[1]).startsWith(QLatin1Char('-'))
                               ? QString::fromLocal8Bit(argv[1])
                               : shared + QStringLiteral("-history");
    // An empty path means no copy could be made.
    if (SyntheticArchive::ownCopy(folder).isEmpty())
        return 1;
    // TDM opens the archive of the working folder, so the copy's folder is made current first.
    QDir::setCurrent(folder);
    TDM dm;
    if (!dm.open())
        return 1;
    const qint64 meter = benchMeter(dm);
    if (meter <= 0) {
        std::fprintf(stderr, "no bench meter: %s\n", qPrintable(dm.ADOExport.lastError()));
        return 1;
    }
    Connection &c = dm.connection();
    // The type the bench meter was attached to, used by the type summaries below.
    const qint64 type = scalar(c, QStringLiteral("SELECT PSecIndex FROM TIdent WHERE PIndex = ?"), {meter});
    std::printf("archive: %lld results; bench meter %lld (type %lld) with %lld results\n",
                scalar(c, QStringLiteral("SELECT COUNT(*) FROM TResult")), meter, type,
                scalar(c, QStringLiteral("SELECT COUNT(*) FROM TResult WHERE PSecIndex = ?"), {meter}));

    // The history: read, then table and chart filled and the window painted.
    TFHistory window;
    // A fixed window size keeps the paint's cost the same from run to run.
    window.resize(1366, 768);
    // The read alone, result discarded: 20 runs.
    const Stats load = repeat(20, [&](int) { (void)MeterHistory::load(c, meter, nullptr); });
    int rows = 0;
    // Each run hides the window and shows it again, so every run pays for showing the history and
    // its first paint instead of updating a visible window; rows keeps the count from the last
    // run.
    const Stats open = repeat(10, [&](int) {
        window.hide();
        const std::optional<MeterHistory> h = MeterHistory::load(c, meter, nullptr);
        window.showHistory(*h);
        window.show();
        QApplication::processEvents();
        (void)window.grab();  // the first paint of table and chart
        rows = window.table()->model()->rowCount();
    });
    // "--shot file.png": a picture of the window as opened, for looking at it.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--shot"));
        at > 0 && at + 1 < app.arguments().size())
        window.grab().save(app.arguments().at(at + 1));
    // "--pdf file.pdf": the printout, timed.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--pdf"));
        at > 0 && at + 1 < app.arguments().size()) {
        // The PDF is timed on its own, apart from the open figures.
        QElapsedTimer t;
        t.start();
        window.savePdf(app.arguments().at(at + 1));
        std::printf("PDF of the history: %.0f ms\n", msSince(t));
    }
    // rows is the table's row count from the last open run.
    std::printf("history of %d results: load median %.1f ms (worst %.1f); open median %.1f ms (worst %.1f)\n", rows,
                load.median, load.worst, open.median, open.worst);
    report("history_load_ms", load.median, "ms");
    report("history_open_ms", open.median, "ms");

    // The summary of the bench meter's type (its 50 meters and the 1,000 results) and of
    // types spread over the archive.
    const Stats own = repeat(50, [&](int) { (void)TypeSummary::load(c, type, nullptr); });
    // The highest type key, the range the spread summaries draw from.
    const qint64 types = scalar(c, QStringLiteral("SELECT MAX(PIndex) FROM TTip"));
    // 1 + (i * 7919) % types spreads the runs over the key range, e.g. with 2,000 types run 1 asks
    // for type 1,920.
    const Stats spread = repeat(200, [&](int i) { (void)TypeSummary::load(c, 1 + (i * 7919) % types, nullptr); });
    // One more load of the bench type, only for its meter and result counts.
    const std::optional<TypeSummary> s = TypeSummary::load(c, type, nullptr);
    std::printf("type summary: bench type (%d meters, %d results) median %.2f ms (worst %.2f); "
                "other types median %.2f ms (worst %.2f)\n",
                s->meters, s->results, own.median, own.worst, spread.median, spread.worst);
    report("type_summary_ms", own.median, "ms");
    report("type_summary_other_ms", spread.median, "ms");

    std::printf("query plans:\n  history:\n");
    // Ordering by PDateMeasure IS NULL first puts rows without a date after all dated ones, since
    // false sorts before true.
    printPlan(c,
              QStringLiteral("SELECT PIndex FROM TResult WHERE PSecIndex = ? ORDER BY PDateMeasure IS NULL, "
                             "PDateMeasure, PIndex"),
              meter);
    std::printf("  type summary (its meters' results):\n");
    // ?1 is bound by printPlan's first parameter.
    printPlan(c,
              QStringLiteral("SELECT COUNT(r.PIndex) FROM TTip t JOIN TIdent i ON i.PSecIndex = t.PIndex "
                             "JOIN TResult r ON r.PSecIndex = i.PIndex WHERE t.PIndex = ?1"),
              type);
    std::printf("rss %ld KiB\n", rssKiB());
    return 0;
}
