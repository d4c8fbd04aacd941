/*
 * Lays a RowSource out on printed pages and paints them one at a time. layout must run before any
 * painting: it sets the page size, millimetre scale, band heights, rows per page, page count and
 * column edges that every paint step reads. Rows are read only while painting, through readRow for
 * each row on the page. pageSource hands both steps to a preview as callbacks bound to this
 * printer. The English page header is a static text shared by every printer.
 */
#include "workspace/ui/GridPrinter.h"

#include "lang/Messages.h"
#include "workspace/TableFiles.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace {

// The sans-serif hint lets a similar font stand in where Arial is missing.
QFont arial(int points, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

const QColor kTitleFill(224, 224, 224);
const QColor kGridLine(128, 128, 128);

// A function-local static, so setEnglishPageHeader changes the header of every printer that paints
// afterwards.
QString &englishPageHeader()
{
    static QString text = QStringLiteral("Page %1.");
    return text;
}

}  // namespace

// The locale follows the interface language rather than the system, and ShortFormat takes that
// locale's short date form.
QString GridPrinter::printDate(const QDate &date)
{
    const QLocale locale = Messages::isEnglish() ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                 : QLocale(QLocale::Russian, QLocale::Russia);
    return locale.toString(date, QLocale::ShortFormat);
}

// Pages count from 0 and show from 1. For example, page 0 with "Page %1." gives "Page 1.", and a
// text "Page" without %1 gives "Page 1".
QString GridPrinter::pageHeader(int page)
{
    if (!Messages::isEnglish())
        return QStringLiteral("Страница. %1").arg(page + 1);
    const QString &text = englishPageHeader();
    // A text from the file without the place of the number gets the number after it.
    return text.contains(QLatin1String("%1")) ? text.arg(page + 1)
                                              : text + QLatin1Char(' ') + QString::number(page + 1);
}

void GridPrinter::setEnglishPageHeader(const QString &text)
{
    englishPageHeader() = text;
}

GridPrinter::GridPrinter(RowSource &rows, const QString &title, const QString &date)
    : rows_(rows), title_(title), date_(date)
{
    fonts_.cell = arial(8, false);
    fonts_.bold = arial(8, true);
    fonts_.header = arial(8, false);
    fonts_.model = arial(14, true);
    fonts_.title = arial(10, true);
    fonts_.date = arial(8, true);
}

// The callbacks hold `this`, so this printer must outlive the returned source.
PageSource GridPrinter::pageSource()
{
    return {[this](QPrinter &printer) { return layout(printer); },
            [this](QPainter &painter, int page) { paintPage(painter, page); }};
}

int GridPrinter::layout(QPrinter &printer)
{
    // The margins are set before pageRect is read, so the page size already excludes them.
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setColorMode(QPrinter::Color);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    width_ = page.width();
    height_ = page.height();
    // Device pixels per millimetre, e.g. 600 dpi / 25.4 ≈ 23.6. Every gap and line width below is
    // a multiple of it.
    mm_ = printer.resolution() / 25.4;
    auto line = [&](const QFont &font) { return QFontMetricsF(font, &printer).height(); };

    // The header text plus 3 mm, enough for both rules that paintPageHeader draws beneath it (at
    // text + 1 mm and + 1.7 mm).
    headerHeight_ = line(fonts_.header) + 3 * mm_;
    topHeight_ = line(fonts_.model) + line(fonts_.cell) + (title_.isEmpty() ? 0 : line(fonts_.title) + mm_);
    titlesHeight_ = line(fonts_.bold) + 1.6 * mm_;
    rowHeight_ = line(fonts_.cell) + 1.2 * mm_;
    dateHeight_ = line(fonts_.cell) + line(fonts_.date);

    const double firstRoom = height_ - headerHeight_ - topHeight_ - titlesHeight_;
    const double room = height_ - headerHeight_ - titlesHeight_;
    // At least one row per page, even when the room is smaller than one row.
    firstPageRows_ = std::max<qint64>(1, qint64(firstRoom / rowHeight_));
    pageRows_ = std::max<qint64>(1, qint64(room / rowHeight_));
    rowCount_ = rows_.rowCount();
    // For example, with 40 rows on the first page, 50 on later pages and 120 rows: rest = 80, so
    // pages = 1 + (80 + 49) / 50 = 3. Zero rows still give one page.
    const qint64 rest = std::max<qint64>(0, rowCount_ - firstPageRows_);
    pages_ = int(1 + (rest + pageRows_ - 1) / pageRows_);
    // The date goes under the last row, or onto a page of its own when it does not fit.
    const double lastRoom = pages_ == 1 ? firstRoom : room;
    // Continuing the example, the last page holds rowsOn(2) = 30 rows; if the room left under them
    // is less than dateHeight_, a fourth page holds only the date.
    dateOwnPage_ = lastRoom - rowsOn(pages_ - 1) * rowHeight_ < dateHeight_;
    if (dateOwnPage_)
        ++pages_;

    // Fitted to the page width in proportion to the screen's column widths.
    double total = 0;
    for (int c = 0; c < rows_.columnCount(); ++c)
        total += rows_.columnWidth(c);
    // Holds columnCount + 1 edges from 0 to the page width. For example, screen widths 100 and 300
    // on a 2000-pixel page give edges 0, 500, 2000. A zero total puts every edge at 0.
    columnEdges_ = {0};
    for (int c = 0; c < rows_.columnCount(); ++c)
        columnEdges_ << columnEdges_.last() + (total > 0 ? rows_.columnWidth(c) * width_ / total : 0);
    return pages_;
}

