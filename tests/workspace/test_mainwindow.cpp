/*
 * Drives the main window and program start-up against a sample archive in a scratch folder. Each
 * fixture test clears the stored settings and creates the database; start() then opens a TDM,
 * fills it unless told otherwise and builds TFMain over it, so the store always exists before the
 * window. User input is simulated by triggering actions, emitting header clicks, moving focus,
 * clicking with QTest and calling the grid delegate directly, and settle() runs pending events
 * before anything is checked. ScriptedPrompts records every message shown, and the tests read it
 * to check refusals and errors. The layout tests destroy the window and make a new one over the
 * same store to show that settings carry across.
 */
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridDelegate.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/Program.h"
#include "workspace/ui/UMain.h"
#include <QTest>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

namespace {

void settle()
{
    // Five rounds of processEvents, because one event can post another, such as show leading to
    // resize and then to layout and focus signals.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No store and no window exist yet, so each test calls start() itself, and some call it
        // with an empty store.
        clearAppSettings();
        QString error;
        ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
    }

    // Opens the store (filled unless told otherwise) and makes the window.
    void start(bool filled = true, const SampleSize &size = {})
    {
        // The window is made last because it reads the open store while it is built. start(false)
        // leaves the tables empty, which BufferCountIsUpdatedOnRequest relies on.
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->open());
        if (filled) {
            ASSERT_TRUE(fillSampleData(*dm, size));
        }
        window = std::make_unique<TFMain>(*dm);
    }

    void showWindow()
    {
        // Normal state and a fixed 1366x768 size give the splitter the same room on every machine,
        // so exact pane widths such as 450 and 500 can be checked.
        window->setWindowState(Qt::WindowNoState);
        window->resize(1366, 768);
        window->show();
        settle();
    }

    void restart()
    {
        // The old window is destroyed before the new one is made over the same store, so the new
        // one sees whatever the old one wrote on the way out.
        window.reset();
        window = std::make_unique<TFMain>(*dm);
    }

    TDBGrid *grid(const char *name) { return window->grid(QLatin1String(name)); }
    bool enabled(const char *name) { return window->action(QLatin1String(name))->isEnabled(); }
    void connectAll(const QStringList &names)
    {
        // Gives each named action an empty handler. The actions test shows that unconnected
        // features stay disabled, so with handlers in place only the page and view rules decide
        // whether these actions are enabled.
        for (const QString &n : names)
            window->setActionHandler(n, [] {});
    }
    // Lower detail grid: is the column of `field` shown?
    bool lowerShown(const char *field)
    {
        // columnOf maps the field to its column in the lower detail model, and the grid then
        // reports whether that column is hidden.
        return !window->lowerDetailGrid()->isColumnHidden(window->lowerDetailModel()->columnOf(QLatin1String(field)));
    }

    ScopedWorkDir work;
    ScriptedPrompts prompts;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFMain> window;
};

// ------------------------------------------------------------------ start and stop

TEST(ProgramStart, MissingDatabaseShowsTheMessageAndMakesNoWindow)
{
    // These objects are created in the test rather than a fixture, so the work folder holds no
    // database at all.
    ScopedWorkDir work;
    ScriptedPrompts prompts;
    clearAppSettings();
    // A missing database makes start return null after exactly one error prompt that names the
    // file and the folder. No top-level widget is left, and runProgram then returns 1.
    EXPECT_EQ(Program::start(), nullptr);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(prompts.shown().first().icon, PromptIcon::Error);
    EXPECT_TRUE(prompts.shown().first().text.contains(QStringLiteral("EnergyDb.mdb не найден !!!")));
    EXPECT_TRUE(prompts.shown().first().text.contains(QDir::toNativeSeparators(work.path())));
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_EQ(runProgram(), 1);
}

TEST(ProgramStart, StoreFirstThenWindowAndAtTheEndWindowFirst)
{
    ScopedWorkDir work;
    ScriptedPrompts prompts;
    clearAppSettings();
    QString error;
    ASSERT_TRUE(createSampleDatabase(work.path(), &error));
    {
        // The store is filled in its own scope so that this TDM has closed before Program::start
        // opens the archive.
        TDM dm;
        ASSERT_TRUE(dm.open());
        ASSERT_TRUE(fillSampleData(dm));
    }
    std::unique_ptr<Program> program = Program::start();
    ASSERT_NE(program, nullptr);
    // The window read the open store while it was made.
    EXPECT_EQ(program->mainWindow().windowTitle(), QStringLiteral("Kelvatron RT519"));
    EXPECT_EQ(program->mainWindow().typeNameLabel()->text(), QStringLiteral("СЕ301"));
    EXPECT_EQ(program->mainWindow().bufferCountLabel()->text(), QStringLiteral("Количество счетчиков - 5 "));
    EXPECT_TRUE(program->mainWindow().windowState() & Qt::WindowMaximized);
    program->mainWindow().leftPages()->setCurrentIndex(1);
    TDM *dm = &program->dm();
    // stop closes the window before the store. The tab index set just above is then found in
    // settings, and a second TDM can open the file and still sees the five sample records.
    program->stop();
    Q_UNUSED(dm);
    // The window kept its layout, the store let go of the file.
    EXPECT_EQ(openAppSettings()->value(QStringLiteral("PGlobal.Panel1.POutData.PCData.<P>.TabIndex")).toInt(), 1);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    TDM again;
    EXPECT_TRUE(again.open());
    EXPECT_EQ(again.ADOSinhro.recordCount(), 5);
    EXPECT_TRUE(prompts.shown().isEmpty()) << prompts.shownTexts().join(QLatin1Char('\n')).toStdString();
}

