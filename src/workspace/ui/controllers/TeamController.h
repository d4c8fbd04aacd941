#pragma once
// The team archive's menu: the connection dialog ("Подключение к общему архиву…").
#include <QObject>

class ActionRegistry;
class Workspace;

class TeamController : public QObject {
    Q_OBJECT
public:
    TeamController(ActionRegistry &actions, Workspace &workspace, QObject *parent = nullptr);

    void editConnection();

private:
    Workspace &workspace_;
};
