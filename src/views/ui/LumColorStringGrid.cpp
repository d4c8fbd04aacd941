/*
 * Paints a QTableWidget through its own delegate, so each cell's background, font and text colour
 * come from the grid and not from item data. Row 0 and column 0 share three fixed property sets.
 * Every other cell gets an entry in a map keyed by (column, row), created the first time the cell
 * is painted or asked for. setCellText touches an item only when its text really changes, and
 * every mouse press is handled as a left click.
 */
#include "views/ui/LumColorStringGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <cmath>

namespace {

// Fixed cells: their parameters' whole font; other cells: the grid's font in the
// cell's font colour. Filled with the cell's colour, text centred and clipped.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(LumColorStringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int column = index.column(), row = index.row();
        const LumCellProperties &props = grid_->paintProps(column, row);
        const QFont font = grid_->isFixed(column, row) ? props.Font : grid_->font();
        // The painter state is saved and restored so one cell's clip, font and pen never leak into
        // the next. The clip also cuts off text wider than the cell.
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, props.Color);
        painter->setFont(font);
        painter->setPen(props.FontColor);
        const QString text = index.data().toString();
        const QFontMetrics fm(font);
        const QRect r = option.rect;
        // QRect::right() is left + width - 1, so this gives the centre pixel. Example: left 10 and
        // width 50 give right 59 and centre lround(34.5) = 35; text 20 px wide then starts at 35 -
        // 10 = 25.
        const int left =
            int(std::lround((r.left() + r.right()) / 2.0)) - int(std::lround(fm.horizontalAdvance(text) / 2.0));
        const int top = int(std::lround((r.top() + r.bottom()) / 2.0)) - int(std::lround(fm.height() / 2.0));
        painter->drawText(QRect(left, top, fm.horizontalAdvance(text) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                          text);
        painter->restore();
    }

private:
    LumColorStringGrid *grid_;
};

}  // namespace

// QTableWidget takes rows before columns, the reverse of this constructor's order.
LumColorStringGrid::LumColorStringGrid(int columns, int rows, QWidget *parent) : QTableWidget(rows, columns, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(new CellPainter(this));
    const QColor fixed = palette().color(QPalette::Button);
    QFont fixedFont = font();
    fixedFont.setPointSize(8);
    fixedFont.setBold(false);
    // All three fixed sets start alike: the palette's button colour, an 8 pt non-bold copy of the
    // grid font, and the button text colour.
    for (LumCellProperties *p : {&FixedRowParam, &FixedColParam, &TopLeftCorner})
        *p = LumCellProperties{fixed, fixedFont, palette().color(QPalette::ButtonText)};
}

void LumColorStringGrid::setGridSize(int columns, int rows)
{
    setColumnCount(columns);
    setRowCount(rows);
}

LumCellProperties &LumColorStringGrid::CellProps(int column, int row)
{
    // std::map never moves its nodes on insert, so returned references stay valid while other
    // cells are added.
    auto it = cells_.find({column, row});
    if (it == cells_.end())
        it = cells_
                 .emplace(std::make_pair(column, row),
                          LumCellProperties{palette().color(QPalette::Base), QFont(), Qt::black})
                 .first;
    return it->second;
}

const LumCellProperties &LumColorStringGrid::paintProps(int column, int row)
{
    // The corner is checked first, then row 0, then column 0. Only the remaining cells reach the
    // map, and painting such a cell creates its entry.
    if (column == 0 && row == 0)
        return TopLeftCorner;
    if (row == 0)
        return FixedRowParam;
    if (column == 0)
        return FixedColParam;
    return CellProps(column, row);
}

void LumColorStringGrid::setCellText(int column, int row, const QString &text)
{
    // item() takes (row, column), while this API takes (column, row).
    QTableWidgetItem *cell = item(row, column);
    if (!cell) {
        setItem(row, column, new QTableWidgetItem(text));
        return;
    }
    if (cell->text() != text)
        cell->setText(text);
}

QString LumColorStringGrid::cellText(int column, int row) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

void LumColorStringGrid::mousePressEvent(QMouseEvent *event)
{
    // A copy carrying LeftButton as both the button and the button state, with position, modifiers
    // and device kept, so the base handler treats any button as the left one.
    QMouseEvent left(event->type(), event->position(), event->scenePosition(), event->globalPosition(), Qt::LeftButton,
                     Qt::LeftButton, event->modifiers(), event->pointingDevice());
    QTableWidget::mousePressEvent(&left);
}
