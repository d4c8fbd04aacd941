#include "workspace/ui/controllers/ReportsController.h"

#include "views/ReportDatasets.h"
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
    fInitReport_->setRealLengthVectors([option] { return !option || option->isChecked(); });
    connect(fInitReport_.get(), &TFInitReport::closed, this, [this] { workspace_.shellWindow()->setEnabled(true); });
    const std::pair<ActionId, ReportKind> kinds[] = {{ActionId::ReportArchiveResults, ReportKind::ArchiveResults},
                                                     {ActionId::ReportBufferResults, ReportKind::BufferResults},
                                                     {ActionId::ReportArchiveProfiles, ReportKind::ArchiveProfiles},
                                                     {ActionId::ReportBufferProfiles, ReportKind::BufferProfiles}};
    for (const auto &[id, kind] : kinds) {
        const ReportKind reportKind = kind;
        actions.setHandler(id, [this, reportKind] { openReports(int(reportKind)); });
    }
}

ReportsController::~ReportsController() = default;

void ReportsController::openReports(int kind)
{
    workspace_.shellWindow()->setEnabled(false);
    fInitReport_->showFor(ReportKind(kind));
}
