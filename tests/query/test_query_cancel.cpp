// Stopping the builder's long work: the tree's reading, the archive query and the buffer
// selection each show a window with Cancel once they have run half a second (a clock the
// test moves), and a Cancel leaves the tree, the grid and the buffer as they were, says
// nothing, and leaves no progress handler behind. Real failures are still told.
#include "BuilderFixture.h"
#include "FeatureFixture.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "lang/Messages.h"
#include "query/MeterTree.h"
#include "query/QueryBuilder.h"
#include "query/ui/USQLshape.h"
#include "store/Connection.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "widgets/QueryProgress.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/controllers/QueryController.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Plays the user at the windows that show while a command runs: the progress window
// (Cancel clicked on it when wanted) and the builder (counted, closed at once).
class WindowWatch : public QObject {
public:
    WindowWatch() { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }

    bool cancel = false;
    bool closeBuilder = false;
    std::function<void()> beforeCancel;  // runs just before Cancel is clicked
    int progressShown = 0;
    int builderShown = 0;
    QStringList progressTexts;  // caption, label, button of the last progress window

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (object->objectName() == QLatin1String("FQueryProgress")) {
            auto *window = static_cast<QWidget *>(object);
            auto *button = window->findChild<QPushButton *>();
            ++progressShown;
            progressTexts = {window->windowTitle(), window->findChild<QLabel *>()->text(), button->text()};
            if (cancel)
                QMetaObject::invokeMethod(
                    button,
                    [this, button] {
                        if (beforeCancel)
                            beforeCancel();
                        button->click();
                    },
                    Qt::QueuedConnection);
        } else if (object->objectName() == QLatin1String("FSQLShape")) {
            ++builderShown;
            if (closeBuilder)
                QMetaObject::invokeMethod(static_cast<QDialog *>(object), &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }
};

// Counts to `n` in SQL, a statement of some 10 steps per number; -1 when it was stopped.
qint64 countTo(Connection &connection, int n)
{
    QString error;
    auto statement = connection.prepare(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "SELECT count(*) FROM n")
            .arg(n),
        &error);
    try {
        return statement && statement->executeStep() ? statement->getColumn(0).getInt64() : -1;
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "interrupted");
        return -1;
    }
}

