// Excel workbooks (BIFF5 and BIFF8) as external tables. freexl reads the cells; it
// lists no defined names, so the workbook globals are walked here for them. A table is
// a defined name over a single area of one sheet (first row: column names), or a whole
// sheet as "Sheet$".
#include "BiffRecords.h"
#include "BiffSheetCheck.h"
#include "FormatUnits.h"
#include "OleHeaderCheck.h"

#include <QFile>
#include <cmath>
#include <freexl.h>

namespace ext {
namespace {

bool loadGlobals(const QString &path, biff::Globals *globals, QString *error)
{
    QByteArray stream;
    if (!oleHeaderSound(path, error))
        return false;
    if (!biff::readWorkbookStream(path, &stream, error))
        return false;
    *globals = biff::readGlobals(stream);
    if (!globals->ok)
        *error = globals->error;
    return globals->ok && biff::dimensionsSound(stream, globals->version, error);
}

bool usableName(const biff::Name &n) { return !n.builtIn && !n.hidden && n.sheet >= 0; }

class XlsReader final : public TableReader {
public:
    ~XlsReader() override
    {
        if (handle_)
            freexl_close(handle_);
    }

    bool init(const QString &path, const QString &table)
    {
        biff::Globals globals;
        if (!loadGlobals(path, &globals, &error_))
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
        if (freexl_open(QFile::encodeName(path).constData(), &handle_) != FREEXL_OK)
            return fail(QStringLiteral("freexl cannot read %1").arg(path));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle_, unsigned(sheet)) != FREEXL_OK
            || freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK)
            return fail(QStringLiteral("cannot read sheet %1").arg(sheet));
        if (wholeSheet) {
            firstRow_ = 0;
            lastRow_ = int(rows) - 1;
            firstCol_ = 0;
            lastCol_ = int(cols) - 1;
        }
        // An area reaching past the cells in use ends with them.
        lastRow_ = std::min(lastRow_, int(rows) - 1);
        lastCol_ = std::min(lastCol_, int(cols) - 1);
        if (lastRow_ < firstRow_ || lastCol_ < firstCol_)
            return fail(QStringLiteral("the table %1 is empty").arg(table));
        QStringList names;
        for (int c = firstCol_; c <= lastCol_; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle_, unsigned(firstRow_), static_cast<unsigned short>(c), &cell) != FREEXL_OK)
                return fail(QStringLiteral("cannot read the header"));
            const QString text = cellText(cell).trimmed();
            names.append(text.isEmpty() ? QStringLiteral("F%1").arg(c - firstCol_ + 1) : text);
        }
        for (const QString &n : names)
            columns_.append(ExtColumn{n, ExtKind::Text, 0});
        if (!settleKinds())
            return false;
        expected_ = lastRow_ - firstRow_;
        row_ = firstRow_ + 1;
        return true;
    }

    bool next(ExtRow &row) override
    {
        if (row_ > lastRow_)
            return false;
        row.resize(columns_.size());
        for (int c = 0; c < columns_.size(); ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle_, unsigned(row_), static_cast<unsigned short>(firstCol_ + c), &cell) != FREEXL_OK)
                return fail(QStringLiteral("cannot read row %1").arg(row_ + 1));
            row[c] = value(columns_[c].kind, cell);
        }
        ++row_;
        return true;
    }

private:
    static QString cellText(const FreeXL_CellValue &cell)
    {
        switch (cell.type) {
        case FREEXL_CELL_INT: return QString::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE: return QString::number(cell.value.double_value, 'g', 15);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return QString::fromUtf8(cell.value.text_value);
        default: return {};
        }
    }

    // A column's kind from its cells, as a spreadsheet driver would guess it.
    bool settleKinds()
    {
        for (int c = 0; c < columns_.size(); ++c) {
            bool ints = false, doubles = false, texts = false, dates = false, dateTimes = false, times = false;
            bool wholeDoubles = true;   // a number cell holding a whole number
            int longest = 0;
            for (int r = firstRow_ + 1; r <= lastRow_; ++r) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle_, unsigned(r), static_cast<unsigned short>(firstCol_ + c), &cell) != FREEXL_OK)
                    return fail(QStringLiteral("cannot read row %1").arg(r + 1));
                switch (cell.type) {
                case FREEXL_CELL_INT: ints = true; break;
                case FREEXL_CELL_DOUBLE:
                    doubles = true;
                    wholeDoubles = wholeDoubles && std::floor(cell.value.double_value) == cell.value.double_value
                                   && std::abs(cell.value.double_value) <= 2147483647.0;
                    break;
                case FREEXL_CELL_DATE: dates = true; break;
                case FREEXL_CELL_DATETIME: dateTimes = true; break;
                case FREEXL_CELL_TIME: times = true; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    texts = true;
                    longest = std::max(longest, int(cellText(cell).size()));
                    break;
                default: break;
                }
            }
            ExtColumn &col = columns_[c];
            const int kinds = int(ints || doubles) + int(dates || dateTimes) + int(times) + int(texts);
            if (texts || kinds > 1) {
                col.kind = ExtKind::Text;
                col.size = std::max(longest, 1);
            } else if (dates || dateTimes) {
                col.kind = dateTimes ? ExtKind::DateTime : ExtKind::Date;
            } else if (times) {
                col.kind = ExtKind::Time;
            } else if (doubles && !wholeDoubles) {
                col.kind = ExtKind::Float;
            } else if (ints || doubles) {
                col.kind = ExtKind::Integer;
            } else {
                col.kind = ExtKind::Text;
                col.size = 1;
            }
        }
        return true;
    }

    static QVariant value(ExtKind kind, const FreeXL_CellValue &cell)
    {
        if (cell.type == FREEXL_CELL_NULL)
            return {};
        switch (kind) {
        case ExtKind::Integer:
            return cell.type == FREEXL_CELL_INT ? QVariant(qint64(cell.value.int_value))
                                                : QVariant(qint64(cell.value.double_value));
        case ExtKind::Float:
            return cell.type == FREEXL_CELL_INT ? QVariant(double(cell.value.int_value))
                                                : QVariant(cell.value.double_value);
        case ExtKind::DateTime: {
            const QString t = cellText(cell);
            return cell.type == FREEXL_CELL_DATE ? t + QStringLiteral(" 00:00:00") : t;
        }
        default:
            return cellText(cell);
        }
    }

    const void *handle_ = nullptr;
    int firstRow_ = 0, lastRow_ = -1, firstCol_ = 0, lastCol_ = -1;
    int row_ = 0;
};

}  // namespace

bool listXls(const QString &path, QStringList *names, QString *error)
{
    biff::Globals globals;
    if (!loadGlobals(path, &globals, error))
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
