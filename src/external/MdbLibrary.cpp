// Access .mdb tables through mdbtools, run inside rt519-mdbread (see MdbStream.h). Tables
// are opened by name through the library, so a name with blanks opens like any other.
#include "external/MdbLibrary.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// "YYYY-MM-DD HH:MM:SS" of a day (0001-01-01 is 1) and the seconds into it, made by hand:
// a table of slices has millions of them, and Qt's date texts cost more than the row.
QString momentText(qint64 day, int seconds)
{
    // Days counted from 0000-03-01, in eras of 400 years, so that a leap day ends a year.
    const qint64 z = day + 305, era = z / 146097, doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1), m = int(mp < 10 ? mp + 3 : mp - 9);
    const int y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
    QString text(19, Qt::Uninitialized);
    QChar *at = text.data();
    const auto put = [&at](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            at[i] = QChar(u'0' + value % 10);
        at += digits;
    };
    const auto sep = [&at](char16_t c) { *at++ = QChar(c); };
    put(y, 4);
    sep(u'-');
    put(m, 2);
    sep(u'-');
    put(d, 2);
    sep(u' ');
    put(seconds / 3600, 2);
    sep(u':');
    put(seconds / 60 % 60, 2);
    sep(u':');
    put(seconds % 60, 2);
    return text;
}

// Access keeps a moment as days from 1899-12-30: the whole part counts the days (negative
// before that day), the fraction's magnitude is the time of day on either side of it, so
// -1.25 is 1899-12-29 06:00. The years 1 to 9999 are read (the predecessor stored
// 0001-01-01 for an impossible date); anything else, or no number at all, reads as missing.
QVariant accessMoment(double value)
{
    // 0001-01-01 is -693593, its last moment nearly -693594; 10000-01-01 is 2958466.
    if (!(value > -693594.0 && value < 2958466.0))
        return {};
    const double whole = std::trunc(value);
    static const qint64 base = dayNumber(1899, 12, 30), last = dayNumber(9999, 12, 31);
    qint64 day = base + qint64(whole);
    // Access keeps whole seconds; the double holds them only nearly.
    qint64 seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    if (day < 1 || day > last)
        return {};
    return momentText(day, int(seconds));
}

// Columns whose values are taken from the stored bytes: libmdb's text of a number keeps
// 16 digits (and prints the largest double as 0), and making it costs more than the row.
bool readStored(int type)
{
    switch (type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_DATETIME: return true;
        default: return false;
    }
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
    // Access 97 files keep texts in the Windows code page, which for the archives this
    // program reads is Cyrillic; libmdb would take the header's (often Western) one.
    setenv("MDB_JET3_CHARSET", "CP1251", 1);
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
        buffers_.resize(size_t(count));
        lengths_.assign(size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table_->columns, i));
            cols_.push_back(col);
            ExtColumn c{QString::fromUtf8(col->name), kindOf(col->col_type), 0};
            if (c.kind == ExtKind::Text)  // Jet 4 keeps texts as UTF-16 and sizes in bytes
                c.size = IS_JET3(mdb_) ? col->col_size : col->col_size / 2;
            columns_.append(c);
            if (readStored(col->col_type))
                continue;  // unbound: libmdb then only marks where the value lies
            buffers_[size_t(i)] = QByteArray(MDB_BIND_SIZE, '\0');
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
            const MdbColumn *col = cols_[size_t(i)];
            if (readStored(col->col_type)) {
                row[i] = stored(col);
                continue;
            }
            const int n = std::clamp(lengths_[size_t(i)], 0, MDB_BIND_SIZE - 1);
            if (n == 0) {
                row[i] = QVariant();
                continue;
            }
            const char *text = buffers_[size_t(i)].constData();
            switch (columns_[i].kind) {
                case ExtKind::Float: row[i] = QByteArray(text, n).replace(',', '.').trimmed().toDouble(); break;
                case ExtKind::Binary: row[i] = QByteArray(text, n); break;
                default: row[i] = QString::fromUtf8(text, n);
            }
        }
        return true;
    }

private:
    // A value of a fixed column as stored in the row that the fetch left in pg_buf.
    QVariant stored(const MdbColumn *col) const
    {
        if (col->col_type == MDB_BOOL)  // kept in the null mask: libmdb leaves "is null" as the length
            return col->cur_value_len == 0;
        const int start = col->cur_value_start, len = col->cur_value_len;
        const int need = col->col_type == MDB_BYTE                                    ? 1
                         : col->col_type == MDB_INT                                   ? 2
                         : col->col_type == MDB_LONGINT || col->col_type == MDB_FLOAT ? 4
                                                                                      : 8;
        if (len < need || start < 0 || start + need > int(mdb_->fmt->pg_size))
            return {};
        const unsigned char *at = mdb_->pg_buf + start;
        switch (col->col_type) {
            case MDB_BYTE: return qint64(*at);
            case MDB_INT: return qint64(qFromLittleEndian<qint16>(at));
            case MDB_LONGINT: return qint64(qFromLittleEndian<qint32>(at));
            case MDB_FLOAT: return double(qFromLittleEndian<float>(at));
            case MDB_DOUBLE: return qFromLittleEndian<double>(at);
            default: return accessMoment(qFromLittleEndian<double>(at));
        }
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
