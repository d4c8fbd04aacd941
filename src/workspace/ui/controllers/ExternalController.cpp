/*
 * Builds the table export window as a child of the main window and binds three actions; export and
 * import change the workspace's external-data state only when the window returns one.
 */
#include "workspace/ui/controllers/ExternalController.h"

#include "external/ui/ULegacy.h"
#include "external/ui/xtabExport.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/controllers/Workspace.h"

ExternalController::ExternalController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent)
{
    xtabExport_ = new TFxtabExport(dm, workspace.shellWindow());
    actions.setHandler(ActionId::ExportTable, [this, &workspace] {
        if (const auto state = xtabExport_->exportTable())
            workspace.setExtDataState(ExtDataState(*state));
    });
    // The navigator is refreshed only when the merge reports success.
    actions.setHandler(ActionId::MergeLegacyArchive, [&dm, &workspace] {
        if (mergeLegacyArchiveFile(dm, workspace.shellWindow()))
            workspace.updateNavigator();
    });
    actions.setHandler(ActionId::ImportTable, [this, &workspace] {
        if (const auto state = xtabExport_->importTable())
            workspace.setExtDataState(ExtDataState(*state));
    });
}