// ------------------------------------------------------------------ first start

TEST_F(MainWindowTest, FirstStartGivesTheDefaultLayout)
{
    start();
    // With nothing stored, the first start writes "Russian" as the language.
    EXPECT_EQ(openAppSettings()->value(QStringLiteral("Lang")).toString(), QStringLiteral("Russian"));
    // The visibility checks below need the window to be shown, because hidden parents make every
    // child report itself invisible.
    showWindow();
    for (const char *bar : {"TBTable", "TBData", "TBOutData", "TBNavigator"})
        EXPECT_TRUE(window->toolBar(QLatin1String(bar))->isVisible()) << bar;
    for (const char *item : {"NTable", "Narchive", "NoutData", "NNavigator"})
        EXPECT_TRUE(window->toolBarItem(QLatin1String(item))->isChecked()) << item;
    EXPECT_TRUE(window->bufferPane()->isVisible());
    EXPECT_TRUE(window->archivePane()->isVisible());
    EXPECT_EQ(window->leftPages()->currentIndex(), 0);
    EXPECT_EQ(window->leftPages()->tabText(0), QStringLiteral("Работа с прибором"));
    EXPECT_EQ(window->bufferDetailTabs()->tabText(window->bufferDetailTabs()->currentIndex()),
              QStringLiteral("Результаты среза профиля"));
    EXPECT_EQ(window->archiveDetailTabs()->tabText(window->archiveDetailTabs()->currentIndex()),
              QStringLiteral("Результаты среза профиля"));
    EXPECT_FALSE(window->detailPanel()->isVisible());
    EXPECT_FALSE(window->fieldLayoutStrip()->isVisible());
    EXPECT_TRUE(window->action(QStringLiteral("ARealLengthVector"))->isChecked());
    EXPECT_EQ(window->currentGrid(), grid("DBGridTTipSinch"));
    EXPECT_FALSE(window->exchangeLogSent()->isVisible());
    EXPECT_FALSE(window->exchangeLogReceived()->isVisible());
    EXPECT_EQ(window->extDataState(), ExtDataState::Empty);
}

TEST_F(MainWindowTest, StoredLanguageIsKept)
{
    // A stored value is kept exactly as written, trailing space included, and the help path still
    // resolves to the Russian folder.
    openAppSettings()->setValue(QStringLiteral("Lang"), QStringLiteral("Russian "));
    start(false);
    EXPECT_EQ(openAppSettings()->value(QStringLiteral("Lang")).toString(), QStringLiteral("Russian "));
    EXPECT_TRUE(window->helpFile().endsWith(QStringLiteral("help/rus/index.html")));
}

// ------------------------------------------------------------------ actions

TEST_F(MainWindowTest, ActionsCarryTheirTextsAndOnlyConnectedOnesAreEnabled)
{
    start();
    struct Case {
        const char *name, *caption, *hint, *shortcut;
    };
    // Each case gives the action name, caption, tooltip and shortcut. An empty shortcut string
    // gives an empty QKeySequence, so those actions must have no shortcut at all. Texts are
    // compared exactly as the window shows them.
    const Case cases[] = {
        {"APrintView", "Предварительный просморт", "Предварительный просморт таблицы", ""},
        {"APrint", "Печать", "Печатать таблицу", "Ctrl+P"},
        {"ASaveTableAS", "Сохранить как", "Сохранить таблицу ", "Ctrl+S"},
        {"ASelectTableAll", "Выделить все", "Выделить все", "Ctrl+A"},
        {"Action5", "&Com порт", "&Com порт", "F3"},
        {"AReadData", "Считать данные", "Считать данные", "Ctrl+R"},
        {"AWriteBase", "Передать данные", "Передать данные счетчиков", "Ctrl+W"},
        {"ABaseDelAll", "Удалить данные", "Удалить все данные в приборе", "Ctrl+D"},
        {"AHelp", "Помощь", "Помощь", "F1"},
        {"ACopyDate", "Копировать все данные в \"Архив\"", "Копировать все данные в \"Архив\"", ""},
        {"DataSetInsert1", "Вставить запись", "Вставить запись", "Ins"},
        {"DataSetDelete1", "Удалить запись", "Удалить запись", "Ctrl+Del"},
    };
    for (const Case &c : cases) {
        QAction *a = window->action(QLatin1String(c.name));
        // ASSERT stops the loop before a missing action would be dereferenced.
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(c.hint)) << c.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.name;
    }
    // Features not connected yet: present, disabled.
    for (const char *n : {"Action5", "AShowProfile", "AImportTable"})
        EXPECT_FALSE(enabled(n)) << n;
    // The device commands, the transfers, the archive query and grid printing come with the window.
    for (const char *n : {"AReadData", "AWriteBase", "ABaseDelAll", "AClearTable", "ACopyDate", "DataSetInsert1",
                          "DataSetDelete1", "ATransTip", "ASelectDate", "APrint", "APrintView", "ASaveTableAS"})
        EXPECT_TRUE(enabled(n)) << n;
    for (const char *n : {"APArhive", "APSinhro", "ASArhive", "ASSinhro"})
        EXPECT_TRUE(enabled(n)) << n;
    EXPECT_TRUE(window->action(QStringLiteral("Action3"))->isVisible());
    EXPECT_TRUE(enabled("ASelectTableAll"));
    EXPECT_TRUE(enabled("ARealLengthVector"));
    int copies = 0;
    // Adding a handler to an action that is already enabled keeps it enabled, and a trigger
    // reaches the handler exactly once.
    window->setActionHandler(QStringLiteral("ACopyDate"), [&copies] { ++copies; });
    EXPECT_TRUE(enabled("ACopyDate"));
    window->action(QStringLiteral("ACopyDate"))->trigger();
    EXPECT_EQ(copies, 1);
}

