/*
 * Creates one disabled QAction for each action-table row and each report kind, and connects each
 * one to call its entry's handler. An action is enabled only once a handler is set and the window
 * still wants it. Entries live in an array indexed by ActionId and in a vector in the report
 * kinds' order; name lookups search the action table before the report kinds.
 */
#include "workspace/ui/ActionRegistry.h"

#include <QAction>

ActionRegistry::ActionRegistry(QObject *owner)
{
    // Each action row fills the slot of its own id.
    for (const ActionRow &row : actionRows())
        add(entries_[std::size_t(row.id)], makeAction(row, owner), owner);
    // Sized before any entry is connected: the connections hold the entries' addresses.
    reports_.resize(ReportKinds::all().size());
    for (std::size_t i = 0; i < reports_.size(); ++i)
        add(reports_[i], makeReportAction(ReportKinds::all()[i], owner), owner);
}

void ActionRegistry::add(Entry &e, QAction *action, QObject *owner)
{
    e.action = action;
    e.action->setEnabled(false);
    // The lambda holds a reference to the entry and reads its handler at trigger time, so a
    // handler set later takes effect without reconnecting; using the owner as context ends the
    // connection along with it.
    QObject::connect(e.action, &QAction::triggered, owner, [&e] {
        if (e.handler)
            e.handler();
    });
}

std::optional<ActionId> ActionRegistry::idOf(const QString &name)
{
    for (const ActionRow &row : actionRows())
        if (name == QLatin1String(row.name))
            return row.id;
    return std::nullopt;
}

ActionRegistry::Entry *ActionRegistry::entry(ReportKind kind)
{
    const std::vector<ReportKindRow> &rows = ReportKinds::all();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == kind)
            return &reports_[i];
    return nullptr;
}

// A name found in the action table wins over a report kind with the same action name.
ActionRegistry::Entry *ActionRegistry::entry(const QString &name)
{
    if (const std::optional<ActionId> id = idOf(name))
        return &entries_[std::size_t(*id)];
    const std::vector<ReportKindRow> &rows = ReportKinds::all();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].action == name)
            return &reports_[i];
    return nullptr;
}

QAction *ActionRegistry::action(ReportKind kind) const
{
    const Entry *e = entry(kind);
    return e ? e->action : nullptr;
}

QAction *ActionRegistry::action(const QString &name) const
{
    const Entry *e = entry(name);
    return e ? e->action : nullptr;
}

QStringList ActionRegistry::names() const
{
    QStringList list;
    for (const ActionRow &row : actionRows())
        list.append(QLatin1String(row.name));
    for (const ReportKindRow &row : ReportKinds::all())
        list.append(row.action);
    return list;
}

void ActionRegistry::setHandler(Entry &e, std::function<void()> handler)
{
    e.handler = std::move(handler);
    // The entry counts as connected once any handler is given, and from then on its enabled state
    // follows wanted.
    e.connected = true;
    e.action->setEnabled(e.wanted);
}

void ActionRegistry::setHandler(ActionId id, std::function<void()> handler)
{
    setHandler(entries_[std::size_t(id)], std::move(handler));
}

void ActionRegistry::setHandler(ReportKind kind, std::function<void()> handler)
{
    if (Entry *e = entry(kind))
        setHandler(*e, std::move(handler));
}

void ActionRegistry::setHandler(const QString &name, std::function<void()> handler)
{
    if (Entry *e = entry(name))
        setHandler(*e, std::move(handler));
}

bool ActionRegistry::wanted(const QString &name) const
{
    const Entry *e = entry(name);
    // A report kind's entry keeps its default wanted of true, since setWanted takes only an
    // ActionId.
    return !e || e->wanted;
}

void ActionRegistry::setWanted(ActionId id, bool wanted)
{
    Entry &e = entries_[std::size_t(id)];
    e.wanted = wanted;
    e.action->setEnabled(e.connected && wanted);
}
