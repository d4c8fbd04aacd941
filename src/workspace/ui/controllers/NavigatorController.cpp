/*
 * Drives the record-navigation commands for the grid handed in through setGrid. The six command
 * handlers route to onNavigator, which acts on that grid's data view. update then decides from the
 * view's row, count and state which of the eight navigator commands (including insert and delete)
 * are wanted. update runs after every command and whenever one of the ten listed views scrolls,
 * changes state or resets its rows, so the commands follow the data even when something else moves
 * it. Until a grid is set, the commands reach no view and update marks them unwanted.
 */
#include "workspace/ui/controllers/NavigatorController.h"

#include "store/DataView.h"
#include "store/TDM.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QWidget>

NavigatorController::NavigatorController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), actions_(actions), workspace_(workspace)
{
    // Only these six are handled here; insert and delete are only marked wanted or not below, and
    // their handlers are set elsewhere.
    for (ActionId id : {ActionId::NavFirst, ActionId::NavPrior, ActionId::NavNext, ActionId::NavLast, ActionId::NavPost,
                        ActionId::NavCancel})
        actions_.setHandler(id, [this, id] { onNavigator(id); });
    // update reads only grid_'s view, so a signal from any of these views recomputes against the
    // current grid, whichever view sent it.
    for (DataView *view : {&dm.ADOTip, &dm.ADOIdent, &dm.ADOResult, &dm.ADODataProfile, &dm.ADOProfile, &dm.ADOSinhro,
                           &dm.ADOSinhroResult, &dm.ADOSDataProfile, &dm.ADOSinhroProfile, &dm.ADODataSetSQL}) {
        connect(view, &DataView::scrolled, this, &NavigatorController::update);
        connect(view, &DataView::stateChanged, this, &NavigatorController::update);
        connect(view, &DataView::rowsReset, this, &NavigatorController::update);
    }
}

void NavigatorController::onNavigator(ActionId id)
{
    // The four moves clear the row marks of workspace_.currentGrid(), which need not be grid_;
    // post and cancel keep them.
    const bool moves = id != ActionId::NavPost && id != ActionId::NavCancel;
    if (moves && workspace_.currentGrid())
        workspace_.currentGrid()->clearRowSelection();
    DataView *view = grid_ ? grid_->dataView() : nullptr;
    if (!view || !view->isActive())
        return;
    if (id == ActionId::NavFirst)
        view->first();
    else if (id == ActionId::NavPrior)
        view->prior();
    else if (id == ActionId::NavNext)
        view->next();
    else if (id == ActionId::NavLast)
        view->last();
    else if (id == ActionId::NavPost) {
        // A value still in the grid's open cell editor is not yet in the view, so it is committed
        // first; post follows only if the view is then editing.
        grid_->commitOpenEditor();
        if (view->isEditing())
            view->post();
    } else if (id == ActionId::NavCancel) {
        grid_->discardOpenEditor();
        view->cancel();
    }
    // Refreshes at once rather than waiting for the view's signals.
    update();
}

void NavigatorController::update()
{
    if (!workspace_.shellWindow()->isEnabled())
        return;  // an exchange runs; brought up to date when the window is enabled again
    DataView *view = grid_ ? grid_->dataView() : nullptr;
    const bool active = view && view->isActive();
    // With no active view, row -1 and count 0 turn every move test below false.
    const int row = active ? view->currentRow() : -1;
    const int count = active ? view->recordCount() : 0;
    const bool editing = active && view->isEditing();
    const bool writable = active && !view->isReadOnly();
    actions_.setWanted(ActionId::NavFirst, active && row > 0);
    actions_.setWanted(ActionId::NavPrior, active && row > 0);
    // With count 5 and row 4, the test 4 < 4 fails, so Next and Last go off; at row 0 First and
    // Prior go off instead.
    actions_.setWanted(ActionId::NavNext, active && row >= 0 && row < count - 1);
    actions_.setWanted(ActionId::NavLast, active && row >= 0 && row < count - 1);
    actions_.setWanted(ActionId::NavInsert, writable);
    // On the external-data grid the delete command empties the grid.
    const bool external = grid_ == workspace_.grid(GridId::External);
    // An empty grid never offers delete, even the external one.
    actions_.setWanted(ActionId::NavDelete, (writable || external) && count > 0);
    actions_.setWanted(ActionId::NavPost, editing);
    actions_.setWanted(ActionId::NavCancel, editing);
}
