// Pictures of the report window, the template editor and a protocol PDF, for looking
// at them: rt519-report-shot <output folder>
#include "SampleData.h"
#include "store/TDM.h"
#include "views/ReportTemplates.h"
#include "views/ReportTree.h"
#include "views/ui/DiagramPicture.h"
#include "views/ui/ReportDocument.h"
#include "views/ui/ReportEditor.h"
#include "views/ui/ReportPreview.h"
#include "views/ui/UInitReport.h"
#include "widgets/PrintPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// The preview window as the user sees it (its first page), and the report as a PDF.
void showAndSave(ReportPages &pages, const QString &out, const QString &name)
{
    // A4 with margins of 15 mm left and 12 mm top, right and bottom, in QMarginsF order.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter);
    PrintPreview preview(printer, pages.source());
    preview.resize(1000, 760);
    preview.show();
    // Lets the window lay out and paint before it is grabbed.
    QApplication::processEvents();
    preview.grab().save(out + QStringLiteral("/%1-preview.png").arg(name));
    // The PDF is written separately from the on-screen preview.
    saveReportPdf(pages, out + QStringLiteral("/%1.pdf").arg(name));
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output folder is made absolute here, before the current folder changes below, so a
    // relative argument still means the caller's folder.
    const QString out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    // The temporary folder becomes the current folder and is removed when work leaves scope at the
    // end of main.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    const QString data = QStringLiteral(RT519_SOURCE_DIR "/data/Report_Rus");
    // Copies the shipped Russian templates into Report_Rus under the new current folder.
    QDir().mkpath(QStringLiteral("Report_Rus"));
    for (const QString &name : QDir(data).entryList(QDir::Files))
        QFile::copy(QDir(data).filePath(name), QStringLiteral("Report_Rus/") + name);
    QString error;
    // Exits with 1 without printing the error text.
    if (!createSampleDatabase(work.path(), &error))
        return 1;
    TDM dm;
    if (!dm.open() || !fillSampleData(dm))
        return 1;

    TFInitReport window(dm);
    window.setPictureFunction(paintDiagramPicture);
    // Shows the archive results kind, picks the first template, and ticks and expands the first
    // tree row before the shot.
    window.showFor(ReportKind::ArchiveResults);
    window.templates()->setCurrentIndex(0);
    window.treeModel()->setData(window.treeModel()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    window.tree()->expand(window.treeModel()->index(0, 0));
    app.processEvents();
    window.grab().save(out + QStringLiteral("/report-window.png"));

    // The previewer callback stands in for the preview step; [&] keeps out alive for it.
    window.setPreviewer([&](ReportPages &pages) { showAndSave(pages, out, QStringLiteral("protocol")); });
    window.preview();

    QString text;
    ReportTemplates::read(QStringLiteral("Report_Rus/Протокол поверки (архив).html"), &text);
    // One extra tag is appended after the protocol template's text, so the editor opens with it
    // present.
    ReportEditor editor(ReportKind::ArchiveResults, false, QStringLiteral("Report_Rus"), QString(),
                        text + QStringLiteral("{{Нет поля}}"), paintDiagramPicture);
    editor.show();
    app.processEvents();
    editor.grab().save(out + QStringLiteral("/report-editor.png"));

    // Switches to archive profiles and ticks the second tree row instead of the first.
    window.showFor(ReportKind::ArchiveProfiles);
    window.templates()->setCurrentIndex(0);
    window.treeModel()->setData(window.treeModel()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    window.setPreviewer([&](ReportPages &pages) { showAndSave(pages, out, QStringLiteral("profile")); });
    window.preview();
    // Returns 0 even when an image or PDF failed to save.
    return 0;
}
