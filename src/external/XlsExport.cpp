// A table written as a sheet of an Excel workbook (BIFF8), through the project's
// XlsWriter, with a defined name equal to the table's name over the title row and rows.
#include "external/ExternalTable.h"
#include "external/XlsWriter.h"

#include <QDateTime>
#include <QFileInfo>

namespace ext {
namespace {

// Streams rows into an XlsWriter book holding one titled table and, on finish, puts a defined name
// of the table's name over the title row and every data row, then saves.
class XlsTableWriter final : public TableWriter {
public:
    XlsTableWriter(QString path, QString table, const QList<ExtColumn> &columns)
        : path_(std::move(path)), table_(std::move(table)), columns_(columns)
    {
        QStringList titles;
        for (const ExtColumn &c : columns)
            titles.append(c.name);
        book_.beginTable(table_, titles);
    }

    bool write(const ExtRow &row) override
    {
        // rows_ + 1 counts the title row; stopping here keeps the table on one sheet, which finish
        // requires.
        if (rows_ + 1 >= XlsWriter::kMaxRows)
            return fail(QStringLiteral("more rows than a sheet holds"));
        QVariantList cells;
        cells.reserve(columns_.size());
        for (int i = 0; i < columns_.size(); ++i)
            cells.append(cell(columns_[i].kind, i < row.size() ? row[i] : QVariant()));
        book_.appendRow(cells);
        ++rows_;
        return true;
    }

    bool finish() override
    {
        const QList<int> sheets = book_.tableSheets();
        // The writer may alter or suffix a sheet name; a sheet named other than the table fails.
        if (sheets.size() != 1 || book_.sheetName(sheets.first()) != table_)
            return fail(QStringLiteral("the sheet could not be named %1").arg(table_));
        // Rows 0..rows_ cover the title and data rows; the writer returns the name it stored,
        // possibly altered, or empty on refusal.
        if (book_.addDefinedName(table_, sheets.first(), 0, 0, int(rows_), int(columns_.size()) - 1) != table_)
            return fail(QStringLiteral("the name %1 could not be defined").arg(table_));
        return book_.save(path_) || fail(book_.errorString());
    }

private:
    // Date and date-time values given as ISO text become QDateTime so they are written as date
    // serials; text that does not parse is kept as it is.
    static QVariant cell(ExtKind kind, const QVariant &v)
    {
        if (v.isNull())
            return {};
        if (kind == ExtKind::DateTime || kind == ExtKind::Date) {
            int y, m, d, ms;
            if (parseIsoDateTime(v.toString(), &y, &m, &d, &ms))
                return QDateTime(QDate(y, m, d), QTime::fromMSecsSinceStartOfDay(ms));
        }
        return v;
    }

    XlsWriter book_;
    QString path_;
    QString table_;
    QList<ExtColumn> columns_;
    qint64 rows_ = 0;
};

}  // namespace

std::unique_ptr<TableWriter> createXls(const QString &path, const QString &table, const QList<ExtColumn> &columns,
                                       QString *error)
{
    if (!validTableName(ExtFormat::Excel, table)) {
        *error = QStringLiteral("%1 is not a valid sheet and range name").arg(table);
        return nullptr;
    }
    // Checked up front so the writer never spreads the table over a second band of columns.
    if (columns.size() > XlsWriter::kMaxColumns) {
        *error = QStringLiteral("more columns than a sheet holds");
        return nullptr;
    }
    for (const ExtColumn &c : columns)
        if (c.kind == ExtKind::Binary) {
            *error = QStringLiteral("column %1 holds binary data").arg(c.name);
            return nullptr;
        }
    // An existing file is not replaced: the table is appended to it.
    if (QFileInfo::exists(path))
        return appendXls(path, table, columns, error);
    return std::make_unique<XlsTableWriter>(path, table, columns);
}

}  // namespace ext
