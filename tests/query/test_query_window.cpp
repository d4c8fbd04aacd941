// The builder window behind ASelectDate, driven as the user would: the archive query
// into the external-data grid with its titles and code lists, the choices it refuses
// while staying open, Cancel, and the buffer selection with its question.
#include "BuilderFixture.h"
#include "FeatureFixture.h"
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "lang/Messages.h"
#include "query/MeterTree.h"
#include "query/QueryBuilder.h"
#include "query/ui/USQLshape.h"
#include "store/DataView.h"
#include "store/DisplayFormat.h"
#include "store/TDM.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/QueryController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The builder on its controller; the checks of what the main window itself shows after
// a query (the export action's wish, the buffer's count) open the window over the same store.
class QueryWindowTest : public BuilderFixture {
protected:
    // Reads the state from the main window when a test has opened it, otherwise from the workspace
    // the controller works on. Each test therefore checks whichever of the two received the query.
    ExtDataState extDataState() const { return mainWindow ? mainWindow->extDataState() : workspace->extDataState; }
    // Uses the same choice as extDataState, so titles and cells are read from the grid that
    // actually shows the result.
    TDBGrid *gridSQL() const
    {
        return mainWindow ? mainWindow->grid(GridId::External) : workspace->grid(GridId::External);
    }

    // Counts the checked items over field lists 0 to 2. Each comparison adds 1 when the item is
    // checked and 0 when it is not.
    static int tickedFields(TFSQLShape &shape)
    {
        int n = 0;
        for (int l = 0; l < 3; ++l)
            for (int r = 0; r < shape.fieldList(l)->count(); ++r)
                n += shape.fieldList(l)->item(r)->checkState() == Qt::Checked;
        return n;
    }

    // Returns the horizontal header texts in column order, i.e. the titles as the user sees them,
    // not the store's column names.
    QStringList titles()
    {
        QAbstractItemModel *model = gridSQL()->model();
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->headerData(c, Qt::Horizontal).toString();
        return texts;
    }

    // Returns the cell's display text, so formatting and code-to-word mapping done by the grid
    // model are included.
    QString cell(int row, int column)
    {
        QAbstractItemModel *model = gridSQL()->model();
        return model->index(row, column).data().toString();
    }

    // Another name for the fixture's scripted prompts, so the tests read as the user seeing
    // messages and answering them.
    ScriptedPrompts &user = prompts;
};

// The order matters: the archive test expects exactly this order in the select part and in the
// titles.
const QStringList kFields = {QStringLiteral("TIdent.PNumber"), QStringLiteral("TResult.PU"),
                             QStringLiteral("TResult.PIndication"), QStringLiteral("TResult.PPowerType")};

}  // namespace

TEST_F(QueryWindowTest, ArchiveQueryFillsTheExternalGridWithTitlesFormatsAndCodes)
{
    openMainWindow();  // the export action's wish is checked
    useBuilder(1, [](TFSQLShape &shape) {
        // In mode 1 the first page is shown; the buffer-selection test expects it hidden in mode
        // 0.
        EXPECT_TRUE(shape.pages()->isTabVisible(0));
        tick(shape, kFields);
        shape.executeAction()->trigger();
        // A successful run closes the window. A refused choice keeps it open, as the refusal test
        // checks.
        EXPECT_FALSE(shape.isVisible());
    });
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(extDataState(), ExtDataState::QueryResult);
    EXPECT_TRUE(mainWindow->actionWanted(QStringLiteral("AExportTable")));
    // The halves are compared character for character, including the two spaces after Select and
    // the space that leads the From part.
    EXPECT_EQ(query().SQLQuery().selectPart,
              QStringLiteral("Select  TIdent.PNumber, TResult.PU, TResult.PIndication, TResult.PPowerType"));
    EXPECT_EQ(query().SQLQuery().fromPart,
              QStringLiteral(" From (TIdent INNER JOIN TResult ON TIdent.PIndex = TResult.PSecIndex)"));

    DataView &result = dm->ADODataSetSQL;
    ASSERT_EQ(result.recordCount(), 24 * 3);
    // The store names the reading column as its table declares it.
    EXPECT_EQ(result.columnName(2), QStringLiteral("PINDICATION"));
    EXPECT_EQ(titles(), QStringList({"Номер", "Uср, В", "Пок. счет. прям", "Вид мощ"}));
    for (int row : {0, 1}) {
        // The grid formats the voltage with "#.#" through DisplayFormat, so the cell must equal
        // that format applied to the stored value.
        EXPECT_EQ(cell(row, 1), DisplayFormat::number(result.value(row, 1).toDouble(), QStringLiteral("#.#")));
        // Power type code 0 shows one word and any other code the other. The grid replaces the
        // stored code with text.
        EXPECT_EQ(cell(row, 3),
                  result.value(row, 3).toInt() == 0 ? QStringLiteral("Активная") : QStringLiteral("Реактивная"));
    }

    // After the language setting changes, relabelling alone retitles the columns without running
    // the query again; in the voltage title only the unit changes.
    openAppSettings()->setValue(QStringLiteral("Lang"), QStringLiteral("English"));
    query().relabelQueryColumns();
    EXPECT_EQ(titles(), QStringList({"Number", "Uср, V", "Meter readings direct", "Power type"}));
}

