/*
 * Snapshots a grid's visible columns in screen order, with their titles and widths, when it is
 * built, and reads the cells of each row from the grid's model on demand. When the grid has a
 * GridModel, a cell's text comes from the same formatting the grid uses, and right-aligned cells
 * also carry a number.
 */
#include "workspace/ui/GridRowSource.h"

#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"

#include <QHeaderView>
#include <QLocale>

// Visual positions are walked in order and mapped to model columns, skipping hidden ones; widths
// are at least 1. Without a model there are no columns and no rows.
GridRowSource::GridRowSource(const TDBGrid &grid) : model_(grid.model()), gridModel_(grid.gridModel())
{
    const QString point = QLocale().decimalPoint();
    decimalPoint_ = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    if (!model_)
        return;
    const QHeaderView *header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || header->isSectionHidden(column))
            continue;
        columns_ << column;
        titles_ << model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        widths_ << std::max(1, header->sectionSize(column));
    }
}

GridRowSource::GridRowSource(const TDBGrid &grid, const RowMarks &marks) : GridRowSource(grid)
{
    // Any mark kind other than Rows, such as none or all, keeps every row.
    allRows_ = marks.kind != RowMarks::Rows;
    if (!allRows_)
        rows_ = marks.rows;
}

qint64 GridRowSource::rowCount() const
{
    if (!model_)
        return 0;
    return allRows_ ? model_->rowCount() : rows_.size();
}

void GridRowSource::readRow(qint64 row, QList<TableCell> &cells)
{
    static const ColumnDef plain;
    // With marks, `row` indexes the marked list, whose entries are model rows.
    const int modelRow = allRows_ ? int(row) : rows_.at(row);
    cells.resize(columns_.size());
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        const QModelIndex index = model_->index(modelRow, columns_[i]);
        const QVariant raw = model_->data(index, Qt::EditRole);
        const ColumnDef *def = gridModel_ ? gridModel_->columnDef(columns_[i]) : nullptr;
        TableCell &cell = cells[i];
        cell.text = gridModel_ ? columnText(def ? *def : plain, raw) : model_->data(index, Qt::DisplayRole).toString();
        cell.number.reset();
        // A number (shown to the right) keeps the value the grid shows, with its format's
        // rounding, as a number.
        if (gridModel_ && columnAlignment(def ? *def : plain, raw).testFlag(Qt::AlignRight)) {
            bool ok = false;
            // Parses the shown text, not the raw value, so the number keeps the format's rounding.
            // For example, "3,14" under a ',' locale becomes 3.14. A text that fails to parse
            // falls back to the raw value.
            const double shown = decimalPoint_ == QLatin1Char('.')
                                     ? QStringView(cell.text).toDouble(&ok)
                                     : QString(cell.text).replace(decimalPoint_, QLatin1Char('.')).toDouble(&ok);
            cell.number = ok ? shown : raw.toDouble();
        }
    }
}
