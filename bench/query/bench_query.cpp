// Timings of the archive query builder on the synthetic ten-year archive (2,000 types,
// 100,000 meters, 1,000,000 results, and 10,000 results of 2017 added), on a copy of it in this build's bench-query folder
// (the buffer selection writes). Prints one line per figure and the query plans.
//
//   QT_QPA_PLATFORM=offscreen RT519_BENCH_DATA=/work/bench-data build/bench/query/bench_query
//       [--statements] [--repeat N] [--progress]
//
// --progress runs the statements, the tree's reading and the buffer selection under the
// progress window's hook, as the builder runs them, to show what the hook costs.
#include "BenchSupport.h"
#include "query/BufferSelection.h"
#include "query/MeterTree.h"
#include "query/QueryBuilder.h"
#include "query/ui/USQLshape.h"
#include "store/Connection.h"
#include "store/TDM.h"
#include "widgets/QueryProgress.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

bool underProgress = false;

// The progress window's hook over the connection while it lives, when --progress asks.
std::unique_ptr<QueryProgress> progressHook(TDM &dm)
{
    return underProgress ? std::make_unique<QueryProgress>(dm.connection(), nullptr) : nullptr;
}

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

// CPU time of this thread: what the work costs, apart from the other loads of a shared machine.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The synthetic results all fall on ten dates and ten error values, so every filter
// on them returns 100,000 rows or more. 10,000 results of 2017, each of its own error,
// give the filters the user more often sets: a month, or a band of errors.
constexpr int kRecentResults = 10000;

