/*
 * Keeps a table view's current row and a GridModel's cursor in step in both directions.
 * followCursor and model resets call selectCursorRow, and currentChanged moves the model's cursor;
 * syncing_ stops each side from echoing the other. Selection changes decide whether rows count as
 * marked (Ctrl/Shift or select-all), which rowMarks reports. applyColumns fits widths unless the
 * user resized a column or widths are held. In drag-source grids the mouse handlers start a row
 * drag, deferring a press on a selected row until release, and drops are accepted only from the
 * grids given to acceptDropsFrom.
 */
#include "workspace/ui/DBGrid.h"

#include "store/DataView.h"
#include "workspace/ui/GridDelegate.h"
#include "workspace/ui/GridModels.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// The no-drop cursor shown while dragging from an empty grid.
QPixmap noDropCursor()
{
    // A transparent 24 by 24 pixmap, so only the circle and its bar show over the target.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 3));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(6.5, 17.5), QPointF(17.5, 6.5));
    return pixmap;
}

}  // namespace

TDBGrid::TDBGrid(const QString &name, QWidget *parent) : QTableView(parent)
{
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No editing until setEditableInPlace turns it on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is one text line plus 6 pixels: a font 16 pixels high gives 22-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    // Title clicks stay off until setSortable enables them.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(24);
    // Caps the rows sizeHintForColumn measures in applyColumns at 100.
    horizontalHeader()->setResizeContentsPrecision(100);
    setItemDelegate(new GridDelegate(this));
    // A width the user set by hand stays when the columns fit their content again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // applyColumns raises sizingColumns_, so its own setColumnWidth calls are not recorded; a
        // zero width is never recorded either.
        if (!sizingColumns_ && width > 0)
            userWidths_.insert(column);
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (sortable_)
            sortByColumn(section);
    });
}

void TDBGrid::setGridModel(GridModel *model)
{
    gridModel_ = model;
    QTableView::setModel(model);
    // A cursor moved by code elsewhere moves the highlighted row.
    connect(model, &DataViewModel::cursorMoved, this, &TDBGrid::followCursor);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDBGrid::noteSelectionChange);
    // A reset drops the selection, so the cursor row is selected again and the columns refitted
    // for the new rows.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { selectCursorRow(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
    applyColumns();
    selectCursorRow();
}

void TDBGrid::setPlainModel(QAbstractItemModel *model)
{
    // Only swaps the model: no cursor, reset or selection connections are made and gridModel_ is
    // left as it was.
    QTableView::setModel(model);
}

DataView *TDBGrid::dataView() const
{
    return gridModel_ ? gridModel_->view() : nullptr;
}