TEST_F(QueryWindowTest, CancelKeepsGridAndHalvesAndTheNextUseKeepsConditionsNotTicks)
{
    useBuilder(1, [](TFSQLShape &shape) {
        tick(shape, kFields);
        QueryConditions c = shape.conditions();
        c.byError = true;
        c.errorMode = ErrorMode::Above;
        c.error1 = QStringLiteral("0,1");
        shape.setConditions(c);
        shape.execute();
    });
    const QueryHalves before = query().SQLQuery();
    const int rows = dm->ADODataSetSQL.recordCount();
    ASSERT_GT(rows, 0);
    EXPECT_EQ(before.parameters, QVariantList{QVariant(0.1)});

    useBuilder(1, [](TFSQLShape &shape) {
        // Field ticks and meter ticks start empty on each use, while the conditions below are
        // restored from the last run.
        EXPECT_EQ(tickedFields(shape), 0);
        EXPECT_TRUE(shape.tree()->tickedMeters().empty());
        const QueryConditions c = shape.conditions();
        EXPECT_TRUE(c.byError);
        EXPECT_EQ(c.errorMode, ErrorMode::Above);
        EXPECT_EQ(c.error1, QStringLiteral("0,1"));
        tick(shape, {QStringLiteral("TTip.PTipCH")});
        // A new tick followed by Cancel must leave the last query's halves, rows, state and titles
        // untouched.
        shape.reject();
    });
    EXPECT_EQ(query().SQLQuery().selectPart, before.selectPart);
    EXPECT_EQ(query().SQLQuery().fromPart, before.fromPart);
    EXPECT_EQ(dm->ADODataSetSQL.recordCount(), rows);
    EXPECT_EQ(extDataState(), ExtDataState::QueryResult);
    EXPECT_EQ(titles().at(2), QStringLiteral("Пок. счет. прям"));
}

