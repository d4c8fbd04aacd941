// Timings of the verdicts on the synthetic ten-year archive (2,000 types, 100,000
// meters, 1,000,000 results), on a copy in this build's bench-verdict folder where a
// third of the types get a class their results fail, half the meters a newer last
// result, and one meter 100,000 results of its own:
//
//   QT_QPA_PLATFORM=offscreen RT519_BENCH_DATA=/work/bench-data build/bench/verdict/bench_verdict [--repeat N]
//
// The results grid is scrolled with and without its verdict column (the model's cells
// of every row, and the painted grid page by page); the builder's "only failed" and
// "Последняя поверка ранее" statements run as the external-data grid and the buffer
// selection run them, with their query plans.
#include "BenchSupport.h"
#include "lang/ColumnTables.h"
#include "query/BufferSelection.h"
#include "query/QueryBuilder.h"
#include "store/Connection.h"
#include "store/TDM.h"
#include "store/Verdict.h"
#include "workspace/ui/GridModels.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int kBigMeterResults = 100000;
const QString kBigMeter = QStringLiteral("VERDICT");

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// CPU time of this thread: what the work costs, apart from the other loads of a shared machine.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double best(int repeats, const std::function<double()> &run)
{
    double least = 1e300;
    for (int i = 0; i < repeats; ++i)
        least = std::min(least, run());
    return least;
}

void prepare(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN");
    // A class of 0.05: results with errors above it (0.06 .. 0.09) fail.
    db.exec("UPDATE TTip SET PClassT = 0.05 WHERE PIndex % 3 = 0");
    // Half the meters were verified again in 2018.
    db.exec("UPDATE TResult SET PDateMeasure = '2018-06-01 12:00:00' "
            "WHERE PSecIndex % 2 = 0 AND PDateMeasure = '2016-10-10 12:00:00'");
    db.exec("INSERT INTO TIdent (PSecIndex, PNumber, PMaker, PYearOutput, PAddress) "
            "VALUES (1, 'VERDICT', 'Завод', 2015, 'ул. Ленина')");
    const int64_t meter = db.getLastInsertRowid();
    SQLite::Statement insert(db, "INSERT INTO TResult (PSecIndex, PU, PI, PFreq, PFPMeasure, PTimeMeasure, "
                                 "PMistakeMeasure, PDateMeasure) VALUES (?, 220.2, 5.01, 50, '0.98L', 10, ?, ?)");
    for (int i = 0; i < kBigMeterResults; ++i) {
        insert.bind(1, meter);
        insert.bind(2, (i % 300 - 150) / 100.0);
        insert.bind(3, QStringLiteral("2017-01-01 %1:%2:00")
                           .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                           .toStdString());
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");
}

QString copyOfArchive()
{
    bool made = false;
    const QString copy = SyntheticArchive::ownCopy(QStringLiteral(RT519_BENCH_VERDICT_DIR), &made);
    if (copy.isEmpty())
        qFatal("cannot copy the archive");
    if (made)
        prepare(copy);
    return copy;
}

// Every cell of every row as the grid asks for it: text, alignment, colour.
double scrollModel(GridModel &model)
{
    const double start = cpuMs();
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            (void)model.data(i, Qt::DisplayRole);
            (void)model.data(i, Qt::TextAlignmentRole);
            (void)model.data(i, Qt::ForegroundRole);
        }
    return (cpuMs() - start) * 1e3 / std::max(1, model.rowCount());
}

// The grid painted page by page, down the first 20,000 rows.
double scrollGrid(QTableView &grid)
{
    QScrollBar *bar = grid.verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    const int steps = std::min(200, bar->maximum() / page);
    const double start = cpuMs();
    for (int s = 1; s <= steps; ++s) {
        bar->setValue(s * page);
        grid.viewport()->repaint();
    }
    return (cpuMs() - start) / std::max(1, steps);
}

