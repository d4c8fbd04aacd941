#pragma once
// TFMain: the main window. The exchange buffer and the archive side by side in grids
// over the data module's views, every command as an action of the action table or of
// the report kinds' table (menus, four toolbars, shortcuts, drag and drop), the detail
// panel of the selected result, and the layout kept in the settings between runs. The
// window is the shell: each feature's commands live in a controller it owns
// (controllers/).
//
//   TDM dm; dm.open();
//   TFMain window(dm);                 // reads "Lang", restores the layout
//   window.setActionHandler("ACopyDate", [&] { copyBufferToArchive(); });
//   window.show();                     // opens maximised
//   ...                                // ~TFMain saves the layout
//
// Actions whose feature is not connected yet stay disabled; once a handler is set,
// the window's state (page shown, grid entered, ExtDataState) decides.
#include "workspace/ui/ActionRegistry.h"
#include "workspace/ui/controllers/Workspace.h"

#include <QMainWindow>
#include <QTabWidget>
#include <array>
#include <functional>
#include <memory>

class CurrentRowModel;
class DataView;
class ExchangeController;
class ExternalController;
class LanguageController;
class NavigatorController;
class PrintingController;
class QueryController;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class ReportsController;
class TeamController;
class TDBGrid;
class TDM;
class TransfersController;
class ViewsController;
class WorkspaceGrids;

class TFMain : public QMainWindow, public Workspace {
    Q_OBJECT
public:
    explicit TFMain(TDM &dm, QWidget *parent = nullptr);
    ~TFMain() override;

    TDM &dm() const { return dm_; }

    // ---- actions ----
    ActionRegistry &actions() { return actions_; }
    QAction *action(ActionId id) const { return actions_.action(id); }
    QAction *action(const QString &name) const { return actions_.action(name); }  // null when unknown
    QStringList actionNames() const { return actions_.names(); }
    // Connects a feature to its action; from then on the window's state enables it.
    void setActionHandler(const QString &name, std::function<void()> handler);
    // Whether the window's state asks for the action (regardless of its handler).
    bool actionWanted(const QString &name) const;

    // ---- the feature controllers ----
    ExchangeController &exchange() const { return *exchange_; }
    TransfersController &transfers() const { return *transfers_; }
    QueryController &query() const { return *query_; }
    ViewsController &views() const { return *views_; }
    PrintingController &printing() const { return *printing_; }
    ExternalController &external() const { return *external_; }
    ReportsController &reports() const { return *reports_; }
    LanguageController &language() const { return *language_; }
    NavigatorController &navigator() const { return *navigator_; }

    // ---- grids and state (Workspace) ----
    QWidget *shellWindow() override { return this; }
    TDBGrid *grid(GridId id) const override;
    TDBGrid *grid(const QString &name) const;  // "DBGridTtip", "DBGridTIdent" ...
    QList<TDBGrid *> grids() const override;
    TDBGrid *currentGrid() const override { return currentGrid_; }
    // What entering a grid does (the grid's focus-in calls it).
    void enterGrid(TDBGrid *grid);
    TDBGrid *navigatorGrid() const;
    DataView *detailView() const { return detailView_; }
    int leftPage() const override { return leftPages()->currentIndex(); }
    void refreshDetailPanel();
    void updateBufferCount() override;
    void setBufferCountPrefix(const QString &prefix) { bufferCountPrefix_ = prefix; }
    void updateNavigator() override;
    ExtDataState extDataState() const { return extDataState_; }
    void setExtDataState(ExtDataState state) override;
    void externalDataCleared() override;
    void updateExportEnabling();
    QString helpFile() const;
    QPlainTextEdit *exchangeLogSent() const { return logSent_; }
    QPlainTextEdit *exchangeLogReceived() const { return logReceived_; }

