#pragma once
// The rows of a view as the view holds them: every key in view order, and a bounded
// cache of row values read by pages of keys around the row asked for. A view of a
// large table never holds the table.
//
//   RowPages pages(connection);
//   pages.prepare(QStringLiteral("\"TTip\""), QStringLiteral("PIndex"), {"\"PTipCH\"", ...}, &error);
//   pages.loadKeys(QString(), {}, QStringLiteral("PIndex"), &error);
//   if (const RowPages::Row *row = pages.row(5, &error))   // reads rows 0..63 at once
//       use(row->at(0));
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

class Connection;
namespace SQLite {
class Statement;
}

class RowPages {
public:
    using Row = QVector<QVariant>;
    static constexpr int kPageSize = 64;      // rows read by one page query
    static constexpr int kCacheLimit = 2048;  // rows of values kept at most

    explicit RowPages(Connection &connection, int pageSize = kPageSize, int cacheLimit = kCacheLimit);
    ~RowPages();
    RowPages(const RowPages &) = delete;
    RowPages &operator=(const RowPages &) = delete;

    // Rows of `source` found by `keyColumn`: a row holds the values of `columns` (as
    // written in SQL), in that order. False with *error when the source cannot be read.
    bool prepare(const QString &source, const QString &keyColumn, const QStringList &columns, QString *error);
    void release();  // the statements; keys and cached rows stay until clear()

    // Reads the keys of the rows meeting `condition` (none when empty; `bound` fills
    // its marks) in `orderBy` order, key order when empty. Cached rows are dropped,
    // so every row is read afresh. On failure there are no rows.
    bool loadKeys(const QString &condition, const QVariantList &bound, const QString &orderBy, QString *error);
    void clear();  // no rows

    int size() const { return int(keys_.size()); }
    bool isEmpty() const { return keys_.empty(); }
    std::optional<qint64> keyAt(int row) const;
    int rowOfKey(qint64 key) const;  // -1 when not among the rows

    // The values of a row, its page read when it is not cached. Null for a row out of
    // range, one removed behind the view's back, or a failed read (*error says why).
    const Row *row(int row, QString *error) const;
    // Reads one row again, replacing its cached values (dropping them when the row is
    // gone). False with *error when the read failed.
    bool reread(qint64 key, QString *error);
    // A row just inserted: its key comes last and its values are cached as given.
    void appendInserted(qint64 key, Row values);
    void remove(int row);  // a deleted row

    int cachedRows() const { return int(cache_.size()); }

private:
    void makeRoomInCache() const;
    bool fetchPage(int row, QString *error) const;
    Row readRow(SQLite::Statement &statement) const;

    Connection &connection_;
    const int pageSize_;
    const int cacheLimit_;
    QString source_;
    QString keyColumn_;
    int columnCount_ = 0;
    std::vector<qint64> keys_;
    mutable QHash<qint64, Row> cache_;
    mutable std::unique_ptr<SQLite::Statement> pageStatement_;
    std::unique_ptr<SQLite::Statement> rowStatement_;
};
