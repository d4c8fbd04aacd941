#pragma once
// The two models the main window's grids use:
// GridModel (every row of a view, fetched lazily) and CurrentRowModel (only the
// view's current row, for the detail panel).
#include "lang/ColumnTables.h"
#include "store/DataViewModel.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DataView;

// The text a cell shows for a raw stored value.
QString columnText(const ColumnDef &def, const QVariant &raw);
// Numbers are right-aligned, code texts and other texts left-aligned.
Qt::Alignment columnAlignment(const ColumnDef &def, const QVariant &raw);

class GridModel : public DataViewModel {
    Q_OBJECT
public:
    // No defs: every column of the view, titled by its name (statement views).
    explicit GridModel(DataView *view, QList<ColumnDef> defs = {}, QObject *parent = nullptr);

    const ColumnDef *columnDef(int column) const;
    int defCount() const { return int(defs_.size()); }
    // New title, hint or code list of a column (the English interface).
    void setColumnDef(int column, const ColumnDef &def);

    // A grid of all the view's columns (made without defs) whose columns are known
    // only once the view is open: defs picked by field name, letter case ignored.
    // They go when the view closes, as its columns do.
    void setDefsByName(const QList<ColumnDef> &defs);

    // The verdict column (kVerdictField): each row's error judged by `accuracyClass`,
    // the class of the meter whose results the grid shows. Failing rows show in red.
    void setVerdictClass(std::function<QVariant()> accuracyClass);
    // The class changed: the verdict column shows anew, the rows are not read again.
    void refreshVerdicts();

    // Sort markers on the titles: ascending shows the down marker, descending the up one.
    void setSortMarker(int column, Qt::SortOrder order);
    bool hasSortMarker(int column) const { return markers_.contains(column); }
    Qt::SortOrder sortMarker(int column) const { return markers_.value(column, Qt::AscendingOrder); }

    // How a typed value is taken into the view.
    enum class EditOutcome { Posted, Refused, Invalid };
    EditOutcome commitEdit(const QModelIndex &index, const QVariant &value, QString *problem);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ColumnDef> defs_;
    QHash<QString, ColumnDef> defsByName_;  // lower-case field name -> def
    QHash<int, Qt::SortOrder> markers_;
    std::function<QVariant()> verdictClass_;
    int verdictColumn_ = -1;
    int errorColumn_ = -1;  // of the view
};

class CurrentRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CurrentRowModel(QList<ColumnDef> defs, QObject *parent = nullptr);

    void setView(DataView *view);  // may be null: no row
    DataView *view() const { return view_; }
    void refresh();  // re-reads the current row

    int columnOf(const QString &field) const;
    const ColumnDef &columnDef(int column) const { return defs_.at(column); }
    void setColumnDef(int column, const ColumnDef &def);
    void setColumnField(int column, const QString &field);
    void setColumnTitle(int column, const QString &title);
    QVariant rawValue(int column) const;
    // The verdict column's class, by the results view shown (see GridModel).
    void setVerdictClass(std::function<QVariant(const DataView *)> accuracyClass);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ColumnDef> defs_;
    DataView *view_ = nullptr;
    int rows_ = 0;  // the row count the grid was told
    std::function<QVariant(const DataView *)> verdictClass_;
};

// The colour of a failed verdict's text: a dark red that reads on white and on the grid's
// alternate rows.
QColor failedVerdictColor();
