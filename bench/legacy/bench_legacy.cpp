// Reading a whole predecessor's archive: rows per second of each table through the
// Access reader (helper process, frames, checks) and the memory either side takes.
#include "BenchSupport.h"
#include "LegacyArchiveFile.h"
#include "external/ExternalTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// kDays is a rounded-up division: 5,000,000 / 48 is 104,166.67, so 104,167 day rows, enough for
// every slice to have a parent.
constexpr qint64 kTypes = 2000, kMeters = 100000, kResults = 1000000, kSlices = 5000000, kSlicesPerDay = 48;
constexpr qint64 kDays = (kSlices + kSlicesPerDay - 1) / kSlicesPerDay;
// Row counts of the exchange buffer's tables, far smaller than the archive's own.
constexpr qint64 kBufferMeters = 60, kBufferResults = 600, kBufferDays = 60;

// A fixed UTC start, so generated times do not depend on the machine's time zone.
const QDateTime kStart(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);

// Makes result row i from i alone, so the same i always gives the same row; its key is i + 1 and
// its meter cycles through 1..meters, e.g. i = 1,234 gives u = 220 + 234 / 100 = 222.34.
QVariantList result(qint64 i, qint64 meters)
{
    const double u = 220.0 + double(i % 1000) / 100.0, a = 5.0 + double(i % 37) / 1000.0;
    QVariantList r = {i + 1,
                      i % meters + 1,
                      u,
                      u + 0.1,
                      u - 0.1,
                      u * 1.732,
                      u * 1.732,
                      u * 1.732,
                      a,
                      a,
                      a,
                      u * a * 3,
                      0.0,
                      u * a * 3,
                      QStringLiteral("0.87L"),
                      double(i % 41 - 20) / 100.0,
                      kStart.addSecs(i * 300),
                      30 + i % 50};
    // Six angle readings appended in this order after the time and the integer field before them.
    for (double angle : {120.0, 240.0, 120.0, 30.0, 30.0, 30.0})
        r.append(angle);
    r << 50.0 << 1000.0 + double(i) << 0.0 << i % 2 << i % 3 << i % 3 << u << a << QVariant();
    return r;
}

// A day row: the meter cycles through 1..meters and the date moves on by one each full round, e.g.
// with 100,000 meters row 100,000 falls on the day after the start.
QVariantList day(qint64 i, qint64 meters)
{
    return {i + 1, i % meters + 1, kStart.addDays(i / meters), 30};
}

// Slice i belongs to day row i / 48 + 1, so 48 consecutive slices share a parent, and begins at (i
// % 48) * 1800 s into its day, covering it in half hours.
QVariantList slice(qint64 i)
{
    const QDateTime begin = kStart.addDays(i / kSlicesPerDay / kMeters).addSecs(i % kSlicesPerDay * 1800);
    return {i + 1, i / kSlicesPerDay + 1, begin, begin.addSecs(1800), 0.25 * double(i % 97), 0.0, 0.125, 0.0};
}

