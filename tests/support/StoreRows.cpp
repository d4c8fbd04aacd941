/*
 * Opens the file read-only, waiting up to 2000 ms on a busy lock, runs the statement and turns
 * each row into a map by column name.
 */
#include "StoreRows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

std::vector<QVariantMap> storeRows(const QString &dbPath, const QString &sql)
{
    SQLite::Database db(dbPath.toStdString(), SQLite::OPEN_READONLY, 2000);
    SQLite::Statement st(db, sql.toStdString());
    std::vector<QVariantMap> result;
    while (st.executeStep()) {
        QVariantMap row;
        for (int c = 0; c < st.getColumnCount(); ++c) {
            const SQLite::Column col = st.getColumn(c);
            const QString name = QString::fromUtf8(st.getColumnName(c));
            // Each value is typed by what SQLite stored in it, not by the declared column type; a
            // repeated column name keeps the later value.
            if (col.isNull())
                row.insert(name, QVariant());
            else if (col.isInteger())
                row.insert(name, qlonglong(col.getInt64()));
            else if (col.isFloat())
                row.insert(name, col.getDouble());
            else
                row.insert(name, QString::fromUtf8(col.getText()));
        }
        result.push_back(row);
    }
    return result;
}
