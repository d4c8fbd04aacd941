#include "workspace/ui/controllers/ViewsController.h"

#include "common/Prompts.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "views/ui/UHistory.h"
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

    fHistory_ = new TFHistory(workspace_.shellWindow());
    actions.setHandler(ActionId::MeterHistory, [this] { showMeterHistory(); });
    // Off at start: only entering the archive meter or result grid turns it on.
    actions.setWanted(ActionId::MeterHistory, false);
    // A class or a number edited while the history is up shows at once.
    for (DataView *view : {&dm_.ADOTip, &dm_.ADOIdent})
        connect(view, &DataView::posted, this, [this] {
            if (fHistory_->isVisible() && historyMeter_ > 0)
                loadHistory(historyMeter_);
        });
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

void ViewsController::showMeterHistory()
{
    TDBGrid *g = workspace_.currentGrid();
    QVariant meter;
    if (g && g == workspace_.grid(GridId::ArchiveResults) && !dm_.ADOResult.isEmpty())
        meter = dm_.ADOResult.field(u"PSecIndex");
    else if (g && (g == workspace_.grid(GridId::Meters) || g == workspace_.grid(GridId::ArchiveResults))
             && !dm_.ADOIdent.isEmpty())
        meter = dm_.ADOIdent.field(u"PIndex");  // an empty results grid shows its meter's
    bool ok = false;
    const qint64 key = meter.toLongLong(&ok);
    if (meter.isNull() || !ok || key <= 0)
        return;  // no meter (an empty grid, or a new row not yet posted)
    if (loadHistory(key))
        bringUp(fHistory_);
}

bool ViewsController::loadHistory(qint64 meter)
{
    QString error;
    const std::optional<MeterHistory> history = MeterHistory::load(dm_.connection(), meter, &error);
    if (!history) {
        showMessage(TFHistory::failureText(error), msg(Msg::ErrorCaption), PromptIcon::Error);
        return false;
    }
    historyMeter_ = meter;
    fHistory_->showHistory(*history);
    return true;
}
