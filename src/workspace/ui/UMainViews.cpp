// TFMain's commands for the load-profile chart and the vector diagram: AShowProfile
// opens the chart of the profile day or the diagram of the result in the current grid,
// and "Длина векторов в масштабе" redraws the diagram.
#include "workspace/ui/UMain.h"

#include "store/DataView.h"
#include "store/TDM.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "workspace/ui/DBGrid.h"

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
    window->raise();
    window->activateWindow();
}

}  // namespace

void TFMain::connectViews()
{
    fGraph_ = new TFGraph(this);
    fDiagram_ = new TFDiagram(this);
    QAction *realLength = action(QStringLiteral("ARealLengthVector"));
    fDiagram_->setRealLengthOption([realLength] { return realLength->isChecked(); });
    connect(fDiagram_, &TFDiagram::priorRequested, this, [this] { stepDiagram(false); });
    connect(fDiagram_, &TFDiagram::nextRequested, this, [this] { stepDiagram(true); });
    setActionHandler(QStringLiteral("AShowProfile"), [this] { showGraphicView(); });
    // Off at start: only entering a profile-day or results grid turns it on.
    setWanted(QStringLiteral("AShowProfile"), false);
    setActionHandler(QStringLiteral("ARealLengthVector"), [this] { fDiagram_->redraw(); });
}

void TFMain::showGraphicView()
{
    TDBGrid *g = currentGrid_;
    if (!g)
        return;
    if (g == grid(QStringLiteral("DBGridDataProfile")))
        showProfileChart(dm_.ADODataProfile, dm_.ADOProfile);
    else if (g == grid(QStringLiteral("DBGridDataProfileSinch")))
        showProfileChart(dm_.ADOSDataProfile, dm_.ADOSinhroProfile);
    else if (g == grid(QStringLiteral("DBGridTResult")))
        openDiagram(dm_.ADOResult);
    else if (g == grid(QStringLiteral("DBGridTSinhroResult")))
        openDiagram(dm_.ADOSinhroResult);
}

void TFMain::showProfileChart(DataView &days, DataView &slices)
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

void TFMain::openDiagram(DataView &results)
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

void TFMain::stepDiagram(bool forward)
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