qint64 GridPrinter::firstRowOf(int page) const
{
    // Page n starts after the first page's rows plus n - 1 full pages.
    return page == 0 ? 0 : firstPageRows_ + qint64(page - 1) * pageRows_;
}

qint64 GridPrinter::rowsOn(int page) const
{
    const qint64 capacity = page == 0 ? firstPageRows_ : pageRows_;
    // Clamped, so the date-only page after the last rows holds 0 rows.
    return std::clamp<qint64>(rowCount_ - firstRowOf(page), 0, capacity);
}

void GridPrinter::paintPage(QPainter &painter, int page)
{
    // Pages outside the layout are ignored, and save/restore keep this painting's pens and fonts
    // out of the caller's painter.
    if (page < 0 || page >= pages_)
        return;
    painter.save();
    double y = paintPageHeader(painter, page);
    if (page == 0)
        y = paintFirstPageTop(painter, y);
    const bool lastPage = page == pages_ - 1;
    if (!(lastPage && dateOwnPage_)) {
        y = paintTitles(painter, y);
        y = paintRows(painter, y, firstRowOf(page), rowsOn(page));
    }
    if (lastPage)
        paintDate(painter, y);
    painter.restore();
}

// Returns the headerHeight_ from the layout rather than a height measured here, so every later
// band starts where the layout reserved it.
double GridPrinter::paintPageHeader(QPainter &painter, int page) const
{
    painter.setFont(fonts_.header);
    painter.setPen(Qt::black);
    const double text = painter.fontMetrics().height();
    painter.drawText(QRectF(0, 0, width_, text), Qt::AlignHCenter | Qt::AlignTop, pageHeader(page));
    painter.setPen(QPen(Qt::black, 0.2 * mm_));
    const double first = text + mm_;
    painter.drawLine(QPointF(0, first), QPointF(width_, first));
    painter.drawLine(QPointF(0, first + 0.7 * mm_), QPointF(width_, first + 0.7 * mm_));
    return headerHeight_;
}

// The advance here (big line, an empty cell-font line, and the title line plus 1 mm) matches
// topHeight_ from the layout.
double GridPrinter::paintFirstPageTop(QPainter &painter, double y) const
{
    painter.setPen(Qt::black);
    painter.setFont(fonts_.model);
    const double model = painter.fontMetrics().height();
    painter.drawText(QRectF(0, y, width_, model), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("RT519"));
    painter.setFont(fonts_.cell);
    y += model + painter.fontMetrics().height();  // and an empty line
    if (!title_.isEmpty()) {
        painter.setFont(fonts_.title);
        const double title = painter.fontMetrics().height();
        painter.drawText(QRectF(0, y, width_, title), Qt::AlignHCenter | Qt::AlignTop, title_);
        y += title + mm_;
    }
    return y;
}

// The grey band spans exactly the columns' width; each title is centred and cut with an ellipsis
// inside 0.8 mm of padding per side.
double GridPrinter::paintTitles(QPainter &painter, double y) const
{
    const QRectF band(0, y, columnEdges_.last(), titlesHeight_);
    painter.fillRect(band, kTitleFill);
    painter.setFont(fonts_.bold);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font(), painter.device());
    for (int c = 0; c < rows_.columnCount(); ++c) {
        const QRectF cell = QRectF(columnEdges_[c], y, columnEdges_[c + 1] - columnEdges_[c], titlesHeight_)
                                .adjusted(0.8 * mm_, 0, -0.8 * mm_, 0);
        painter.drawText(cell, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(rows_.title(c), Qt::ElideRight, cell.width()));
    }
    painter.setPen(QPen(kGridLine, 0.15 * mm_));
    painter.drawRect(band);
    for (int c = 1; c < rows_.columnCount(); ++c)
        painter.drawLine(QPointF(columnEdges_[c], y), QPointF(columnEdges_[c], y + titlesHeight_));
    return y + titlesHeight_;
}

// The cells list is reused for every row. A row with more cells than column edges drops the extra
// ones. The vertical lines are drawn once after all rows, from the first row's top to the last
// row's bottom.
double GridPrinter::paintRows(QPainter &painter, double y, qint64 first, qint64 count)
{
    painter.setFont(fonts_.cell);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QPen text(Qt::black), line(kGridLine, 0.15 * mm_);
    QList<TableCell> cells;
    for (qint64 r = first; r < first + count; ++r, y += rowHeight_) {
        rows_.readRow(r, cells);
        painter.setPen(text);
        for (int c = 0; c < cells.size() && c + 1 < columnEdges_.size(); ++c) {
            const QRectF cell = QRectF(columnEdges_[c], y, columnEdges_[c + 1] - columnEdges_[c], rowHeight_)
                                    .adjusted(0.8 * mm_, 0, -0.8 * mm_, 0);
            const Qt::Alignment align = (cells[c].number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            painter.drawText(cell, align, metrics.elidedText(cells[c].text, Qt::ElideRight, cell.width()));
        }
        painter.setPen(line);
        painter.drawLine(QPointF(0, y + rowHeight_), QPointF(columnEdges_.last(), y + rowHeight_));
    }
    if (count > 0) {
        const double top = y - count * rowHeight_;
        for (double x : columnEdges_)
            painter.drawLine(QPointF(x, top), QPointF(x, y));
    }
    return y;
}

// An empty cell-font line separates the date from whatever is above it: the last row, or the page
// header on a date-only page.
void GridPrinter::paintDate(QPainter &painter, double y) const
{
    painter.setFont(fonts_.cell);
    y += painter.fontMetrics().height();  // an empty line
    painter.setFont(fonts_.date);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, y, width_, painter.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop, date_);
}
