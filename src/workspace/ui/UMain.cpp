/*
 * Builds the main window and keeps its parts in step. The constructor makes the menus and four
 * toolbars from their row tables, the grids, the two side-by-side panes with their show/hide
 * strips, the detail panel and the feature controllers, then loads the saved layout; the
 * destructor writes it back. Entering a grid chooses the current grid, feeds the navigator, binds
 * the detail panel and sets which actions are wanted. Switching the left page or changing the
 * ExtDataState sets the export, import and copy actions. The pane widths are kept in bufferWidth_
 * and archiveWidth_ while a pane is hidden and are applied again on show.
 */
#include "workspace/ui/UMain.h"

#include "common/AppSettings.h"
#include "device/ui/UFrame.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "widgets/Icons.h"
#include "widgets/VerticalCaption.h"
#include "workspace/ui/CaptionBar.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/WorkspaceGrids.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Keys of the persisted layout, named after the properties they keep.
const char kRealLengthVector[] = "ActionManager1.ARealLengthVector.<P>.Checked";
const char kArchiveWidth[] = "PGlobal.Panel1.PArchiv.<P>.Width";
const char kArchiveTab[] = "PGlobal.Panel1.PArchiv.Panel8.PageControl2.<P>.TabIndex";
const char kBufferWidth[] = "PGlobal.Panel1.POutData.<P>.Width";
const char kLeftPage[] = "PGlobal.Panel1.POutData.PCData.<P>.TabIndex";
const char kBufferTab[] = "PGlobal.Panel1.POutData.PCData.TSSinhroData.PageControl3.<P>.TabIndex";
// The two pane flags, like the toolbar flags, read true when the key is absent, so a first run
// shows everything.
const char kArchiveShown[] = "PGlobal.PControlArhive.CBControlArhive.<P>.Checked";
const char kBufferShown[] = "PGlobal.PControlOutData.CBControlOutData.<P>.Checked";

}  // namespace

// The order of the calls below matters: the grids must exist before the work area places them, and
// the work area must exist before the controllers, the typeName_ connection and restoreLayout,
// which reach its widgets.
TFMain::TFMain(TDM &dm, QWidget *parent) : QMainWindow(parent), dm_(dm), actions_(this)
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Kelvatron RT519"));
    setWindowIcon(programIcon());  // its dialogs take it from here

    buildMenus();
    buildToolBars();
    // Each data grid gets its entered, left and drop signals wired to this window.
    grids_ = new WorkspaceGrids(dm_, this);
    for (TDBGrid *g : grids_->dataGrids())
        wireGrid(g);
    connect(grids_, &WorkspaceGrids::detailInput, this, [this] { refreshDetailPanel(); });
    setCentralWidget(buildWorkArea());
    // This creates navigator_, which the navigator setup lower down and every later enterGrid use.
    connectOwnActions();
    buildControllers();

    // The exchange log of the device commands: present, never shown.
    logSent_ = new QPlainTextEdit(this);
    logSent_->setObjectName(QStringLiteral("MemoSent"));
    logSent_->hide();
    logReceived_ = new QPlainTextEdit(this);
    logReceived_->setObjectName(QStringLiteral("MemoReceived"));
    logReceived_->hide();

    // typeName_ is made by buildArchivePane, so this connection only works after buildWorkArea.
    connect(&dm_, &TDM::currentTypeNameChanged, typeName_, &QLabel::setText);
    connect(&dm_, &TDM::currentResultChanged, this, [this](DataView *view) {
        if (view == detailView_)
            refreshDetailPanel();
    });

    // Setting a pane box here fires its toggled handler only when the stored value differs from
    // the initial checked state.
    restoreLayout();

    // language_ comes from buildControllers, so reading the language has to follow it.
    language_->readLanguage();
    setExtDataState(ExtDataState::Empty);
    // The external-data toolbar is usable only on the second left page (index 1).
    toolBar(ToolBarId::ExternalData)->setEnabled(pcData_->currentIndex() == 1);
    fieldLayout_->setVisible(action(ActionId::FieldLayout)->isChecked());
    updateBufferCount();
    currentGrid_ = grid(GridId::BufferMeters);
    navigator_->setGrid(currentGrid_);
    // Called directly because restoring a tab index equal to the current one emits no
    // currentChanged, and the actions still need their page state.
    onPageChanged(pcData_->currentIndex());
    // The signal above only reports later changes, so the label takes its first text from the type
    // view's current row.
    typeName_->setText(dm_.ADOTip.field(u"PTipCH").toString());
    updateNavigator();

    // Only marks the window maximised; it takes effect when the window is shown.
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFMain::~TFMain()
{
    // The widgets are still alive here, since Qt deletes the child widgets only after this body
    // has run.
    saveLayout();
}

