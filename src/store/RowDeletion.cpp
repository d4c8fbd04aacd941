/*
 * Counts what a deletion would take along and deletes rows by primary key. countCascade picks a
 * set of count queries by the view's table, runs each through countUnder once per key and adds up
 * the counts. deleteRowsByKey prepares one DELETE for the view's table and runs it again for each
 * key inside a single TDM::WriteBatch. Both turn away statement views: counting then gives zeros,
 * and deletion fails with a message.
 */
#include "store/RowDeletion.h"

#include "store/Connection.h"
#include "store/DataView.h"
#include "store/TDM.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Three count queries for one kind of parent row; a null member is a level that cannot exist under
// that parent, and countUnder counts it as zero.
struct CascadeQueries {
    const char *meters;
    const char *results;
    const char *slices;
};

// Counts of one parent key's descendants, by the indexes on PSecIndex.
const CascadeQueries kUnderType = {
    "SELECT count(*) FROM TIdent WHERE PSecIndex = ?",
    "SELECT count(*) FROM TResult r JOIN TIdent i ON r.PSecIndex = i.PIndex WHERE i.PSecIndex = ?",
    "SELECT count(*) FROM TProfile p JOIN TDataProfile d ON p.PSecIndex = d.PIndex "
    "JOIN TIdent i ON d.PSecIndex = i.PIndex WHERE i.PSecIndex = ?"};
// A meter has no meters beneath it, so that query is null.
const CascadeQueries kUnderMeter = {
    nullptr, "SELECT count(*) FROM TResult WHERE PSecIndex = ?",
    "SELECT count(*) FROM TProfile p JOIN TDataProfile d ON p.PSecIndex = d.PIndex WHERE d.PSecIndex = ?"};

// Sums one count query over every key with a single prepared statement: bind, step, read, reset
// for each key. For example, keys {3, 7} with 2 and 5 children give 7. A failed prepare throws, so
// countCascade handles every store failure in its one catch.
qint64 countUnder(Connection &db, const char *sql, const QList<qint64> &keys)
{
    if (!sql)
        return 0;
    QString error;
    auto query = db.prepare(QString::fromLatin1(sql), &error);
    if (!query)
        throw std::runtime_error(error.toStdString());
    qint64 total = 0;
    for (qint64 key : keys) {
        query->bind(1, static_cast<int64_t>(key));
        if (query->executeStep())
            total += query->getColumn(0).getInt64();
        // Reset lets the next key be bound to the same statement.
        query->reset();
    }
    return total;
}

}  // namespace

CascadeCounts countCascade(TDM &dm, const DataView &view, const QList<qint64> &keys, bool *ok, QString *error)
{
    CascadeCounts counts;
    *ok = true;
    const CascadeQueries *queries = nullptr;
    if (view.tableName() == QLatin1String("TTip"))
        queries = &kUnderType;
    else if (view.tableName() == QLatin1String("TIdent"))
        queries = &kUnderMeter;
    // Other tables and statement views report no children, with ok still true.
    if (!queries || view.isStatementView())
        return counts;
    // A throw from a later query leaves the earlier counts already stored in counts.
    try {
        counts.meters = countUnder(dm.connection(), queries->meters, keys);
        counts.results = countUnder(dm.connection(), queries->results, keys);
        counts.slices = countUnder(dm.connection(), queries->slices, keys);
    } catch (const std::exception &e) {
        *ok = false;
        *error = QString::fromUtf8(e.what());
    }
    return counts;
}

bool deleteRowsByKey(TDM &dm, const DataView &view, const QList<qint64> &keys, int *deleted, QString *error)
{
    *deleted = 0;
    if (view.isStatementView()) {
        *error = QStringLiteral("Rows cannot be deleted from this view");
        return false;
    }
    Connection &db = dm.connection();
    auto remove = db.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE PIndex = ?").arg(view.tableName()), error);
    if (!remove)
        return false;
    // The batch lasts until the function returns, so every DELETE falls inside it, and an early
    // failure return also ends it.
    TDM::WriteBatch batch(dm);
    for (qint64 key : keys) {
        remove->bind(1, static_cast<int64_t>(key));
        int changes = 0;
        // changes is 0 for a key whose row is already gone, so deleted counts only the rows
        // actually removed.
        if (!db.write(*remove, error, &changes))
            return false;
        *deleted += changes;
    }
    return true;
}