// Gives each table its row count and the function that makes row i, then writes the whole file.
void generate(const QString &path)
{
    LegacyArchiveFile a(JetVersion::Jet4);
    a.setGenerated(QStringLiteral("TTip"), kTypes, [](qint64 i) {
        return QVariantList{i + 1, QStringLiteral("Тип %1").arg(i + 1), 220.0, 5.0, 1000.0, 1.0, i % 4, i % 3};
    });
    a.setGenerated(QStringLiteral("TIdent"), kMeters, [](qint64 i) {
        return QVariantList{i + 1,
                            i % kTypes + 1,
                            QString::number(1000000 + i),
                            QStringLiteral("Энергомера"),
                            2000 + i % 25,
                            QStringLiteral("ул. Мира, %1").arg(i % 500)};
    });
    a.setGenerated(QStringLiteral("TResult"), kResults, [](qint64 i) { return result(i, kMeters); });
    a.setGenerated(QStringLiteral("TDataProfile"), kDays, [](qint64 i) { return day(i, kMeters); });
    a.setGenerated(QStringLiteral("TProfile"), kSlices, slice);
    a.setGenerated(QStringLiteral("TSTip"), kBufferMeters, [](qint64 i) {
        return QVariantList{i + 1, QStringLiteral("СО-505"), 1000.0, QString::number(i), QStringLiteral("ул. Мира")};
    });
    a.setGenerated(QStringLiteral("TSResult"), kBufferResults, [](qint64 i) { return result(i, kBufferMeters); });
    a.setGenerated(QStringLiteral("TSDataProfile"), kBufferDays, [](qint64 i) { return day(i, kBufferMeters); });
    a.setGenerated(QStringLiteral("TSProfile"), kBufferDays * kSlicesPerDay, slice);
    a.setGenerated(QStringLiteral("TTableTip"), kTypes, [](qint64 i) {
        return QVariantList{i + 1, QStringLiteral("Тип %1").arg(i + 1), 1000.0};
    });
    // Written under a temporary name and renamed, so an interrupted run leaves nothing at path
    // that the next run would take for a finished archive.
    const QString partial = path + QStringLiteral(".part");
    if (!a.save(partial) || !QFile::rename(partial, path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Processor seconds of this process or of its ended children (the helpers): unlike the
// wall clock, not stretched by other work on the machine.
double cpuSeconds(int who)
{
    // Same sum as above; with RUSAGE_CHILDREN only children that have ended and been waited for
    // count.
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ru_maxrss is in KiB on Linux; for RUSAGE_CHILDREN it is the largest of the waited-for children.
long peakKiB(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The built reader is used unless RT519_MDBREAD already names one.
    if (qEnvironmentVariableIsEmpty("RT519_MDBREAD"))
        qputenv("RT519_MDBREAD", RT519_MDBREAD_BUILT);
    // RT519_BENCH_DATA, when set, overrides the built-in data folder.
    const QString folder =
        QDir(qEnvironmentVariable("RT519_BENCH_DATA", QStringLiteral(RT519_BENCH_DATA_DIR))).filePath("legacy");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("EnergyDB.mdb"));
    // The archive is made only with --fresh or when the file is missing; otherwise the existing
    // one is read again.
    if (app.arguments().contains(QLatin1String("--fresh")) || !QFile::exists(path)) {
        QElapsedTimer t;
        t.start();
        generate(path);
        ::sync();
        // The timing runs through the sync call, so it includes writing the file out to disk.
        report("archive written", t.elapsed() / 1000.0, "s");
        report("archive size", double(QFileInfo(path).size()) / (1 << 20), "MiB");
        report("peak memory of the generator", double(peakKiB(RUSAGE_SELF)) / 1024, "MiB");
    }
    qint64 all = 0;
    double seconds = 0, program = 0, helper = 0;
    // Arguments starting with T pick the tables to read; other arguments, such as --fresh, are
    // left out.
    const QStringList chosen = app.arguments().mid(1).filter(QRegularExpression(QStringLiteral("^T")));
    for (const QString &table : chosen.isEmpty() ? LegacyArchiveFile::tableNames() : chosen) {
        QElapsedTimer t;
        t.start();
        // Both clocks are read before the reader opens, so starting the helper counts in the
        // figures.
        const double self0 = cpuSeconds(RUSAGE_SELF), children0 = cpuSeconds(RUSAGE_CHILDREN);
        QString error;
        auto reader = ext::openTable(ExtFormat::Access, path, table, &error);
        qint64 rows = 0;
        ExtRow row;
        // The rows are only counted; the reader stops on end of table or failure.
        while (reader && reader->next(row))
            ++rows;
        // A reader that stops early without an error still fails here, when its count falls short
        // of expectedRows.
        if (!reader || !reader->error().isEmpty() || rows != reader->expectedRows()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(table), qPrintable(reader ? reader->error() : error));
            return 1;
        }
        reader.reset();  // the helper has ended: its processor time is counted
        const double s = t.elapsed() / 1000.0, p = cpuSeconds(RUSAGE_SELF) - self0,
                     h = cpuSeconds(RUSAGE_CHILDREN) - children0;
        all += rows;
        seconds += s;
        program += p;
        helper += h;
        report(qPrintable(table + QStringLiteral(" rows")), double(rows), "rows");
        // std::max keeps a very quick table from dividing by zero: anything under 1 ms counts as 1
        // ms.
        report(qPrintable(table + QStringLiteral(", wall clock")), rows / std::max(s, 1e-3), "rows/s");
        report(qPrintable(table + QStringLiteral(", processor time of both")), rows / std::max(p + h, 1e-3), "rows/s");
    }
    // The totals divide the rows of every table by the summed times, so large tables weigh more
    // than in an average of the rates.
    report("all tables, wall clock", all / std::max(seconds, 1e-3), "rows/s");
    report("all tables, processor time of the program", all / std::max(program, 1e-3), "rows/s");
    report("all tables, processor time of the helper", all / std::max(helper, 1e-3), "rows/s");
    report("all tables, processor time of both", all / std::max(program + helper, 1e-3), "rows/s");
    report("peak memory of the program", double(peakKiB(RUSAGE_SELF)) / 1024, "MiB");
    report("peak memory of the helper", double(peakKiB(RUSAGE_CHILDREN)) / 1024, "MiB");
    return 0;
}