// The features, in the order they were connected before the window became a shell: the
// order of their child windows and of their slots on shared signals stays.
void TFMain::buildControllers()
{
    // exchange_ comes before transfers_ because the connections below join the two.
    exchange_ = std::make_unique<ExchangeController>(dm_, actions_, *this);
    transfers_ = std::make_unique<TransfersController>(dm_, actions_, *this);
    // onGridDrop emits this for every drop that does not land on the buffer meters grid.
    connect(this, &TFMain::gridRowsDropped, transfers_.get(), &TransfersController::copyDroppedRows);
    connect(transfers_.get(), &TransfersController::clearPageRequested, exchange_.get(),
            &ExchangeController::clearPageInFront);
    // After a read the buffer grids show what came in.
    connect(exchange_->FFrame(), &TFFrame::closed, transfers_.get(), [this] {
        // Once the device frame closes, the columns of these four buffer views are fitted to the
        // data that was read.
        transfers_->fitGridColumns({&dm_.ADOSinhro, &dm_.ADOSinhroResult, &dm_.ADOSDataProfile, &dm_.ADOSinhroProfile});
    });
    query_ = std::make_unique<QueryController>(dm_, actions_, *this);
    views_ = std::make_unique<ViewsController>(dm_, actions_, *this);
    printing_ = std::make_unique<PrintingController>(dm_, actions_, *this);
    external_ = std::make_unique<ExternalController>(dm_, actions_, *this);
    reports_ = std::make_unique<ReportsController>(dm_, actions_, *this);
    language_ = std::make_unique<LanguageController>(dm_, actions_, *this);
    team_ = std::make_unique<TeamController>(actions_, *this);
}

// ---------------------------------------------------------------- actions

void TFMain::setActionHandler(const QString &name, std::function<void()> handler)
{
    actions_.setHandler(name, std::move(handler));
}

bool TFMain::actionWanted(const QString &name) const
{
    return actions_.wanted(name);
}

void TFMain::connectOwnActions()
{
    // currentGrid_ can be null after the buffer meters grid loses focus, so the handler checks it.
    actions_.setHandler(ActionId::SelectTableAll, [this] {
        if (currentGrid_)
            currentGrid_->selectAllRows();
    });
    navigator_ = std::make_unique<NavigatorController>(dm_, actions_, *this);
}

void TFMain::buildMenus()
{
    // menus_ is indexed by MenuId, so each row's id must fall inside the array.
    for (const MenuRow &row : menuRows()) {
        QMenu *m = menuBar()->addMenu(QString::fromUtf16(row.title));
        m->setObjectName(QLatin1String(row.name));
        menus_[std::size_t(row.id)] = m;
        for (ActionId id : menuActions(row.id))
            m->addAction(action(id));
        // Only the report menu gets submenus; reportMenus_ keeps them in the order of
        // ::reportMenus().
        if (row.id != MenuId::Report)
            continue;
        for (const ReportMenu &sub : ::reportMenus()) {
            QMenu *subMenu = m->addMenu(sub.title);
            for (ReportKind kind : sub.kinds)
                subMenu->addAction(actions_.action(kind));
            reportMenus_.append(subMenu);
        }
    }
}

