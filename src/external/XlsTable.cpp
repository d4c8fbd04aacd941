// Excel workbooks (BIFF5 and BIFF8) as external tables, read over the BIFF record walk:
// the workbook globals for sheets and defined names, the sheet's records for cells. A
// table is a defined name over a single area of one sheet (first row: column names), or
// a whole sheet as "Sheet$".
#include "external/BiffCells.h"
#include "external/BiffRecords.h"
#include "external/ExternalTable.h"
#include "external/OleHeaderCheck.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ext {
namespace {

// The OLE header check, the stream read and the globals parse, in that order; the first failing
// step sets `error`.
bool loadGlobals(const QString &path, QByteArray *stream, biff::Globals *globals, QString *error)
{
    if (!oleHeaderSound(path, error))
        return false;
    if (!biff::readWorkbookStream(path, stream, error))
        return false;
    *globals = biff::readGlobals(*stream);
    if (!globals->ok)
        *error = globals->error;
    return globals->ok;
}

// Built-in, hidden and sheet-less names are neither listed nor opened.
bool usableName(const biff::Name &n)
{
    return !n.builtIn && !n.hidden && n.sheet >= 0;
}

class XlsReader final : public TableReader {
public:
    // Resolves `table` to a sheet and an area, reads that sheet's cells once, names the columns
    // from the area's first row and settles their kinds; next() then serves the rows below it.
    bool init(const QString &path, const QString &table)
    {
        // The container and the workbook stream are read here, once.
        QByteArray stream;
        biff::Globals globals;
        if (!loadGlobals(path, &stream, &globals, &error_))
            return false;
        int sheet = -1;
        const bool wholeSheet = table.endsWith(QLatin1Char('$'));
        // A trailing "$" asks for a whole sheet; the name is matched without it,
        // case-insensitively, and the last matching sheet wins.
        if (wholeSheet) {
            for (int i = 0; i < globals.sheets.size(); ++i)
                if (globals.sheets[i].name.compare(table.chopped(1), Qt::CaseInsensitive) == 0)
                    sheet = i;
        } else {
            // Defined names match case-insensitively; when several match, the last one's sheet and
            // area are kept.
            for (const biff::Name &n : globals.names)
                if (usableName(n) && n.name.compare(table, Qt::CaseInsensitive) == 0) {
                    sheet = n.sheet;
                    firstRow_ = n.firstRow;
                    lastRow_ = n.lastRow;
                    firstCol_ = n.firstCol;
                    lastCol_ = n.lastCol;
                }
        }
        if (sheet < 0)
            return fail(QStringLiteral("no table %1").arg(table));
        cells_ = biff::readSheetCells(stream, globals, globals.sheets[sheet].position);
        if (!cells_.ok)
            return fail(QStringLiteral("cannot read sheet %1: %2").arg(sheet).arg(cells_.error));
        date1904_ = globals.date1904;
        // A whole sheet's area is known only once its cells are read: rows 0..rows-1 and columns
        // 0..cols-1 in use.
        if (wholeSheet) {
            firstRow_ = 0;
            lastRow_ = cells_.rows - 1;
            firstCol_ = 0;
            lastCol_ = cells_.cols - 1;
        }
        // An area reaching past the cells in use ends with them.
        lastRow_ = std::min(lastRow_, cells_.rows - 1);
        lastCol_ = std::min(lastCol_, cells_.cols - 1);
        if (lastRow_ < firstRow_ || lastCol_ < firstCol_)
            return fail(QStringLiteral("the table %1 is empty").arg(table));
        // A column with a missing or blank title becomes F plus its 1-based position, so a blank
        // third column is "F3".
        QStringList names(lastCol_ - firstCol_ + 1);
        for (const biff::Cell &cell : cells_.row(firstRow_, firstCol_, lastCol_))
            names[cell.col - firstCol_] = cellText(&cell).trimmed();
        for (int c = 0; c < names.size(); ++c)
            columns_.append(
                ExtColumn{names[c].isEmpty() ? QStringLiteral("F%1").arg(c + 1) : names[c], ExtKind::Text, 0});
        settleKinds();
        // Data rows only, the area's first row holding titles. Example: rows 2..12 give 10.
        expected_ = lastRow_ - firstRow_;
        row_ = firstRow_ + 1;
        return true;
    }

    bool next(ExtRow &row) override
    {
        if (row_ > lastRow_)
            return false;
        // Reset to nulls so a column without a cell in this row yields null.
        row.fill(QVariant(), columns_.size());
        for (const biff::Cell &cell : cells_.row(row_, firstCol_, lastCol_))
            row[cell.col - firstCol_] = value(columns_[cell.col - firstCol_].kind, &cell);
        ++row_;
        return true;
    }

private:
    QString cellText(const biff::Cell *cell) const
    {
        if (!cell)
            return {};
        switch (cell->type) {
            case biff::CellType::Number:
            // Booleans come out as numbers; 15 significant digits in 'g' form, so 0.1 stays "0.1".
            case biff::CellType::Boolean: return QString::number(cell->number, 'g', 15);
            case biff::CellType::Text: return cells_.textOf(*cell);
            case biff::CellType::Date:
            case biff::CellType::DateTime:
            case biff::CellType::Time: return biff::serialText(cell->type, cell->number, date1904_);
            default: return {};
        }
    }

