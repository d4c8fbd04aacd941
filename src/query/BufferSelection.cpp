#include "query/BufferSelection.h"

#include "store/Connection.h"
#include "store/TDM.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

bool runAll(TDM &dm, const BuiltQuery &selection, QString *error)
{
    // Children first, so no row ever points at a missing parent.
    for (const char *table : {"TSResult", "TSProfile", "TSDataProfile", "TSTip"}) {
        dm.ADOExport.setSql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        if (!dm.ADOExport.execute()) {
            *error = dm.ADOExport.lastError();
            return false;
        }
    }
    // Named columns: an INSERT ... SELECT fills by position, never by name.
    dm.ADOExport.setSql(QStringLiteral("INSERT INTO TSTip (%1) ").arg(bufferSelectionColumns()) + selection.statement,
                        selection.parameters);
    if (!dm.ADOExport.execute()) {
        *error = dm.ADOExport.lastError();
        return false;
    }
    return true;
}

}  // namespace

bool bufferHoldsMeasurements(TDM &dm)
{
    QString error;
    auto query = dm.connection().prepare(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM TSResult) OR EXISTS (SELECT 1 FROM TSDataProfile)"), &error);
    try {
        // Unreadable: say yes, so the user is asked rather than surprised.
        return !query || !query->executeStep() || query->getColumn(0).getInt() != 0;
    } catch (const std::exception &) {
        return true;
    }
}

bool loadSelectionIntoBuffer(TDM &dm, const BuiltQuery &selection, QString *error)
{
    const QList<DataView *> views = {&dm.ADOSinhroProfile, &dm.ADOSinhroResult, &dm.ADOSDataProfile, &dm.ADOSinhro};
    for (DataView *view : views)
        view->close();
    Connection &connection = dm.connection();
    const bool begun = connection.commitPending(error) && connection.exec(QStringLiteral("BEGIN IMMEDIATE"), error);
    bool done = begun && runAll(dm, selection, error);
    // Stopped or not, the buffer ends whole and its views open again.
    const UnstoppableWork finish(connection);
    if (done)
        done = connection.exec(QStringLiteral("COMMIT"), error);
    // A stopped write may have ended the transaction already; the ROLLBACK then has nothing to do.
    if (begun && !done)
        connection.exec(QStringLiteral("ROLLBACK"), nullptr);
    for (auto it = views.crbegin(); it != views.crend(); ++it)
        (*it)->open();
    return done;
}