void TFMain::buildToolBars()
{
    // PMControlBar holds one checkable item per toolbar; toggling an item shows or hides its bar.
    pmControlBar_ = new QMenu(this);
    pmControlBar_->setObjectName(QStringLiteral("PMControlBar"));
    for (const ToolBarRow &row : toolBarRows()) {
        const QString title = QString::fromUtf16(row.title);
        auto *bar = new QToolBar(title, this);
        bar->setObjectName(QLatin1String(row.name));
        bar->setMovable(true);
        bar->setFloatable(false);
        bar->setIconSize(QSize(24, 24));
        for (ActionId id : toolBarActions(row.id))
            bar->addAction(action(id));
        addToolBar(Qt::TopToolBarArea, bar);
        toolBars_[std::size_t(row.id)] = bar;
        // The toolbar is shown by its check item only, so the item is the one truth.
        bar->toggleViewAction()->setVisible(false);
        QAction *item = pmControlBar_->addAction(title);
        item->setObjectName(QLatin1String(row.itemName));
        item->setCheckable(true);
        // Items start checked; restoreLayout then sets them from the settings, and the first
        // showEvent applies them to the bars.
        item->setChecked(true);
        connect(item, &QAction::toggled, bar, &QWidget::setVisible);
        toolBarItems_[std::size_t(row.id)] = item;
    }
}

QMenu *TFMain::createPopupMenu()
{
    // The toolbar area's right-click menu lists the same items, so both menus always agree about
    // which bars are shown.
    auto *menu = new QMenu(this);
    menu->addActions(pmControlBar_->actions());
    return menu;
}

QToolBar *TFMain::toolBar(const QString &name) const
{
    // Looks the name up in the toolbar table; an unknown name gives null.
    for (const ToolBarRow &row : toolBarRows())
        if (name == QLatin1String(row.name))
            return toolBar(row.id);
    return nullptr;
}

QAction *TFMain::toolBarItem(const QString &name) const
{
    // The same lookup by the item's name; an unknown name gives null.
    for (const ToolBarRow &row : toolBarRows())
        if (name == QLatin1String(row.itemName))
            return toolBarItem(row.id);
    return nullptr;
}

// ---------------------------------------------------------------- grids

void TFMain::wireGrid(TDBGrid *g)
{
    connect(g, &TDBGrid::entered, this, &TFMain::enterGrid);
    connect(g, &TDBGrid::left, this, &TFMain::onGridLeft);
    connect(g, &TDBGrid::rowsDropped, this,
            [this, g](TDBGrid *source, bool ordinary) { onGridDrop(g, source, ordinary); });
}

TDBGrid *TFMain::grid(GridId id) const
{
    return grids_->grid(id);
}

TDBGrid *TFMain::grid(const QString &name) const
{
    return grids_->grid(gridIdOf(name));
}

QList<TDBGrid *> TFMain::grids() const
{
    return grids_->dataGrids();
}

CurrentRowModel *TFMain::upperDetailModel() const
{
    return grids_->upperModel();
}

CurrentRowModel *TFMain::lowerDetailModel() const
{
    return grids_->lowerModel();
}

TDBGrid *TFMain::navigatorGrid() const
{
    return navigator_->grid();
}

QString TFMain::helpFile() const
{
    return language_->helpFile();
}

// ---------------------------------------------------------------- layout

