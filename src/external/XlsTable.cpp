// Excel workbooks (BIFF5 and BIFF8) as external tables, read over the BIFF record walk:
// the workbook globals for sheets and defined names, the sheet's records for cells. A
// table is a defined name over a single area of one sheet (first row: column names), or
// a whole sheet as "Sheet$".
#include "BiffCells.h"
#include "BiffRecords.h"
#include "FormatUnits.h"

#include <cmath>

namespace ext {
namespace {

bool loadGlobals(const QString &path, QByteArray *stream, biff::Globals *globals, QString *error)
{
    if (!biff::readWorkbookStream(path, stream, error))
        return false;
    *globals = biff::readGlobals(*stream);
    if (!globals->ok)
        *error = globals->error;
    return globals->ok;
}

bool usableName(const biff::Name &n) { return !n.builtIn && !n.hidden && n.sheet >= 0; }

class XlsReader final : public TableReader {
public:
    bool init(const QString &path, const QString &table)
    {
        // The container and the workbook stream are read here, once.
        QByteArray stream;
        biff::Globals globals;
        if (!loadGlobals(path, &stream, &globals, &error_))
            return false;
        int sheet = -1;
        const bool wholeSheet = table.endsWith(QLatin1Char('$'));
        if (wholeSheet) {
            for (int i = 0; i < globals.sheets.size(); ++i)
                if (globals.sheets[i].name.compare(table.chopped(1), Qt::CaseInsensitive) == 0)
                    sheet = i;
        } else {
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
        for (int c = firstCol_; c <= lastCol_; ++c) {
            const QString text = cellText(cells_.find(firstRow_, c)).trimmed();
            columns_.append(ExtColumn{text.isEmpty() ? QStringLiteral("F%1").arg(c - firstCol_ + 1) : text, ExtKind::Text, 0});
        }
        settleKinds();
        expected_ = lastRow_ - firstRow_;
        row_ = firstRow_ + 1;
        return true;
    }

    bool next(ExtRow &row) override
    {
        if (row_ > lastRow_)
            return false;
        row.resize(columns_.size());
        for (int c = 0; c < columns_.size(); ++c)
            row[c] = value(columns_[c].kind, cells_.find(row_, firstCol_ + c));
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
        case biff::CellType::Boolean: return QString::number(cell->number, 'g', 15);
        case biff::CellType::Text: return cells_.textOf(*cell);
        case biff::CellType::Date:
        case biff::CellType::DateTime:
        case biff::CellType::Time: return biff::serialText(cell->type, cell->number, date1904_);
        default: return {};
        }
    }

    // A column's kind from its cells, as a spreadsheet driver would guess it.
    void settleKinds()
    {
        for (int c = 0; c < columns_.size(); ++c) {
            bool numbers = false, texts = false, dates = false, dateTimes = false, times = false;
            bool whole = true;   // every number a whole 32-bit one
            int longest = 0;
            for (int r = firstRow_ + 1; r <= lastRow_; ++r) {
                const biff::Cell *cell = cells_.find(r, firstCol_ + c);
                if (!cell)
                    continue;
                switch (cell->type) {
                case biff::CellType::Number:
                case biff::CellType::Boolean:
                    numbers = true;
                    whole = whole && std::floor(cell->number) == cell->number && std::abs(cell->number) <= 2147483647.0;
                    break;
                case biff::CellType::Date: dates = true; break;
                case biff::CellType::DateTime: dateTimes = true; break;
                case biff::CellType::Time: times = true; break;
                case biff::CellType::Text:
                    texts = true;
                    longest = std::max(longest, int(cells_.textOf(*cell).size()));
                    break;
                default: break;
                }
            }
            ExtColumn &col = columns_[c];
            const int kinds = int(numbers) + int(dates || dateTimes) + int(times) + int(texts);
            if (texts || kinds > 1) {
                col.kind = ExtKind::Text;
                col.size = std::max(longest, 1);
            } else if (dates || dateTimes) {
                col.kind = dateTimes ? ExtKind::DateTime : ExtKind::Date;
            } else if (times) {
                col.kind = ExtKind::Time;
            } else if (numbers) {
                col.kind = whole ? ExtKind::Integer : ExtKind::Float;
            } else {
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
        case ExtKind::Integer: return qint64(cell->number);
        case ExtKind::Float: return cell->number;
        case ExtKind::DateTime:
            return cell->type == biff::CellType::Date ? cellText(cell) + QStringLiteral(" 00:00:00") : cellText(cell);
        default: return cellText(cell);
        }
    }

    biff::SheetCells cells_;
    bool date1904_ = false;
    int firstRow_ = 0, lastRow_ = -1, firstCol_ = 0, lastCol_ = -1;
    int row_ = 0;
};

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
    for (const biff::Sheet &s : globals.sheets)
        if (s.worksheet)
            names->append(s.name + QLatin1Char('$'));
    return true;
}

std::unique_ptr<TableReader> openXls(const QString &path, const QString &table, QString *error)
{
    auto reader = std::make_unique<XlsReader>();
    if (!reader->init(path, table)) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

}  // namespace ext
