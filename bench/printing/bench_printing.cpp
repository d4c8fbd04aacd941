// Save-as of a 1,000,000-row archive query (results with their meter's number and
// address) in each of the five formats: rows per second and memory; then the time
// until the first page of the same grid's print preview is on screen.
#include "BenchSupport.h"
#include "store/TDM.h"
#include "widgets/PrintPreview.h"
#include "workspace/TableFiles.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/GridPrinter.h"
#include "workspace/ui/GridRowSource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>

#include <cstdio>
#include <ctime>

namespace {

// VmHWM in /proc/self/status is the peak resident size in kB; -1 when the file or line is missing.
long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Processor time of this process: the figure that does not depend on how busy the
// machine is.
double cpuSeconds()
{
    // CLOCK_PROCESS_CPUTIME_ID counts every thread of the process.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A copy of the shared archive in a folder of our own.
bool prepareCopy(const QString &folder)
{
    const QString shared = SyntheticArchive::ensure();
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QStringLiteral("EnergyDB.mdb"));
    // A copy is reused only while its size matches the shared archive; otherwise it is replaced,
    // and cp --reflink=auto shares blocks where the filesystem allows and copies them where it
    // does not.
    if (!QFile::exists(copy) || QFileInfo(copy).size() != QFileInfo(shared).size()) {
        QFile::remove(copy);
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("--reflink=auto"), shared, copy}) != 0)
            return false;
    }
    // TDM opens the archive of the working folder, so this folder must become current.
    return QDir::setCurrent(folder);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PrintingPrompts printing;
    installPrompts(&printing);
    // The first argument, when given, is the folder for the copy and the written files.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/rt519-bench-printing");
    if (!prepareCopy(folder)) {
        std::fprintf(stderr, "cannot copy the archive to %s\n", qPrintable(folder));
        return 1;
    }
    TDM dm;
    if (!dm.open())
        return 1;

    QElapsedTimer timer;
    timer.start();
    // The DataView held by dm, not a view of its own.
    DataView &result = dm.ADODataSetSQL;
    result.setSql(QStringLiteral(
        "SELECT i.PNumber, i.PAddress, r.PFreq, r.PFPMeasure, r.PMistakeMeasure, r.PDateMeasure, r.PUMeasureA "
        "FROM TResult r JOIN TIdent i ON i.PIndex = r.PSecIndex"));
    if (!result.open()) {
        std::fprintf(stderr, "query failed: %s\n", qPrintable(result.lastError()));
        return 1;
    }
    // The timer spans setSql and open, which the save-as figures below leave out.
    report("query of the result (not part of save-as)", timer.elapsed() / 1000.0, "s");
    report("rows", result.recordCount(), "rows");

    // The grid shows the query through this model, and every row source below reads through the
    // grid.
    GridModel model(&result);
    TDBGrid grid(QStringLiteral("DBGridSQL"));
    grid.setGridModel(&model);
    grid.resize(1000, 600);
    // Memory before any write, so each format's growth below is measured from the same point.
    const long baseline = rssKiB();
    report("RSS before the writes", baseline / 1024.0, "MiB");

    {
        // Reading alone: what every format pays before writing a byte.
        GridRowSource rows(grid);
        QList<TableCell> cells;
        timer.restart();
        const double cpu = cpuSeconds();
        // One list of cells is refilled for every row.
        for (qint64 r = 0; r < rows.rowCount(); ++r)
            rows.readRow(r, cells);
        report("reading the rows: rows per second (wall)", rows.rowCount() / (timer.nsecsElapsed() / 1e9), "rows/s");
        // The CPU rate divides by processor time alone, so a busy machine lowers the wall rate
        // more than this one.
        report("reading the rows: rows per second (CPU)", rows.rowCount() / (cpuSeconds() - cpu), "rows/s");
    }

    const std::pair<TableFiles::Kind, const char *> kinds[] = {
        {TableFiles::Kind::Text, "txt"}, {TableFiles::Kind::Csv, "csv"},   {TableFiles::Kind::Html, "htm"},
        {TableFiles::Kind::Rtf, "rtf"},  {TableFiles::Kind::Excel, "xls"},
    };
    // A fresh row source for each format, so none starts where the previous one stopped.
    for (const auto &[kind, extension] : kinds) {
        GridRowSource rows(grid);
        const QString path = QDir(folder).filePath(QStringLiteral("result.%1").arg(QLatin1String(extension)));
        qint64 progressCalls = 0;
        timer.restart();
        const double cpu = cpuSeconds();
        // The progress callback counts its calls and always returns true.
        const TableFiles::Result written = TableFiles::write(rows, path, kind, QStringLiteral("Result"),
                                                             [&](qint64, qint64) { return ++progressCalls > 0; });
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpuUsed = cpuSeconds() - cpu;
        if (written.status != TableFiles::Result::Written) {
            std::fprintf(stderr, "%s failed: %s\n", extension, qPrintable(written.error));
            return 1;
        }
        char what[80];
        std::snprintf(what, sizeof what, "save-as %s: rows per second", extension);
        report(what, rows.rowCount() / seconds, "rows/s");
        std::snprintf(what, sizeof what, "save-as %s: rows per CPU second", extension);
        report(what, rows.rowCount() / cpuUsed, "rows/s");
        std::snprintf(what, sizeof what, "save-as %s: seconds, file size", extension);
        // Printed directly because it carries two values, the seconds and the size in MiB.
        std::printf("%-58s %12.3f s, %.0f MiB\n", what, seconds, QFileInfo(path).size() / 1048576.0);
        std::snprintf(what, sizeof what, "save-as %s: RSS after (growth over before)", extension);
        // Growth over the baseline after this format, so memory kept by earlier formats shows in
        // the later figures.
        report(what, (rssKiB() - baseline) / 1024.0, "MiB");
        QFile::remove(path);
    }
    report("peak RSS of the whole run", peakRssKiB() / 1024.0, "MiB");

    // The preview of the same 1,000,000-row grid: until its first page is on screen.
    timer.restart();
    QPrinter printer(QPrinter::HighResolution);
    GridRowSource rows(grid);
    // The row source is passed to GridPrinter by the name document.
    GridPrinter document(rows, QString(), QStringLiteral("12.12.2026"));
    PrintPreview preview(printer, document.pageSource());
    preview.show();
    // Processing events lets the preview lay out and paint its first page before the timer is
    // read.
    QApplication::processEvents();
    report("preview: first page on screen", timer.nsecsElapsed() / 1e6, "ms");
    report("preview: pages", preview.pageCount(), "pages");
    timer.restart();
    // The last page is pageCount() - 1, since pages count from zero.
    preview.showPage(preview.pageCount() - 1);
    QApplication::processEvents();
    report("preview: jump to the last page", timer.nsecsElapsed() / 1e6, "ms");
    return 0;
}
