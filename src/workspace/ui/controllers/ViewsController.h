#pragma once
// The load-profile chart and the vector diagram: AShowProfile opens the chart of the
// profile day or the diagram of the result in the current grid, and "Длина векторов в
// масштабе" redraws the diagram. "История поверок" opens the verification history of
// the meter in the archive meter grid or of the archive result's meter.
#include <QObject>

class ActionRegistry;
class DataView;
class TDM;
class TFDiagram;
class TFGraph;
class TFHistory;
class Workspace;

class ViewsController : public QObject {
    Q_OBJECT
public:
    ViewsController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);

    TFGraph *FGraph() const { return fGraph_; }
    TFDiagram *FDiagram() const { return fDiagram_; }
    TFHistory *FHistory() const { return fHistory_; }
    // AShowProfile: the chart of a profile-day grid, the diagram of a results grid.
    void showGraphicView();
    // The results view the diagram window steps through (null before the first diagram).
    DataView *diagramView() const { return diagramView_; }
    // AHistory: the history of the current archive meter, or of the current archive
    // result's meter.
    void showMeterHistory();

private:
    void showProfileChart(DataView &days, DataView &slices);
    void openDiagram(DataView &results);
    void stepDiagram(bool forward);
    bool loadHistory(qint64 meter);

    TDM &dm_;
    Workspace &workspace_;
    TFGraph *fGraph_ = nullptr;  // windows of their own, made once, children of the main window
    TFDiagram *fDiagram_ = nullptr;
    DataView *diagramView_ = nullptr;
    TFHistory *fHistory_ = nullptr;
    qint64 historyMeter_ = 0;  // the meter the history window shows
};