QWidget *TFMain::buildWorkArea()
{
    auto *global = new QWidget(this);
    global->setObjectName(QStringLiteral("PGlobal"));
    auto *outer = new QVBoxLayout(global);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    // Builds one side strip: a checked box above a vertical caption, both in a framed panel.
    const auto strip = [this, global](const QString &name, const QString &caption, QCheckBox **box,
                                      const QString &hint) {
        auto *panel = new QFrame(global);
        panel->setObjectName(name);
        panel->setFrameShape(QFrame::StyledPanel);
        auto *l = new QVBoxLayout(panel);
        l->setContentsMargins(2, 4, 2, 4);
        *box = new QCheckBox(panel);
        (*box)->setChecked(true);
        (*box)->setToolTip(hint);
        l->addWidget(*box, 0, Qt::AlignHCenter);
        l->addWidget(new VerticalCaption(caption, panel), 0, Qt::AlignHCenter);
        l->addStretch(1);
        Q_UNUSED(this);
        return panel;
    };
    // The left strip's box shows or hides the buffer pane, and the right strip's box does the same
    // for the archive.
    QWidget *left = strip(QStringLiteral("PControlOutData"), QStringLiteral("Буфер обмена"), &cbControlOutData_,
                          QStringLiteral("Показать или скрыть буфер обмена"));
    QWidget *right = strip(QStringLiteral("PControlArhive"), QStringLiteral("Архив"), &cbControlArhive_,
                           QStringLiteral("Показать или скрыть архив"));

    panel1_ = new QSplitter(Qt::Horizontal, global);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setChildrenCollapsible(false);
    pOutData_ = buildBufferPane();
    pArchiv_ = buildArchivePane();
    panel1_->addWidget(pOutData_);
    panel1_->addWidget(pArchiv_);
    // With stretch 0 and 1, the archive pane takes any width gained or lost when the window is
    // resized.
    panel1_->setStretchFactor(0, 0);
    panel1_->setStretchFactor(1, 1);

    row->addWidget(left);
    row->addWidget(panel1_, 1);
    row->addWidget(right);
    outer->addLayout(row, 1);
    detailPanel_ = buildDetailPanel();
    outer->addWidget(detailPanel_);
    // The detail panel stays hidden until entering a grid asks for it.
    detailPanel_->hide();

    connect(cbControlOutData_, &QCheckBox::toggled, this, &TFMain::onBufferPaneToggled);
    connect(cbControlArhive_, &QCheckBox::toggled, this, &TFMain::onArchivePaneToggled);
    return global;
}

QWidget *TFMain::buildBufferPane()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("POutData"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    pcData_ = new QTabWidget(pane);
    pcData_->setObjectName(QStringLiteral("PCData"));
    layout->addWidget(pcData_);

    // Device work: the buffer meters over their results and profiles.
    auto *device = new QSplitter(Qt::Vertical, pcData_);
    device->setObjectName(QStringLiteral("TSSinhroData"));
    device->setChildrenCollapsible(false);
    // captionBar writes its count label into bufferCount_, which updateBufferCount fills.
    QWidget *caption = captionBar(QStringLiteral("Параметры счетчиков"), device, &bufferCount_);
    device->addWidget(withCaption(caption, grid(GridId::BufferMeters), device));
    pageControl3_ = new QTabWidget(device);
    pageControl3_->setObjectName(QStringLiteral("PageControl3"));
    // Tab 0 shows results and tab 1 shows the two profile grids; restoreLayout falls back to tab
    // 1.
    pageControl3_->addTab(grid(GridId::BufferResults), QStringLiteral("Результаты поверки"));
    auto *profiles = new QSplitter(Qt::Horizontal, pageControl3_);
    profiles->addWidget(grid(GridId::BufferDays));
    profiles->addWidget(grid(GridId::BufferSlices));
    profiles->setStretchFactor(1, 1);
    // 220 and 500 are only starting sizes; the slices grid takes any extra width.
    profiles->setSizes({220, 500});
    pageControl3_->addTab(profiles, QStringLiteral("Результаты среза профиля"));
    device->addWidget(pageControl3_);
    device->setStretchFactor(0, 1);
    device->setStretchFactor(1, 1);
    // onPageChanged relies on this order: index 0 is device work and index 1 is external data.
    pcData_->addTab(device, QStringLiteral("Работа с прибором"));

    // External data: the field-layout strip over the external-data grid.
    auto *external = new QWidget(pcData_);
    external->setObjectName(QStringLiteral("TSExtData"));
    auto *el = new QVBoxLayout(external);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(0);
    fieldLayout_ = LanguageController::buildFieldLayoutStrip(external);
    el->addWidget(fieldLayout_);
    el->addWidget(grid(GridId::External), 1);
    pcData_->addTab(external, QStringLiteral("Работа с внешними данными"));

    connect(pcData_, &QTabWidget::currentChanged, this, &TFMain::onPageChanged);
    return pane;
}

