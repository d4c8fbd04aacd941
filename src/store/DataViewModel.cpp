/*
 * Adapts a DataView to a Qt table model. reset() maps model columns to view columns and caches the
 * row count. data() reads values from the view through that map and an optional per-column
 * formatter. setData() writes back by moving the view's cursor, editing, setting the field and
 * posting. The view's signals drive the model's notifications: a single-row insert or removal is
 * passed on when the count moved by exactly one, and anything else causes a full reset; rows_
 * changes only inside the matching begin/end calls.
 */
#include "store/DataViewModel.h"

#include "store/DataView.h"

DataViewModel::DataViewModel(DataView *view, const QStringList &fields, QObject *parent)
    : QAbstractTableModel(parent), view_(view), requestedFields_(fields)
{
    connect(view_, &DataView::rowsReset, this, &DataViewModel::reset);
    connect(view_, &DataView::rowChanged, this, &DataViewModel::onRowChanged);
    connect(view_, &DataView::rowInserted, this, &DataViewModel::onRowInserted);
    connect(view_, &DataView::rowRemoved, this, &DataViewModel::onRowRemoved);
    connect(view_, &DataView::currentDataChanged, this, &DataViewModel::onCurrentDataChanged);
    connect(view_, &DataView::currentChanged, this, &DataViewModel::cursorMoved);
    reset();
}

void DataViewModel::setFields(const QStringList &fields)
{
    requestedFields_ = fields;
    // Formatters and header overrides are keyed by model column, so they are dropped when the
    // columns change meaning.
    formatters_.clear();
    headers_.clear();
    reset();
}

void DataViewModel::reset()
{
    beginResetModel();
    // A statement view's columns are known only once it is open, so map them here.
    viewColumns_.clear();
    // With no requested fields every view column is shown in view order; otherwise each name is
    // looked up, and a negative index stored here makes data() return nothing and flags() refuse
    // editing.
    if (requestedFields_.isEmpty()) {
        for (int i = 0; i < view_->columnCount(); ++i)
            viewColumns_.append(i);
    } else {
        for (const QString &f : requestedFields_)
            viewColumns_.append(view_->fieldIndex(f));
    }
    rows_ = view_->isActive() ? view_->recordCount() : 0;
    endResetModel();
}

QString DataViewModel::fieldName(int column) const
{
    if (column < 0 || column >= viewColumns_.size())
        return QString();
    // Requested names come back as the caller spelled them, not as the view spells its column.
    if (!requestedFields_.isEmpty())
        return requestedFields_.at(column);
    return view_->columnName(viewColumns_.at(column));
}

int DataViewModel::columnOf(const QString &field) const
{
    // Names match without case, and the first matching column wins when a field is listed twice.
    for (int c = 0; c < viewColumns_.size(); ++c)
        if (fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataViewModel::setFormatter(int column, Formatter formatter)
{
    formatters_.insert(column, std::move(formatter));
    // Repaints only the display of that column's existing rows; with no rows nothing is emitted.
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(rows_ - 1, column), {Qt::DisplayRole});
}

void DataViewModel::setEditable(bool editable)
{
    editable_ = editable;
}

int DataViewModel::cursorRow() const
{
    return view_->currentRow();
}

bool DataViewModel::moveTo(int row)
{
    // A move to the row already current succeeds without asking the view.
    if (row == view_->currentRow())
        return true;
    return view_->moveTo(row);
}

int DataViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(viewColumns_.size());
}

QVariant DataViewModel::data(const QModelIndex &index, int role) const
{
    // Rows at or beyond the cached count return nothing, even if the view has already grown.
    if (!index.isValid() || index.row() >= rows_ || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const int column = viewColumns_.value(index.column(), -1);
    if (column < 0)
        return QVariant();
    const QVariant raw = view_->value(index.row(), column);
    // The formatter applies to DisplayRole only, so editors always receive the raw stored value.
    if (role == Qt::DisplayRole) {
        const auto f = formatters_.constFind(index.column());
        if (f != formatters_.constEnd())
            return f.value()(raw);
    }
    return raw;
}

QVariant DataViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const auto h = headers_.constFind(section);
    // A header set through setHeaderData wins over the field name.
    return h != headers_.constEnd() ? QVariant(h.value()) : QVariant(fieldName(section));
}

bool DataViewModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    headers_.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags DataViewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int column = viewColumns_.value(index.column(), -1);
    // Editing needs the model switched to editable, a mapped column and a writable view; columns
    // named PIndex or PSecIndex, in any case, stay read-only.
    if (editable_ && column >= 0 && !view_->isReadOnly()) {
        const QString name = view_->columnName(column);
        if (name.compare(QLatin1String("PIndex"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("PSecIndex"), Qt::CaseInsensitive) != 0)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // edit() takes no row, so the cursor is moved to the cell's row first; any failing step stops
    // the chain, and success is whatever post() reports.
    if (!moveTo(index.row()) || !view_->edit())
        return false;
    if (!view_->setField(viewColumns_.at(index.column()), value))
        return false;
    return view_->post();
}

void DataViewModel::onRowChanged(int row)
{
    // Rows outside the cached count, including -1, are ignored.
    if (row >= 0 && row < rows_ && !viewColumns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(viewColumns_.size()) - 1));
}

void DataViewModel::onRowInserted(int row)
{
    const int count = view_->recordCount();
    // With rows_ at 10, an insert at row 10 with 11 records is passed on as an append, while 12
    // records mean something else changed and force a reset.
    if (row < 0 || count != rows_ + 1 || row > rows_) {
        reset();
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    rows_ = count;
    endInsertRows();
}

void DataViewModel::onRowRemoved(int row)
{
    const int count = view_->recordCount();
    // With rows_ at 10, removing row 9 with 9 records left removes the last row; any other
    // combination resets.
    if (row < 0 || row >= rows_ || count != rows_ - 1) {
        reset();
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    rows_ = count;
    endRemoveRows();
}

void DataViewModel::onCurrentDataChanged()
{
    // The current row is -1 when the view is empty, which onRowChanged ignores.
    onRowChanged(view_->currentRow());
}
