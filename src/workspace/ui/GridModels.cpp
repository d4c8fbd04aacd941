/*
 * Cell formatting shared by the grids, and two models that use it. GridModel wraps DataViewModel
 * over every row of a view and adds column defs, found by position or, for grids made without
 * defs, by lower-cased field name. It also adds a computed verdict column, sort-marker icons and a
 * commit path for edits. CurrentRowModel shows at most one row, the view's current one, reading
 * each column's field by name, and tells its grid about that row appearing or going through insert
 * and remove signals rather than a reset. Both models judge the verdict by passing the row's
 * PMistakeMeasure value and a class from a callback to verdictOf.
 */
#include "workspace/ui/GridModels.h"

#include "store/DataView.h"
#include "store/DisplayFormat.h"
#include "store/FieldValue.h"
#include "store/Verdict.h"

#include <QLocale>
#include <QPainter>
#include <QPixmap>

namespace {

// Takes the first character of the default locale's decimal point, falling back to '.' when the
// locale gives an empty text.
QChar decimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

// A new 10x10 pixmap on each header request: a grey triangle pointing down for ascending and up
// for descending, on a transparent background.
QIcon markerIcon(Qt::SortOrder order)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    const QPolygonF down{{1, 3}, {9, 3}, {5, 8}};
    const QPolygonF up{{1, 7}, {9, 7}, {5, 2}};
    p.drawPolygon(order == Qt::AscendingOrder ? down : up);
    return QIcon(pixmap);
}

// The field whose value is judged into the verdict; it is looked up in the view by this name.
const QString kErrorField = QStringLiteral("PMistakeMeasure");

