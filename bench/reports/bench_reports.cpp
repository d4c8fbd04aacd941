// Timings of reports on the synthetic archive: the report window's tree for each kind
// (shown, a type opened, every key read after "Отметить все"), and a protocol of 100
// meters with 1,000 results and their diagrams, from the ticked meters to the preview's
// first page and to a PDF file. Wall time, processor time (getrusage) and peak memory.
// Works on a copy of the archive (closing the store writes to it). One line per figure.
//   RT519_BENCH_NO_TREES=1        the protocol only
//   RT519_BENCH_NO_PICTURES=1     the protocol without its diagrams
#include "BenchSupport.h"
#include "common/Prompts.h"
#include "store/TDM.h"
#include "views/ReportData.h"
#include "views/ReportTemplate.h"
#include "views/ReportTemplates.h"
#include "views/ReportTree.h"
#include "views/ui/DiagramPicture.h"
#include "views/ui/ReportDocument.h"
#include "views/ui/ReportPreview.h"
#include "views/ui/UInitReport.h"
#include "widgets/PrintPreview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

double seconds(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Processor time of the process (user + system, getrusage): on a machine shared with
// other work, wall time overstates.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Prints the questions and says yes: a 300-page PDF asks before it is written.
class YesPrompts final : public Prompts {
public:
    PromptButton ask(const PromptMessage &m) override
    {
        std::printf("QUESTION [%s] %s\n", qPrintable(m.caption), qPrintable(m.text));
        return PromptButton::Yes;
    }
    std::optional<FileDialogAnswer> openFile(const FileDialogRequest &) override { return std::nullopt; }
    std::optional<FileDialogAnswer> saveFile(const FileDialogRequest &) override { return std::nullopt; }
    std::optional<unsigned> chooseColor(unsigned) override { return std::nullopt; }
};

void preparePrinter(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    YesPrompts printing;
    installPrompts(&printing);

    const QString source = SyntheticArchive::ensure();
    const QString folder = QStringLiteral(RT519_BENCH_COPY_DIR);
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/EnergyDB.mdb");
    QFile::remove(copy);
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("--reflink=auto"), source, copy}) != 0) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    QDir::setCurrent(folder);
    TDM dm;
    if (!dm.open())
        return 1;

    TFInitReport window(dm);
    window.setPictureFunction(paintDiagramPicture);
    const bool trees = qEnvironmentVariableIsEmpty("RT519_BENCH_NO_TREES");
    for (int kind = 1; trees && kind <= 4; ++kind) {
        // The window as the user sees it: the types, painted.
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuSeconds();
        window.showFor(ReportKind(kind));
        app.processEvents();
        report(qPrintable(QStringLiteral("report window filled, kind %1").arg(kind)), seconds(timer), "s");
        report(qPrintable(QStringLiteral("report window filled, kind %1, CPU").arg(kind)), cpuSeconds() - cpu, "s");
        ReportTreeModel &tree = *window.treeModel();
        if (tree.rowCount() > 0) {
            timer.restart();
            cpu = cpuSeconds();
            window.tree()->expand(tree.index(0, 0));
            app.processEvents();
            report(qPrintable(QStringLiteral("first type opened (%1 children), kind %2")
                                  .arg(tree.rowCount(tree.index(0, 0)))
                                  .arg(kind)),
                   seconds(timer), "s");
            report(qPrintable(QStringLiteral("first type opened, kind %1, CPU").arg(kind)), cpuSeconds() - cpu, "s");
        }
        // "Отметить все", then the keys a report would take: every type's children read.
        timer.restart();
        cpu = cpuSeconds();
        window.setAllTicked(true);
        const size_t keys = tree.tickedKeys(kind == 3 ? ReportTreeModel::DayRole : ReportTreeModel::KeyRole).size();
        std::printf("kind %d: %d types, %zu ticked children\n", kind, tree.rowCount(), keys);
        report(qPrintable(QStringLiteral("all ticked, keys read, kind %1").arg(kind)), seconds(timer), "s");
        report(qPrintable(QStringLiteral("all ticked, keys read, kind %1, CPU").arg(kind)), cpuSeconds() - cpu, "s");
        window.close();
    }

    // 100 meters of the archive, 10 results each.
    std::vector<qint64> meters;
    {
        dm.ADOQuerySQL.close();
        dm.ADOQuerySQL.setSql(QStringLiteral("SELECT PIndex FROM TIdent ORDER BY PIndex LIMIT 100 OFFSET 5000"));
        dm.ADOQuerySQL.open();
        for (dm.ADOQuerySQL.first(); !dm.ADOQuerySQL.eof(); dm.ADOQuerySQL.next())
            meters.push_back(dm.ADOQuerySQL.field(0).toLongLong());
    }
    QString text;
    ReportTemplates::read(QStringLiteral(RT519_SOURCE_DIR "/data/Report_Rus/Протокол поверки (архив).html"), &text);
    const ReportTemplate protocol(text);

    QElapsedTimer total;
    total.start();
    const double cpuStart = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    ReportDataBuilder builder(dm.connection(), ReportKind::ArchiveResults, false);
    QString error;
    builder.select(meters, &error);
    const auto content = builder.build(QDate::currentDate(), {}, &error);
    if (!content)
        return 1;
    report("protocol data: 100 meters", seconds(timer), "s");
    std::printf("detail rows: %d\n", content->detailRows);
    timer.restart();
    const QString html = protocol.render(content->root);
    report("protocol rendered to HTML", seconds(timer), "s");
    timer.restart();
    ReportPictureFunction picture = paintDiagramPicture;
    if (!qEnvironmentVariableIsEmpty("RT519_BENCH_NO_PICTURES"))
        picture = {};
    ReportPages pages(html, content->pictureRows, picture, true);
    report("protocol documents made", seconds(timer), "s");
    report("protocol documents made, CPU so far", cpuSeconds() - cpuStart, "s");
    std::printf("pieces: %d\n", pages.pieceCount());
    const double prepared = seconds(total);
    const double preparedCpu = cpuSeconds() - cpuStart;

    // The preview as the report window opens it: laid out, the first page painted.
    timer.restart();
    double cpu = cpuSeconds();
    {
        QPrinter printer(QPrinter::HighResolution);
        preparePrinter(printer);
        PrintPreview preview(printer, pages.source());
        preview.resize(1000, 760);
        preview.show();
        app.processEvents();
        report("protocol previewed (laid out, first page shown)", seconds(timer), "s");
        report("protocol ticked to preview, total", prepared + seconds(timer), "s");
        report("protocol ticked to preview, total CPU", preparedCpu + cpuSeconds() - cpu, "s");
        std::printf("preview pages: %d, pictures drawn: %d\n", preview.pageCount(), pages.picturesDrawn());
        QElapsedTimer paging;
        paging.start();
        const double pagingCpu = cpuSeconds();
        for (int page = 1; page < preview.pageCount(); ++page)
            preview.showPage(page);
        report("preview paged through every page, per page", seconds(paging) / preview.pageCount(), "s");
        report("preview paged through every page, per page CPU", (cpuSeconds() - pagingCpu) / preview.pageCount(), "s");
    }
    std::printf("rss after preview: %ld KiB, peak so far: %ld KiB\n", rssKiB(), peakRssKiB());

    timer.restart();
    cpu = cpuSeconds();
    const QString pdf = folder + QStringLiteral("/protocol.pdf");
    if (!saveReportPdf(pages, pdf))
        return 1;
    report("protocol saved as PDF", seconds(timer), "s");
    report("protocol ticked to PDF, total", prepared + seconds(timer), "s");
    report("protocol ticked to PDF, total CPU", preparedCpu + cpuSeconds() - cpu, "s");
    std::printf("PDF: %s, %lld bytes\n", qPrintable(pdf), QFileInfo(pdf).size());
    std::printf("rss at end: %ld KiB, peak: %ld KiB\n", rssKiB(), peakRssKiB());
    dm.close();
    QFile::remove(copy);
    return 0;
}
