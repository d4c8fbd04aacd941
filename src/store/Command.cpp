/*
 * Stores one SQL statement and its parameters and runs it through a Connection. Parameters bind by
 * position from 1, and each failure leaves its text in lastError_.
 */
#include "store/Command.h"

#include "store/Connection.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

void Command::setSql(const QString &sql, const QVariantList &parameters)
{
    sql_ = sql;
    parameters_ = parameters;
}

bool Command::execute()
{
    // Both are cleared first, so a failed run never reports the previous run's count or error.
    rowsAffected_ = 0;
    lastError_.clear();
    auto statement = connection_.prepare(sql_, &lastError_);
    if (!statement)
        return false;
    try {
        for (int i = 0; i < parameters_.size(); ++i)
            bindValue(*statement, i + 1, parameters_.at(i));
    } catch (const std::exception &e) {
        lastError_ = QString::fromUtf8(e.what());
        return false;
    }
    return connection_.write(*statement, &lastError_, &rowsAffected_);
}