// Letter case is ignored, so a def whose field differs from kVerdictField only in case is still
// the verdict column.
bool isVerdictField(const QString &field)
{
    return field.compare(QLatin1String(kVerdictField), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Built once in a function-local static and returned by value.
QColor failedVerdictColor()
{
    static const QColor red(190, 0, 0);
    return red;
}

// A def with a code list always shows its value through that list, even when the value is numeric;
// only defs without codes use the def's format with the locale's decimal point.
QString columnText(const ColumnDef &def, const QVariant &raw)
{
    if (!def.codes.isEmpty())
        return DisplayFormat::code(raw, def.codes);
    return DisplayFormat::cell(raw, def.format, decimalPoint());
}

// Right alignment needs both no code list and a numeric value, so a coded number lines up left
// like the text it shows.
Qt::Alignment columnAlignment(const ColumnDef &def, const QVariant &raw)
{
    if (def.codes.isEmpty() && FieldValue::isNumeric(raw))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// ---- GridModel ----

static QStringList fieldsOf(const QList<ColumnDef> &defs)
{
    QStringList fields;
    for (const ColumnDef &s : defs)
        fields << s.field;
    return fields;
}

// The defs' fields become the base model's field list, so empty defs give it an empty list. When
// the view stops being active, the by-name defs are dropped because the columns they matched are
// gone.
GridModel::GridModel(DataView *view, QList<ColumnDef> defs, QObject *parent)
    : DataViewModel(view, fieldsOf(defs), parent), defs_(std::move(defs))
{
    connect(view, &DataView::stateChanged, this, [this] {
        if (!this->view()->isActive())
            defsByName_.clear();
    });
}

const ColumnDef *GridModel::columnDef(int column) const
{
    // The by-name map is consulted only when there are no positional defs, keyed by the column's
    // lower-cased field name; e.g. a map entry "volume" serves a column whose field is "Volume".
    // Otherwise the def is chosen by position, and nullptr means out of range or no match.
    if (defs_.isEmpty() && !defsByName_.isEmpty()) {
        const auto s = defsByName_.constFind(fieldName(column).toLower());
        return s == defsByName_.constEnd() ? nullptr : &s.value();
    }
    return column >= 0 && column < defs_.size() ? &defs_.at(column) : nullptr;
}

// Only positional defs can change here, so an out-of-range column, or any column of a by-name
// grid, is ignored. The whole column's data is announced as changed because a new format or code
// list changes every cell's text.
void GridModel::setColumnDef(int column, const ColumnDef &def)
{
    if (column < 0 || column >= defs_.size())
        return;
    defs_[column] = def;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

// The map is replaced whole; two defs whose fields differ only in case leave the later one. With
// no columns yet, no signals are sent, and the map waits for the view to open.
void GridModel::setDefsByName(const QList<ColumnDef> &defs)
{
    defsByName_.clear();
    for (const ColumnDef &s : defs)
        defsByName_.insert(s.field.toLower(), s);
    if (columnCount() == 0)
        return;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The verdict column is the last positional def naming the verdict field; by-name defs are not
// searched. The error column is resolved in the view now, so it reflects the view's columns at the
// time of this call.
void GridModel::setVerdictClass(std::function<QVariant()> accuracyClass)
{
    verdictClass_ = std::move(accuracyClass);
    verdictColumn_ = -1;
    for (int c = 0; c < defs_.size(); ++c)
        if (isVerdictField(defs_.at(c).field))
            verdictColumn_ = c;
    errorColumn_ = view()->fieldIndex(kErrorField);
    refreshVerdicts();
}

// Repaints only the verdict column; it does nothing without a verdict column or without rows.
void GridModel::refreshVerdicts()
{
    if (verdictColumn_ >= 0 && rowCount() > 0)
        emit dataChanged(index(0, verdictColumn_), index(rowCount() - 1, verdictColumn_));
}

void GridModel::setSortMarker(int column, Qt::SortOrder order)
{
    // One marker per column: a later order for the same column replaces the earlier one.
    markers_.insert(column, order);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Steps run in order: check the index is editable, move the view to the row, enter edit mode
// unless already editing, set the field found by the column's name, then post. A failed move or
// post gives Refused without setting `problem`; a failed edit or setField copies the view's
// lastError into it and gives Invalid.
GridModel::EditOutcome GridModel::commitEdit(const QModelIndex &index, const QVariant &value, QString *problem)
{
    DataView *v = view();
    if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return EditOutcome::Invalid;
    if (!moveTo(index.row()))
        return EditOutcome::Refused;
    if (!v->isEditing() && !v->edit()) {
        *problem = v->lastError();
        return EditOutcome::Invalid;
    }
    if (!v->setField(v->fieldIndex(fieldName(index.column())), value)) {
        *problem = v->lastError();
        return EditOutcome::Invalid;
    }
    return v->post() ? EditOutcome::Posted : EditOutcome::Refused;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // The verdict branch applies only when a class callback is set; otherwise the verdict column
    // is treated like any other field.
    if (index.isValid() && index.column() == verdictColumn_ && verdictClass_) {
        // Painting asks for several roles per cell: only those that need the verdict judge.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        if ((role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ForegroundRole)
            || index.row() >= rowCount())
            return QVariant();
        // The error is read straight from the view's row, and the class callback runs again on
        // every request; a negative error column judges a null error.
        const QVariant error = errorColumn_ < 0 ? QVariant() : view()->value(index.row(), errorColumn_);
        const Verdict verdict = verdictOf(error, verdictClass_());
        if (role == Qt::ForegroundRole)
            return verdict == Verdict::Fail ? QVariant(failedVerdictColor()) : QVariant();
        // EditRole gives the raw verdict value, and DisplayRole gives it as text through the
        // verdict column's def, so its code list names the verdict.
        return role == Qt::EditRole ? verdictValue(verdict)
                                    : columnText(defs_.at(verdictColumn_), verdictValue(verdict));
    }
    // Only display text and alignment are reformatted here; every other role comes unchanged from
    // the base model.
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return DataViewModel::data(index, role);
    // Formatting starts from the stored value (EditRole), not from the base model's display text.
    const QVariant raw = DataViewModel::data(index, Qt::EditRole);
    // Columns without a def use a default ColumnDef: no code list and a default format.
    static const ColumnDef plain;
    const ColumnDef *s = columnDef(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(s ? *s : plain, raw));
    return columnText(s ? *s : plain, raw);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Tooltips come only from a def's hint, and icons only from sort markers. A def's title
    // overrides the display text only when it is non-empty; everything else falls back to the base
    // model's header.
    if (orientation == Qt::Horizontal) {
        const ColumnDef *s = columnDef(section);
        if (role == Qt::ToolTipRole)
            return s && !s->hint.isEmpty() ? QVariant(s->hint) : QVariant();
        if (role == Qt::DecorationRole)
            return markers_.contains(section) ? QVariant(markerIcon(markers_.value(section))) : QVariant();
        if (role == Qt::DisplayRole && s && !s->title.isEmpty())
            return s->title;
    }
    return DataViewModel::headerData(section, orientation, role);
}

// ---- CurrentRowModel ----

CurrentRowModel::CurrentRowModel(QList<ColumnDef> defs, QObject *parent)
    : QAbstractTableModel(parent), defs_(std::move(defs))
{}

// The reset makes the grid drop everything it knew, and rows_ records the row count that the new
// view gives.
void CurrentRowModel::setView(DataView *view)
{
    beginResetModel();
    view_ = view;
    rows_ = rowCount();
    endResetModel();
}

// Compares the live count (0 or 1) with the count the grid was told. For example, when the view
// closes while showing a row, 0 < 1 removes row 0; when both counts are 1, the whole row is
// announced as changed.
void CurrentRowModel::refresh()
{
    // Rows come and go without a reset, so the grid keeps its hidden columns.
    const int rows = rowCount();
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), 0, 0);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), 0, 0);
        rows_ = rows;
        endRemoveRows();
    } else if (rows > 0) {
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
    }
}

