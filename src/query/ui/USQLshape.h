#pragma once
// TFSQLShape: the archive query builder window. It collects the user's choice (fields
// to show, meters of the tree, date and error conditions) and hands it to the
// statement builder; the main window runs what comes back.
//
//   shape.setLists(initSQLpole());            // fields, all unticked
//   shape.setMeters(loadMeters(...));         // the tree, all unticked
//   if (auto q = shape.buildArchiveQuery())   // modal; nothing when cancelled
//       run(*q);
//
// The condition controls keep their settings from one use to the next; the ticks do not.
#include "query/MeterTree.h"
#include "query/QueryBuilder.h"

#include <QDialog>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTreeView;
class QWidget;

class TFSQLShape : public QDialog {
    Q_OBJECT
public:
    explicit TFSQLShape(QWidget *parent = nullptr);

    // Refills the three field lists (types, meters, results); nothing ticked.
    void setLists(const QList<TInitData> &lists);
    // Rebuilds the tree; nothing ticked.
    void setMeters(std::vector<Tnum> meters);

    // Both pages; the statement, or nothing when the window was cancelled.
    std::optional<BuiltQuery> buildArchiveQuery();
    // Only the conditions page; the statement whose meters go into the buffer.
    std::optional<BuiltQuery> buildBufferSelection();

    QueryChoice choice() const;
    QueryConditions conditions() const;
    void setConditions(const QueryConditions &conditions);

    // "Выполнить запрос": closes with OK unless the choice can't be run (then says why).
    void execute();

    // Parts, for the main window's tests and the language switch.
    QTabWidget *pages() const { return pages_; }
    QListWidget *fieldList(int list) const { return lists_[list]; }  // 0 types, 1 meters, 2 results
    QTreeView *treeView() const { return tv1_; }
    MeterTreeModel *tree() const { return tree_; }
    QAction *executeAction() const { return aExecuteSQL_; }
    QAction *selectAllAction() const { return aSelectAll_; }
    QAction *deselectAllAction() const { return aDeSelectAll_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<BuiltQuery> run(QueryMode mode);
    void applyLanguage();
    QWidget *buildFieldPage();
    QWidget *buildConditionPage();
    QWidget *buildTreeBox(QWidget *parent);
    struct ConditionGroup;
    struct GroupTexts;
    ConditionGroup conditionGroup(const GroupTexts &texts, QWidget *(*field)(const QString &, QWidget *),
                                  QWidget *parent);
    QWidget *layOutConditions(const ConditionGroup &group, QWidget *parent);
    QWidget *buildDateBox(QWidget *parent);
    QWidget *buildErrorBox(QWidget *parent);
    QWidget *buildVerdictBox(QWidget *parent);
    QComboBox *keyProofCombo(const QStringList &items, QWidget *parent);
    void updateEnabling();

    QueryMode mode_ = QueryMode::Archive;
    QTabWidget *pages_ = nullptr;
    QListWidget *lists_[3] = {};
    QAction *aExecuteSQL_ = nullptr;
    QAction *aSelectAll_ = nullptr;
    QAction *aDeSelectAll_ = nullptr;

    QCheckBox *cbIdent_ = nullptr;
    QWidget *treeTools_ = nullptr;
    QTreeView *tv1_ = nullptr;
    MeterTreeModel *tree_ = nullptr;

    QCheckBox *checkBoxData_ = nullptr;
    QWidget *dateBox_ = nullptr;
    QRadioButton *rbDataBefore_ = nullptr, *rbDataAfter_ = nullptr, *rbDataFromBefore_ = nullptr,
                 *rbDataCondition_ = nullptr;
    QDateEdit *dateBefore_ = nullptr, *dateAfter_ = nullptr, *dateFrom_ = nullptr, *dateTo_ = nullptr;
    QComboBox *cbDataCondition_ = nullptr;

    QCheckBox *cbMistakeCondition_ = nullptr;
    QWidget *errorBox_ = nullptr;
    QRadioButton *rbResultBefore_ = nullptr, *rbResultAfter_ = nullptr, *rbResultFromBefore_ = nullptr,
                 *rbResultCondition_ = nullptr;
    QLineEdit *errorBelow_ = nullptr, *errorAbove_ = nullptr, *errorFrom_ = nullptr, *errorTo_ = nullptr;
    QComboBox *cbResultCondition_ = nullptr;

    QCheckBox *cbVerdict_ = nullptr;
    QWidget *verdictBox_ = nullptr;
    QRadioButton *rbOnlyFailed_ = nullptr, *rbOnlyPassed_ = nullptr;
    QCheckBox *cbLastVerified_ = nullptr;
    QDateEdit *lastVerified_ = nullptr;
};