// The sample archive with 30,000 more meters of its first type and 30,000 more results
// of its first meter: every command of the builder then runs long enough to be polled.
class QueryCancelTest : public BuilderFixture {
protected:
    static constexpr int kMore = 30000;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO TIdent (PSecIndex, PNumber) SELECT (SELECT min(PIndex) FROM TTip), "
                            "printf('N%05d', i) FROM n")
                 .arg(kMore));
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO TResult (PSecIndex, PMistakeMeasure, PDateMeasure) "
                            "SELECT (SELECT min(PIndex) FROM TIdent), i * 0.001, '2024-05-01 00:00:00' FROM n")
                 .arg(kMore));
        controller->setProgressClock([this] { return now += step; });
    }

    void exec(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(dm->connection().exec(sql, &error)) << error.toStdString();
    }

    qint64 count(const QString &sql)
    {
        QString error;
        auto statement = dm->connection().prepare(sql, &error);
        return statement && statement->executeStep() ? statement->getColumn(0).getInt64() : -1;
    }

    // Every row of the buffer's four tables, as text.
    QStringList bufferRows()
    {
        QStringList rows;
        for (const char *table : {"TSTip", "TSResult", "TSProfile", "TSDataProfile"}) {
            QString error;
            auto statement =
                dm->connection().prepare(QStringLiteral("SELECT * FROM %1 ORDER BY PIndex").arg(table), &error);
            EXPECT_TRUE(statement) << error.toStdString();
            while (statement && statement->executeStep()) {
                QStringList values{QLatin1String(table)};
                for (int c = 0; c < statement->getColumnCount(); ++c)
                    values << columnValue(statement->getColumn(c)).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    // The archive query of `fields`; the clock moves `stepMs` at each poll of it.
    void runQuery(const QStringList &fields, qint64 stepMs)
    {
        useBuilder(1, [this, fields, stepMs](TFSQLShape &shape) {
            tick(shape, fields);
            step = stepMs;
            shape.execute();
        });
        step = 0;
    }

    // What the external-data grid shows.
    QStringList gridShows()
    {
        QAbstractItemModel *model = workspace->grid(GridId::External)->model();
        QStringList shown{QString::number(model->rowCount())};
        for (int c = 0; c < model->columnCount(); ++c)
            shown << model->headerData(c, Qt::Horizontal).toString();
        for (int row : {0, model->rowCount() - 1})
            for (int c = 0; c < model->columnCount(); ++c)
                shown << model->index(row, c).data().toString();
        return shown;
    }

    qint64 tempTables()
    {
        return count(QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE type = 'table'"));
    }

    qint64 now = 0;
    qint64 step = 0;  // how far the clock moves at each poll; 0 while the builder is being filled
    WindowWatch watch;
};

class ProgressHookTest : public FeatureFixture {};

const QStringList kTypes = {QStringLiteral("TTip.PTipCH")};
const QStringList kResults = {QStringLiteral("TIdent.PNumber"), QStringLiteral("TResult.PMistakeMeasure")};

}  // namespace

TEST_F(ProgressHookTest, StopsWhenAskedOnlyWhileItLivesNestsAndSparesUnstoppableWork)
{
    Connection &connection = dm->connection();
    const int n = 100000;

    int polls = 0;
    {
        ProgressHook hook(
            connection, [&] { return ++polls == 3; }, 1000);
        EXPECT_EQ(countTo(connection, n), -1) << "the statement was not stopped";
        EXPECT_TRUE(hook.stopped());
        EXPECT_EQ(polls, 3);
        // Stopped once, stopped for good: the next statement stops without asking again.
        EXPECT_EQ(countTo(connection, n), -1);
        EXPECT_EQ(polls, 3);
        // Unless it is past its point of no return.
        const UnstoppableWork finish(connection);
        EXPECT_EQ(countTo(connection, n), n);
    }
    EXPECT_EQ(countTo(connection, n), n) << "the handler outlived its hook";

    int outerPolls = 0, innerPolls = 0, nestedResult = 0;
    {
        ProgressHook outer(connection, [&] {
            // A statement the poll itself runs (a repaint) is neither polled nor stopped.
            if (++outerPolls == 1)
                nestedResult = int(countTo(connection, n));
            return false;
        });
        {
            ProgressHook inner(connection, [&] { return ++innerPolls > 0; });
            EXPECT_EQ(countTo(connection, n), -1);
        }
        EXPECT_EQ(outerPolls, 0);
        EXPECT_EQ(countTo(connection, n), n) << "the outer hook did not come back";
        EXPECT_GT(outerPolls, 0);
        EXPECT_EQ(innerPolls, 1);
        EXPECT_FALSE(outer.stopped());
    }
    EXPECT_EQ(nestedResult, n);
}

TEST_F(QueryCancelTest, CancelledArchiveQueryKeepsTheGridAndItsStatementAndTheNextOneRuns)
{
    // Quicker than half a second: polled, but no window.
    runQuery(kTypes, 1);
    ASSERT_EQ(workspace->extDataState, ExtDataState::QueryResult);
    EXPECT_EQ(watch.progressShown, 0);
    const QStringList shown = gridShows();
    const QueryHalves halves = controller->SQLQuery();
    const QString sql = dm->ADODataSetSQL.sql();
    const qint64 temps = tempTables();
    ASSERT_EQ(shown.first(), QStringLiteral("4"));

    watch.cancel = true;
    runQuery(kResults, 100);
    EXPECT_EQ(watch.progressShown, 1);
    EXPECT_EQ(watch.progressTexts, QStringList({"Запрос", "Выполняется запрос…", "Отмена"}));
    EXPECT_TRUE(prompts.shown().isEmpty()) << prompts.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gridShows(), shown);
    EXPECT_EQ(dm->ADODataSetSQL.sql(), sql);
    EXPECT_EQ(controller->SQLQuery().selectPart, halves.selectPart);
    EXPECT_EQ(controller->SQLQuery().fromPart, halves.fromPart);
    EXPECT_EQ(workspace->extDataState, ExtDataState::QueryResult);
    EXPECT_EQ(tempTables(), temps) << "the unfinished rows were left behind";
    EXPECT_EQ(countTo(dm->connection(), 100000), 100000) << "the handler outlived the query";

    watch.cancel = false;
    runQuery(kResults, 0);
    EXPECT_TRUE(prompts.shown().isEmpty());
    EXPECT_EQ(dm->ADODataSetSQL.recordCount(), count(QStringLiteral("SELECT count(*) FROM TResult")));
    EXPECT_TRUE(controller->SQLQuery().selectPart.contains(QLatin1String("PMistakeMeasure")));
    EXPECT_EQ(tempTables(), temps);
}

TEST_F(QueryCancelTest, CancelledTreeReadingOpensNoBuilderAndKeepsTheTree)
{
    useBuilder(1, [](TFSQLShape &) {});
    const int meters = controller->FSQLShape()->tree()->meterCount();
    ASSERT_EQ(meters, count(QStringLiteral("SELECT count(*) FROM TIdent")));
    exec(QStringLiteral("INSERT INTO TIdent (PSecIndex, PNumber) SELECT min(PIndex), 'NEW' FROM TTip"));
    const int builderShown = watch.builderShown;

    watch.cancel = watch.closeBuilder = true;
    step = 100;
    trigger(ActionId::SelectDate);
    step = 0;
    EXPECT_EQ(watch.progressShown, 1);
    EXPECT_EQ(watch.builderShown, builderShown) << "the builder opened after a cancel";
    EXPECT_TRUE(prompts.shown().isEmpty()) << prompts.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(controller->FSQLShape()->tree()->meterCount(), meters);

    watch.cancel = watch.closeBuilder = false;
    useBuilder(1, [](TFSQLShape &) {});
    EXPECT_EQ(controller->FSQLShape()->tree()->meterCount(), meters + 1);
    EXPECT_EQ(watch.progressShown, 1);
}

TEST_F(QueryCancelTest, CancelledBufferSelectionLeavesTheBufferAsItWas)
{
    const QStringList before = bufferRows();
    const int shownMeters = dm->ADOSinhro.recordCount();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_GT(count(QStringLiteral("SELECT count(*) FROM TSResult")), 0);
    qint64 resultsWhenCancelled = -1;
    watch.beforeCancel = [&] { resultsWhenCancelled = count(QStringLiteral("SELECT count(*) FROM TSResult")); };
    const auto selectEverything = [this](TFSQLShape &shape) {
        QueryConditions c = shape.conditions();
        c.byMeters = c.byDate = c.byError = false;
        shape.setConditions(c);
        step = 10;  // the window shows some 200,000 steps in: in the middle of the copy
        shape.execute();
    };

    watch.cancel = true;
    prompts.answer(PromptButton::Yes);  // the buffer holds measurements: replace it anyway
    useBuilder(0, selectEverything);
    step = 0;
    EXPECT_EQ(watch.progressShown, 1);
    EXPECT_EQ(resultsWhenCancelled, 0) << "stopped before the buffer was emptied: the rollback went untried";
    ASSERT_EQ(prompts.shown().size(), 1) << prompts.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(prompts.shown().at(0).text, msg(Msg::ClearExternalQuestion));
    EXPECT_EQ(bufferRows(), before);
    EXPECT_TRUE(dm->ADOSinhro.isActive());
    EXPECT_EQ(dm->ADOSinhro.recordCount(), shownMeters);
    EXPECT_EQ(workspace->bufferCountUpdates, 1);

    watch.cancel = false;
    prompts.clear();
    prompts.answer(PromptButton::Yes);
    useBuilder(0, selectEverything);
    EXPECT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(dm->ADOSinhro.recordCount(), count(QStringLiteral("SELECT count(*) FROM TIdent")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM TSResult")), 0);
}

TEST_F(QueryCancelTest, RealFailureWhileTheWindowIsShownIsStillTold)
{
    // A temporary view of the same name stands in for the archive table and fails far
    // into the statement, after the window has shown.
    const QString failing = QStringLiteral("CASE WHEN PIndex > (SELECT max(PIndex) - 100 FROM main.%1) "
                                           "THEN json_extract('not json', '$') ELSE %2 END AS %2");
    struct Case {
        const char *what;
        QString view;
        std::function<void()> run;
    } cases[] = {
        {"tree",
         QStringLiteral("CREATE TEMP VIEW TIdent AS SELECT PIndex, PSecIndex, %1 FROM main.TIdent")
             .arg(failing.arg(QStringLiteral("TIdent"), QStringLiteral("PNumber"))),
         [this] {
             step = 100;
             watch.closeBuilder = true;
             trigger(ActionId::SelectDate);
             watch.closeBuilder = false;
         }},
        {"archive query",
         QStringLiteral("CREATE TEMP VIEW TResult AS SELECT PIndex, PSecIndex, %1 FROM main.TResult")
             .arg(failing.arg(QStringLiteral("TResult"), QStringLiteral("PMistakeMeasure"))),
         [this] { runQuery(kResults, 100); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        watch.progressShown = 0;
        exec(c.view);
        c.run();
        step = 0;
        exec(QStringLiteral("DROP VIEW temp.%1").arg(c.view.section(QLatin1Char(' '), 3, 3)));
        EXPECT_EQ(watch.progressShown, 1);
        ASSERT_EQ(prompts.shown().size(), 1);
        EXPECT_EQ(prompts.shown().at(0).text, msg(Msg::QueryFailed));
        EXPECT_EQ(prompts.shown().at(0).caption, msg(Msg::ErrorCaption));
    }
    EXPECT_EQ(workspace->extDataState, ExtDataState::Empty);
    EXPECT_FALSE(dm->ADODataSetSQL.isActive());

    // The buffer selection: the view goes in once the tree has been read.
    prompts.clear();
    watch.progressShown = 0;
    const QStringList before = bufferRows();
    prompts.answer(PromptButton::Yes);
    useBuilder(0, [&](TFSQLShape &shape) {
        exec(QStringLiteral("CREATE TEMP VIEW TIdent AS SELECT PIndex, PSecIndex, PAddress, %1 FROM main.TIdent")
                 .arg(failing.arg(QStringLiteral("TIdent"), QStringLiteral("PNumber"))));
        step = 100;
        shape.execute();
    });
    step = 0;
    exec(QStringLiteral("DROP VIEW temp.TIdent"));
    EXPECT_EQ(watch.progressShown, 1);
    ASSERT_EQ(prompts.shown().size(), 2) << prompts.shownTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(prompts.shown().at(1).text, msg(Msg::QueryFailed));
    EXPECT_EQ(bufferRows(), before);
}

TEST_F(QueryCancelTest, WindowSpeaksEnglishFromTheShippedLanguageFile)
{
    ASSERT_TRUE(QFile::copy(sourceDataDir() + QStringLiteral("/Eng.lng"), work.file(QStringLiteral("Eng.lng"))));
    const QByteArray shipped = readTestFile(work.file(QStringLiteral("Eng.lng")));
    openAppSettings()->setValue(QStringLiteral("Lang"), QStringLiteral("English"));
    watch.cancel = true;
    runQuery(kResults, 100);
    EXPECT_EQ(watch.progressTexts, QStringList({"Query", "Running the query…", "Cancel"}));
    EXPECT_EQ(readTestFile(work.file(QStringLiteral("Eng.lng"))), shipped) << "a key of the window is missing";
}