TEST_F(QueryWindowTest, ChoicesThatCannotRunAreToldAndTheWindowStaysOpen)
{
    struct Case {
        const char *what;
        QStringList fields;
        QString lower, upper;
        QString message;
    } cases[] = {
        {"no field ticked, conditions page in front", {}, "0", "1", msg(Msg::NoFieldTicked)},
        {"error range from 5 to 2", {"TTip.PTipCH"}, "5", "2", "Нижняя граница погрешности больше верхней."},
        {"empty bound", {"TTip.PTipCH"}, "", "2", "Не задано значение погрешности."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        user.clear();
        useBuilder(1, [&c](TFSQLShape &shape) {
            // Page 1, the conditions page, is brought to the front first, so a refusal is checked
            // with the fields page hidden.
            shape.pages()->setCurrentIndex(1);
            tick(shape, c.fields);
            QueryConditions conditions = shape.conditions();
            conditions.byError = true;
            conditions.errorMode = ErrorMode::Between;
            conditions.error1 = c.lower;
            conditions.error2 = c.upper;
            shape.setConditions(conditions);
            shape.execute();
            EXPECT_TRUE(shape.isVisible());
        });
        // Each refused choice produces exactly one message, captioned as the query's, and nothing
        // is run: the data set stays inactive and the state stays Empty.
        ASSERT_EQ(user.shown().size(), 1);
        EXPECT_EQ(user.shown().at(0).text, c.message);
        EXPECT_EQ(user.shown().at(0).caption, QStringLiteral("Запрос"));
        EXPECT_FALSE(dm->ADODataSetSQL.isActive());
        EXPECT_EQ(extDataState(), ExtDataState::Empty);
    }
}

TEST_F(QueryWindowTest, BufferSelectionAsksBeforeItDropsMeasurementsThenReplacesTheBuffer)
{
    openMainWindow();  // its count of buffer meters is checked
    // Turns on only the meter condition and ticks every meter in the tree, 24 in all. The buffer
    // selection runs without any field ticked.
    const auto selectEverything = [](TFSQLShape &shape) {
        EXPECT_FALSE(shape.pages()->isTabVisible(0));
        QueryConditions c = shape.conditions();
        c.byMeters = true;
        c.byError = false;
        c.byDate = false;
        shape.setConditions(c);
        shape.selectAllAction()->trigger();
        EXPECT_EQ(shape.tree()->tickedMeters().size(), 24u);
        shape.execute();  // no field needed here
    };
    // Answering No to the question about dropping measurements leaves the buffer with its 5 rows.
    user.answer(PromptButton::No);
    useBuilder(0, selectEverything);
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().at(0).text, msg(Msg::ClearExternalQuestion));
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 5);

    user.clear();
    // Answering Yes replaces the buffer with the 24 selected meters and empties the result table;
    // the main window's count label follows.
    user.answer(PromptButton::Yes);
    useBuilder(0, selectEverything);
    EXPECT_EQ(user.shown().size(), 1);
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 24);
    EXPECT_TRUE(dm->ADOSinhroResult.isEmpty());
    EXPECT_TRUE(mainWindow->bufferCountLabel()->text().contains(QStringLiteral("24")));

    // Only meters in the buffer now: replaced without a question.
    user.clear();
    // The buffer now holds meters but no measurements, so nothing can be lost and no question is
    // asked.
    useBuilder(0, selectEverything);
    EXPECT_TRUE(user.shown().isEmpty());
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 24);
}

TEST_F(QueryWindowTest, DropDownsIgnoreKeysAndNumberFieldsKeepTheirRange)
{
    // The window is built directly, without the controller, to check widget behaviour alone.
    TFSQLShape shape;
    QueryConditions c = shape.conditions();
    c.byError = true;
    c.errorMode = ErrorMode::Extreme;
    shape.setConditions(c);
    shape.show();
    auto *extreme = shape.findChild<QComboBox *>(QStringLiteral("CBResultCondition"));
    ASSERT_TRUE(extreme && extreme->isEnabled());
    // Up, Home and a letter key all leave the drop-down at index 1, where the conditions set it.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Home, Qt::Key_M})
        QTest::keyClick(extreme, key);
    EXPECT_EQ(extreme->currentIndex(), 1);

    c.errorMode = ErrorMode::Between;
    c.error1 = QStringLiteral("2,5");
    c.error2 = QStringLiteral("1");
    shape.setConditions(c);
    auto *upper = shape.findChild<QLineEdit *>(QStringLiteral("NEResultTo"));
    ASSERT_TRUE(upper);
    // The upper bound starts from the lower one when it gains the focus.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(upper, &focus);
    EXPECT_EQ(upper->text(), QStringLiteral("2,5"));
    upper->clear();
    // Typing "1500" leaves "150": the field refuses a character that would take the value out of
    // its range.
    QTest::keyClicks(upper, QStringLiteral("1500"));
    EXPECT_EQ(upper->text(), QStringLiteral("150"));
    upper->clear();
    // The sign and a decimal point are accepted, but the trailing letter is refused, leaving
    // "-7.5".
    QTest::keyClicks(upper, QStringLiteral("-7.5x"));
    EXPECT_EQ(upper->text(), QStringLiteral("-7.5"));
}
