/*
 * Reads the report tree and the nested report rows from the SQLite store through Connection, and
 * shapes them for a report template. loadReportTypes groups type rows by their trimmed,
 * case-folded name, loadReportChildren fills one group with its meters or profile days, and
 * loadReportTree runs both over every group. ReportDataBuilder needs select() first: it fills a
 * temporary key table, and every later count and build statement reads that table through
 * condition(). build() reads each dataset level, outermost first, into flat LevelRow lists, and
 * assemble() then nests them bottom-up into ReportContent. sampleReportContent sends made-up rows
 * through the same assemble() for previews.
 */
#include "views/ReportData.h"

#include "store/Connection.h"
#include "store/DisplayFormat.h"
#include "store/UTools.h"

#include <QHash>
#include <QLocale>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <unordered_map>

namespace {

// select() creates this table, and the destructor and DELETE use this name, so it must stay the
// same table that kKeys reads.
const QString kKeysTable = QStringLiteral("temp.RT519ReportKeys");
// This subquery text goes into each kind's condition template in place of %1, so a condition can
// read the ticked keys with IN.
const QString kKeys = QStringLiteral("(SELECT k FROM temp.RT519ReportKeys)");
// reportPictureUrl and reportPictureNumber both use this prefix, so a URL built by one is parsed
// by the other.
const QString kPictureScheme = QStringLiteral("diagram:");

// One read row. The key comes from PIndex, and the parent from PSecIndex, or is 0 on level 0
// because build() selects a literal 0 there.
struct LevelRow {
    qint64 key = 0;
    qint64 parent = 0;
    QVariantMap raw;  // column -> stored value
};

// A SQL NULL becomes a null QString, not the text of the column.
QString text(SQLite::Statement &st, int column)
{
    const SQLite::Column c = st.getColumn(column);
    return c.isNull() ? QString() : QString::fromUtf8(c.getText());
}

// "YYYY-MM-DD HH:MM:SS" as "DD.MM.YYYY HH:MM", cut from the stored text: the profile
// tree shows a day per row, and parsing 200,000 date-times would cost it seconds.
QString dayStartText(const QString &stored)
{
    // This pattern uses the letters of the dataset formats, where mm is the month and nn is the
    // minutes. It only serves text that is not in the 19-character layout.
    static const QString pattern = QStringLiteral("dd.mm.yyyy hh:nn");
    // Only the separator positions are checked, not the digits. For example, "2024-03-15 10:05:00"
    // passes and becomes "15.03.2024 10:05".
    const bool stored19 = stored.size() == 19 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-')
                          && stored[10] == QLatin1Char(' ') && stored[13] == QLatin1Char(':');
    if (!stored19)
        return DisplayFormat::cell(QVariant(stored), pattern);
    // Day (mid 8,2), month (mid 5,2) and year (left 4) are swapped into order, then "HH:MM" is
    // taken from position 11. The seconds are dropped.
    return stored.mid(8, 2) + QLatin1Char('.') + stored.mid(5, 2) + QLatin1Char('.') + stored.left(4) + QLatin1Char(' ')
           + stored.mid(11, 5);
}

// A code list takes precedence: such a field ignores its format and the decimal point.
QString fieldText(const ReportField &field, const QVariant &raw, QChar decimalPoint)
{
    if (!field.codes.isEmpty())
        return DisplayFormat::code(raw, field.codes);
    return DisplayFormat::cell(raw, field.format, decimalPoint);
}

// Rows of every level to nested lists: each row gets its aliases, its place in its
// list, and every child list (empty when it has no rows).
ReportContent assemble(const std::vector<ReportDataset> &datasets, std::vector<std::vector<LevelRow>> &levels,
                       const QDate &printDate, QChar decimalPoint)
{
    // below maps a parent key to the finished item list of the level handled just before. Going
    // from the innermost level outward means every child list is complete when its parent row is
    // built.
    ReportContent content;
    std::unordered_map<qint64, QVariantList> below;  // parent key -> child items
    for (int level = int(datasets.size()) - 1; level >= 0; --level) {
        const ReportDataset &set = datasets[level];
        const bool innermost = level == int(datasets.size()) - 1;
        // A parent item stores its children under the next dataset's name. The innermost level has
        // no child entry.
        const QString childName = innermost ? QString() : datasets[level + 1].name;
        std::unordered_map<qint64, QVariantList> lists;
        for (LevelRow &row : levels[level]) {
            QVariantMap item;
            for (const ReportField &field : set.fields)
                item.insert(field.alias, fieldText(field, row.raw.value(field.column), decimalPoint));
            // Each field text is formatted before raw is moved out. The URL number is the row's
            // index in pictureRows, so URL "diagram:n" finds pictureRows[n].
            if (!set.pictureAlias.isEmpty()) {
                item.insert(set.pictureAlias, reportPictureUrl(int(content.pictureRows.size())));
                content.pictureRows.push_back(std::move(row.raw));
            }
            if (!childName.isEmpty()) {
                auto found = below.find(row.key);
                // Each child list is moved out, so it is taken once. A row with no children still
                // gets an empty list, which templates can iterate.
                item.insert(childName, found == below.end() ? QVariantList() : std::move(found->second));
            }
            // Every level-0 row goes into the single list under key 0. Deeper rows are grouped by
            // their parent key.
            QVariantList &list = lists[level == 0 ? 0 : row.parent];
            item.insert(ReportDatasets::kLine, int(list.size()) + 1);
            item.insert(ReportDatasets::kFirst, list.isEmpty());
            list.append(item);
            // detailRows counts only the innermost rows.
            if (innermost)
                ++content.detailRows;
        }
        // Child lists whose parent key did not occur at this level are dropped here.
        below = std::move(lists);
    }
    // After the loop, below holds at most the key-0 list of level 0. datasets must not be empty,
    // because front() is called on it.
    content.root.insert(datasets.front().name, below.empty() ? QVariantList() : below.begin()->second);
    // This is a Qt date pattern, where MM is the month, unlike the DisplayFormat patterns.
    content.root.insert(ReportDatasets::kDate, printDate.toString(QStringLiteral("dd.MM.yyyy")));
    return content;
}

}  // namespace

