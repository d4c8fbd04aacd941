/*
 * Holds a view's keys in order and a hash of row values that is filled on demand. prepare builds
 * two statements over the source: a page query with pageSize_ placeholders and a one-row query.
 * loadKeys fills keys_ in view order. row() looks in cache_ and, on a miss, has fetchPage read the
 * whole page around that row. appendInserted and remove change keys_ and cache_ together, and
 * makeRoomInCache runs before each insert into the cache. prepare must come first, or fetches and
 * re-reads return false.
 */
#include "store/RowPages.h"

#include "store/Connection.h"

#include <algorithm>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

// Both sizes are clamped so a page is at least 1 row and the cache holds at least one page: a
// pageSize of 0 becomes 1, and a cacheLimit of 10 with pages of 64 becomes 64.
RowPages::RowPages(Connection &connection, int pageSize, int cacheLimit)
    : connection_(connection), pageSize_(std::max(pageSize, 1)), cacheLimit_(std::max(cacheLimit, pageSize_))
{}

RowPages::~RowPages() = default;

bool RowPages::prepare(const QString &source, const QString &keyColumn, const QStringList &columns, QString *error)
{
    source_ = source;
    keyColumn_ = keyColumn;
    columnCount_ = int(columns.size());
    // The key column comes first, so result column 0 is the key and value i of a row is result
    // column i + 1, as readRow reads it.
    const QString selectList =
        keyColumn + (columns.isEmpty() ? QString() : QStringLiteral(", ") + columns.join(QStringLiteral(", ")));
    QStringList marks;
    // One placeholder for each row of a full page; fetchPage binds the slots it does not use to
    // NULL.
    for (int i = 0; i < pageSize_; ++i)
        marks.append(QStringLiteral("?"));
    pageStatement_ = connection_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                                             .arg(selectList, source, keyColumn, marks.join(QLatin1Char(','))),
                                         error);
    rowStatement_ =
        connection_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(selectList, source, keyColumn), error);
    return pageStatement_ && rowStatement_;
}

void RowPages::release()
{
    pageStatement_.reset();
    rowStatement_.reset();
}

bool RowPages::loadKeys(const QString &condition, const QVariantList &bound, const QString &orderBy, QString *error)
{
    // Clearing first means a failed load leaves no rows and no stale cached values.
    clear();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(keyColumn_, source_);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    // With no order given, rows are in key order.
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? keyColumn_ : orderBy);
    auto query = connection_.prepare(sql, error);
    if (!query)
        return false;
    try {
        for (int i = 0; i < bound.size(); ++i)
            bindValue(*query, i + 1, bound.at(i));
        while (query->executeStep())
            keys_.push_back(query->getColumn(0).getInt64());
    } catch (const std::exception &e) {
        // Keys read before the failure are dropped, so the rows are all or none.
        keys_.clear();
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void RowPages::clear()
{
    keys_.clear();
    cache_.clear();
}

std::optional<qint64> RowPages::keyAt(int row) const
{
    if (row < 0 || row >= int(keys_.size()))
        return std::nullopt;
    return keys_[row];
}

int RowPages::rowOfKey(qint64 key) const
{
    // Linear search over every key.
    const auto it = std::find(keys_.begin(), keys_.end(), key);
    return it == keys_.end() ? -1 : int(it - keys_.begin());
}

RowPages::Row RowPages::readRow(SQLite::Statement &statement) const
{
    Row row(columnCount_);
    for (int i = 0; i < columnCount_; ++i)
        row[i] = columnValue(statement.getColumn(i + 1));
    return row;
}

// Keeps the cache within its limit, whatever fills it (pages, re-reads, inserts).
void RowPages::makeRoomInCache() const
{
    // The cache is emptied whole, not trimmed one row at a time: once it reaches 2048 rows, the
    // next insert starts from an empty cache.
    if (cache_.size() >= cacheLimit_)
        cache_.clear();
}

bool RowPages::fetchPage(int row, QString *error) const
{
    if (!pageStatement_)
        return false;
    // Room is made before reading, so the page being fetched is never cleared right after it is
    // stored.
    makeRoomInCache();
    // The page holds the row's block of pageSize_ rows: row 70 with pages of 64 reads rows 64 to
    // 127, or up to the last key when there are fewer.
    const int start = row - row % pageSize_;
    const int end = std::min<int>(start + pageSize_, int(keys_.size()));
    try {
        int index = 1;
        // Only keys missing from the cache are bound, so rows already cached are not read again.
        for (int r = start; r < end; ++r)
            if (!cache_.contains(keys_[r]))
                pageStatement_->bind(index++, static_cast<int64_t>(keys_[r]));
        // bind with no value binds NULL, and a NULL in IN matches no row, so unused slots read
        // nothing.
        while (index <= pageSize_)
            pageStatement_->bind(index++);
        while (pageStatement_->executeStep())
            cache_.insert(pageStatement_->getColumn(0).getInt64(), readRow(*pageStatement_));
        pageStatement_->reset();
    } catch (const std::exception &e) {
        // tryReset leaves the statement usable for the next page without throwing again.
        pageStatement_->tryReset();
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

const RowPages::Row *RowPages::row(int row, QString *error) const
{
    if (row < 0 || row >= int(keys_.size()))
        return nullptr;
    const qint64 key = keys_[row];
    auto it = cache_.constFind(key);
    if (it == cache_.constEnd()) {
        // A failed fetch is reported only through *error; the second lookup decides the result.
        fetchPage(row, error);
        it = cache_.constFind(key);
        if (it == cache_.constEnd())
            return nullptr;  // removed behind the view's back
    }
    return &it.value();
}

bool RowPages::reread(qint64 key, QString *error)
{
    if (!rowStatement_)
        return false;
    try {
        rowStatement_->bind(1, static_cast<int64_t>(key));
        // If the cache is cleared here, this row is the only one cached afterwards.
        makeRoomInCache();
        if (rowStatement_->executeStep())
            cache_.insert(key, readRow(*rowStatement_));
        else
            cache_.remove(key);
        rowStatement_->reset();
    } catch (const std::exception &e) {
        rowStatement_->tryReset();
        // Dropping the cached values on failure keeps old values from being shown as current.
        cache_.remove(key);
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void RowPages::appendInserted(qint64 key, Row values)
{
    makeRoomInCache();
    cache_.insert(key, std::move(values));
    // The new key goes last whatever the view's sort order, until the next loadKeys.
    keys_.push_back(key);
}

void RowPages::remove(int row)
{
    if (row < 0 || row >= int(keys_.size()))
        return;
    cache_.remove(keys_[row]);
    // Every later row moves up by one.
    keys_.erase(keys_.begin() + row);
}
