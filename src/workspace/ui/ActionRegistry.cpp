#include "workspace/ui/ActionRegistry.h"

#include <QAction>

ActionRegistry::ActionRegistry(QObject *owner)
{
    for (const ActionRow &row : actionRows()) {
        Entry &e = entries_[std::size_t(row.id)];
        e.action = makeAction(row, owner);
        e.action->setEnabled(false);
        QObject::connect(e.action, &QAction::triggered, owner, [this, id = row.id] {
            if (const auto &h = entries_[std::size_t(id)].handler)
                h();
        });
    }
}

std::optional<ActionId> ActionRegistry::idOf(const QString &name)
{
    for (const ActionRow &row : actionRows())
        if (name == QLatin1String(row.name))
            return row.id;
    return std::nullopt;
}

QAction *ActionRegistry::action(const QString &name) const
{
    const std::optional<ActionId> id = idOf(name);
    return id ? action(*id) : nullptr;
}

QStringList ActionRegistry::names() const
{
    QStringList list;
    for (const ActionRow &row : actionRows())
        list.append(QLatin1String(row.name));
    return list;
}

void ActionRegistry::setHandler(ActionId id, std::function<void()> handler)
{
    Entry &e = entries_[std::size_t(id)];
    e.handler = std::move(handler);
    e.connected = true;
    e.action->setEnabled(e.wanted);
}

void ActionRegistry::setWanted(ActionId id, bool wanted)
{
    Entry &e = entries_[std::size_t(id)];
    e.wanted = wanted;
    e.action->setEnabled(e.connected && wanted);
}
