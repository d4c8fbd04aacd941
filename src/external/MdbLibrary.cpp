// Access .mdb tables through mdbtools, run inside rt519-mdbread (see MdbStream.h). Tables
// are opened by name through the library, so a name with blanks opens like any other.
#include "external/MdbLibrary.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <mdbtools.h>
#include <vector>

namespace ext {
namespace {

ExtKind kindOf(int type)
{
    switch (type) {
        case MDB_BOOL: return ExtKind::Boolean;
        case MDB_BYTE:
        case MDB_INT: return ExtKind::Short;
        case MDB_LONGINT: return ExtKind::Integer;
        case MDB_MONEY:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC: return ExtKind::Float;
        case MDB_DATETIME: return ExtKind::DateTime;
        case MDB_TEXT: return ExtKind::Text;
        case MDB_MEMO: return ExtKind::Memo;
        case MDB_BINARY:
        case MDB_OLE: return ExtKind::Binary;
        default: return ExtKind::Text;
    }
}

// Access keeps a moment as days from 1899-12-30: the whole part counts the days (negative
// before that day), the fraction's magnitude is the time of day on either side of it, so
// -1.25 is 1899-12-29 06:00. Access allows the years 100 to 9999; anything else (and
// libmdb's own text, which turns such values into impossible dates) reads as missing.
QVariant accessMoment(double value)
{
    // 0100-01-01 is -657434, its last moment nearly -657435; 10000-01-01 is 2958466.
    if (!(value > -657435.0 && value < 2958466.0))
        return {};
    const double whole = std::trunc(value);
    qint64 day = dayNumber(1899, 12, 30) + qint64(whole);
    // Access keeps whole seconds; the double holds them only nearly.
    qint64 ms = std::llround(std::fabs(value - whole) * 86400.0) * 1000;
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    if (day > dayNumber(9999, 12, 31))
        return {};
    return isoDateTime(day, ms);
}

// libmdb walks a table's page map without checking it was read, so a damaged table
// without one crashes the first fetch.
bool hasPageMap(const MdbTableDef *table)
{
    return table && table->usage_map && table->map_sz > 0;
}

// The catalog is itself a table (MSysObjects, on page 2) that mdb_read_catalog walks.
bool catalogReadable(MdbHandle *mdb)
{
    MdbCatalogEntry catalog{};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;
    std::strncpy(catalog.object_name, "MSysObjects", sizeof catalog.object_name - 1);
    MdbTableDef *table = mdb_read_table(&catalog);
    const bool readable = hasPageMap(table);
    if (table)
        mdb_free_tabledef(table);
    return readable;
}

MdbHandle *openFile(const QString &path, QString *error)
{
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) {
        *error = QStringLiteral("%1 is not an Access database").arg(path);
        return nullptr;
    }
    if (!catalogReadable(mdb) || !mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        *error = QStringLiteral("cannot read the tables of %1").arg(path);
        return nullptr;
    }
    return mdb;
}

QStringList userTables(MdbHandle *mdb)
{
    QStringList names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

class MdbReader final : public TableReader {
public:
    ~MdbReader() override
    {
        if (table_)
            mdb_free_tabledef(table_);
        if (mdb_)
            mdb_close(mdb_);
    }

    bool init(const QString &path, const QString &name)
    {
        mdb_ = openFile(path, &error_);
        if (!mdb_)
            return false;
        if (!userTables(mdb_).contains(name))
            return fail(QStringLiteral("no table %1").arg(name));
        mdb_set_date_fmt(mdb_, "%Y-%m-%d %H:%M:%S");
        QByteArray utf8 = name.toUtf8();
        table_ = mdb_read_table_by_name(mdb_, utf8.data(), MDB_TABLE);
        if (!table_ || !mdb_read_columns(table_))
            return fail(QStringLiteral("cannot open table %1").arg(name));
        if (!hasPageMap(table_))
            return fail(QStringLiteral("table %1 has no page map").arg(name));
        mdb_rewind_table(table_);  // returns 0, which is not a failure
        expected_ = table_->num_rows;
        const int count = int(table_->num_cols);
        buffers_.assign(size_t(count), QByteArray(MDB_BIND_SIZE, '\0'));
        lengths_.assign(size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table_->columns, i));
            cols_.push_back(col);
            ExtColumn c{QString::fromUtf8(col->name), kindOf(col->col_type), 0};
            if (c.kind == ExtKind::Text)  // Jet 4 keeps texts as UTF-16 and sizes in bytes
                c.size = IS_JET3(mdb_) ? col->col_size : col->col_size / 2;
            columns_.append(c);
            mdb_bind_column(table_, i + 1, buffers_[size_t(i)].data(), &lengths_[size_t(i)]);
        }
        return true;
    }

    bool next(ExtRow &row) override
    {
        if (!mdb_fetch_row(table_))
            return false;
        row.resize(columns_.size());
        for (int i = 0; i < columns_.size(); ++i) {
            if (columns_[i].kind == ExtKind::DateTime) {
                row[i] = moment(cols_[size_t(i)]);
                continue;
            }
            const int n = std::clamp(lengths_[size_t(i)], 0, MDB_BIND_SIZE - 1);
            const QByteArray text(buffers_[size_t(i)].constData(), n);
            if (n == 0) {
                row[i] = QVariant();
                continue;
            }
            switch (columns_[i].kind) {
                case ExtKind::Short:
                case ExtKind::Integer: row[i] = text.trimmed().toLongLong(); break;
                case ExtKind::Float: row[i] = QByteArray(text).replace(',', '.').trimmed().toDouble(); break;
                case ExtKind::Boolean: row[i] = text != "0"; break;
                case ExtKind::Binary: row[i] = text; break;
                default: row[i] = QString::fromUtf8(text);
            }
        }
        return true;
    }

private:
    // The stored double of a date column's current value, which the fetch left on the page
    // in pg_buf, read past libmdb's text.
    QVariant moment(const MdbColumn *col) const
    {
        const int start = col->cur_value_start;
        if (col->cur_value_len != 8 || start < 0 || start + 8 > int(mdb_->fmt->pg_size))
            return {};
        return accessMoment(qFromLittleEndian<double>(mdb_->pg_buf + start));
    }

    MdbHandle *mdb_ = nullptr;
    MdbTableDef *table_ = nullptr;
    std::vector<MdbColumn *> cols_;
    std::vector<QByteArray> buffers_;
    std::vector<int> lengths_;
};

}  // namespace

bool listMdbDirect(const QString &path, QStringList *names, QString *error)
{
    MdbHandle *mdb = openFile(path, error);
    if (!mdb)
        return false;
    *names = userTables(mdb);
    mdb_close(mdb);
    return true;
}

std::unique_ptr<TableReader> openMdbDirect(const QString &path, const QString &table, QString *error)
{
    auto reader = std::make_unique<MdbReader>();
    if (!reader->init(path, table)) {
        *error = reader->error();
        return nullptr;
    }
    return reader;
}

}  // namespace ext