void addRecentResults(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN");
    SQLite::Statement insert(db, "INSERT INTO TResult (PSecIndex, PU, PMistakeMeasure, PDateMeasure) "
                                 "VALUES (?, 220.0, ?, ?)");
    for (int i = 0; i < kRecentResults; ++i) {
        insert.bind(1, static_cast<int64_t>(1 + 10 * i));
        insert.bind(2, 0.5 + i * 1e-5);
        insert.bind(3, QStringLiteral("2017-%1-%2 09:00:00")
                           .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                           .arg(1 + i / 12 % 28, 2, 10, QLatin1Char('0'))
                           .toStdString());
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");
}

QString copyOfArchive()
{
    QElapsedTimer t;
    t.start();
    bool made = false;
    const QString copy = SyntheticArchive::ownCopy(QStringLiteral(RT519_BENCH_QUERY_DIR), &made);
    if (copy.isEmpty())
        qFatal("cannot copy the archive");
    if (made) {
        report("copy the archive (once)", seconds(t), "s");
        addRecentResults(copy);
    }
    return copy;
}

// Every shape of statement: each mix of the three lists with each kind of condition.
struct Shape {
    QString name;
    QueryChoice choice;
    bool filtered;
};

std::vector<Shape> shapes(const std::vector<qint64> &someMeters)
{
    const std::vector<std::pair<const char *, QStringList>> lists = {
        {"type", {"TTip.PTipCH", "TTip.PInom"}},
        {"meter", {"TIdent.PNumber", "TIdent.PAddress"}},
        {"result", {"TResult.PU", "TResult.PMistakeMeasure"}},
        {"type+meter", {"TTip.PTipCH", "TIdent.PNumber"}},
        {"type+result", {"TTip.PTipCH", "TResult.PMistakeMeasure"}},
        {"meter+result", {"TIdent.PNumber", "TResult.PMistakeMeasure"}},
        {"type+meter+result",
         {"TTip.PTipCH", "TIdent.PNumber", "TResult.PU", "TResult.PMistakeMeasure", "TResult.PDateMeasure"}},
    };
    std::vector<std::pair<const char *, std::function<void(QueryChoice &)>>> conditions = {
        {"no condition", [](QueryChoice &) {}},
        {"1,000 meters ticked",
         [&](QueryChoice &c) {
             c.conditions.byMeters = true;
             c.tickedMeters = someMeters;
         }},
        {"date range",
         [](QueryChoice &c) {
             c.conditions.byDate = true;
             c.conditions.dateMode = DateMode::Between;
             c.conditions.date1 = QDate(2016, 3, 1);
             c.conditions.date2 = QDate(2016, 5, 1);
         }},
        {"date range of one month (2017)",
         [](QueryChoice &c) {
             c.conditions.byDate = true;
             c.conditions.dateMode = DateMode::Between;
             c.conditions.date1 = QDate(2017, 2, 1);
             c.conditions.date2 = QDate(2017, 3, 1);
         }},
        {"error above 0,5 (10,000 results)",
         [](QueryChoice &c) {
             c.conditions.byError = true;
             c.conditions.errorMode = ErrorMode::Above;
             c.conditions.error1 = QStringLiteral("0,5");
         }},
        {"error above 0,05",
         [](QueryChoice &c) {
             c.conditions.byError = true;
             c.conditions.errorMode = ErrorMode::Above;
             c.conditions.error1 = QStringLiteral("0,05");
         }},
        {"latest date",
         [](QueryChoice &c) {
             c.conditions.byDate = true;
             c.conditions.dateMode = DateMode::Extreme;
         }},
        {"latest date of 1,000 meters",
         [&](QueryChoice &c) {
             c.conditions.byMeters = true;
             c.tickedMeters = someMeters;
             c.conditions.byDate = true;
             c.conditions.dateMode = DateMode::Extreme;
         }},
        {"least error of 1,000 meters",
         [&](QueryChoice &c) {
             c.conditions.byMeters = true;
             c.tickedMeters = someMeters;
             c.conditions.byError = true;
             c.conditions.errorMode = ErrorMode::Extreme;
             c.conditions.errorExtreme = Extreme::Minimum;
         }},
        {"1,000 meters, date range and error",
         [&](QueryChoice &c) {
             c.conditions.byMeters = true;
             c.tickedMeters = someMeters;
             c.conditions.byDate = true;
             c.conditions.dateMode = DateMode::After;
             c.conditions.date1 = QDate(2016, 6, 1);
             c.conditions.byError = true;
             c.conditions.errorMode = ErrorMode::Between;
             c.conditions.error1 = QStringLiteral("0,02");
             c.conditions.error2 = QStringLiteral("0.07");
         }},
    };
    std::vector<Shape> all;
    for (const auto &[listName, fields] : lists) {
        for (const auto &[conditionName, apply] : conditions) {
            Shape s;
            s.name = QStringLiteral("%1, %2").arg(QLatin1String(listName), QLatin1String(conditionName));
            s.choice.fields = fields;
            apply(s.choice);
            s.filtered = s.choice.conditions.byMeters || s.choice.conditions.byDate || s.choice.conditions.byError;
            all.push_back(s);
        }
    }
    return all;
}

// Runs a statement to its last row; returns the row count.
qint64 runToEnd(Connection &connection, const BuiltQuery &q)
{
    QString error;
    auto statement = connection.prepare(q.statement, &error);
    if (!statement)
        qFatal("%s: %s", qPrintable(q.statement), qPrintable(error));
    for (int i = 0; i < q.parameters.size(); ++i)
        bindValue(*statement, i + 1, q.parameters.at(i));
    qint64 rows = 0;
    while (statement->executeStep())
        ++rows;
    return rows;
}

QStringList plan(Connection &connection, const BuiltQuery &q)
{
    QString error;
    auto statement = connection.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + q.statement, &error);
    QStringList lines;
    if (!statement)
        return {error};
    for (int i = 0; i < q.parameters.size(); ++i)
        bindValue(*statement, i + 1, q.parameters.at(i));
    while (statement->executeStep())
        lines << QString::fromUtf8(statement->getColumn(3).getText());
    return lines;
}

