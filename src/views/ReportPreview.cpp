/*
 * Sets up a high-resolution A4 printer and hands it to paintReport for preview, print and PDF
 * export alike. The preview dialog asks for pages through paintRequested whenever it regenerates.
 * Its toolbar gains a button that runs the same PDF save as askAndSaveReportPdf.
 */
#include "ReportPreview.h"

#include "Messages.h"
#include "Prompts.h"
#include "ReportDocument.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

namespace {

void preparePrinter(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Margins are given left, top, right, bottom: 15 mm on the left and 12 mm on the other sides.
    printer.setPageMargins(QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter);
}

}  // namespace

void showReportPreview(QTextDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(ruEn(QStringLiteral("Предварительный просмотр"), QStringLiteral("Preview")));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter *target) { paintReport(document, *target); });
    // The toolbar is found by type; without one, the preview simply has no PDF button.
    if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(ruEn(QStringLiteral("Сохранить в PDF"), QStringLiteral("Save as PDF")));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&document] { askAndSaveReportPdf(document); });
    }
    dialog.resize(1000, 760);
    dialog.exec();
}

bool printReport(QTextDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return paintReport(document, printer);
}

bool saveReportPdf(QTextDocument &document, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // paintReport fails only when the painter cannot start on the printer, for example on a file
    // that cannot be opened for writing.
    if (!paintReport(document, printer)) {
        showMessage(ruEn(QStringLiteral("Не удалось записать файл %1"), QStringLiteral("Cannot write the file %1"))
                        .arg(QDir::toNativeSeparators(path)),
                    msg(37), PromptIcon::Error);
        return false;
    }
    return true;
}

void askAndSaveReportPdf(QTextDocument &document)
{
    const auto answer = prompts().saveFile(
        {ruEn(QStringLiteral("Сохранить отчет"), QStringLiteral("Save the report")), QDir::currentPath(),
         {QStringLiteral("PDF (*.pdf)")}, 0});
    if (!answer || answer->path.isEmpty())
        return;
    QString path = answer->path;
    // Only a missing suffix gets .pdf added: report becomes report.pdf, while report.txt is kept
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    saveReportPdf(document, path);
}
