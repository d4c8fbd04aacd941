#pragma once
// The report window's tree as a model: meter types on top, their meters (or archive
// profile days) below, each with a tick. The children of a type are read only when the
// type is opened or its ticks are needed, so a tree of 200,000 days shows at once.
//
//   ReportTreeModel tree;
//   tree.setGroups(loadReportTypes(connection, kind, &error),
//                  [&](const std::vector<qint64> &types) { return loadReportChildren(connection, kind, types, &e); });
//   view->setModel(&tree);              // opening a type reads its children; clicks tick
//   tree.tickAll(true);                 // "Отметить все"
//   keys = tree.tickedKeys(ReportTreeModel::KeyRole);
//
// The tick rules: ticking a type ticks all its children (also those not read yet);
// ticking a child ticks its type exactly when any of its children is ticked.
#include "views/ReportData.h"

#include <QAbstractItemModel>
#include <functional>
#include <vector>

class ReportTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1, DayRole };  // type or meter key; kind 3: the day's key
    using ChildLoader = std::function<std::vector<ReportTreeChild>(const std::vector<qint64> &typeKeys)>;

    explicit ReportTreeModel(QObject *parent = nullptr);
    ~ReportTreeModel() override;

    // Nothing ticked, no children read.
    void setGroups(std::vector<ReportTreeGroup> groups, ChildLoader loader);
    void tickAll(bool ticked);
    // The `role` key of every ticked child of a ticked type, in tree order; reads the
    // children of ticked types not opened yet.
    std::vector<qint64> tickedKeys(int role);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Qt::CheckStateRole applies the tick rules; anything else is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Group {
        ReportTreeGroup tree;
        bool read = false;
        bool ticked = false;
        std::vector<char> childTicked;
        int tickedChildren = 0;
    };

    // A child's internal id is its group's row + 1; a group's is 0.
    static bool isGroup(const QModelIndex &index) { return index.internalId() == 0; }
    const Group &groupOf(const QModelIndex &index) const { return groups_[size_t(index.internalId() - 1)]; }
    void readChildren(int group);
    void tickGroup(int group, bool ticked);
    void tickChild(int group, int row, bool ticked);

    std::vector<Group> groups_;
    ChildLoader loader_;
};
