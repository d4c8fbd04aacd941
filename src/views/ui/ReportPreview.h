#pragma once
// Preview, print and PDF of a report, all painted page by page by ReportPages on an A4
// high-resolution printer, so the preview shows what prints.
class ReportPages;
class QString;
class QWidget;

// The shared print preview (page navigation, zoom, print, save as PDF); modal. Only the
// page in view is painted.
void showReportPreview(ReportPages &pages, QWidget *parent);
// The print dialog, then the pages; false when cancelled or failed (with a message).
bool printReport(ReportPages &pages, QWidget *parent);
// Writes the report as a PDF file; false (with a message shown) when it cannot.
bool saveReportPdf(ReportPages &pages, const QString &path);
