/*
 * Runs the archive query builder for the ASelectDate command. selectFromArchive reads the meter
 * list, fills the builder, and then, by the left page shown, either runs an archive query into
 * ADODataSetSQL and relabels its columns, or loads a buffer selection into the buffer. Each long
 * step uses the same frame: a wait cursor and a QueryProgress on the connection that live only for
 * the step, and a cancel counted only when the step also failed. The builder window is made once,
 * the halves of the last query are kept in a shared QueryHalves for the export, and the progress
 * clock can be replaced through setProgressClock.
 */
#include "workspace/ui/controllers/QueryController.h"

#include "common/AppSettings.h"
#include "common/Prompts.h"
#include "lang/Messages.h"
#include "query/BufferSelection.h"
#include "query/MeterTree.h"
#include "query/QueryColumns.h"
#include "query/ui/USQLshape.h"
#include "store/TDM.h"
#include "widgets/QueryProgress.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QApplication>

namespace {

// Shows the wait cursor while it lives: the work blocks the window meanwhile.
struct WaitCursor {
    // Being scoped, the cursor is restored on every way out of the block.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool englishLabels()
{
    // The setting is read at each call; no value, or anything but exactly "English", gives the
    // Russian labels.
    return openAppSettings()->value(QStringLiteral("Lang")).toString() == QLatin1String("English");
}

}  // namespace

QueryController::QueryController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), dm_(dm), workspace_(workspace)
{
    // Made at construction so SQLQuery can always dereference it, even before any query ran.
    sqlQuery_ = std::make_shared<QueryHalves>();
    actions.setHandler(ActionId::SelectDate, [this] { selectFromArchive(); });
}

CurrentRowModel *QueryController::upperDetailModel() const
{
    return workspace_.upperDetailModel();
}

void QueryController::updateBufferCount()
{
    workspace_.updateBufferCount();
}

TFSQLShape *QueryController::FSQLShape()
{
    // Parented to the main window and made only on the first call.
    if (!fSQLShape_)
        fSQLShape_ = new TFSQLShape(workspace_.shellWindow());
    return fSQLShape_;
}

const QueryHalves &QueryController::SQLQuery() const
{
    return *sqlQuery_;
}

void QueryController::setProgressClock(std::function<qint64()> clock)
{
    progressClock_ = std::move(clock);
}

void QueryController::selectFromArchive()
{
    TFSQLShape *shape = FSQLShape();
    QString error;
    std::vector<Tnum> meters;
    bool cancelled = false;
    {
        WaitCursor wait;
        // The progress window ends with the block, before any message below.
        QueryProgress progress(dm_.connection(), workspace_.shellWindow(), progressClock_);
        meters = loadMeters(dm_.connection(), &error);
        // A cancel counts only when loading also failed; a load that completed keeps going even if
        // Cancel was pressed.
        cancelled = !error.isEmpty() && progress.cancelled();
    }
    // Cancelled: the builder stays as it was and is not shown.
    if (cancelled)
        return;
    if (!error.isEmpty()) {
        showMessage(msg(Msg::QueryFailed), msg(Msg::ErrorCaption), PromptIcon::Error);
        return;
    }
    shape->setLists(initSQLpole());
    shape->setMeters(std::move(meters));

    // Page 1 takes the archive-query path; any other page takes the buffer-selection path.
    if (workspace_.leftPage() == 1) {
        // With no query built, nothing runs, but the columns are still relabelled.
        if (const std::optional<BuiltQuery> query = shape->buildArchiveQuery()) {
            // A cancelled query keeps the halves of the rows still shown, for the export.
            if (runArchiveQuery(*query))
                *sqlQuery_ = query->halves;
        }
        // This returns at once when ADODataSetSQL is not active, as after a rejected query.
        relabelQueryColumns();
        return;
    }
    if (const std::optional<BuiltQuery> selection = shape->buildBufferSelection())
        loadBufferSelection(*selection);
}