TEST_F(MainWindowTest, PageChangeEnablesTheRightActions)
{
    start();
    // Handlers are connected so that only the page and the external-data state decide whether
    // these three actions are enabled.
    connectAll({QStringLiteral("ACopyDate"), QStringLiteral("AImportTable"), QStringLiteral("AExportTable")});
    EXPECT_TRUE(enabled("ACopyDate"));
    EXPECT_FALSE(enabled("AImportTable"));
    EXPECT_FALSE(enabled("AExportTable"));
    EXPECT_FALSE(window->toolBar(QStringLiteral("TBOutData"))->isEnabled());

    // Page 1 reverses the set: copying to the archive turns off, while import and the TBOutData
    // bar turn on.
    window->leftPages()->setCurrentIndex(1);
    EXPECT_FALSE(enabled("ACopyDate"));
    EXPECT_TRUE(enabled("AImportTable"));
    EXPECT_FALSE(enabled("AExportTable"));  // ExtDataState 2
    EXPECT_TRUE(window->toolBar(QStringLiteral("TBOutData"))->isEnabled());
    // On page 1, export follows the external-data state alone: on for state 1, off for states 0
    // and 2.
    for (const auto &[state, exportOn] : {std::pair{1, true}, std::pair{0, false}, std::pair{2, false}}) {
        window->setExtDataState(ExtDataState(state));
        EXPECT_EQ(enabled("AExportTable"), exportOn) << state;
    }
    window->setExtDataState(ExtDataState::QueryResult);

    // After returning to page 0, export is off whatever external-data state was set last.
    window->leftPages()->setCurrentIndex(0);
    EXPECT_TRUE(enabled("ACopyDate"));
    EXPECT_FALSE(enabled("AImportTable"));
    EXPECT_FALSE(enabled("AExportTable"));
    EXPECT_FALSE(window->toolBar(QStringLiteral("TBOutData"))->isEnabled());
}

TEST_F(MainWindowTest, NavigatorFollowsTheFocusedView)
{
    start();
    connectAll({QStringLiteral("DataSetInsert1"), QStringLiteral("DataSetDelete1")});
    // enterGrid makes DBGridTIdent the grid the navigator acts on. The navigator's buttons follow
    // the position and edit state of that grid's view, ADOIdent.
    window->enterGrid(grid("DBGridTIdent"));
    DataView &meters = dm->ADOIdent;
    meters.first();
    // At the first row, First and Prior are off and Next and Last are on. Post is off while
    // nothing is being edited.
    EXPECT_FALSE(enabled("DataSetFirst1"));
    EXPECT_FALSE(enabled("DataSetPrior1"));
    EXPECT_TRUE(enabled("DataSetNext1"));
    EXPECT_TRUE(enabled("DataSetLast1"));
    EXPECT_FALSE(enabled("DataSetPost1"));
    EXPECT_TRUE(enabled("DataSetDelete1"));

    // Last moves the view to recordCount - 1, which turns Next off and First on. Prior then steps
    // back one row, and the grid's current row follows the view.
    window->action(QStringLiteral("DataSetLast1"))->trigger();
    EXPECT_EQ(meters.currentRow(), meters.recordCount() - 1);
    EXPECT_TRUE(enabled("DataSetFirst1"));
    EXPECT_FALSE(enabled("DataSetNext1"));
    window->action(QStringLiteral("DataSetPrior1"))->trigger();
    EXPECT_EQ(meters.currentRow(), meters.recordCount() - 2);
    EXPECT_EQ(grid("DBGridTIdent")->currentIndex().row(), meters.currentRow());

    // An edit started on the view rather than through the grid still enables Post and Cancel.
    // Cancel ends the edit and the stored maker comes back.
    ASSERT_TRUE(meters.edit());
    meters.setField(u"PMaker", QStringLiteral("Правка"));
    EXPECT_TRUE(enabled("DataSetPost1"));
    EXPECT_TRUE(enabled("DataSetCancel1"));
    window->action(QStringLiteral("DataSetCancel1"))->trigger();
    EXPECT_FALSE(meters.isEditing());
    EXPECT_NE(meters.field(u"PMaker").toString(), QStringLiteral("Правка"));
    EXPECT_FALSE(enabled("DataSetPost1"));

    // The external-data view is read-only: nothing to insert or delete there.
    window->enterGrid(grid("DBGridSQL"));
    // Insert and Delete stay off here even though handlers were connected above, and Next is off
    // as well.
    EXPECT_FALSE(enabled("DataSetInsert1"));
    EXPECT_FALSE(enabled("DataSetDelete1"));
    EXPECT_FALSE(enabled("DataSetNext1"));
}

