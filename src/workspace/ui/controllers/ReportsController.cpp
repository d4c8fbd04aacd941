/*
 * Makes one report window at construction, gives it the diagram painter and a real-length-vector
 * test read from the RealLengthVector action, and connects every report kind's action to open it.
 * Opening disables the main window; the report window's closed signal enables it again.
 */
#include "workspace/ui/controllers/ReportsController.h"

#include "views/ReportDatasets.h"
#include "views/ReportKinds.h"
#include "views/ui/DiagramPicture.h"
#include "views/ui/UInitReport.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QAction>
#include <QWidget>

ReportsController::ReportsController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), workspace_(workspace)
{
    fInitReport_ = std::make_shared<TFInitReport>(dm);
    fInitReport_->setPictureFunction(paintDiagramPicture);
    QAction *option = actions.action(ActionId::RealLengthVector);
    // The option is read at each call, so later toggles count; a missing action counts as checked.
    fInitReport_->setRealLengthVectors([option] { return !option || option->isChecked(); });
    connect(fInitReport_.get(), &TFInitReport::closed, this, [this] { workspace_.shellWindow()->setEnabled(true); });
    for (const ReportKindRow &row : ReportKinds::all())
        actions.setHandler(row.kind, [this, kind = row.kind] { openReports(int(kind)); });
}

ReportsController::~ReportsController() = default;

void ReportsController::openReports(int kind)
{
    workspace_.shellWindow()->setEnabled(false);
    fInitReport_->showFor(ReportKind(kind));
}