QString reportPictureUrl(int number)
{
    return kPictureScheme + QString::number(number);
}

// Returns nothing for another prefix, non-numeric text, an empty number part or a negative number.
std::optional<int> reportPictureNumber(const QString &url)
{
    if (!url.startsWith(kPictureScheme))
        return std::nullopt;
    bool ok = false;
    const int number = url.mid(kPictureScheme.size()).toInt(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    return number;
}

// ---------------------------------------------------------------- tree

std::vector<ReportTreeGroup> loadReportTypes(Connection &connection, ReportKind kind, QString *error)
{
    std::vector<ReportTreeGroup> groups;
    // Maps the folded name to its index in groups. The index stays valid because groups is only
    // appended to until the sort.
    QHash<QString, size_t> groupOfName;  // folded, trimmed name: the key of grouping and sorting
    try {
        auto st = connection.prepare(ReportKinds::of(kind).typeStatement, error);
        if (!st)
            return {};
        while (st->executeStep()) {
            const qint64 key = st->getColumn(0).getInt64();
            // Trimming and case folding make "CE301 " and "ce301" fall into one group.
            const QString name = trimRight(text(*st, 1));
            const QString folded = name.toCaseFolded();
            auto found = groupOfName.constFind(folded);
            if (found == groupOfName.constEnd()) {
                found = groupOfName.insert(folded, groups.size());
                // The first row of a name sets the group's typeKey and display name. Later rows
                // with that name only add their keys, in statement row order.
                groups.push_back({key, name, {}, {}});
            }
            groups[*found].typeKeys.push_back(key);
        }
    } catch (const SQLite::Exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
    // Grouped names are unique after folding, so this order is fully determined even though
    // std::sort is not stable.
    std::sort(groups.begin(), groups.end(), [](const ReportTreeGroup &a, const ReportTreeGroup &b) {
        return a.typeName.toCaseFolded() < b.typeName.toCaseFolded();
    });
    return groups;
}

std::vector<ReportTreeChild> loadReportChildren(Connection &connection, ReportKind kind,
                                                const std::vector<qint64> &typeKeys, QString *error)
{
    std::vector<ReportTreeChild> children;
    try {
        // One prepared statement is reused: it is bound, stepped and reset for each type key, and
        // the children are appended in key order.
        auto st = connection.prepare(ReportKinds::of(kind).childStatement, error);
        if (!st)
            return {};
        // For kinds that tick days, columns 2 and 3 hold the day key and its stored start text.
        const bool days = ReportKinds::of(kind).ticksDays;
        for (const qint64 typeKey : typeKeys) {
            st->bind(1, static_cast<int64_t>(typeKey));
            while (st->executeStep()) {
                ReportTreeChild child{st->getColumn(0).getInt64(), 0, text(*st, 1)};
                if (days) {
                    child.dayKey = st->getColumn(2).getInt64();
                    child.text += QStringLiteral(" (") + dayStartText(text(*st, 3)) + QLatin1Char(')');
                }
                children.push_back(std::move(child));
            }
            // SQLiteCpp needs a reset before the statement runs again with the next binding.
            st->reset();
        }
    } catch (const SQLite::Exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
    return children;
}

std::vector<ReportTreeGroup> loadReportTree(Connection &connection, ReportKind kind, QString *error)
{
    std::vector<ReportTreeGroup> groups = loadReportTypes(connection, kind, error);
    for (ReportTreeGroup &group : groups) {
        group.children = loadReportChildren(connection, kind, group.typeKeys, error);
        // A child failure only stops here if the caller passed an empty error string in. With a
        // null error, a failed group keeps no children and the loop goes on.
        if (error && !error->isEmpty())
            return {};
    }
    return groups;
}

// ---------------------------------------------------------------- datasets

ReportDataBuilder::ReportDataBuilder(Connection &connection, ReportKind kind, bool english)
    : connection_(connection), kind_(kind), datasets_(ReportDatasets::forKind(kind, english)),
      decimalPoint_(QLocale().decimalPoint().front())
{}

ReportDataBuilder::~ReportDataBuilder()
{
    // The temporary table belongs to the connection, so it is dropped when the builder goes away.
    // Errors are ignored. Another builder on the same connection uses the same table.
    if (connection_.isOpen())
        connection_.exec(QStringLiteral("DROP TABLE IF EXISTS ") + kKeysTable, nullptr);
}

bool ReportDataBuilder::select(const std::vector<qint64> &keys, QString *error)
{
    // The table is created if missing and then emptied, so a repeated select() replaces the
    // earlier keys instead of adding to them.
    if (!connection_.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS RT519ReportKeys (k INTEGER PRIMARY KEY)"),
                          error)
        || !connection_.exec(QStringLiteral("DELETE FROM ") + kKeysTable, error))
        return false;
    // The savepoint wraps all inserts in one transaction instead of one per key.
    if (!connection_.exec(QStringLiteral("SAVEPOINT RT519ReportKeys"), error))
        return false;
    bool ok = true;
    try {
        // k is the primary key, so duplicate keys collapse into one row.
        auto insert =
            connection_.prepare(QStringLiteral("INSERT OR IGNORE INTO temp.RT519ReportKeys (k) VALUES (?)"), error);
        // If prepare failed, the loop never runs and select() returns false.
        ok = insert != nullptr;
        for (size_t i = 0; ok && i < keys.size(); ++i) {
            insert->bind(1, static_cast<int64_t>(keys[i]));
            insert->exec();
            insert->reset();
        }
    } catch (const SQLite::Exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        ok = false;
    }
    // RELEASE runs on success and failure alike, so keys inserted before a failure stay in the
    // table.
    connection_.exec(QStringLiteral("RELEASE RT519ReportKeys"), nullptr);
    return ok;
}

// Rows of dataset `level` that belong to the ticked keys.
QString ReportDataBuilder::condition(int level) const
{
    const QStringList &conditions = ReportKinds::of(kind_).conditions;
    // Levels beyond the kind's condition list get "0", a WHERE that matches no row.
    return level < conditions.size() ? conditions[level].arg(kKeys) : QStringLiteral("0");
}

qint64 ReportDataBuilder::detailRowCount(QString *error)
{
    // Counts rows of the last dataset only. datasets_ must not be empty.
    const int last = int(datasets_.size()) - 1;
    try {
        auto st = connection_.prepare(
            QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(datasets_[last].table, condition(last)), error);
        if (st && st->executeStep())
            return st->getColumn(0).getInt64();
    } catch (const SQLite::Exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    // -1 covers a failed prepare, a missing count row and an exception.
    return -1;
}

qint64 ReportDataBuilder::rowCount(QString *error)
{
    // The sum of the per-level counts, which is the total build() reports against. It stops at the
    // first failing level.
    qint64 total = 0;
    try {
        for (size_t level = 0; level < datasets_.size(); ++level) {
            auto st = connection_.prepare(
                QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(datasets_[level].table, condition(int(level))),
                error);
            if (!st || !st->executeStep())
                return -1;
            total += st->getColumn(0).getInt64();
        }
    } catch (const SQLite::Exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return -1;
    }
    return total;
}

std::optional<ReportContent> ReportDataBuilder::build(const QDate &printDate, const Progress &progress, QString *error)
{
    // Every row read counts, at every level, so the count ends where the reading ends.
    const qint64 total = rowCount(error);
    // A negative total means rowCount already wrote the store's message.
    if (total < 0)
        return std::nullopt;
    std::vector<std::vector<LevelRow>> levels(datasets_.size());
    qint64 done = 0;
    try {
        for (size_t level = 0; level < datasets_.size(); ++level) {
            const ReportDataset &set = datasets_[level];
            // columns holds the raw keys, and selected holds the SQL; they stay parallel by index.
            // The first two become the row's key and parent.
            QStringList columns{QStringLiteral("PIndex"),
                                level == 0 ? QStringLiteral("0") : QStringLiteral("PSecIndex")};
            QStringList selected = columns;
            for (const ReportField &field : set.fields) {
                columns << field.column;
                // An expression field is selected as "expression AS column", so its value lands
                // under the column name in raw.
                selected << (field.expression.isEmpty() ? field.column
                                                        : field.expression + QStringLiteral(" AS ") + field.column);
            }
            // Level 0 sorts by type name under UNOCASE, then by key. Deeper levels sort by parent,
            // then key, which fixes the order of each child list and so its kLine numbers.
            const QString order =
                level == 0 ? QStringLiteral("PTipCH COLLATE UNOCASE, PIndex") : QStringLiteral("PSecIndex, PIndex");
            auto st = connection_.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                    .arg(selected.join(QStringLiteral(", ")), set.table, condition(int(level)), order),
                error);
            if (!st)
                return std::nullopt;
            while (st->executeStep()) {
                LevelRow row{st->getColumn(0).getInt64(), st->getColumn(1).getInt64(), {}};
                // Columns from index 2 on are the fields. Index 0 and 1 went into key and parent.
                for (int c = 2; c < columns.size(); ++c)
                    row.raw.insert(columns[c], columnValue(st->getColumn(c)));
                levels[level].push_back(std::move(row));
                // std::min keeps done from passing the counted total if rows were added after
                // counting. A cancel clears error, so the caller can tell it from a failure.
                if (progress && !progress(std::min(++done, total), total)) {
                    if (error)
                        error->clear();
                    return std::nullopt;
                }
            }
        }
    } catch (const SQLite::Exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return assemble(datasets_, levels, printDate, decimalPoint_);
}

// ---------------------------------------------------------------- sample rows

namespace {

// Gives a preview value for a column, where n is the row's index within its level. The checks run
// in order: PUMeasureA..C (10 characters) get a per-row value, while PUMeasureAB (11) falls
// through to the fixed table, and PPowerType is found in fixed before the PPower prefix rule.
QVariant sampleValue(const QString &column, int n)
{
    static const QHash<QString, QVariant> fixed = {
        {QStringLiteral("PUnom"), 220.0},
        {QStringLiteral("PInom"), 5.0},
        {QStringLiteral("PReductRate"), 1600.0},
        {QStringLiteral("PClassT"), 1.0},
        {QStringLiteral("PMaker"), QStringLiteral("Завод")},
        {QStringLiteral("PYearOutput"), 2021},
        {QStringLiteral("PUMeasureAB"), 380.5},
        {QStringLiteral("PUMeasureBC"), 381.2},
        {QStringLiteral("PUMeasureCA"), 379.9},
        {QStringLiteral("PRectUA"), 120.0},
        {QStringLiteral("PRectUB"), 120.0},
        {QStringLiteral("PRectUC"), 120.0},
        {QStringLiteral("PFPMeasure"), QStringLiteral("0.98L")},
        {QStringLiteral("PTimeMeasure"), 10},
        {QStringLiteral("PFreq"), 50.01},
        {QStringLiteral("PPowerType"), 0},
        {QStringLiteral("PConType"), 0},
        {QStringLiteral("PPhaseIndex"), 0},
        {QStringLiteral("PInterval"), 30},
        {QStringLiteral("PDateMeasure"), QStringLiteral("2024-03-15 10:%1:00")},
        {QStringLiteral("PData"), QStringLiteral("2024-03-15 00:00:00")},
    };
    if (column == QLatin1String("PTipCH"))
        return QStringLiteral("СЕ30%1").arg(n);
    if (column == QLatin1String("PNumber"))
        return QStringLiteral("0012345%1").arg(n);
    if (column == QLatin1String("PAddress"))
        return QStringLiteral("ул. Ленина, %1").arg(n + 1);
    if (column.startsWith(QLatin1String("PUMeasure")) && column.size() == 10)
        return 220.0 + n * 0.3;
    if (column.startsWith(QLatin1String("PIMeasure")))
        return 5.0 - n * 0.01;
    if (column.startsWith(QLatin1String("PRectI")))
        return 10.0 + n;
    if (column == QLatin1String("PBeginTime") || column == QLatin1String("PEndTime")) {
        // Rows are 30 minutes apart. For n = 3, PBeginTime is "01:30" and PEndTime is "02:00".
        // Hours wrap at 24.
        const int minutes = n * 30 + (column == QLatin1String("PEndTime") ? 30 : 0);
        return QStringLiteral("2024-03-15 %1:%2:00")
            .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    if (column.contains(QLatin1String("Energy")))
        return 0.125 * (n + 1);
    if (column == QLatin1String("PDateMeasure"))
        return fixed.value(column).toString().arg(n, 2, 10, QLatin1Char('0'));
    if (fixed.contains(column))
        return fixed.value(column);
    if (column.startsWith(QLatin1String("PPower")) || column == QLatin1String("PINDICATION")
        || column == QLatin1String("PIndicationInverse"))
        return 1000.0 + n;
    if (column == QLatin1String("PMistakeMeasure"))
        return 0.12 * (n + 1);
    if (column == QLatin1String("PU"))
        return 220.3;
    if (column == QLatin1String("PI"))
        return 4.99;
    // Any column not matched above shows its row index.
    return n;
}

}  // namespace

ReportContent sampleReportContent(ReportKind kind, bool english, const QDate &printDate)
{
    const std::vector<ReportDataset> datasets = ReportDatasets::forKind(kind, english);
    std::vector<std::vector<LevelRow>> levels(datasets.size());
    // Two rows under every parent, except the first parent of each level, which has none,
    // so the template shows what an empty list looks like.
    qint64 nextKey = 1;
    // Level 0 hangs under the single parent 0, so it gets keys 1 and 2. Level 1 skips parent 1 and
    // puts keys 3 and 4 under parent 2. Level 2 skips 3 and puts 5 and 6 under 4.
    std::vector<qint64> parents{0};
    for (size_t level = 0; level < datasets.size(); ++level) {
        std::vector<qint64> keys;
        for (size_t p = 0; p < parents.size(); ++p) {
            if (level > 0 && p == 0 && parents.size() > 1)
                continue;
            for (int i = 0; i < 2; ++i) {
                LevelRow row{nextKey++, parents[p], {}};
                for (const ReportField &field : datasets[level].fields)
                    row.raw.insert(field.column, sampleValue(field.column, int(keys.size())));
                // This overwrites the sample values of any PIndex and PSecIndex fields, so result
                // datasets show the real keys.
                row.raw.insert(QStringLiteral("PIndex"), row.key);
                row.raw.insert(QStringLiteral("PSecIndex"), row.parent);
                keys.push_back(row.key);
                levels[level].push_back(std::move(row));
            }
        }
        parents = keys;
    }
    // Uses the current locale's decimal point, as the builder's constructor does.
    return assemble(datasets, levels, printDate, QLocale().decimalPoint().front());
}
