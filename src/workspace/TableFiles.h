#pragma once
// TableFiles: a table written to a text, CSV, HTML, RTF or Excel file, row by row from
// a row source, so memory stays bounded however many rows there are.
//
//   if (auto path = confirmSavePath(chosen, type.extension))      // SavePath.h
//       result = TableFiles::write(source, *path, type.kind, name, progress);
//
// Every file is written beside the target and takes its place only when complete: a
// failed or cancelled write leaves an existing file as it was.
//
// The layouts:
//   text   UTF-8 with BOM, CR LF lines, a title row, cells separated by tabs (tabs and
//          line breaks inside a cell become blanks)
//   CSV    RFC 4180: UTF-8 with BOM, CR LF, commas, a title row; a cell with a comma,
//          a quote or a line break is quoted, quotes doubled
//   HTML   a UTF-8 page with one table, the titles in <th>, every cell escaped
//   RTF    a table with a bold title row; letters outside ASCII as \uN, \ { } escaped
//   Excel  a BIFF8 .xls (XlsWriter): a title row, numbers as numbers, further sheets
//          past Excel's limits
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One cell as the table shows it; number columns also give the value as a number.
struct TableCell {
    QString text;
    std::optional<double> number;
};

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int columnCount() const = 0;
    virtual QString title(int column) const = 0;
    // Relative width of a column (the screen's pixels will do); used by layouts that
    // size their columns.
    virtual int columnWidth(int column) const
    {
        (void)column;
        return 100;
    }
    virtual qint64 rowCount() const = 0;
    // The cells of one row, 0 <= row < rowCount(). Rows may be read in any order;
    // in increasing order is quickest.
    virtual void readRow(qint64 row, QList<TableCell> &cells) = 0;
};

namespace TableFiles {

enum class Kind { Text, Csv, Html, Rtf, Excel };

struct FileType {
    QString extension;  // "txt" ...
    Kind kind;
};

// The save dialog's filters in order, and the type behind each (0-based index).
QStringList filters();
std::optional<FileType> typeOfFilter(int index);

// Called every so many rows; returning false cancels the write.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct Result {
    enum Status { Written, Cancelled, Failed } status = Written;
    QString error;  // why it failed
};

// `name` titles the HTML page and names the Excel sheet.
Result write(RowSource &source, const QString &path, Kind kind, const QString &name, const Progress &progress = {});

}  // namespace TableFiles