TEST_F(MainWindowTest, NavigatorMovesClearTheSelectionAndSelectAllSelectsEveryRow)
{
    start();
    TDBGrid *types = grid("DBGridTtip");
    window->enterGrid(types);
    // Select All selects every row and sets the marks to All. A navigator step then shrinks the
    // selection to the new cursor row, 1, and clears the marks.
    window->action(QStringLiteral("ASelectTableAll"))->trigger();
    EXPECT_EQ(types->selectedViewRows().size(), dm->ADOTip.recordCount());
    EXPECT_EQ(types->rowMarks().kind, RowMarks::All);
    window->action(QStringLiteral("DataSetNext1"))->trigger();
    EXPECT_EQ(types->selectedViewRows(), QList<int>{1});
    EXPECT_EQ(types->rowMarks().kind, RowMarks::None);  // the cursor row is no mark

    // The detail grids select one row only.
    EXPECT_FALSE(window->upperDetailGrid()->multiSelect());
    EXPECT_FALSE(window->lowerDetailGrid()->multiSelect());
    EXPECT_FALSE(window->upperDetailGrid()->selectAllRows());
}

TEST_F(MainWindowTest, RowsMarkedWithCtrlOrShiftAreMarksAndAPlainClickIsNot)
{
    start();
    TDBGrid *types = grid("DBGridTtip");
    ASSERT_GE(dm->ADOTip.recordCount(), 4);
    // Clicks the centre of the row's column-1 cell through the viewport, so the grid's own mouse
    // handling decides which rows are marked.
    const auto click = [&](int row, Qt::KeyboardModifiers mods) {
        const QRect cell = types->visualRect(types->model()->index(row, 1));
        QTest::mouseClick(types->viewport(), Qt::LeftButton, mods, cell.center());
    };
    click(1, Qt::NoModifier);
    EXPECT_EQ(types->rowMarks().kind, RowMarks::None);
    // Ctrl-click marks both the clicked row and the row that was current, giving {1, 3}. A plain
    // click afterwards drops every mark.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(types->rowMarks().kind, RowMarks::Rows);
    EXPECT_EQ(types->rowMarks().rows, QList<int>({1, 3}));
    click(2, Qt::NoModifier);
    EXPECT_EQ(types->rowMarks().kind, RowMarks::None);
    click(2, Qt::ControlModifier);  // Ctrl-click on the only highlighted row unmarks it
    // After row 2 is unmarked, a Ctrl-click on row 0 leaves only {0} and the marks kind stays
    // Rows.
    click(0, Qt::ControlModifier);
    EXPECT_EQ(types->rowMarks().rows, QList<int>({0}));
    EXPECT_EQ(types->rowMarks().kind, RowMarks::Rows);
}

// ------------------------------------------------------------------ current grid and detail panel

TEST_F(MainWindowTest, CurrentGridIsClearedOnlyWhenLeavingTheBufferMeters)
{
    start();
    showWindow();
    // The window is activated, and events are settled after each setFocus, because the current
    // grid is taken from focus changes.
    QApplication::setActiveWindow(window.get());
    grid("DBGridTtip")->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(window->currentGrid(), grid("DBGridTtip"));
    grid("DBGridTIdent")->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(window->currentGrid(), grid("DBGridTIdent"));
    grid("DBGridTTipSinch")->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(window->currentGrid(), grid("DBGridTTipSinch"));
    // Moving focus from DBGridTTipSinch to a widget that is not a grid clears the current grid,
    // while moving between grids just replaces it.
    window->leftPages()->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(window->currentGrid(), nullptr);
    // Select all with no current grid does nothing.
    window->action(QStringLiteral("ASelectTableAll"))->trigger();
}

TEST_F(MainWindowTest, DetailPanelFollowsTheResultsGridEntered)
{
    SampleSize size;
    // Two results are made per meter, then every TSResult row is deleted and ADOSinhro requeried.
    // The buffer results grid is then empty while ADOResult keeps its rows.
    size.resultsPerMeter = 2;
    start(true, size);
    dm->ADOExport.setSql(QStringLiteral("DELETE FROM TSResult"));
    ASSERT_TRUE(dm->ADOExport.execute());
    dm->ADOSinhro.requery();
    showWindow();
    connectAll({QStringLiteral("AShowProfile"), QStringLiteral("AHistory")});

    window->enterGrid(grid("DBGridTSinhroResult"));
    EXPECT_FALSE(window->detailPanel()->isVisible()) << "no buffer results";
    EXPECT_TRUE(enabled("AShowProfile"));

    window->enterGrid(grid("DBGridTResult"));
    // Entering the results grid shows the panel over ADOResult with one row, the current result.
    // Moving the view's cursor updates the panel without entering the grid again.
    EXPECT_TRUE(window->detailPanel()->isVisible());
    EXPECT_EQ(window->detailView(), &dm->ADOResult);
    EXPECT_EQ(window->upperDetailModel()->rowCount(), 1);
    const int p = window->upperDetailModel()->columnOf(QStringLiteral("PPowerPMeasure"));
    EXPECT_EQ(window->upperDetailModel()->rawValue(p), dm->ADOResult.field(u"PPowerPMeasure"));
    // The panel follows the current result.
    dm->ADOResult.next();
    EXPECT_EQ(window->upperDetailModel()->rawValue(p), dm->ADOResult.field(u"PPowerPMeasure"));

    EXPECT_TRUE(enabled("AHistory"));

    // The type grid shows its type at a glance in the panel, in place of the result rows.
    window->enterGrid(grid("DBGridTtip"));
    // The detail grids give way to the LTypeSummary label, whose text begins with the meter count,
    // and AShowProfile and AHistory turn off.
    EXPECT_TRUE(window->detailPanel()->isVisible());
    EXPECT_FALSE(window->upperDetailGrid()->isVisible());
    EXPECT_FALSE(window->lowerDetailGrid()->isVisible());
    const QLabel *summary = window->findChild<QLabel *>(QStringLiteral("LTypeSummary"));
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->isVisible());
    EXPECT_TRUE(summary->text().startsWith(QStringLiteral("Счетчиков: "))) << summary->text().toStdString();
    EXPECT_FALSE(enabled("AShowProfile"));
    EXPECT_FALSE(enabled("AHistory"));
    window->enterGrid(grid("DBGridTIdent"));
    // The meter grid hides the panel and enables AHistory, while the buffer profile grid enables
    // AShowProfile and disables AHistory.
    EXPECT_FALSE(window->detailPanel()->isVisible());
    EXPECT_TRUE(enabled("AHistory"));
    window->enterGrid(grid("DBGridDataProfileSinch"));
    EXPECT_TRUE(enabled("AShowProfile"));
    EXPECT_FALSE(enabled("AHistory"));
    window->enterGrid(grid("DBGridTResult"));
    EXPECT_TRUE(window->upperDetailGrid()->isVisible()) << "the result rows are back";
    EXPECT_FALSE(summary->isVisible());
}