QWidget *TFMain::buildArchivePane()
{
    auto *pane = new QSplitter(Qt::Vertical, this);
    pane->setObjectName(QStringLiteral("PArchiv"));
    pane->setChildrenCollapsible(false);
    pane->addWidget(withCaption(captionBar(QStringLiteral("Типы счетчиков"), pane), grid(GridId::Types), pane));
    // This caption bar hands out its name label through typeName_.
    QWidget *metersCaption = captionBar(QStringLiteral("Сведения о счетчиках типа    "), pane, nullptr, &typeName_);
    typeName_->setObjectName(QStringLiteral("LTipName"));
    pane->addWidget(withCaption(metersCaption, grid(GridId::Meters), pane));
    pageControl2_ = new QTabWidget(pane);
    pageControl2_->setObjectName(QStringLiteral("PageControl2"));
    pageControl2_->setTabPosition(QTabWidget::South);
    pageControl2_->addTab(grid(GridId::ArchiveResults), QStringLiteral("Результаты поверки"));
    auto *profiles = new QSplitter(Qt::Horizontal, pageControl2_);
    profiles->addWidget(grid(GridId::ArchiveDays));
    profiles->addWidget(grid(GridId::ArchiveSlices));
    profiles->setStretchFactor(1, 1);
    profiles->setSizes({220, 500});
    pageControl2_->addTab(profiles, QStringLiteral("Результаты среза профиля"));
    pane->addWidget(pageControl2_);
    // The three rows split the height 2:2:3 between types, meters and the result tabs.
    pane->setStretchFactor(0, 2);
    pane->setStretchFactor(1, 2);
    pane->setStretchFactor(2, 3);
    return pane;
}

QWidget *TFMain::buildDetailPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PDop"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Two detail grids over the type summary; enterGrid decides what is visible.
    layout->addWidget(upperDetailGrid());
    layout->addWidget(lowerDetailGrid());
    layout->addWidget(grids_->typeSummary());
    return panel;
}

void TFMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show applies the toolbars and pane widths; later shows leave whatever the
    // user set.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Each bar becomes visible exactly when its check item is checked.
    for (const ToolBarRow &bar : toolBarRows())
        toolBar(bar.id)->setVisible(toolBarItem(bar.id)->isChecked());
    applyPaneWidths();
    // A maximised window gets its final size a moment later.
    QTimer::singleShot(0, this, [this] { applyPaneWidths(); });
}

void TFMain::applyPaneWidths()
{
    // Widths apply only when both panes are shown. Example: a splitter 1200 wide with a 5-pixel
    // handle gives total 1195. A bufferWidth_ of 600 stays 600 and the archive gets 595. A
    // bufferWidth_ of 1100 is clamped to 1045, so the archive keeps 150.
    if (!pArchiv_->isHidden() && !pOutData_->isHidden()) {
        const int total = std::max(panel1_->width() - panel1_->handleWidth(), 2);
        const int buffer = std::clamp(bufferWidth_, 1, std::max(1, total - 150));
        panel1_->setSizes({buffer, std::max(1, total - buffer)});
    }
}

int TFMain::bufferPaneWidth() const
{
    // When either pane is hidden or the window is not visible, the live width means nothing, so
    // the remembered one is returned.
    if (pOutData_->isHidden() || pArchiv_->isHidden() || !isVisible())
        return bufferWidth_;
    return pOutData_->width();
}

int TFMain::archivePaneWidth() const
{
    if (pArchiv_->isHidden() || !isVisible())
        return archiveWidth_;
    return pArchiv_->width();
}

void TFMain::onBufferPaneToggled(bool checked)
{
    if (!checked) {
        // The width is captured before hiding, while it can still be measured.
        bufferWidth_ = bufferPaneWidth();
        pOutData_->hide();
    } else {
        pOutData_->show();
        applyPaneWidths();
    }
}