    // A column's kind from its cells, as a spreadsheet driver would guess it. Only the
    // cells stored are looked at: a sparse sheet costs what its cells cost.
    void settleKinds()
    {
        struct Seen {
            bool numbers = false, texts = false, dates = false, dateTimes = false, times = false;
            bool whole = true;  // every number a whole 32-bit one
            int longest = 0;
        };
        std::vector<Seen> seen(size_t(columns_.size()));
        // lower_bound needs the cells in row order; it skips the title row and everything above
        // the area.
        const auto from = std::lower_bound(cells_.cells.begin(), cells_.cells.end(), firstRow_ + 1,
                                           [](const biff::Cell &c, int row) { return c.row < row; });
        for (auto cell = from; cell != cells_.cells.end() && cell->row <= lastRow_; ++cell) {
            if (cell->col < firstCol_ || cell->col > lastCol_)
                continue;
            Seen &s = seen[size_t(cell->col - firstCol_)];
            switch (cell->type) {
                case biff::CellType::Number:
                case biff::CellType::Boolean:
                    s.numbers = true;
                    s.whole =
                        s.whole && std::floor(cell->number) == cell->number && std::abs(cell->number) <= 2147483647.0;
                    break;
                case biff::CellType::Date: s.dates = true; break;
                case biff::CellType::DateTime: s.dateTimes = true; break;
                case biff::CellType::Time: s.times = true; break;
                case biff::CellType::Text:
                    s.texts = true;
                    s.longest = std::max(s.longest, int(cells_.textOf(*cell).size()));
                    break;
                default: break;
            }
        }
        for (int c = 0; c < columns_.size(); ++c) {
            const Seen &s = seen[size_t(c)];
            ExtColumn &col = columns_[c];
            // Dates and date-times count as one kind; any text or any mix gives Text sized to the
            // longest text, at least 1. Example: numbers and times give kinds 2, so Text.
            const int kinds = int(s.numbers) + int(s.dates || s.dateTimes) + int(s.times) + int(s.texts);
            if (s.texts || kinds > 1) {
                col.kind = ExtKind::Text;
                col.size = std::max(s.longest, 1);
            } else if (s.dates || s.dateTimes) {
                // Date-times win over dates in the same column.
                col.kind = s.dateTimes ? ExtKind::DateTime : ExtKind::Date;
            } else if (s.times) {
                col.kind = ExtKind::Time;
            } else if (s.numbers) {
                col.kind = s.whole ? ExtKind::Integer : ExtKind::Float;
            } else {
                // A column without any data cell is Text of size 1.
                col.kind = ExtKind::Text;
                col.size = 1;
            }
        }
    }

    QVariant value(ExtKind kind, const biff::Cell *cell) const
    {
        if (!cell || cell->type == biff::CellType::Empty)
            return {};
        switch (kind) {
            // settleKinds gives Integer only to whole numbers within 32 bits, so the cast loses no
            // fraction.
            case ExtKind::Integer: return qint64(cell->number);
            case ExtKind::Float: return cell->number;
            case ExtKind::DateTime:
                // A date-only cell in a DateTime column gets a midnight time so every value has
                // the same form.
                return cell->type == biff::CellType::Date ? cellText(cell) + QStringLiteral(" 00:00:00")
                                                          : cellText(cell);
            default: return cellText(cell);
        }
    }

    biff::SheetCells cells_;
    bool date1904_ = false;
    int firstRow_ = 0, lastRow_ = -1, firstCol_ = 0, lastCol_ = -1;
    int row_ = 0;
};

// Rows of the sheet under a workbook's defined name, from its DIMENSIONS record; -1
// when the workbook or the name is not as written.
qint64 workbookRows(const QString &path, const QString &table, QString *error)
{
    QByteArray stream;
    if (!biff::readWorkbookStream(path, &stream, error))
        return -1;
    const biff::Globals g = biff::readGlobals(stream);
    // Unlike init, the name must match exactly and the first such name decides; a failed globals
    // parse skips every name.
    for (const biff::Name &n : g.names) {
        if (!g.ok || n.name != table || n.sheet < 0)
            continue;
        biff::Walk walk(stream, g.sheets[n.sheet].position);
        biff::Record r;
        // The walk starts at the sheet's BOF and stops at its EOF; only a DIMENSIONS of at least 8
        // bytes is read. Example: first row 0, last-plus-one 11 gives 11, a title and ten data
        // rows.
        while (walk.next(r) && r.type != biff::kEof)
            if (r.type == 0x0200 && r.data.size() >= 8)  // DIMENSIONS: first and last-plus-one row
                return qint64(qFromLittleEndian<quint32>(r.data.data() + 4))
                       - qFromLittleEndian<quint32>(r.data.data());
    }
    return -1;
}

}  // namespace

bool listXls(const QString &path, QStringList *names, QString *error)
{
    QByteArray stream;
    biff::Globals globals;
    if (!loadGlobals(path, &stream, &globals, error))
        return false;
    for (const biff::Name &n : globals.names)
        if (usableName(n))
            names->append(n.name);
    // Only worksheets are listed under their "Sheet$" names.
    for (const biff::Sheet &s : globals.sheets)
        if (s.worksheet)
            names->append(s.name + QLatin1Char('$'));
    return true;
}

std::unique_ptr<TableReader> openXls(const QString &path, const QString &table, QString *error)
{
    auto reader = std::make_unique<XlsReader>();
    // The reader's own message becomes `error`.
    if (!reader->init(path, table)) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

bool xlsHoldsRows(const QString &path, const QString &table, qint64 rows, QString *error)
{
    // rows + 1 accounts for the title row; the comma expression sets the error and yields false.
    return workbookRows(path, table, error) == rows + 1
           || (*error = QStringLiteral("the workbook does not hold %1 rows").arg(rows), false);
}

}  // namespace ext