TEST_F(MainWindowTest, DetailColumnsFollowTheConnectionScheme)
{
    start();
    showWindow();
    DataView &results = dm->ADOResult;
    // setResult edits the current result: it sets the scheme PConType, puts 10 in all six angle
    // fields, overrides the listed ones and posts. In each case below, an angle set to 999 ends up
    // hidden and an angle of 10 stays shown.
    const auto setResult = [&](int conType, std::initializer_list<std::pair<const char16_t *, double>> values) {
        ASSERT_TRUE(results.edit());
        results.setField(u"PConType", conType);
        for (const char16_t *f : {u"PRectUA", u"PRectUB", u"PRectUC", u"PRectIA", u"PRectIB", u"PRectIC"})
            results.setField(QStringView(f), 10.0);
        for (const auto &[f, v] : values)
            results.setField(QStringView(f), v);
        ASSERT_TRUE(results.post());
    };
    window->enterGrid(grid("DBGridTResult"));
    const QStringList all = {"PUMeasureA",  "PUMeasureB", "PUMeasureC", "PUMeasureAB", "PUMeasureBC",
                             "PUMeasureCA", "PIMeasureA", "PIMeasureB", "PIMeasureC",  "PRectUA",
                             "PRectUB",     "PRectUC",    "PRectIA",    "PRectIB",     "PRectIC"};
    const auto shownColumns = [&] {
        QStringList shown;
        for (const QString &f : all)
            if (lowerShown(f.toLatin1().constData()))
                shown << f;
        return shown;
    };
    const int sColumn = window->upperDetailModel()->columnOf(QStringLiteral("PPowerSMeasure"));

    // Scheme 1 shows the line voltages AB and BC and the currents A and C, hides the S column in
    // the upper grid and gives column 9 the AngleU1U2 title.
    setResult(1, {{u"PRectIB", 999}});
    EXPECT_EQ(shownColumns(), QStringList({"PUMeasureAB", "PUMeasureBC", "PIMeasureA", "PIMeasureC", "PRectUA",
                                           "PRectUB", "PRectUC", "PRectIA", "PRectIC"}));
    EXPECT_TRUE(window->upperDetailGrid()->isColumnHidden(sColumn));
    EXPECT_EQ(window->lowerDetailModel()->headerData(9, Qt::Horizontal).toString(), msg(Msg::AngleU1U2));

    // Scheme 0 shows all three phase voltages and currents, and S comes back into view.
    setResult(0, {{u"PRectUB", 999}, {u"PRectIC", 999}});
    EXPECT_EQ(shownColumns(), QStringList({"PUMeasureA", "PUMeasureB", "PUMeasureC", "PIMeasureA", "PIMeasureB",
                                           "PIMeasureC", "PRectUA", "PRectUC", "PRectIA", "PRectIB"}));
    EXPECT_FALSE(window->upperDetailGrid()->isColumnHidden(sColumn));

    // Single phase: the one angle shown is U1 to I1, under its own title.
    setResult(2, {{u"PRectUA", 999}, {u"PRectIA", 42.5}});
    EXPECT_EQ(window->lowerDetailModel()->headerData(9, Qt::Horizontal).toString(), msg(Msg::AngleU1I1));
    EXPECT_FALSE(window->lowerDetailGrid()->isColumnHidden(9));
    EXPECT_EQ(window->lowerDetailModel()->rawValue(9).toDouble(), 42.5);
    // All lower columns are counted here, not only the listed fields.
    int visible = 0;
    for (int c = 0; c < window->lowerDetailModel()->columnCount(); ++c)
        visible += window->lowerDetailGrid()->isColumnHidden(c) ? 0 : 1;
    EXPECT_EQ(visible, 3);  // U1, I1 and the angle
    setResult(2, {{u"PRectIA", 999}});
    EXPECT_TRUE(window->lowerDetailGrid()->isColumnHidden(9));

    // Back to three-phase: the first angle column is U1^U2 again.
    setResult(0, {});
    EXPECT_EQ(window->lowerDetailModel()->headerData(9, Qt::Horizontal).toString(), msg(Msg::AngleU1U2));
    // Column 9 reads its own field again, which was reset to 10. The count of 12 is three
    // voltages, three currents and all six angles, since none of them is 999 now.
    EXPECT_EQ(window->lowerDetailModel()->rawValue(9).toDouble(), 10.0);
    EXPECT_EQ(shownColumns().size(), 12);

    // An unknown scheme leaves the columns as they were.
    setResult(5, {{u"PRectUA", 999}});
    EXPECT_EQ(shownColumns().size(), 12);
}

