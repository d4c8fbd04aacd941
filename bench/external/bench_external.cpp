// Export and import rates of the external formats on a million-row query result.
#include "BenchSupport.h"
#include "external/ExternalTransfer.h"
#include "store/Connection.h"
#include "store/DataView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {

// Processor seconds used by this process so far: unlike the wall clock, not stretched
// by other work on the machine.
double cpuSeconds()
{
    // User and system times are summed field by field; the microsecond sum may pass one million,
    // which the division still turns into the right fraction, e.g. 0.6 s and 0.7 s give 1.3 s.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One step timed both ways.
class Phase {
public:
    // The wall clock starts here and cpu0_ is read by its member initializer, so a Phase declared
    // just before a step measures from that point with both clocks.
    Phase() { wall_.start(); }
    // Reports rows per second (or seconds when rows is 0), by processor time and by wall clock.
    void report(const std::string &what, qint64 rows) const
    {
        // Both clocks are read when report is called, so a phase runs from construction to report;
        // wall_.elapsed() is in milliseconds, e.g. 2,500 ms is 2.5 s, and 1,000,000 rows over that
        // gives 400,000 rows/s.
        const double cpu = cpuSeconds() - cpu0_, wall = wall_.elapsed() / 1000.0;
        // A zero row count reports the step as a duration, since no rate can be formed from it.
        if (rows > 0) {
            ::report((what + ", processor time").c_str(), rows / cpu, "rows/s");
            ::report((what + ", wall clock").c_str(), rows / wall, "rows/s");
        } else {
            ::report((what + ", processor time").c_str(), cpu, "s");
            ::report((what + ", wall clock").c_str(), wall, "s");
        }
    }

private:
    QElapsedTimer wall_;
    double cpu0_ = cpuSeconds();
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    const QString db = SyntheticArchive::ensure();
    QTemporaryDir scratch;
    // The first argument, when given, is the folder for the written files; otherwise the temporary
    // folder is used, and it is removed when scratch goes out of scope at the end of main.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(folder);

    Connection connection;
    QString error;
    if (!connection.open(db, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    DataView result(connection);
    // Eight columns as an archive query gives them: texts, whole numbers, readings, a time.
    result.setSql(
        QStringLiteral(
            "SELECT i.PNumber, i.PMaker, i.PAddress, r.PIndex, r.PPowerType, r.PUMeasureA, "
            "r.PMistakeMeasure, r.PDateMeasure FROM TResult r JOIN TIdent i ON i.PIndex = r.PSecIndex LIMIT ?"),
        {argc > 2 ? QString::fromLocal8Bit(argv[2]).toLongLong() : qint64(1000000)});
    // Timing starts before open(), so running the query and filling the view both count in this
    // phase.
    const Phase querying;
    if (!result.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(result.lastError()));
        return 1;
    }
    report("query result rows", result.recordCount(), "rows");
    // Passing zero rows makes this a duration in seconds rather than a rate.
    querying.report("query into the grid's view", 0);

    const struct {
        ExtFormat format;
        const char *name;
    } formats[] = {{ExtFormat::Dbase4, "dBASE IV"},
                   {ExtFormat::Paradox7, "Paradox 7"},
                   {ExtFormat::Paradox5, "Paradox 5"},
                   {ExtFormat::Sqlite, "SQLite"}};
    // The third argument is a prefix of the format names, e.g. "Paradox" keeps both Paradox
    // formats and skips Excel; left out, every format runs.
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    // One view receives every import in turn.
    DataView grid(connection);
    for (const auto &f : formats) {
        if (!only.isEmpty() && !QString::fromLatin1(f.name).startsWith(only))
            continue;
        const QString path = QDir(folder).filePath(QStringLiteral("bench.") + ext::suffixOf(f.format));
        // A file left by an earlier run is removed so the export starts from none; it is removed
        // again once its size is taken.
        QFile::remove(path);
        const Phase exporting;
        const TableTransferResult out = ext::exportView(connection, result, {f.format, path, QStringLiteral("bench")});
        if (!out.ok()) {
            std::fprintf(stderr, "%s export: %s\n", f.name, qPrintable(out.error));
            return 1;
        }
        // The rate uses the row count the export itself reports, not the query's.
        exporting.report(std::string(f.name) + " export (written, read back, renamed)", out.rows);
        const Phase importing;
        const TableTransferResult in = ext::importTable(connection, grid, f.format, path, QStringLiteral("bench"));
        if (!in.ok()) {
            std::fprintf(stderr, "%s import: %s\n", f.name, qPrintable(in.error));
            return 1;
        }
        importing.report(std::string(f.name) + " import (into the grid's view)", in.rows);
        // The size is read after the import and before the file is removed.
        report((std::string(f.name) + " file size").c_str(), QFileInfo(path).size() / 1048576.0, "MiB");
        QFile::remove(path);
    }
    // Excel: a sheet's worth of rows (65,535 under the title row), written and read back.
    if (only.isEmpty() || only.startsWith(QLatin1String("Excel"))) {
        DataView sheet(connection);
        // The same query with its placeholder turned into a literal, so this view needs no bound
        // value; it depends on the text containing exactly "LIMIT ?".
        sheet.setSql(result.sql().replace(QLatin1String("LIMIT ?"), QLatin1String("LIMIT 65535")));
        if (!sheet.open())
            return 1;
        const QString path = QDir(folder).filePath(QStringLiteral("bench.xls"));
        QFile::remove(path);
        const Phase exporting;
        const TableTransferResult out =
            ext::exportView(connection, sheet, {ExtFormat::Excel, path, QStringLiteral("bench")});
        if (!out.ok()) {
            std::fprintf(stderr, "Excel export: %s\n", qPrintable(out.error));
            return 1;
        }
        // Reported as seconds, since the row count here is fixed.
        exporting.report("Excel export of 65,535 rows", 0);
        const Phase importing;
        const TableTransferResult in =
            ext::importTable(connection, grid, ExtFormat::Excel, path, QStringLiteral("bench"));
        // The import also counts as failed when it brings back any count other than the 65,535
        // rows written.
        if (!in.ok() || in.rows != 65535) {
            std::fprintf(stderr, "Excel import: %s\n", qPrintable(in.error));
            return 1;
        }
        importing.report("Excel import of 65,535 rows", 0);
        QFile::remove(path);
    }
    // rssKiB's figure, converted from KiB to MiB.
    report("peak memory", rssKiB() / 1024.0, "MiB");
    return 0;
}
