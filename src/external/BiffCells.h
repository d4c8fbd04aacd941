#pragma once
// The cells of one worksheet of an Excel BIFF5/BIFF8 workbook stream, read over the
// record walk: numbers (NUMBER, RK, MULRK, formula results), texts (LABEL, RSTRING,
// LABELSST through the shared-string table), booleans, and whether a number's cell
// format shows it as a date, a date-time or a time. Everything is bounds-checked; a
// record too short for what it says is an error, never a read past the stream.
#include "external/BiffRecords.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace biff {

enum class CellType : quint8 { Empty, Number, Text, Boolean, Date, DateTime, Time };

struct Cell {
    int row = 0;
    int col = 0;
    CellType type = CellType::Empty;
    double number = 0;  // Number, Boolean (0/1); Date/DateTime/Time: the serial value
    int text = -1;      // Text: index into SheetCells::texts
};

struct SheetCells {
    std::vector<Cell> cells;  // sorted by row, then column; one per position; none on failure
    QStringList texts;
    int rows = 0;  // one past the last row holding a cell
    int cols = 0;  // one past the last column holding a cell
    bool ok = false;
    QString error;

    // The cells stored in one row between two columns (both included), left to right.
    std::span<const Cell> row(int row, int firstCol, int lastCol) const;
    // The cell at a position, or null when none is stored there.
    const Cell *find(int row, int col) const;
    QString textOf(const Cell &cell) const;
};

// The cells of the worksheet whose BOF is at `sheetPosition`, with the shared strings
// and cell formats of the workbook globals.
SheetCells readSheetCells(QByteArrayView stream, const Globals &globals, quint32 sheetPosition);

// The workbook's shared-string table (none: true, nothing added).
bool readSharedStrings(QByteArrayView stream, const Globals &globals, QStringList *texts);

// A date or time cell's value as text: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS".
QString serialText(CellType type, double serial, bool date1904);

}  // namespace biff