// ------------------------------------------------------------------ grids

TEST_F(MainWindowTest, GridsShowTheirColumnsFormatsAndCodes)
{
    start();
    // Titles are checked in column order, and the tooltip of column 1 gives the full name.
    GridModel *types = grid("DBGridTtip")->gridModel();
    QStringList titles;
    for (int c = 0; c < types->columnCount(); ++c)
        titles << types->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles,
              QStringList({"Тип", "Uном, В", "Iном, А", "А, имп/кВт*ч", "Класс точности", "Сх. включения", "Энергия"}));
    EXPECT_EQ(types->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Номинальное напряжение"));
    // First sample type: PPhaseMode 0, PTipEnergy 0.
    EXPECT_EQ(types->data(types->index(0, 5)).toString(), QStringLiteral("1Ф2П"));
    EXPECT_EQ(types->data(types->index(0, 6)).toString(), QStringLiteral("активная"));

    TDBGrid *results = grid("DBGridTSinhroResult");
    // The first two columns of the buffer results grid are hidden. The two result grids spell the
    // error title differently.
    EXPECT_TRUE(results->isColumnHidden(0));
    EXPECT_TRUE(results->isColumnHidden(1));
    GridModel *rm = results->gridModel();
    EXPECT_EQ(rm->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Погр. , %"));
    EXPECT_EQ(grid("DBGridTResult")->gridModel()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Погр, %"));
    // Column 6 shows date and time together in one cell, and column 2 shows a number with a
    // decimal point.
    EXPECT_EQ(rm->data(rm->index(0, 6)).toString(), QStringLiteral("01.03.24 / 09:15"));
    EXPECT_EQ(rm->data(rm->index(0, 2)).toString(), QStringLiteral("49.98"));

    GridModel *slices = grid("DBGridEh2")->gridModel();
    EXPECT_EQ(slices->data(slices->index(1, 0)).toString(), QStringLiteral("01.02.2024, 00:30:00"));
    GridModel *days = grid("DBGridDataProfileSinch")->gridModel();
    EXPECT_EQ(days->data(days->index(0, 0)).toString(), QStringLiteral("01.02.2024"));

    // Only the type and meter grids edit in place.
    for (TDBGrid *g : window->grids()) {
        const bool editable = g == grid("DBGridTtip") || g == grid("DBGridTIdent");
        if (g->model()->rowCount() > 0) {
            EXPECT_EQ(bool(g->model()->flags(g->model()->index(0, 0)) & Qt::ItemIsEditable), editable)
                << g->objectName().toStdString();
        }
        EXPECT_TRUE(g->multiSelect()) << g->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, DropsAreAcceptedOnlyFromTheAllowedGrids)
{
    start();
    const QStringList names = {"DBGridTTipSinch", "DBGridTtip", "DBGridTIdent", "DBGridSQL", "DBGridTResult"};
    struct Case {
        const char *target;
        QStringList sources;
    };
    const Case cases[] = {
        {"DBGridTtip", {"DBGridTTipSinch", "DBGridSQL"}},
        {"DBGridTIdent", {"DBGridTTipSinch", "DBGridSQL"}},
        {"DBGridTTipSinch", {"DBGridTtip", "DBGridTIdent"}},
        {"DBGridTResult", {}},
        {"DBGridSQL", {}},
    };
    // Each target is checked against all five grids as sources, so any pair not listed must be
    // refused. Every grid except DBGridTResult may start a drag.
    for (const Case &c : cases)
        for (const QString &source : names)
            EXPECT_EQ(grid(c.target)->acceptsDropFrom(window->grid(source)), c.sources.contains(source))
                << c.target << " from " << source.toStdString();
    for (const QString &n : names)
        EXPECT_EQ(window->grid(n)->isDragSource(), n != QLatin1String("DBGridTResult")) << n.toStdString();
}

TEST_F(MainWindowTest, MeterTitleClicksSortWithinType)
{
    start();
    TDBGrid *meters = grid("DBGridTIdent");
    DataView &view = dm->ADOIdent;
    // Reads PNumber in the view's current row order, so the list follows each sort.
    const auto numbers = [&] {
        QStringList list;
        for (int r = 0; r < view.recordCount(); ++r)
            list << view.value(r, view.fieldIndex(u"PNumber")).toString();
        return list;
    };
    QStringList ascending = numbers();
    std::sort(ascending.begin(), ascending.end());
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    const struct {
        const char *clause;
        Qt::SortOrder marker;
        QStringList order;
    } clicks[] = {{"PSecindex ASC, PNumber ASC", Qt::AscendingOrder, ascending},
                  {"PSecindex ASC, PNumber DESC", Qt::DescendingOrder, descending},
                  {"PSecindex ASC, PNumber ASC", Qt::AscendingOrder, ascending}};
    // Each click on column 0 flips the direction of PNumber while PSecindex ASC stays first, so
    // the third click is ascending again. The grid's first cell shows the first number of the
    // order.
    for (const auto &click : clicks) {
        emit meters->horizontalHeader()->sectionClicked(0);
        EXPECT_EQ(view.sort(), QLatin1String(click.clause));
        EXPECT_EQ(meters->gridModel()->sortMarker(0), click.marker);
        EXPECT_EQ(numbers(), click.order);
        EXPECT_EQ(meters->model()->data(meters->model()->index(0, 0)).toString(), click.order.first());
    }
    // Another column decides alone; the first keeps its marker.
    emit meters->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(view.sort(), QStringLiteral("PSecindex ASC, PAddress ASC"));
    EXPECT_TRUE(meters->gridModel()->hasSortMarker(0));

    // The type and buffer grids sort by the clicked column alone. A click on the results grid
    // leaves its sort empty.
    emit grid("DBGridTtip")->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(dm->ADOTip.sort(), QStringLiteral("PTipCH ASC"));
    emit grid("DBGridTTipSinch")->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(dm->ADOSinhro.sort(), QStringLiteral("PNumber ASC"));
    // Results are not sorted by title clicks.
    emit grid("DBGridTResult")->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(dm->ADOResult.sort(), QString());
}

TEST_F(MainWindowTest, TypeNameLabelFollowsTheCurrentType)
{
    start();
    EXPECT_EQ(window->typeNameLabel()->text(), QStringLiteral("СЕ301"));
    // The label follows ADOTip's current row whether the view or the grid moves it.
    dm->ADOTip.next();
    EXPECT_EQ(window->typeNameLabel()->text(), QStringLiteral("Мерк.230"));
    grid("DBGridTtip")->setCurrentIndex(grid("DBGridTtip")->model()->index(2, 0));
    EXPECT_EQ(dm->ADOTip.currentRow(), 2);
    EXPECT_EQ(window->typeNameLabel()->text(), QStringLiteral("СЭТ-4ТМ"));
}

TEST_F(MainWindowTest, RefusedEditKeepsTheUsersValue)
{
    start();
    showWindow();
    TDBGrid *types = grid("DBGridTtip");
    window->enterGrid(types);
    GridModel *model = types->gridModel();
    // The delegate's commit path is driven directly with a separate QLineEdit, so its checks run
    // without opening an editor in the grid.
    auto *delegate = qobject_cast<GridDelegate *>(types->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QModelIndex name = model->index(1, 0);
    QLineEdit editor;

    // A name another type has: refused, the view stays in Edit with the typed name.
    editor.setText(QStringLiteral("се301"));
    delegate->setModelData(&editor, model, name);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().last().text, QStringLiteral("Такой тип счетчика уже существует !"));
    EXPECT_TRUE(dm->ADOTip.isEditing());
    EXPECT_EQ(model->data(name).toString(), QStringLiteral("се301"));
    settle();  // the editor opens again with the user's text
    auto *reopened = types->findChild<QLineEdit *>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->text(), QStringLiteral("се301"));
    EXPECT_EQ(reopened->maxLength(), 10);
    // Cancel drops the refused edit, and the model shows the stored name again.
    window->action(QStringLiteral("DataSetCancel1"))->trigger();
    EXPECT_FALSE(dm->ADOTip.isEditing());
    EXPECT_EQ(model->data(name).toString(), QStringLiteral("Мерк.230"));

    // Not a number: said so, nothing stored.
    prompts.clear();
    const QModelIndex unom = model->index(1, 1);
    editor.setText(QStringLiteral("abc"));
    delegate->setModelData(&editor, model, unom);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().last().caption, QStringLiteral("Ошибка"));
    // The view is cancelled before the check, so the value read is the stored 57.7 and not the
    // rejected text.
    dm->ADOTip.cancel();
    EXPECT_EQ(model->data(unom, Qt::EditRole).toDouble(), 57.7);

    // Either decimal mark is taken.
    prompts.clear();
    editor.setText(QStringLiteral("100,5"));
    // "100,5" with a comma is stored as 100.5 and posted straight away, with no prompt.
    delegate->setModelData(&editor, model, unom);
    EXPECT_TRUE(prompts.shown().isEmpty());
    EXPECT_FALSE(dm->ADOTip.isEditing());
    EXPECT_EQ(model->data(unom, Qt::EditRole).toDouble(), 100.5);
}

// ------------------------------------------------------------------ panes and persisted layout

TEST_F(MainWindowTest, HidingTheArchiveAndShowingItAgainRestoresTheBufferWidth)
{
    start();
    showWindow();
    // The buffer pane's parent is the splitter, where size 0 belongs to the buffer and size 1 to
    // the archive. The total is kept so that setSizes gives the buffer exactly 450.
    auto *splitter = qobject_cast<QSplitter *>(window->bufferPane()->parentWidget());
    ASSERT_NE(splitter, nullptr);
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    splitter->setSizes({450, total - 450});
    settle();
    ASSERT_EQ(window->bufferPane()->width(), 450);

    // Hiding the archive widens the buffer. Showing it again restores 450 and keeps the buffer to
    // the left, and the same holds when the buffer pane itself is hidden and shown.
    window->archivePaneBox()->setChecked(false);
    settle();
    EXPECT_FALSE(window->archivePane()->isVisible());
    EXPECT_GT(window->bufferPane()->width(), 450);
    window->archivePaneBox()->setChecked(true);
    settle();
    EXPECT_TRUE(window->archivePane()->isVisible());
    EXPECT_EQ(window->bufferPane()->width(), 450);
    EXPECT_LT(window->bufferPane()->geometry().left(), window->archivePane()->geometry().left());

    window->bufferPaneBox()->setChecked(false);
    settle();
    EXPECT_FALSE(window->bufferPane()->isVisible());
    window->bufferPaneBox()->setChecked(true);
    settle();
    EXPECT_EQ(window->bufferPane()->width(), 450);
}

TEST_F(MainWindowTest, LayoutIsSavedAndRestoredAcrossRuns)
{
    start();
    showWindow();
    auto *splitter = qobject_cast<QSplitter *>(window->bufferPane()->parentWidget());
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    splitter->setSizes({500, total - 500});
    settle();
    // Every persisted item is moved away from its default. Resetting the window writes all of them
    // to settings before they are read back.
    window->action(QStringLiteral("ARealLengthVector"))->setChecked(false);
    window->leftPages()->setCurrentIndex(1);
    window->bufferDetailTabs()->setCurrentIndex(0);
    window->archiveDetailTabs()->setCurrentIndex(0);
    window->toolBarItem(QStringLiteral("Narchive"))->setChecked(false);
    window->toolBarItem(QStringLiteral("NNavigator"))->setChecked(false);
    window->archivePaneBox()->setChecked(false);
    window.reset();

    auto settings = openAppSettings();
    // The keys are dotted widget paths. Each must exist, and the fourth, the buffer pane width,
    // holds 500.
    const QStringList keys = {"ActionManager1.ARealLengthVector.<P>.Checked",
                              "PGlobal.Panel1.PArchiv.<P>.Width",
                              "PGlobal.Panel1.PArchiv.Panel8.PageControl2.<P>.TabIndex",
                              "PGlobal.Panel1.POutData.<P>.Width",
                              "PGlobal.Panel1.POutData.PCData.<P>.TabIndex",
                              "PGlobal.Panel1.POutData.PCData.TSSinhroData.PageControl3.<P>.TabIndex",
                              "PGlobal.PControlArhive.CBControlArhive.<P>.Checked",
                              "PGlobal.PControlOutData.CBControlOutData.<P>.Checked",
                              "PMControlBar.Narchive.<P>.Checked",
                              "PMControlBar.NNavigator.<P>.Checked",
                              "PMControlBar.NoutData.<P>.Checked",
                              "PMControlBar.NTable.<P>.Checked"};
    for (const QString &k : keys)
        EXPECT_TRUE(settings->contains(k)) << k.toStdString();
    EXPECT_EQ(settings->value(keys.at(3)).toInt(), 500);

    // A new window over the same store reads each value back.
    window = std::make_unique<TFMain>(*dm);
    showWindow();
    EXPECT_FALSE(window->action(QStringLiteral("ARealLengthVector"))->isChecked());
    EXPECT_EQ(window->leftPages()->currentIndex(), 1);
    EXPECT_EQ(window->bufferDetailTabs()->currentIndex(), 0);
    EXPECT_EQ(window->archiveDetailTabs()->currentIndex(), 0);
    EXPECT_FALSE(window->toolBar(QStringLiteral("TBData"))->isVisible());
    EXPECT_FALSE(window->toolBar(QStringLiteral("TBNavigator"))->isVisible());
    EXPECT_TRUE(window->toolBar(QStringLiteral("TBTable"))->isVisible());
    EXPECT_FALSE(window->archivePane()->isVisible());
    // The page restored decides the actions as a page change does.
    window->setActionHandler(QStringLiteral("AImportTable"), [] {});
    EXPECT_TRUE(enabled("AImportTable"));
    // Showing the archive again gives the buffer pane the width it had.
    window->archivePaneBox()->setChecked(true);
    settle();
    EXPECT_EQ(window->bufferPane()->width(), 500);
}

TEST_F(MainWindowTest, DamagedLayoutValuesFallBackToDefaults)
{
    {
        // Written before start: two tab indices outside the valid range and a non-numeric width.
        // The window falls back to page 0, archive tab 1 and a usable buffer width, with no
        // prompt.
        auto s = openAppSettings();
        s->setValue(QStringLiteral("PGlobal.Panel1.POutData.PCData.<P>.TabIndex"), 7);
        s->setValue(QStringLiteral("PGlobal.Panel1.POutData.<P>.Width"), QStringLiteral("wide"));
        s->setValue(QStringLiteral("PGlobal.Panel1.PArchiv.Panel8.PageControl2.<P>.TabIndex"), -3);
    }
    start(false);
    showWindow();
    EXPECT_EQ(window->leftPages()->currentIndex(), 0);
    EXPECT_EQ(window->archiveDetailTabs()->currentIndex(), 1);
    EXPECT_GT(window->bufferPane()->width(), 100);
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(MainWindowTest, BufferCountIsUpdatedOnRequest)
{
    start(false);
    // The label is set when the window is made, and it changes only when updateBufferCount is
    // called after the fill.
    EXPECT_EQ(window->bufferCountLabel()->text(), QStringLiteral("Количество счетчиков - 0 "));
    ASSERT_TRUE(fillSampleData(*dm));
    window->updateBufferCount();
    EXPECT_EQ(window->bufferCountLabel()->text(), QStringLiteral("Количество счетчиков - 5 "));
}

}  // namespace
