#pragma once
// The grids of the main window over the data module's views, with their columns, the
// drags each accepts, and the detail panel's two one-row grids. The window lays them
// out; a feature test builds them alone.
#include "workspace/ui/GridId.h"

#include <QList>
#include <QObject>
#include <array>

class CurrentRowModel;
class DataView;
class QLabel;
class QWidget;
class TDBGrid;
class TDM;
struct ColumnDef;

class WorkspaceGrids : public QObject {
    Q_OBJECT
public:
    // The grids are children of `owner` until a layout takes them.
    WorkspaceGrids(TDM &dm, QWidget *owner);

    TDBGrid *grid(GridId id) const { return id == GridId::Count ? nullptr : grids_[std::size_t(id)]; }
    // The data grids, without the detail panel's.
    QList<TDBGrid *> dataGrids() const;
    CurrentRowModel *upperModel() const { return upperModel_; }
    CurrentRowModel *lowerModel() const { return lowerModel_; }
    // The detail panel's columns for the connection scheme of the row shown: phases the
    // scheme lacks and angles the device did not measure (999) are hidden.
    void applyDetailColumns(const DataView &view, int conType);
    // The type part of the detail panel: the current type's meters, results, share of
    // passes, largest error and last verification, read anew when the type changes
    // while it is shown. Shown, it stands in for the two result rows.
    QLabel *typeSummary() const { return typeSummary_; }
    void showTypeSummary(bool on);
    void refreshTypeSummary();

signals:
    // Input in a results grid or the detail panel: the panel shows the row anew.
    void detailInput();

private:
    void buildGrids();
    TDBGrid *makeGrid(const QString &name, DataView &view, const QList<ColumnDef> &columns);
    void refreshDetailPanel() { emit detailInput(); }

    TDM &dm_;
    QWidget *owner_;
    std::array<TDBGrid *, std::size_t(GridId::Count)> grids_{};
    CurrentRowModel *upperModel_ = nullptr;
    CurrentRowModel *lowerModel_ = nullptr;
    TDBGrid *&dbGridDop1_ = grids_[std::size_t(GridId::DetailUpper)];
    TDBGrid *&dbGridDop_ = grids_[std::size_t(GridId::DetailLower)];
    QLabel *typeSummary_ = nullptr;
    bool typeSummaryOn_ = false;
};
