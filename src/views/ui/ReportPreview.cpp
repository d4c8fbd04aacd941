/*
 * Gives each report action its own high-resolution A4 portrait printer with millimetre margins. It
 * hands the report's PageSource to the preview dialog, to printing after the print dialog, or to
 * PDF output.
 */
#include "views/ui/ReportPreview.h"

#include "views/ui/ReportDocument.h"
#include "widgets/PrintPreview.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

void preparePrinter(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // The margins, in millimetres, are 15 on the left and 12 on the top, right and bottom.
    printer.setPageMargins(QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter);
}

}  // namespace

void showReportPreview(ReportPages &pages, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    PrintPreview preview(printer, pages.source(), parent);
    preview.resize(1000, 760);
    preview.exec();
}

bool printReport(ReportPages &pages, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintDialog dialog(&printer, parent);
    // A cancelled print dialog returns false without laying out or printing anything.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printDocument(printer, pages.source(), parent) == PrintOutcome::Printed;
}

bool saveReportPdf(ReportPages &pages, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The PDF is written to `path` with no dialog; only PrintOutcome::Printed counts as success.
    return printDocument(printer, pages.source(), nullptr) == PrintOutcome::Printed;
}