// Each statement runs `repeats` times; the best run counts, as the machine may be shared.
void benchStatements(TDM &dm, const std::vector<qint64> &someMeters, int repeats)
{
    double worst = 0, worstFiltered = 0, worstWall = 0;
    QString worstName, worstFilteredName;
    const auto time = [&](const QString &name, const BuiltQuery &q, bool filtered) {
        double took = 1e9, wall = 1e9;
        qint64 rows = 0;
        for (int r = 0; r < repeats; ++r) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuSeconds();
            const auto progress = progressHook(dm);
            rows = runToEnd(dm.connection(), q);
            took = std::min(took, cpuSeconds() - cpu);
            wall = std::min(wall, seconds(t));
        }
        worstWall = std::max(worstWall, wall);
        std::printf("  %-58s %9lld rows %8.4f s cpu %8.4f s wall   %s\n", qPrintable(name),
                    static_cast<long long>(rows), took, wall,
                    qPrintable(plan(dm.connection(), q).join(QStringLiteral(" / "))));
        if (took > worst) {
            worst = took;
            worstName = name;
        }
        if (filtered && took > worstFiltered) {
            worstFiltered = took;
            worstFilteredName = name;
        }
    };
    const std::vector<Shape> all = shapes(someMeters);
    for (const Shape &s : all)
        time(s.name, buildArchiveQuery(s.choice), s.filtered);
    // The buffer selection's statement reads the same conditions (its fields are fixed).
    for (const Shape &s : all)
        if (s.name.startsWith(QLatin1String("type, ")))
            time(QStringLiteral("buffer selection, ") + s.name.mid(6), buildBufferSelection(s.choice), s.filtered);
    std::printf("slowest statement: %s; slowest filtered: %s\n", qPrintable(worstName), qPrintable(worstFilteredName));
    report("slowest statement of every shape, run to its last row (cpu)", worst, "s");
    report("slowest filtered statement, run to its last row (cpu)", worstFiltered, "s");
    report("slowest statement of every shape (wall)", worstWall, "s");
}