// The first def whose field matches, ignoring case, or -1 when none does.
int CurrentRowModel::columnOf(const QString &field) const
{
    for (int c = 0; c < defs_.size(); ++c)
        if (defs_.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Only the field changes, so the header keeps its title; the same field again is a no-op.
void CurrentRowModel::setColumnField(int column, const QString &field)
{
    if (column < 0 || column >= defs_.size() || defs_[column].field == field)
        return;
    defs_[column].field = field;
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(0, column));
}

void CurrentRowModel::setColumnDef(int column, const ColumnDef &def)
{
    if (column < 0 || column >= defs_.size())
        return;
    defs_[column] = def;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(0, column));
}

void CurrentRowModel::setColumnTitle(int column, const QString &title)
{
    if (column < 0 || column >= defs_.size() || defs_[column].title == title)
        return;
    defs_[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// The verdict column judges the current row's error field with the class that the callback gives
// for this view, and is null without a callback. Every other column reads its def's field by name.
QVariant CurrentRowModel::rawValue(int column) const
{
    if (rowCount() == 0 || column < 0 || column >= defs_.size())
        return QVariant();
    if (isVerdictField(defs_.at(column).field))
        return verdictClass_ ? verdictValue(verdictOf(view_->field(kErrorField), verdictClass_(view_))) : QVariant();
    return view_->field(defs_.at(column).field);
}

// The refresh makes the grid show the verdict with the new class.
void CurrentRowModel::setVerdictClass(std::function<QVariant(const DataView *)> accuracyClass)
{
    verdictClass_ = std::move(accuracyClass);
    refresh();
}

// One row only when a view is set, active and has a current row; otherwise no rows.
int CurrentRowModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !view_ || !view_->isActive() || view_->currentRow() < 0)
        return 0;
    return 1;
}

int CurrentRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(defs_.size());
}

// A verdict value of 0 shows in the failed colour, while null and non-zero values keep the
// default. The displayed verdict is combined by verdictWithLimit with the class, formatted as the
// limit.
QVariant CurrentRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() != 0 || rowCount() == 0)
        return QVariant();
    const QVariant raw = rawValue(index.column());
    const ColumnDef &def = defs_.at(index.column());
    if (isVerdictField(def.field)) {
        if (role == Qt::ForegroundRole)
            return raw.isNull() || raw.toInt() != 0 ? QVariant() : QVariant(failedVerdictColor());
        if (role == Qt::DisplayRole && !raw.isNull()) {
            const QString limit = DisplayFormat::cell(verdictClass_(view_), QString(), decimalPoint());
            return verdictWithLimit(def.codes, raw, limit);
        }
    }
    if (role == Qt::DisplayRole)
        return columnText(defs_.at(index.column()), raw);
    if (role == Qt::EditRole)
        return raw;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnAlignment(defs_.at(index.column()), raw));
    return QVariant();
}

// An empty title falls back to the field name; the row header and out-of-range sections give
// nothing.
QVariant CurrentRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= defs_.size())
        return QVariant();
    const ColumnDef &s = defs_.at(section);
    if (role == Qt::DisplayRole)
        return s.title.isEmpty() ? s.field : s.title;
    if (role == Qt::ToolTipRole && !s.hint.isEmpty())
        return s.hint;
    return QVariant();
}