void plan(Connection &connection, const BuiltQuery &q)
{
    QString error;
    auto st = connection.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + q.statement, &error);
    if (!st)
        return;
    for (int i = 0; i < q.parameters.size(); ++i)
        st->bind(i + 1, q.parameters.at(i).toString().toStdString());
    while (st->executeStep())
        std::printf("    plan: %s\n", st->getColumn(3).getText());
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    const int repeats = repeatCount(QApplication::arguments(), 3);
    const QString path = copyOfArchive();
    QDir::setCurrent(QFileInfo(path).absolutePath());
    TDM dm;
    if (!dm.open())
        return 1;

    // ---- the results grid of the meter with 100,000 results
    if (!dm.ADOTip.locate(QStringLiteral("PIndex"), {1}) || !dm.ADOIdent.locate(QStringLiteral("PNumber"), {kBigMeter}))
        return 1;
    std::printf("results grid over %d rows of one meter (class %s)\n", dm.ADOResult.recordCount(),
                qPrintable(dm.ADOTip.field(u"PClassT").toString()));
    QList<ColumnDef> judged = russianColumns(gridColumns(Grid::ArchiveResults));
    QList<ColumnDef> plain = judged;
    plain.removeIf([](const ColumnDef &d) { return d.field == QLatin1String(kVerdictField); });
    VerdictClasses classes(dm);
    GridModel withVerdict(&dm.ADOResult, judged);
    withVerdict.setVerdictClass([&classes] { return classes.archiveClass(); });
    GridModel without(&dm.ADOResult, plain);
    // The column judged but left empty (no class): what drawing its words costs apart.
    GridModel unjudged(&dm.ADOResult, judged);
    unjudged.setVerdictClass([] { return QVariant(); });
    GridModel *models[3] = {&without, &withVerdict, &unjudged};
    const char *names[3] = {"without the verdict column", "verdict column shown", "verdict column, no class (empty)"};
    // They take turns, so a change in the machine's load meets all alike.
    double modelRow[3] = {1e300, 1e300, 1e300}, gridPage[3] = {1e300, 1e300, 1e300};
    QTableView grids[3];
    for (int g = 0; g < 3; ++g) {
        grids[g].setModel(models[g]);
        grids[g].verticalHeader()->setDefaultSectionSize(20);
        grids[g].resize(1000, 700);
        // The grid hides U and I, as the window's does.
        for (int c = 0; c < 2; ++c)
            grids[g].setColumnHidden(c, true);
        grids[g].show();
    }
    QApplication::processEvents();
    for (int i = 0; i < repeats; ++i)
        for (int g = 0; g < 3; ++g) {
            dm.ADOResult.requery();  // pages read afresh from the store each time
            modelRow[g] = std::min(modelRow[g], scrollModel(*models[g]));
            grids[g].verticalScrollBar()->setValue(0);
            gridPage[g] = std::min(gridPage[g], scrollGrid(grids[g]));
        }
    for (int g = 0; g < 3; ++g) {
        const int columns = models[g]->columnCount() - 2;
        report(qPrintable(QStringLiteral("scroll the model, %1: per row (CPU)").arg(QLatin1String(names[g]))),
               modelRow[g], "us");
        report(qPrintable(QStringLiteral("scroll the painted grid, %1: per page (CPU)").arg(QLatin1String(names[g]))),
               gridPage[g], "ms");
        report(qPrintable(QStringLiteral("  the same per shown column (%1 shown)").arg(columns)), gridPage[g] / columns,
               "ms");
    }

    // ---- the builder's statements
    const auto run = [&](const char *what, const BuiltQuery &q) {
        // The statement alone, stepped to its last row.
        const double alone = best(repeats, [&] {
            QElapsedTimer t;
            t.start();
            QString error;
            auto st = dm.connection().prepare(q.statement, &error);
            for (int i = 0; st && i < q.parameters.size(); ++i)
                st->bind(i + 1, q.parameters.at(i).toString().toStdString());
            while (st && st->executeStep()) {}
            return ms(t);
        });
        report(qPrintable(QStringLiteral("%1: the statement alone").arg(QLatin1String(what))), alone, "ms");
        int rows = 0;
        const double took = best(repeats, [&] {
            QElapsedTimer t;
            t.start();
            dm.ADODataSetSQL.replaceStatement(q.statement, q.parameters);
            rows = dm.ADODataSetSQL.recordCount();
            return ms(t);
        });
        report(qPrintable(QStringLiteral("%1: into the grid (%2 rows)").arg(QLatin1String(what)).arg(rows)), took,
               "ms");
        plan(dm.connection(), q);
    };
    QueryChoice due;
    due.fields = {QStringLiteral("TTip.PTipCH"), QStringLiteral("TIdent.PNumber"), QStringLiteral("TIdent.PAddress")};
    due.conditions.byLastVerified = true;
    due.conditions.lastVerifiedBefore = QDate(2017, 1, 1);
    run("meters due: last verified before 01.01.2017, over 100,000 meters", buildArchiveQuery(due));
    due.conditions.lastVerifiedBefore = QDate(2030, 1, 1);
    run("meters due: before 01.01.2030 (every meter)", buildArchiveQuery(due));

    QueryChoice failed;
    failed.fields = {QStringLiteral("TIdent.PNumber"), QStringLiteral("TResult.PMistakeMeasure"), kVerdictQueryField};
    failed.conditions.byVerdict = true;
    run("only failed, over 1,100,000 results", buildArchiveQuery(failed));
    failed.conditions.verdict = VerdictFilter::Passed;
    run("only passed, over 1,100,000 results", buildArchiveQuery(failed));

    // The next work list into the buffer.
    QueryChoice work;
    work.conditions.byLastVerified = true;
    work.conditions.lastVerifiedBefore = QDate(2017, 1, 1);
    const BuiltQuery selection = buildBufferSelection(work);
    QString error;
    const double took = best(repeats, [&] {
        QElapsedTimer t;
        t.start();
        if (!loadSelectionIntoBuffer(dm, selection, &error))
            std::printf("buffer selection failed: %s\n", qPrintable(error));
        return ms(t);
    });
    report(qPrintable(QStringLiteral("buffer selection of the meters due (%1 meters)").arg(dm.ADOSinhro.recordCount())),
           took, "ms");
    plan(dm.connection(), selection);
    return 0;
}