void TDBGrid::setMultiSelect(bool on)
{
    multiSelect_ = on;
    // With multi-select off, selectAllRows refuses.
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TDBGrid::setEditableInPlace(bool on)
{
    if (gridModel_)
        gridModel_->setEditable(on);
    // Editing then starts by double click, the platform edit key or any typed key.
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

void TDBGrid::setSortable(bool on, const QString &prefix)
{
    sortable_ = on;
    sortPrefix_ = prefix;
    horizontalHeader()->setSectionsClickable(on);
}

bool TDBGrid::sortByColumn(int column)
{
    if (!gridModel_ || column < 0 || column >= gridModel_->columnCount())
        return false;
    // A click flips an ascending marker to descending; a descending or missing marker gives
    // ascending.
    const Qt::SortOrder order =
        gridModel_->hasSortMarker(column) && gridModel_->sortMarker(column) == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                  : Qt::AscendingOrder;
    // The prefix goes in front as it is, with nothing added: prefix "T." and field "Name" on a
    // second click give "T.Name DESC".
    const QString clause = sortPrefix_ + gridModel_->fieldName(column)
                           + (order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    if (!gridModel_->view()->setSort(clause))
        return false;
    // The marker changes only after the view took the clause, so a refused sort leaves the old
    // marker.
    gridModel_->setSortMarker(column, order);
    return true;
}

void TDBGrid::acceptDropsFrom(const QList<TDBGrid *> &sources)
{
    dropSources_.clear();
    // Kept as QObject pointers so event->source() can be compared directly.
    for (TDBGrid *g : sources)
        dropSources_.append(g);
    setAcceptDrops(!sources.isEmpty());
    // Drag events reach the view through its viewport, so both must accept drops.
    viewport()->setAcceptDrops(!sources.isEmpty());
    setDropIndicatorShown(false);
}

bool TDBGrid::acceptsDropFrom(const QObject *source) const
{
    return source && dropSources_.contains(source);
}

bool TDBGrid::selectAllRows()
{
    if (!multiSelect_ || !hasRows())
        return false;
    selectAll();
    markedAll_ = true;  // after selectAll: its selection change clears the flag
    return true;
}

void TDBGrid::clearRowSelection()
{
    if (!selectionModel())
        return;
    selectionModel()->clearSelection();
    // Clearing leaves the cursor row selected again; the flags are reset afterwards, since a
    // modifier held during clearSelection could have set markedByUser_.
    selectCursorRow();
    markedAll_ = markedByUser_ = false;
}

QList<int> TDBGrid::selectedViewRows() const
{
    QList<int> rows;
    if (selectionModel())
        for (const QModelIndex &i : selectionModel()->selectedRows())
            rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    // With nothing selected the cursor row stands in; a cursor of -1 leaves the list empty.
    if (rows.isEmpty() && gridModel_ && gridModel_->cursorRow() >= 0)
        rows.append(gridModel_->cursorRow());
    return rows;
}

RowMarks TDBGrid::rowMarks() const
{
    RowMarks marks;
    if (!selectionModel() || !hasRows())
        return marks;
    // Select-all is reported as All whatever rows are selected now.
    if (markedAll_) {
        marks.kind = RowMarks::All;
        return marks;
    }
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows.append(i.row());
    // One row highlighted by a plain click or by moving the cursor is not a mark.
    if (rows.isEmpty() || (rows.size() == 1 && !markedByUser_))
        return marks;
    std::sort(rows.begin(), rows.end());
    marks.kind = RowMarks::Rows;
    marks.rows = rows;
    return marks;
}

void TDBGrid::noteSelectionChange()
{
    // A change made by selectCursorRow comes from the cursor, not the user, so nothing stays
    // marked.
    if (syncing_) {
        markedAll_ = markedByUser_ = false;
        return;
    }
    markedAll_ = false;
    // Modifiers are read when the change arrives: Ctrl+click on row 5 after row 2 gives Rows {2,
    // 5}; a plain click gives one unmarked row, so None; a plain drag over several rows still
    // gives Rows.
    markedByUser_ = QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
}

void TDBGrid::holdColumnWidths(bool held)
{
    widthsHeld_ = held;
    // Releasing fits the widths once, and only if a fit was skipped while held.
    if (!held && widthsStale_)
        applyColumns();
}

void TDBGrid::applyColumns()
{
    QAbstractItemModel *m = model();
    if (!m)
        return;
    const QFontMetrics fm = horizontalHeader()->fontMetrics();
    // A different column count clears the user widths: the old column indexes no longer match.
    if (m->columnCount() != sizedColumnCount_) {  // other columns (a new external table)
        userWidths_.clear();
        sizedColumnCount_ = m->columnCount();
    }
    // The rollback lowers sizingColumns_ again on any way out of this method.
    const QScopedValueRollback<bool> sizing(sizingColumns_, true);
    // Records whether this fit is skipped, for holdColumnWidths to catch up on release.
    widthsStale_ = widthsHeld_;
    for (int c = 0; c < m->columnCount(); ++c) {
        const ColumnDef *def = gridModel_ ? gridModel_->columnDef(c) : nullptr;
        if (def)
            setColumnHidden(c, def->hidden);
        // Hidden flags are applied even while widths are held.
        if (userWidths_.contains(c) || widthsHeld_)
            continue;
        // Wide enough for the title and the first rows (only those are measured, so
        // a large view costs no more than a small one).
        const QString title = m->headerData(c, Qt::Horizontal).toString();
        const int content = m->rowCount() > 0 ? sizeHintForColumn(c) : 0;
        // Title width plus 28 or content plus 8, whichever is larger, kept within 56 and 280:
        // title 40 and content 100 give 108; a title of 10 on no rows gives 38, raised to 56;
        // content 400 gives 280.
        setColumnWidth(c, std::clamp(std::max(fm.horizontalAdvance(title) + 28, content + 8), 56, 280));
    }
}

void TDBGrid::reopenEditor(const QModelIndex &index, const QVariant &userValue)
{
    // The delegate starts the reopened editor with the refused text instead of the stored value.
    auto *delegate = qobject_cast<GridDelegate *>(itemDelegate());
    if (delegate)
        delegate->holdUserValue(index, userValue);
    const QPersistentModelIndex target(index);
    // The reopen waits for the event loop so it runs after the editor now closing has finished;
    // the persistent index goes invalid if the row disappears meanwhile.
    QTimer::singleShot(0, this, [this, target] {
        if (target.isValid()) {
            setCurrentIndex(target);
            edit(target);
        }
    });
}

void TDBGrid::commitOpenEditor()
{
    auto *delegate = qobject_cast<GridDelegate *>(itemDelegate());
    QWidget *editor = delegate ? delegate->openEditor() : nullptr;
    // openEditor_ is a QPointer, so an editor already deleted reads as null and nothing is done.
    if (editor && state() == QAbstractItemView::EditingState) {
        commitData(editor);
        // NoHint closes the editor without moving to another cell.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::discardOpenEditor()
{
    auto *delegate = qobject_cast<GridDelegate *>(itemDelegate());
    QWidget *editor = delegate ? delegate->openEditor() : nullptr;
    if (editor && state() == QAbstractItemView::EditingState)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TDBGrid::followCursor(int row)
{
    if (syncing_ || !model())
        return;
    const QModelIndex current = currentIndex();
    // Already on that row, as after the user's own click: the column and multi-row selection stay.
    if (current.isValid() && current.row() == row)
        return;
    selectCursorRow();
}

void TDBGrid::selectCursorRow()
{
    if (!gridModel_ || !selectionModel())
        return;
    const int row = gridModel_->cursorRow();
    if (row < 0 || row >= gridModel_->rowCount())
        return;
    // Keeps the current column, stepping right past hidden ones: current column 2 hidden and 3
    // shown gives 3; all hidden from there on gives column 0.
    int column = std::max(0, currentIndex().column());
    while (column < gridModel_->columnCount() && isColumnHidden(column))
        ++column;
    if (column >= gridModel_->columnCount())
        column = 0;
    // syncing_ stops currentChanged from moving the cursor back and makes noteSelectionChange
    // clear the marks.
    syncing_ = true;
    selectionModel()->setCurrentIndex(gridModel_->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
    scrollTo(gridModel_->index(row, column));
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A current row equal to the cursor row needs no move.
    if (syncing_ || !gridModel_ || !current.isValid() || current.row() == gridModel_->cursorRow())
        return;
    syncing_ = true;
    // moveTo may refuse, as when a pending edit is rejected.
    const bool moved = gridModel_->moveTo(current.row());
    syncing_ = false;
    // A pending edit was refused: the cursor stayed, so does the grid.
    if (!moved)
        QTimer::singleShot(0, this, [this] { selectCursorRow(); });
}

void TDBGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    emit entered(this);
}

void TDBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // A menu or another window taking the focus for a while is not leaving the grid.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit left(this);
}

void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    // The press point is kept to measure the drag distance in mouseMoveEvent.
    pressPos_ = event->position().toPoint();
    dragArmed_ = dragSource_ && event->button() == Qt::LeftButton;
    const QModelIndex index = indexAt(pressPos_);
    // Pressing on an already selected row may start dragging all selected rows, so
    // keep the selection until the button is released without a drag.
    if (dragArmed_ && index.isValid() && selectionModel() && selectionModel()->isRowSelected(index.row())
        && event->modifiers() == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
        // The base press handler is skipped so the selection survives; focus and userInput still
        // happen.
        deferredPress_ = true;
        setFocus(Qt::MouseFocusReason);
        emit userInput(this);
        return;
    }
    deferredPress_ = false;
    QTableView::mousePressEvent(event);
    emit userInput(this);
}

void TDBGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (dragArmed_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragArmed_ = false;
        deferredPress_ = false;
        startRowDrag();
        return;
    }
    if (dragSource_ && (event->buttons() & Qt::LeftButton))
        return;  // no rubber band in drag sources: moving drags
    QTableView::mouseMoveEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (deferredPress_) {
        deferredPress_ = false;
        const QModelIndex index = indexAt(event->position().toPoint());
        // A release without drag selects just the row under the pointer, as the skipped plain
        // click would have.
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    dragArmed_ = false;
    QTableView::mouseReleaseEvent(event);
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    QTableView::keyPressEvent(event);
    emit userInput(this);
}

void TDBGrid::startRowDrag()
{
    // An empty grid drags too, marked "empty" and shown with the no-drop cursor, so receivers get
    // ordinaryCursor false.
    const bool ordinary = hasRows();
    auto *mime = new QMimeData;
    mime->setData(mimeType(), ordinary ? QByteArrayLiteral("rows") : QByteArrayLiteral("empty"));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!ordinary) {
        const QPixmap cursor = noDropCursor();
        drag->setDragCursor(cursor, Qt::CopyAction);
        drag->setDragCursor(cursor, Qt::MoveAction);
        drag->setDragCursor(cursor, Qt::IgnoreAction);
    }
    // exec runs until the drag ends; only the copy action is offered.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool TDBGrid::acceptsDrag(const QDropEvent *event) const
{
    // The payload format and a registered source grid are both required; drags from other
    // applications have no source object.
    return event->mimeData() && event->mimeData()->hasFormat(mimeType()) && acceptsDropFrom(event->source());
}

void TDBGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDBGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDBGrid::dropEvent(QDropEvent *event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The payload tells a drag of rows from one started on an empty grid.
    const bool ordinary = event->mimeData()->data(mimeType()) == QByteArrayLiteral("rows");
    emit rowsDropped(qobject_cast<TDBGrid *>(event->source()), ordinary);
}
