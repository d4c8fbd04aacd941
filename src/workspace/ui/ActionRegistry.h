#pragma once
// The main window's actions, made from the action table and the report kinds' table,
// and who handles them. An action is enabled when a feature has connected a handler and
// the window's state wants it; until then it stays disabled.
//
//   ActionRegistry actions(window);
//   actions.setHandler(ActionId::Print, [&] { printing.printCurrentGrid(); });
//   actions.setHandler(ReportKind::ArchiveResults, [&] { reports.open(...); });
//   actions.setWanted(ActionId::ShowProfile, false);
#include "workspace/ui/ActionTable.h"

#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QObject;

class ActionRegistry {
public:
    explicit ActionRegistry(QObject *owner);  // the actions are the owner's children
    ActionRegistry(const ActionRegistry &) = delete;
    ActionRegistry &operator=(const ActionRegistry &) = delete;

    QAction *action(ActionId id) const { return entries_[std::size_t(id)].action; }
    QAction *action(ReportKind kind) const;      // null for a value that is not a kind
    QAction *action(const QString &name) const;  // either table's action; null when unknown
    QStringList names() const;                   // the action table's, then the report kinds'
    static std::optional<ActionId> idOf(const QString &name);

    void setHandler(ActionId id, std::function<void()> handler);
    void setHandler(ReportKind kind, std::function<void()> handler);
    void setHandler(const QString &name, std::function<void()> handler);  // unknown: ignored
    // Whether the window's state asks for the action (regardless of its handler).
    bool wanted(ActionId id) const { return entries_[std::size_t(id)].wanted; }
    bool wanted(const QString &name) const;  // true when unknown
    void setWanted(ActionId id, bool wanted);

private:
    struct Entry {
        QAction *action = nullptr;
        std::function<void()> handler;
        bool connected = false;
        bool wanted = true;
    };
    void add(Entry &e, QAction *action, QObject *owner);
    static void setHandler(Entry &e, std::function<void()> handler);
    // The entry of a kind or a name, null when unknown.
    Entry *entry(ReportKind kind);
    Entry *entry(const QString &name);
    const Entry *entry(ReportKind kind) const { return const_cast<ActionRegistry *>(this)->entry(kind); }
    const Entry *entry(const QString &name) const { return const_cast<ActionRegistry *>(this)->entry(name); }

    std::array<Entry, std::size_t(ActionId::Count)> entries_;
    std::vector<Entry> reports_;  // in ReportKinds::all()'s order
};
