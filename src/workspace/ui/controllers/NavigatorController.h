#pragma once
// The record navigator (DataSetFirst1 ... DataSetCancel1) on the grid last entered:
// moves, post and cancel, and which of them the grid's view allows now.
#include <QObject>

class ActionRegistry;
class TDBGrid;
class TDM;
class Workspace;
enum class ActionId;

class NavigatorController : public QObject {
    Q_OBJECT
public:
    NavigatorController(TDM &dm, ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);

    TDBGrid *grid() const { return grid_; }
    void setGrid(TDBGrid *grid) { grid_ = grid; }
    // The navigator's actions follow the grid's view.
    void update();

private:
    void onNavigator(ActionId id);

    ActionRegistry &actions_;
    Workspace &workspace_;
    TDBGrid *grid_ = nullptr;
};
