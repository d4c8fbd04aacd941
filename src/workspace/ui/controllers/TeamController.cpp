/*
 * Opens the team-archive connection dialog modally over the main window when TeamConnect runs; the
 * dialog lives only for that call.
 */
#include "workspace/ui/controllers/TeamController.h"

#include "team/ui/UTeamConnection.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/controllers/Workspace.h"

TeamController::TeamController(ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), workspace_(workspace)
{
    actions.setHandler(ActionId::TeamConnect, [this] { editConnection(); });
}

void TeamController::editConnection()
{
    TFTeamConnection dialog(workspace_.shellWindow());
    dialog.exec();
}
