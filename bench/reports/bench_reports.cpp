// Timings of reports on the synthetic archive: the report window's tree for each kind,
// and a protocol of 100 meters with 1,000 results and their diagrams, from the ticked
// meters to the previewed pages and to a PDF file. Works on a copy of the archive
// (closing the store writes to it). Prints one line per figure.
#include "BenchSupport.h"
#include "DiagramPicture.h"
#include "ReportData.h"
#include "ReportDocument.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "ReportTemplates.h"
#include "TDM.h"
#include "UInitReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTreeWidget>

#include <cstdio>
#include <ctime>

namespace {

double seconds(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// CPU time of the process: on a machine shared with other work, wall time overstates.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PrintingPrompts printing;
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
    window.setPictureFunction(diagramPicture);
    const bool trees = qEnvironmentVariableIsEmpty("RT519_BENCH_NO_TREES");
    for (int kind = 1; trees && kind <= 4; ++kind) {
        QElapsedTimer timer;
        timer.start();
        double cpu = cpuSeconds();
        QString error;
        const auto groups = loadReportTree(dm.connection(), ReportKind(kind), &error);
        const double query = seconds(timer);
        timer.restart();
        cpu = cpuSeconds();
        window.showFor(ReportKind(kind));
        const double shown = seconds(timer);
        const double shownCpu = cpuSeconds() - cpu;
        int children = 0;
        for (int t = 0; t < window.tree()->topLevelItemCount(); ++t)
            children += window.tree()->topLevelItem(t)->childCount();
        std::printf("kind %d: %zu types, %d children\n", kind, groups.size(), children);
        report(qPrintable(QStringLiteral("tree statement, kind %1").arg(kind)), query, "s");
        report(qPrintable(QStringLiteral("report window filled, kind %1").arg(kind)), shown, "s");
        report(qPrintable(QStringLiteral("report window filled, kind %1, CPU").arg(kind)), shownCpu, "s");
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
    ReportPictureFunction picture = diagramPicture;
    if (!qEnvironmentVariableIsEmpty("RT519_BENCH_NO_PICTURES"))
        picture = {};
    ReportDocument document(html, content->pictureRows, picture, true);
    report("protocol document made", seconds(timer), "s");
    const double prepared = seconds(total);
    const double preparedCpu = cpuSeconds() - cpuStart;

    timer.restart();
    double cpu = cpuSeconds();
    {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter *target) { paintReport(document, *target); });
        preview.resize(1000, 700);
        preview.show();
        app.processEvents();
        std::printf("preview pages: %d, pictures drawn: %d\n", preview.pageCount(), document.picturesDrawn());
    }
    report("protocol previewed (pages painted)", seconds(timer), "s");
    report("protocol ticked to preview, total", prepared + seconds(timer), "s");
    report("protocol ticked to preview, total CPU", preparedCpu + cpuSeconds() - cpu, "s");
    std::printf("rss after preview: %ld KiB\n", rssKiB());

    timer.restart();
    cpu = cpuSeconds();
    const QString pdf = folder + QStringLiteral("/protocol.pdf");
    saveReportPdf(document, pdf);
    report("protocol saved as PDF", seconds(timer), "s");
    report("protocol ticked to PDF, total", prepared + seconds(timer), "s");
    report("protocol ticked to PDF, total CPU", preparedCpu + cpuSeconds() - cpu, "s");
    std::printf("PDF: %s, %lld bytes\n", qPrintable(pdf), QFileInfo(pdf).size());
    std::printf("rss at end: %ld KiB\n", rssKiB());
    dm.close();
    QFile::remove(copy);
    return 0;
}
