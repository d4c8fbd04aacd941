#pragma once
// GridPrinter: a table laid out on printed pages the way the program prints its grids.
//
//   every page   "Страница. N" centred at the top over a double line, then the column
//                titles (grey) and as many rows as fit
//   first page   "RT519" bold 14 pt centred, an empty line and the title line (if any)
//                before the grid
//   last page    after the grid an empty line and the date in bold 8 pt
//   the grid     fitted to the page width by the columns' screen widths; one line per
//                row, a text too long for its cell cut with "…"; numbers to the right
//   page         10 mm margins, printed in colour, Arial
//
//   GridRowSource rows(*grid);
//   GridPrinter printer(rows, title, GridPrinter::printDate(QDate::currentDate()));
//   PrintPreview preview(qprinter, printer.pageSource(), window);
//
// Pages are painted one at a time from the rows' source; laying out reads no rows.
#include "widgets/PrintPreview.h"

#include <QFont>
#include <QList>
#include <QString>

class QDate;
class RowSource;

class GridPrinter {
public:
    GridPrinter(RowSource &rows, const QString &title, const QString &date);

    // The date after the grid in the form of the interface's language (not of the
    // system's locale): 05.03.2026 under Russian, 05/03/2026 under English.
    static QString printDate(const QDate &date);
    // The header of page `page` (from 0): "Страница. 1", or under English the text the
    // main window took from the language file ("Page %1." when it gave none).
    static QString pageHeader(int page);
    static void setEnglishPageHeader(const QString &text);

    // Sets the printer's margins and colour mode and lays the pages out; the page count.
    int layout(QPrinter &printer);
    void paintPage(QPainter &painter, int page);
    int pageCount() const { return pages_; }
    PageSource pageSource();

private:
    struct Fonts {
        QFont cell, bold, header, model, title, date;
    };
    qint64 firstRowOf(int page) const;
    qint64 rowsOn(int page) const;
    double paintPageHeader(QPainter &painter, int page) const;
    double paintFirstPageTop(QPainter &painter, double y) const;
    double paintTitles(QPainter &painter, double y) const;
    double paintRows(QPainter &painter, double y, qint64 first, qint64 count);
    void paintDate(QPainter &painter, double y) const;

    RowSource &rows_;
    QString title_;
    QString date_;
    Fonts fonts_;
    // Layout, in the printer's device pixels.
    double width_ = 0, height_ = 0, mm_ = 1;
    double headerHeight_ = 0, topHeight_ = 0, titlesHeight_ = 0, rowHeight_ = 0, dateHeight_ = 0;
    QList<double> columnEdges_;  // left edge of each column, then the right edge
    qint64 firstPageRows_ = 0, pageRows_ = 0, rowCount_ = 0;
    int pages_ = 0;
    bool dateOwnPage_ = false;
};
