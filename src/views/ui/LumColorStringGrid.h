#pragma once
// LumColorStringGrid: a string grid whose every cell has its own background colour and
// font. The first row and column are fixed (titles); all fixed cells take their look
// from FixedRowParam, FixedColParam and TopLeftCorner. Text is centred in each cell.
//
//   LumColorStringGrid grid(4, 4);
//   grid.CellProps(1, 0).Color = Qt::yellow;   // column, row
//   grid.setCellText(1, 1, "230,00");
#include <QColor>
#include <QFont>
#include <QTableWidget>
#include <map>

struct LumCellProperties {
    QColor Color;  // background
    QFont Font;    // fixed cells only; others use the grid's font
    QColor FontColor;
};

class LumColorStringGrid : public QTableWidget {
    Q_OBJECT
public:
    LumColorStringGrid(int columns, int rows, QWidget *parent = nullptr);

    // The cell's properties, made on first use with the grid's colour and a default font.
    LumCellProperties &CellProps(int column, int row);
    // The properties a cell is painted with (fixed cells: the fixed parameters).
    const LumCellProperties &paintProps(int column, int row);
    bool isFixed(int column, int row) const { return column == 0 || row == 0; }

    // Changes the text; the cell is redrawn only when the text differs.
    void setCellText(int column, int row, const QString &text);
    QString cellText(int column, int row) const;
    void setGridSize(int columns, int rows);

    LumCellProperties FixedRowParam, FixedColParam, TopLeftCorner;

protected:
    // Any mouse button acts as the left one.
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::map<std::pair<int, int>, LumCellProperties> cells_;
};
