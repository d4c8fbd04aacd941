#pragma once
// GridRowSource: the rows of a grid as the grid shows them, for the file writers and
// the grid printer: the visible columns in screen order with their titles and widths,
// each cell's text as shown (code lists, formats), and the number behind a number cell.
//
//   GridRowSource rows(*grid, grid->rowMarks());   // the marked rows; all when none are
//   TableFiles::write(rows, path, kind, name, progress);
#include "workspace/TableFiles.h"

#include <QList>
#include <QStringList>

class QAbstractItemModel;
class TDBGrid;
class GridModel;
struct RowMarks;

class GridRowSource final : public RowSource {
public:
    // Every row of the grid.
    explicit GridRowSource(const TDBGrid &grid);
    // The marked rows; every row when nothing is marked or all rows are.
    GridRowSource(const TDBGrid &grid, const RowMarks &marks);

    int columnCount() const override { return int(columns_.size()); }
    QString title(int column) const override { return titles_.at(column); }
    int columnWidth(int column) const override { return widths_.at(column); }
    qint64 rowCount() const override;
    void readRow(qint64 row, QList<TableCell> &cells) override;

private:
    const QAbstractItemModel *model_ = nullptr;
    const GridModel *gridModel_ = nullptr;
    QList<int> columns_;  // model columns, in screen order
    QStringList titles_;
    QList<int> widths_;
    bool allRows_ = true;
    QList<int> rows_;  // the marked rows, when not all
    QChar decimalPoint_;
};
