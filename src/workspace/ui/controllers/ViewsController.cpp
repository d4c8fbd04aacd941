#include "workspace/ui/controllers/ViewsController.h"

#include "store/DataView.h"
#include "store/TDM.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QAction>

namespace {

// The current row of a view as column name -> value.
QVariantMap currentRowMap(const DataView &view)
{
    QVariantMap row;
    for (int c = 0; c < view.columnCount(); ++c)
        row.insert(view.columnName(c), view.field(c));
    return row;
}

void bringUp(QWidget *window)
{
    if (!window->isVisible())
        window->showMaximized();
    else if (window->isMinimized())  // left minimised, the new chart or diagram would go unseen
        window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace

ViewsController::ViewsController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent)
    : QObject(parent), dm_(dm), workspace_(workspace)
{
    fGraph_ = new TFGraph(workspace_.shellWindow());
    fDiagram_ = new TFDiagram(workspace_.shellWindow());
    QAction *realLength = actions.action(ActionId::RealLengthVector);
    fDiagram_->setRealLengthOption([realLength] { return realLength->isChecked(); });
    connect(fDiagram_, &TFDiagram::priorRequested, this, [this] { stepDiagram(false); });
    connect(fDiagram_, &TFDiagram::nextRequested, this, [this] { stepDiagram(true); });
    actions.setHandler(ActionId::ShowProfile, [this] { showGraphicView(); });
    // Off at start: only entering a profile-day or results grid turns it on.
    actions.setWanted(ActionId::ShowProfile, false);
    actions.setHandler(ActionId::RealLengthVector, [this] { fDiagram_->redraw(); });
}

void ViewsController::showGraphicView()
{
    TDBGrid *g = workspace_.currentGrid();
    if (!g)
        return;
    if (g == workspace_.grid(GridId::ArchiveDays))
        showProfileChart(dm_.ADODataProfile, dm_.ADOProfile);
    else if (g == workspace_.grid(GridId::BufferDays))
        showProfileChart(dm_.ADOSDataProfile, dm_.ADOSinhroProfile);
    else if (g == workspace_.grid(GridId::ArchiveResults))
        openDiagram(dm_.ADOResult);
    else if (g == workspace_.grid(GridId::BufferResults))
        openDiagram(dm_.ADOSinhroResult);
}

void ViewsController::showProfileChart(DataView &days, DataView &slices)
{
    // The slices are read by row, so the slice grid's cursor stays where the user left it.
    if (slices.isEmpty())
        return;
    const QVariant interval = days.field(u"PInterval");
    if (!fGraph_->LoadProfileChart(readProfileSlices(slices), days.fieldDateTime(u"PData"),
                                   interval.isNull() ? 0 : interval.toInt()))
        return;  // no slice length or no start: the earlier chart stays, as for an empty day
    bringUp(fGraph_);
}

void ViewsController::openDiagram(DataView &results)
{
    if (results.isEmpty())
        return;
    const QVariantMap row = currentRowMap(results);
    if (!DiagramRow::fromMap(row))
        return;  // single-phase or no scheme: no diagram, nothing said
    diagramView_ = &results;
    fDiagram_->showRow(row);
    bringUp(fDiagram_);
}

void ViewsController::stepDiagram(bool forward)
{
    // The view the window was opened for, whichever grid has the focus now.
    if (!diagramView_)
        return;
    if (forward)
        diagramView_->next();
    else
        diagramView_->prior();
    // A row without a diagram clears the window rather than leaving the last one up.
    fDiagram_->showRow(currentRowMap(*diagramView_));
}
