/*
 * A two-level checkable tree: meter types at the top, their meters below. loadMeters reads type
 * and meter pairs sorted by type name, type key and meter key. setMeters groups runs of meters
 * with the same type key into TypeNodes, each holding a start and a length in the flat meters_
 * vector. Each meter's tick flag is kept in meterTicked_, and each type keeps a count of its
 * ticked meters. An index's internal id gives its level: 0 for a type row, or the parent type's
 * row plus one for a meter row. setData sends ticks to tickType or tickMeter, which keep the
 * counts in step and emit dataChanged for the meter rows and their type row.
 */
#include "query/MeterTree.h"

#include "store/Connection.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

// The inner join leaves out types without any TIdent row. The sort keeps each type's meters next
// to each other, which setMeters needs. An unprepared query gives an empty list.
std::vector<Tnum> loadMeters(Connection &connection, QString *error)
{
    std::vector<Tnum> meters;
    auto query =
        connection.prepare(QStringLiteral("SELECT TTip.PIndex AS TI, TTip.PTipCH, TIdent.PIndex AS II, TIdent.PNumber "
                                          "FROM TTip INNER JOIN TIdent ON TTip.PIndex = TIdent.PSecIndex "
                                          "ORDER BY TTip.PTipCH COLLATE %1, TTip.PIndex, TIdent.PIndex")
                               .arg(QLatin1String(kFoldCollation)),
                           error);
    if (!query)
        return meters;
    try {
        while (query->executeStep()) {
            // Columns 1 and 0 are the type's name and key; columns 3 and 2 are the meter's number
            // and key.
            meters.push_back(Tnum{columnValue(query->getColumn(1)).toString(), query->getColumn(0).getInt64(),
                                  columnValue(query->getColumn(3)).toString(), query->getColumn(2).getInt64()});
        }
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        // Cleared so that a failed read never returns part of the rows.
        meters.clear();
    }
    return meters;
}

MeterTreeModel::MeterTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void MeterTreeModel::setMeters(std::vector<Tnum> meters)
{
    beginResetModel();
    meters_ = std::move(meters);
    types_.clear();
    // Example: meters with type keys 5, 5, 7 give node 5 with first 0 and count 2, and node 7 with
    // first 2 and count 1.
    for (int i = 0; i < int(meters_.size()); ++i) {
        // By key, not by name: two types of one name are two nodes.
        if (types_.empty() || types_.back().key != meters_[i].typeIndex)
            types_.push_back(TypeNode{meters_[i].typeIndex, meters_[i].typeName, i, 0, 0});
        ++types_.back().count;
    }
    // Every meter starts unticked after a reset, matching the zero ticked counts.
    meterTicked_.assign(meters_.size(), 0);
    endResetModel();
}

void MeterTreeModel::tickAll(bool ticked)
{
    std::fill(meterTicked_.begin(), meterTicked_.end(), char(ticked));
    for (TypeNode &type : types_)
        type.ticked = ticked ? type.count : 0;
    if (types_.empty())
        return;
    // Type rows go in one signal, then one signal per type for its meters, because a dataChanged
    // range must lie under a single parent.
    emit dataChanged(index(0, 0), index(int(types_.size()) - 1, 0), {Qt::CheckStateRole});
    for (int t = 0; t < int(types_.size()); ++t) {
        const QModelIndex type = index(t, 0);
        // A node is only created along with a meter, so count is at least 1 and the last row,
        // count - 1, is never negative.
        emit dataChanged(index(0, 0, type), index(types_[t].count - 1, 0, type), {Qt::CheckStateRole});
    }
}

std::vector<qint64> MeterTreeModel::tickedMeters() const
{
    std::vector<qint64> keys;
    // Keys come out in meters_ order, that is, the query's sort order.
    for (size_t i = 0; i < meters_.size(); ++i)
        if (meterTicked_[i])
            keys.push_back(meters_[i].meterIndex);
    return keys;
}

bool MeterTreeModel::isTicked(const QModelIndex &index) const
{
    // For a type row this means at least one of its meters is ticked.
    return data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

int MeterTreeModel::typeRow(const QModelIndex &index) const
{
    // A meter's internal id is its type's row plus one, so subtracting one gives the type back.
    return isType(index) ? index.row() : int(index.internalId()) - 1;
}

QModelIndex MeterTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(types_.size()) ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (!isType(parent) || parent.row() >= int(types_.size()) || row >= types_[parent.row()].count)
        return {};
    // Example: meter row 3 under type row 2 gets id 3; id 0 stays reserved for type rows.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex MeterTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || isType(child))
        return {};
    return createIndex(typeRow(child), 0, quintptr(0));
}

int MeterTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(types_.size());
    // Meter rows have no children.
    if (parent.column() != 0 || !isType(parent))
        return 0;
    return types_[parent.row()].count;
}

int MeterTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant MeterTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TypeNode &type = types_[typeRow(index)];
    if (isType(index)) {
        switch (role) {
            case Qt::DisplayRole: return type.name;
            // A type reads as Checked as soon as any meter is ticked; there is no partly checked
            // state.
            case Qt::CheckStateRole: return type.ticked > 0 ? Qt::Checked : Qt::Unchecked;
            case KeyRole: return type.key;
            default: return {};
        }
    }
    // The meter's place in the flat vector: a type with first 2 and row 1 gives meters_[3].
    const int meter = type.first + index.row();
    switch (role) {
        case Qt::DisplayRole: return meters_[meter].number;
        case Qt::CheckStateRole: return meterTicked_[meter] ? Qt::Checked : Qt::Unchecked;
        case KeyRole: return meters_[meter].meterIndex;
        default: return {};
    }
}

bool MeterTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any value other than Checked, PartiallyChecked included, unticks.
    const bool ticked = value.toInt() == Qt::Checked;
    if (isType(index))
        tickType(index.row(), ticked);
    else
        tickMeter(typeRow(index), index.row(), ticked);
    // Returns true even when tickMeter found nothing to change.
    return true;
}

Qt::ItemFlags MeterTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every row can be checked, types included.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void MeterTreeModel::tickType(int type, bool ticked)
{
    TypeNode &node = types_[type];
    // Sets the type's whole run of meters, starting at first and count long.
    std::fill_n(meterTicked_.begin() + node.first, node.count, char(ticked));
    node.ticked = ticked ? node.count : 0;
    announceType(type);
    const QModelIndex parent = index(type, 0);
    emit dataChanged(index(0, 0, parent), index(node.count - 1, 0, parent), {Qt::CheckStateRole});
}

void MeterTreeModel::tickMeter(int type, int row, bool ticked)
{
    TypeNode &node = types_[type];
    char &mark = meterTicked_[node.first + row];
    // Returning when nothing changes keeps node.ticked an exact count.
    if (bool(mark) == ticked)
        return;
    mark = char(ticked);
    node.ticked += ticked ? 1 : -1;
    const QModelIndex meter = index(row, 0, index(type, 0));
    emit dataChanged(meter, meter, {Qt::CheckStateRole});
    // The type's check state may flip here as its count passes between 0 and 1; the type row is
    // announced every time.
    announceType(type);
}

void MeterTreeModel::announceType(int type)
{
    const QModelIndex node = index(type, 0);
    emit dataChanged(node, node, {Qt::CheckStateRole});
}