    // ---- parts of the window ----
    QTabWidget *leftPages() const { return pcData_; }  // device work / external data
    QTabWidget *bufferDetailTabs() const { return pageControl3_; }
    QTabWidget *archiveDetailTabs() const { return pageControl2_; }
    QWidget *bufferPane() const { return pOutData_; }
    QWidget *archivePane() const { return pArchiv_; }
    QWidget *detailPanel() const { return detailPanel_; }
    QWidget *fieldLayoutStrip() const { return fieldLayout_; }
    QCheckBox *bufferPaneBox() const { return cbControlOutData_; }
    QCheckBox *archivePaneBox() const { return cbControlArhive_; }
    QLabel *bufferCountLabel() const { return bufferCount_; }
    QLabel *typeNameLabel() const { return typeName_; }
    TDBGrid *upperDetailGrid() const { return grid(GridId::DetailUpper); }
    TDBGrid *lowerDetailGrid() const { return grid(GridId::DetailLower); }
    CurrentRowModel *upperDetailModel() const override;
    CurrentRowModel *lowerDetailModel() const;
    QMenu *menu(MenuId id) const { return menus_[std::size_t(id)]; }
    // The report menu's submenus, in the order of reportMenus().
    const QList<QMenu *> &reportMenus() const { return reportMenus_; }
    QToolBar *toolBar(ToolBarId id) const { return toolBars_[std::size_t(id)]; }
    QAction *toolBarItem(ToolBarId id) const { return toolBarItems_[std::size_t(id)]; }
    QToolBar *toolBar(const QString &name) const;     // "TBTable", "TBData", "TBOutData", "TBNavigator"
    QAction *toolBarItem(const QString &name) const;  // "NTable", "Narchive", "NoutData", "NNavigator"
    QMenu *toolBarMenu() const { return pmControlBar_; }

    QMenu *createPopupMenu() override;

signals:
    // A drop the transfers act on: rows of `source` dropped on `target`.
    void gridRowsDropped(TDBGrid *target, TDBGrid *source);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setWanted(ActionId id, bool wanted) { actions_.setWanted(id, wanted); }
    void connectOwnActions();
    void buildMenus();
    void buildToolBars();
    QWidget *buildWorkArea();
    QWidget *buildBufferPane();
    QWidget *buildArchivePane();
    QWidget *buildDetailPanel();
    void wireGrid(TDBGrid *grid);
    void buildControllers();

    void restoreLayout();
    void saveLayout() const;
    void applyPaneWidths();
    int bufferPaneWidth() const;
    int archivePaneWidth() const;

    void onPageChanged(int index);
    void onBufferPaneToggled(bool checked);
    void onArchivePaneToggled(bool checked);
    void onGridLeft(TDBGrid *grid);
    void onGridDrop(TDBGrid *target, TDBGrid *source, bool ordinaryCursor);

    TDM &dm_;
    ActionRegistry actions_;
    WorkspaceGrids *grids_ = nullptr;
    std::array<QMenu *, std::size_t(MenuId::Count)> menus_{};
    QList<QMenu *> reportMenus_;
    std::array<QToolBar *, 5> toolBars_{};
    std::array<QAction *, 5> toolBarItems_{};

    TDBGrid *currentGrid_ = nullptr;
    DataView *detailView_ = nullptr;
    ExtDataState extDataState_ = ExtDataState::Empty;
    QString bufferCountPrefix_ = QStringLiteral("Количество счетчиков - ");
    int bufferWidth_ = 600;  // remembered while the archive pane is hidden
    int archiveWidth_ = 700;
    bool shownOnce_ = false;

    QMenu *pmControlBar_ = nullptr;
    QTabWidget *pcData_ = nullptr;
    QTabWidget *pageControl3_ = nullptr;
    QTabWidget *pageControl2_ = nullptr;
    QSplitter *panel1_ = nullptr;
    QWidget *pOutData_ = nullptr;
    QWidget *pArchiv_ = nullptr;
    QWidget *detailPanel_ = nullptr;
    QWidget *fieldLayout_ = nullptr;
    QCheckBox *cbControlOutData_ = nullptr;
    QCheckBox *cbControlArhive_ = nullptr;
    QLabel *bufferCount_ = nullptr;
    QLabel *typeName_ = nullptr;
    QPlainTextEdit *logSent_ = nullptr;
    QPlainTextEdit *logReceived_ = nullptr;

    // Made in this order, after the window's parts they use; they go before them.
    std::unique_ptr<NavigatorController> navigator_;
    std::unique_ptr<ExchangeController> exchange_;
    std::unique_ptr<TransfersController> transfers_;
    std::unique_ptr<QueryController> query_;
    std::unique_ptr<ViewsController> views_;
    std::unique_ptr<PrintingController> printing_;
    std::unique_ptr<ExternalController> external_;
    std::unique_ptr<ReportsController> reports_;
    std::unique_ptr<LanguageController> language_;
    std::unique_ptr<TeamController> team_;
};