bool QueryController::runArchiveQuery(const BuiltQuery &query)
{
    DataView &result = dm_.ADODataSetSQL;
    bool opened = false;
    bool cancelled = false;
    {
        WaitCursor wait;
        QueryProgress progress(dm_.connection(), workspace_.shellWindow(), progressClock_);
        // The shown rows stay until the new ones are whole, so a cancel changes nothing.
        opened = result.replaceStatement(query.statement, query.parameters);
        // As in selectFromArchive: a failed open with a cancel on the progress window is a cancel,
        // any other failure an error.
        cancelled = !opened && progress.cancelled();
    }
    if (cancelled)
        return false;
    if (opened) {
        workspace_.setExtDataState(ExtDataState::QueryResult);
        return true;
    }
    // A rejected query leaves the grid empty.
    result.close();
    result.setSql(query.statement, query.parameters);
    showMessage(msg(Msg::QueryFailed), msg(Msg::ErrorCaption), PromptIcon::Error);
    workspace_.setExtDataState(ExtDataState::Empty);
    // True here, though the query failed, because the grid has changed: it was closed and the
    // state set to Empty.
    return true;
}

void QueryController::relabelQueryColumns()
{
    TDBGrid *external = workspace_.grid(GridId::External);
    DataView &result = dm_.ADODataSetSQL;
    if (!result.isActive())
        return;
    // Coded columns show the texts of the main window's own grids.
    const auto codesOf = [](const ColumnDef *def) { return def ? def->codes : QStringList(); };
    const auto detailCodes = [this, &codesOf](const QString &field) {
        // A field the upper detail model does not have gets no codes.
        const int column = upperDetailModel()->columnOf(field);
        return column < 0 ? QStringList() : codesOf(&upperDetailModel()->columnDef(column));
    };
    GridModel *types = workspace_.grid(GridId::Types)->gridModel();
    const bool english = englishLabels();
    QList<ColumnDef> defs;
    // Columns that queryColumn does not know are left out of defs altogether.
    for (int c = 0; c < result.columnCount(); ++c) {
        const QString name = result.columnName(c);
        std::optional<ColumnDef> def = queryColumn(name, english);
        if (!def)
            continue;
        // The name match is case-insensitive: PPhaseMode takes its codes from the types grid,
        // every other column from the same-named column of the upper detail model.
        if (name.compare(QLatin1String("PPhaseMode"), Qt::CaseInsensitive) == 0)
            def->codes = codesOf(types->columnDef(types->columnOf(QStringLiteral("PPhaseMode"))));
        else
            def->codes = detailCodes(name);
        defs.append(*def);
    }
    // The definitions are matched to the grid's columns by name, then the grid refits.
    external->gridModel()->setDefsByName(defs);
    external->applyColumns();
}

void QueryController::loadBufferSelection(const BuiltQuery &selection)
{
    // Emptying the buffer loses its measurements: ask first, as clearing it does.
    if (bufferHoldsMeasurements(dm_)
        && !askYesNo(msg(Msg::ClearExternalQuestion), msg(Msg::DeleteCaption), PromptIcon::Question))
        return;
    QString error;
    bool loaded = false;
    bool cancelled = false;
    {
        WaitCursor wait;
        QueryProgress progress(dm_.connection(), workspace_.shellWindow(), progressClock_);
        loaded = loadSelectionIntoBuffer(dm_, selection, &error);
        // Same cancel rule as the other steps: only a failed load with a cancel counts as one.
        cancelled = !loaded && progress.cancelled();
    }
    // A cancel is the user's wish, not a failure: the buffer is as it was, and no message.
    if (!loaded && !cancelled)
        showMessage(msg(Msg::QueryFailed), msg(Msg::ErrorCaption), PromptIcon::Error);
    // The count is refreshed after success, failure and cancel alike; only a "no" to the question
    // skips it.
    updateBufferCount();
}