void TFMain::onArchivePaneToggled(bool checked)
{
    if (!checked) {
        // Hiding the archive lets the buffer pane fill the splitter, so both widths are saved
        // first for the next applyPaneWidths.
        bufferWidth_ = bufferPaneWidth();
        archiveWidth_ = archivePaneWidth();
        pArchiv_->hide();
    } else {
        pArchiv_->show();
        applyPaneWidths();
    }
}

void TFMain::restoreLayout()
{
    auto s = openAppSettings();
    // A missing key reads as true.
    const auto flag = [&s](const char *key) { return s->value(QLatin1String(key), true).toBool(); };
    const auto number = [&s](const char *key, int fallback) {
        bool ok = false;
        const int v = s->value(QLatin1String(key), fallback).toInt(&ok);
        // A stored value that is not a number or is not positive falls back, so a saved 0 width
        // gives the default.
        return ok && v > 0 ? v : fallback;
    };
    const auto tab = [&s](const char *key, QTabWidget *tabs, int fallback) {
        bool ok = false;
        const int v = s->value(QLatin1String(key), fallback).toInt(&ok);
        // An index out of range falls back; for example, a stored 5 on a two-tab widget picks the
        // fallback.
        tabs->setCurrentIndex(ok && v >= 0 && v < tabs->count() ? v : fallback);
    };
    action(ActionId::RealLengthVector)->setChecked(flag(kRealLengthVector));
    archiveWidth_ = number(kArchiveWidth, archiveWidth_);
    bufferWidth_ = number(kBufferWidth, bufferWidth_);
    tab(kArchiveTab, pageControl2_, 1);
    tab(kLeftPage, pcData_, 0);
    tab(kBufferTab, pageControl3_, 1);
    for (const ToolBarRow &bar : toolBarRows())
        toolBarItem(bar.id)->setChecked(flag(bar.settingsKey));
    // Before the first show, the toggle handlers read the remembered widths rather than live ones,
    // so the widths loaded above stay as they are.
    cbControlArhive_->setChecked(flag(kArchiveShown));
    cbControlOutData_->setChecked(flag(kBufferShown));
}

void TFMain::saveLayout() const
{
    auto s = openAppSettings();
    s->setValue(QLatin1String(kRealLengthVector), action(ActionId::RealLengthVector)->isChecked());
    s->setValue(QLatin1String(kArchiveWidth), archivePaneWidth());
    s->setValue(QLatin1String(kArchiveTab), pageControl2_->currentIndex());
    s->setValue(QLatin1String(kBufferWidth), bufferPaneWidth());
    s->setValue(QLatin1String(kLeftPage), pcData_->currentIndex());
    s->setValue(QLatin1String(kBufferTab), pageControl3_->currentIndex());
    s->setValue(QLatin1String(kArchiveShown), cbControlArhive_->isChecked());
    s->setValue(QLatin1String(kBufferShown), cbControlOutData_->isChecked());
    for (const ToolBarRow &bar : toolBarRows())
        s->setValue(QLatin1String(bar.settingsKey), toolBarItem(bar.id)->isChecked());
    // Written at once, because the window is being destroyed.
    s->sync();
}

// ---------------------------------------------------------------- behaviour

void TFMain::onPageChanged(int index)
{
    QToolBar *external = toolBar(ToolBarId::ExternalData);
    // The device page cannot export or import and disables the external toolbar, but allows
    // copying to the archive; the external page does the opposite. There, export also depends on
    // extDataState_.
    if (index == 0) {
        setWanted(ActionId::ExportTable, false);
        setWanted(ActionId::ImportTable, false);
        external->setEnabled(false);
        setWanted(ActionId::CopyToArchive, true);
    } else {
        updateExportEnabling();
        setWanted(ActionId::ImportTable, true);
        external->setEnabled(true);
        setWanted(ActionId::CopyToArchive, false);
    }
}