// ASelectDate through the main window: the builder opens, `inside` acts in it.
double throughWindow(TFMain &window, int page, const std::function<void(TFSQLShape &, double opened)> &inside)
{
    window.leftPages()->setCurrentIndex(page);
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    // Acts once the builder is shown: a long reading of the tree lets events through
    // before it (its progress window).
    QTimer waitForBuilder;
    waitForBuilder.setInterval(0);
    QObject::connect(&waitForBuilder, &QTimer::timeout, &window, [&] {
        TFSQLShape &shape = *window.query().FSQLShape();
        if (!shape.isVisible())
            return;
        waitForBuilder.stop();
        shape.repaint();
        report("  (cpu to this point)", cpuSeconds() - cpu, "s");
        inside(shape, seconds(t));
        if (shape.isVisible())
            shape.reject();
    });
    waitForBuilder.start();
    window.action(QStringLiteral("ASelectDate"))->trigger();
    return seconds(t);
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    // --statements: only the statements' timings and plans; --repeat N: best of N runs each.
    const QStringList args = QApplication::arguments();
    const bool statementsOnly = args.contains(QLatin1String("--statements"));
    const int repeats = repeatCount(args, 1);
    underProgress = args.contains(QLatin1String("--progress"));
    const QString path = copyOfArchive();
    QDir::setCurrent(QFileInfo(path).absolutePath());

    TDM dm;
    QElapsedTimer opening;
    opening.start();
    if (!dm.open())
        return 1;
    report("open the archive (an upgrade included when it is older)", seconds(opening), "s");
    if (statementsOnly) {
        QString error;
        const std::vector<Tnum> meters = loadMeters(dm.connection(), &error);
        std::vector<qint64> someMeters;
        for (size_t i = 0; i < meters.size(); i += meters.size() / 1000)
            someMeters.push_back(meters[i].meterIndex);
        std::printf("statements (run to the last row, best of %d) and their plans:\n", repeats);
        benchStatements(dm, someMeters, repeats);
        return 0;
    }
    TFMain window(dm);
    window.setWindowState(Qt::WindowNoState);
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();

    QString error;
    QElapsedTimer t;
    t.start();
    double cpu = cpuSeconds();
    std::vector<Tnum> meters;
    {
        const auto progress = progressHook(dm);
        meters = loadMeters(dm.connection(), &error);
    }
    report("read the tree's 100,000 meters (wall)", seconds(t), "s");
    report("read the tree's 100,000 meters (cpu)", cpuSeconds() - cpu, "s");
    std::vector<qint64> someMeters;
    for (size_t i = 0; i < meters.size(); i += meters.size() / 1000)
        someMeters.push_back(meters[i].meterIndex);

    // The builder's window with its tree, "Отметить все" and "Снять все отметки".
    throughWindow(window, 1, [](TFSQLShape &shape, double opened) {
        report("open the builder with the tree of 100,000 meters", opened, "s");
        shape.pages()->setCurrentIndex(1);
        QueryConditions c = shape.conditions();
        c.byMeters = true;
        shape.setConditions(c);
        shape.treeView()->expand(shape.tree()->index(0, 0));
        QApplication::processEvents();
        for (QAction *a : {shape.selectAllAction(), shape.deselectAllAction(), shape.selectAllAction()}) {
            QElapsedTimer tick;
            tick.start();
            const double cpu = cpuSeconds();
            a->trigger();
            shape.treeView()->repaint();
            report(qPrintable(QStringLiteral("\"%1\" on the tree, drawn (wall)").arg(a->text())), seconds(tick), "s");
            report(qPrintable(QStringLiteral("\"%1\" on the tree, drawn (cpu)").arg(a->text())), cpuSeconds() - cpu,
                   "s");
        }
        QElapsedTimer built;
        built.start();
        const BuiltQuery q = buildArchiveQuery(shape.choice());
        report("build the statement with 100,000 meters ticked", seconds(built), "s");
    });
    // The next use starts from the same open state; the second open reads the tree again.
    throughWindow(window, 1, [](TFSQLShape &, double opened) { report("open the builder again", opened, "s"); });

    std::printf("statements (run to the last row, best of %d) and their plans:\n", repeats);
    benchStatements(dm, someMeters, repeats);

    // A result of 1,000,000 rows into the external-data grid, drawn.
    double fromExecute = 0, cpuAtExecute = 0;
    QElapsedTimer run;
    throughWindow(window, 1, [&](TFSQLShape &shape, double) {
        for (int l = 0; l < 3; ++l)
            for (int r = 0; r < shape.fieldList(l)->count(); ++r)
                shape.fieldList(l)->item(r)->setCheckState(Qt::Checked);
        QueryConditions c = shape.conditions();
        c.byMeters = c.byDate = c.byError = false;
        shape.setConditions(c);
        run.start();
        cpuAtExecute = cpuSeconds();
        shape.execute();
    });
    window.grid(QStringLiteral("DBGridSQL"))->repaint();
    fromExecute = seconds(run);
    const double gridCpu = cpuSeconds() - cpuAtExecute;
    report(qPrintable(
               QStringLiteral("every field, %1 rows into the grid, drawn (wall)").arg(dm.ADODataSetSQL.recordCount())),
           fromExecute, "s");
    report("every field into the grid, drawn (cpu)", gridCpu, "s");

    // The buffer selection with every meter ticked: 100,000 meters into TSTip.
    QueryChoice all;
    all.conditions.byMeters = true;
    for (const Tnum &m : meters)
        all.tickedMeters.push_back(m.meterIndex);
    t.restart();
    cpu = cpuSeconds();
    {
        const auto progress = progressHook(dm);
        if (!loadSelectionIntoBuffer(dm, buildBufferSelection(all), &error))
            std::printf("buffer selection failed: %s\n", qPrintable(error));
    }
    report(
        qPrintable(QStringLiteral("buffer selection of %1 meters (one transaction)").arg(dm.ADOSinhro.recordCount())),
        seconds(t), "s");
    report("buffer selection (cpu)", cpuSeconds() - cpu, "s");
    return 0;
}
