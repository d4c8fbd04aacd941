/*
 * Backs the report tree view with meter types as top rows and their meters or days as children,
 * loading a type's children through the stored loader only when first needed. Each Group holds its
 * type, whether its children were read, its own tick, a tick per child and a count of ticked
 * children, so a child's tick updates its type without scanning siblings. Indexes carry no
 * pointers: the internal id alone tells a type row from a child row and names the child's type.
 */
#include "views/ReportTree.h"

ReportTreeModel::ReportTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

ReportTreeModel::~ReportTreeModel() = default;

void ReportTreeModel::setGroups(std::vector<ReportTreeGroup> groups, ChildLoader loader)
{
    // A full reset, because every existing index and every child read so far becomes invalid.
    beginResetModel();
    groups_.clear();
    groups_.reserve(groups.size());
    for (ReportTreeGroup &group : groups)
        groups_.push_back({std::move(group), false, false, {}, 0});
    loader_ = std::move(loader);
    endResetModel();
}

void ReportTreeModel::readChildren(int group)
{
    Group &g = groups_[size_t(group)];
    if (g.read)
        return;
    std::vector<ReportTreeChild> children = loader_ ? loader_(g.tree.typeKeys) : std::vector<ReportTreeChild>();
    // Marked read even when the loader returns nothing, so an empty type is asked only once and
    // hasChildren then reports no children.
    g.read = true;
    if (children.empty())
        return;
    // Rows are inserted under the type's index between begin and end so attached views add them
    // without a reset.
    beginInsertRows(index(group, 0), 0, int(children.size()) - 1);
    g.tree.children = std::move(children);
    g.childTicked.assign(g.tree.children.size(), g.ticked ? 1 : 0);  // a ticked type's children come ticked
    // Keeps the count equal to the number of nonzero entries in childTicked.
    g.tickedChildren = g.ticked ? int(g.tree.children.size()) : 0;
    endInsertRows();
}

void ReportTreeModel::tickGroup(int group, bool ticked)
{
    Group &g = groups_[size_t(group)];
    g.ticked = ticked;
    // Unread children are not touched here; readChildren later gives them the type's tick.
    std::fill(g.childTicked.begin(), g.childTicked.end(), ticked ? 1 : 0);
    g.tickedChildren = ticked ? int(g.childTicked.size()) : 0;
    const QModelIndex top = index(group, 0);
    emit dataChanged(top, top, {Qt::CheckStateRole});
    if (!g.childTicked.empty())
        emit dataChanged(index(0, 0, top), index(int(g.childTicked.size()) - 1, 0, top), {Qt::CheckStateRole});
}

void ReportTreeModel::tickChild(int group, int row, bool ticked)
{
    Group &g = groups_[size_t(group)];
    // A repeated tick returns early so tickedChildren stays an exact count. Example: three
    // children with one ticked; unticking it takes the count from 1 to 0 and the type becomes
    // unticked.
    if (bool(g.childTicked[size_t(row)]) == ticked)
        return;
    g.childTicked[size_t(row)] = ticked ? 1 : 0;
    g.tickedChildren += ticked ? 1 : -1;
    g.ticked = g.tickedChildren > 0;
    const QModelIndex top = index(group, 0);
    const QModelIndex child = index(row, 0, top);
    emit dataChanged(child, child, {Qt::CheckStateRole});
    emit dataChanged(top, top, {Qt::CheckStateRole});
}

void ReportTreeModel::tickAll(bool ticked)
{
    for (int group = 0; group < int(groups_.size()); ++group)
        tickGroup(group, ticked);
}

std::vector<qint64> ReportTreeModel::tickedKeys(int role)
{
    std::vector<qint64> keys;
    for (int group = 0; group < int(groups_.size()); ++group) {
        if (!groups_[size_t(group)].ticked)
            continue;
        // The method is not const because reading a ticked type's children inserts rows and emits
        // signals.
        readChildren(group);
        const Group &g = groups_[size_t(group)];
        // DayRole picks each child's dayKey, any other role its key.
        for (size_t row = 0; row < g.tree.children.size(); ++row)
            if (g.childTicked[row])
                keys.push_back(role == DayRole ? g.tree.children[row].dayKey : g.tree.children[row].key);
    }
    return keys;
}

QModelIndex ReportTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(groups_.size()) ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (!isGroup(parent) || row >= int(groups_[size_t(parent.row())].tree.children.size()))
        return {};
    // Child ids are the type's row plus one, so row 2 under type 4 gets id 5 and parent() maps it
    // back to type row 4.
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex ReportTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || isGroup(child))
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int ReportTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(groups_.size());
    return isGroup(parent) ? int(groups_[size_t(parent.row())].tree.children.size()) : 0;
}

int ReportTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ReportTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !groups_.empty();
    if (!isGroup(parent))
        return false;
    const Group &g = groups_[size_t(parent.row())];
    // An unread type claims children so the view draws an expand arrow and calls fetchMore; once
    // read, only a nonempty type does.
    return !g.read || !g.tree.children.empty();
}

bool ReportTreeModel::canFetchMore(const QModelIndex &parent) const
{
    // Only unread type rows can fetch; the root and child rows never do.
    return parent.isValid() && isGroup(parent) && !groups_[size_t(parent.row())].read;
}

void ReportTreeModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        readChildren(parent.row());
}

QVariant ReportTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isGroup(index)) {
        const Group &g = groups_[size_t(index.row())];
        switch (role) {
            case Qt::DisplayRole: return g.tree.typeName;
            // A type has only two states, Checked or Unchecked, never PartiallyChecked.
            case Qt::CheckStateRole: return g.ticked ? Qt::Checked : Qt::Unchecked;
            case KeyRole: return g.tree.typeKey;
            default: return {};
        }
    }
    const Group &g = groupOf(index);
    const ReportTreeChild &child = g.tree.children[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: return child.text;
        case Qt::CheckStateRole: return g.childTicked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        case KeyRole: return child.key;
        case DayRole: return child.dayKey;
        default: return {};
    }
}

bool ReportTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any state other than Qt::Checked, PartiallyChecked included, counts as unticked.
    const bool ticked = value.toInt() == Qt::Checked;
    if (isGroup(index))
        tickGroup(index.row(), ticked);
    else
        tickChild(int(index.internalId() - 1), index.row(), ticked);
    return true;
}

Qt::ItemFlags ReportTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    // Children are marked childless so the view never asks them for rows.
    return isGroup(index) ? flags : flags | Qt::ItemNeverHasChildren;
}