void TFMain::setExtDataState(ExtDataState state)
{
    extDataState_ = state;
    updateExportEnabling();
}

void TFMain::externalDataCleared()
{
    onPageChanged(1);
}

void TFMain::updateExportEnabling()
{
    // Export is wanted only when the external data holds a query result.
    setWanted(ActionId::ExportTable, extDataState_ == ExtDataState::QueryResult);
}

void TFMain::updateBufferCount()
{
    // The label shows the prefix, the buffer view's record count and a trailing space, for example
    // the default prefix followed by "12 ".
    bufferCount_->setText(bufferCountPrefix_ + QString::number(dm_.ADOSinhro.recordCount()) + QLatin1Char(' '));
}

void TFMain::enterGrid(TDBGrid *g)
{
    if (!g)
        return;
    currentGrid_ = g;
    navigator_->setGrid(g);
    TDBGrid *archiveResults = grid(GridId::ArchiveResults);
    TDBGrid *bufferResults = grid(GridId::BufferResults);
    DataView *bind = nullptr;
    // The detail panel binds a results view only when that view has rows; an empty one hides the
    // panel unless the types grid is entered.
    if (g == archiveResults && !dm_.ADOResult.isEmpty())
        bind = &dm_.ADOResult;
    else if (g == bufferResults && !dm_.ADOSinhroResult.isEmpty())
        bind = &dm_.ADOSinhroResult;
    // The meter-type grid shows its type at a glance in the panel's place.
    const bool typePart = g == grid(GridId::Types);
    // Entering the types grid shows the type summary in the detail panel without binding a view.
    grids_->showTypeSummary(typePart);
    if (bind) {
        detailView_ = bind;
        upperDetailModel()->setView(bind);
        lowerDetailModel()->setView(bind);
        detailPanel_->show();
        refreshDetailPanel();
    } else if (typePart) {
        detailPanel_->show();
    } else {
        detailPanel_->hide();
    }
    // Showing a profile is wanted only from the result grids and the day grids, in the archive or
    // in the buffer.
    setWanted(ActionId::ShowProfile, g == archiveResults || g == bufferResults || g == grid(GridId::ArchiveDays)
                                         || g == grid(GridId::BufferDays));
    setWanted(ActionId::MeterHistory, g == grid(GridId::Meters) || g == archiveResults);
    updateNavigator();
}

void TFMain::onGridLeft(TDBGrid *g)
{
    // Only leaving the buffer meters grid clears the current grid; every other grid stays current
    // after it loses focus.
    if (g == grid(GridId::BufferMeters) && currentGrid_ == g)
        currentGrid_ = nullptr;
}

void TFMain::onGridDrop(TDBGrid *target, TDBGrid *source, bool ordinaryCursor)
{
    TDBGrid *buffer = grid(GridId::BufferMeters);
    // Drops onto the buffer only trigger the type or meter transfer actions; drops from any other
    // source are ignored.
    if (target == buffer) {
        if (source == grid(GridId::Types))
            action(ActionId::TransTypes)->trigger();
        else if (source == grid(GridId::Meters))
            action(ActionId::TransMeters)->trigger();
        return;
    }
    // From an empty buffer grid nothing is copied.
    if (source == buffer && !ordinaryCursor)
        return;
    emit gridRowsDropped(target, source);
}

void TFMain::updateNavigator()
{
    navigator_->update();
}

void TFMain::refreshDetailPanel()
{
    // detailView_ stays null until a non-empty results grid has been entered.
    if (!detailView_)
        return;
    upperDetailModel()->refresh();
    lowerDetailModel()->refresh();
    // The columns are adjusted only while a results grid is current; the two models above are
    // refreshed in every case.
    if (currentGrid_ != grid(GridId::ArchiveResults) && currentGrid_ != grid(GridId::BufferResults))
        return;
    const QVariant conType = detailView_->field(u"PConType");
    // A null or missing connection type leaves the columns as they are.
    if (conType.isNull() || !conType.isValid())
        return;
    grids_->applyDetailColumns(*detailView_, conType.toInt());
}
