#pragma once
// The main window's actions, made from the action table, and who handles them. An
// action is enabled when a feature has connected a handler and the window's state
// wants it; until then it stays disabled.
//
//   ActionRegistry actions(window);
//   actions.setHandler(ActionId::Print, [&] { printing.printCurrentGrid(); });
//   actions.setWanted(ActionId::ShowProfile, false);
#include "workspace/ui/ActionTable.h"

#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QObject;

class ActionRegistry {
public:
    explicit ActionRegistry(QObject *owner);  // the actions are the owner's children
    ActionRegistry(const ActionRegistry &) = delete;
    ActionRegistry &operator=(const ActionRegistry &) = delete;

    QAction *action(ActionId id) const { return entries_[std::size_t(id)].action; }
    QAction *action(const QString &name) const;  // null when unknown
    QStringList names() const;                   // in the table's order
    static std::optional<ActionId> idOf(const QString &name);

    void setHandler(ActionId id, std::function<void()> handler);
    // Whether the window's state asks for the action (regardless of its handler).
    bool wanted(ActionId id) const { return entries_[std::size_t(id)].wanted; }
    void setWanted(ActionId id, bool wanted);

private:
    struct Entry {
        QAction *action = nullptr;
        std::function<void()> handler;
        bool connected = false;
        bool wanted = true;
    };
    std::array<Entry, std::size_t(ActionId::Count)> entries_;
};
