#pragma once
// Preview, print and PDF of a report document, all painted by paintReport on a
// high-resolution printer, so the preview shows what prints.
class QTextDocument;
class QString;
class QWidget;

// A modal preview with page navigation, zoom, print and "save as PDF".
void showReportPreview(QTextDocument &document, QWidget *parent);
// The print dialog, then the pages; false when cancelled or failed.
bool printReport(QTextDocument &document, QWidget *parent);
// Writes the report as a PDF file; false (with a message shown) when it cannot.
bool saveReportPdf(QTextDocument &document, const QString &path);
// Asks for a file name and saves the PDF there.
void askAndSaveReportPdf(QTextDocument &document);
