#pragma once
// XlsWriter: an Excel 97-2003 workbook (.xls: BIFF8 records in an OLE2 container
// written by libgsf), filled table by table and row by row.
//
//   XlsWriter book;
//   book.beginTable(QStringLiteral("Счетчики"), {"Номер", "Год"});   // a new sheet, title row
//   book.appendRow({QStringLiteral("0123"), 2011});                   // text, number
//   book.appendRow({QVariant(), 2.5});                                // an empty cell, a number
//   book.addDefinedName(QStringLiteral("Счетчики"), book.tableSheets().first(), 0, 0, 2, 1);
//   if (!book.save(path)) report(book.errorString());
//
// Cells: a null or invalid QVariant, or an empty text, leaves the cell empty; numbers
// (and bools) are number cells; a QDateTime is a date-time cell; anything else is
// Unicode text, kept once in the shared-string table. A text is cut at 4,000 characters, so that it fits one record
// whole: readers such as freexl take texts split over records apart wrongly.
//
// A sheet holds 65,536 rows and 256 columns. A table that outgrows them goes on
// onto further sheets named "<name> (2)", "<name> (3)" ...: rows past the limit start
// a new sheet (the title row repeated on top), and columns 257 on go on a sheet of
// their own beside each row sheet. Nothing is dropped.
//
// Memory stays small however long the table: cells wait in temporary files, and only
// the texts seen so far (up to a budget) are remembered to share them.
// save() replaces the file at once, from a temporary file in the same folder, so an
// existing file is never left half-written; on failure it stays as it was.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class XlsWriter {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 4000;

    XlsWriter();
    ~XlsWriter();
    XlsWriter(const XlsWriter &) = delete;
    XlsWriter &operator=(const XlsWriter &) = delete;

    // Starts a table on a new sheet. The name is made a valid sheet name (the
    // characters []:*?/\ become "_", at most 31 characters, unique in the book).
    // `titles`, when given, is the first row of each of the table's sheets.
    void beginTable(const QString &name, const QStringList &titles = {});
    // The next row of the current table (beginTable() first; without one, a table
    // named "Sheet1" is started).
    void appendRow(const QVariantList &cells);

    // Sheets of the book so far, in order; the sheets of the current table.
    int sheetCount() const;
    QString sheetName(int sheet) const;
    int sheetRows(int sheet) const;     // rows used, the title row included
    int sheetColumns(int sheet) const;  // columns used
    QList<int> tableSheets() const;

    // A workbook-wide name for a cell range of a sheet (0-based, inclusive). Characters
    // a name may not hold become "_" (a leading "_" is added where the name would start
    // with a digit or read as a cell address). Returns the name used, or an empty text
    // when the range is outside the sheet or the name is taken (letter case ignored).
    QString addDefinedName(const QString &name, int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);

    // Writes the book to `path`. False with errorString() when it could not be written.
    bool save(const QString &path);
    QString errorString() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
