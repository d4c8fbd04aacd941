#pragma once
// The builder's tree of meter types and their meters, with the tick rules: ticking a
// type ticks all its meters, ticking a meter ticks its type, and a type stays ticked
// while any of its meters is. A model of its own (not one item object per node), so a
// tree of 100,000 meters fills and ticks at once.
//
//   MeterTreeModel tree;
//   tree.setMeters(loadMeters(dm.connection(), &error));
//   treeView->setModel(&tree);              // a click on a check image ticks by the rules
//   tree.tickAll(true);                     // "Отметить все"
//   choice.tickedMeters = tree.tickedMeters();
#include <QAbstractItemModel>
#include <QString>
#include <vector>

class Connection;

// One archive meter with its type, as the tree is built from.
struct Tnum {
    QString typeName;       // TTip.PTipCH
    qint64 typeIndex = 0;   // TTip.PIndex
    QString number;         // TIdent.PNumber
    qint64 meterIndex = 0;  // TIdent.PIndex
};

// Every archive meter with its type, types in name order (letter case ignored; types
// of one name by key), meters of a type in key order. Types without meters are left out.
// Empty with `error` set when the archive could not be read.
std::vector<Tnum> loadMeters(Connection &connection, QString *error);

class MeterTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1 };  // TTip.PIndex or TIdent.PIndex

    explicit MeterTreeModel(QObject *parent = nullptr);

    // A top node whenever the type's key changes; nothing ticked.
    void setMeters(std::vector<Tnum> meters);
    void tickAll(bool ticked);
    std::vector<qint64> tickedMeters() const;  // in tree order
    bool isTicked(const QModelIndex &index) const;
    int typeCount() const { return int(types_.size()); }
    int meterCount() const { return int(meters_.size()); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Qt::CheckStateRole applies the tick rules; anything else is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct TypeNode {
        qint64 key = 0;
        QString name;
        int first = 0;  // its first meter in meters_
        int count = 0;
        int ticked = 0;  // how many of its meters are ticked
    };

    static bool isType(const QModelIndex &index) { return index.internalId() == 0; }
    int typeRow(const QModelIndex &index) const;
    void tickType(int type, bool ticked);
    void tickMeter(int type, int row, bool ticked);
    void announceType(int type);

    std::vector<TypeNode> types_;
    std::vector<Tnum> meters_;
    std::vector<char> meterTicked_;
};
