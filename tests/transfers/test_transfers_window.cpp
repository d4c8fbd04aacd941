// The transfers, the meter dialogs, insert and delete on their controller,
// offscreen, against a store file (and the emulated instrument for the read).
#include "EmulatorProcess.h"
#include "FeatureFixture.h"
#include "RecordTexts.h"
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "StoreRows.h"
#include "TestEnvironment.h"
#include "device/ui/UFrame.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "store/Transfers.h"
#include "store/ui/UCopy.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/UNewIdent.h"
#include "workspace/ui/UNewTip.h"
#include "workspace/ui/controllers/Controllers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Row = QVariantMap;

// Every query in the file goes through this forwarder to storeRows; each row maps a column name to
// its value.
std::vector<Row> rows(const QString &dbPath, const QString &sql)
{
    return storeRows(dbPath, sql);
}

// The row without its keys (and the picture, which stays in the buffer).
Row payload(Row row)
{
    // Drops the row's own key, its parent key and the picture, so an archive row and the buffer
    // row it came from compare equal field by field even though their keys differ. The row is
    // taken by value, so the caller's copy keeps its keys.
    for (const char *key : {"PIndex", "PSecIndex", "PDiagramm"})
        row.remove(QLatin1String(key));
    return row;
}

// The transfers on their controller over the stand-in window. The tests of the main
// window's own part (its drops between grids, its closing, the copy action it enables,
// its count of buffer meters) open the window over the same store and drive its controller.
class TransfersWindow : public ControllerFixture<TransfersController> {
protected:
    // With the main window open, its own controller is the one wired to the grids and actions, so
    // tests that open the window must go through this to reach it. Otherwise the fixture's
    // controller is used.
    TransfersController &transfers() { return mainWindow ? mainWindow->transfers() : *controller; }
    // Looks up an action by object name among the actions in use, which insert and delete are
    // triggered through.
    QAction *action(const char *name) { return actionsInUse().action(QLatin1String(name)); }
    // What entering the grid does.
    void enter(TDBGrid *g)
    {
        // Insert and delete act on the grid that was entered last. The main window records this
        // through enterGrid; without the window, the workspace's current grid is set directly.
        if (mainWindow)
            mainWindow->enterGrid(g);
        else
            workspace->current = g;
    }
    // Each query opens this file anew, so it sees what the controller committed rather than what
    // the datasets hold in memory.
    QString dbPath() const { return work.file(QStringLiteral("EnergyDB.mdb")); }
    std::vector<Row> query(const QString &sql) { return rows(dbPath(), sql); }
    qint64 count(const char *table)
    {
        // count(*) always yields exactly one row, so at(0) is safe here. The alias n names the
        // column for the map lookup.
        return query(QStringLiteral("SELECT count(*) AS n FROM %1").arg(table)).at(0).value("n").toLongLong();
    }
    TDBGrid *grid(const char *name)
    {
        // Without the main window, the object name is first mapped to the workspace's grid id.
        return mainWindow ? mainWindow->grid(QLatin1String(name)) : workspace->grid(gridIdOf(QLatin1String(name)));
    }
    void clickRow(TDBGrid *g, int row, Qt::KeyboardModifiers mods)
    {
        // The row is scrolled into sight first, because a row out of sight has no usable rectangle
        // and the click would land on some other row.
        g->scrollTo(g->model()->index(row, 0));
        const QRect cell = g->visualRect(g->model()->index(row, 0));
        // Clicking the viewport at the cell's centre goes through the grid's own mouse handling,
        // so a Control click toggles a mark the way a user's click does.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, cell.center());
    }
    // Runs `fill` once the modal dialog is up; `fill` closes it or leaves it open.
    void whenShown(QDialog *dialog, std::function<void()> fill)
    {
        // A zero timer fires only once the dialog's modal loop is running. Tying it to the dialog
        // drops the timer if the dialog is destroyed. When the action refused to show the dialog,
        // fill does not run.
        QTimer::singleShot(0, dialog, [dialog, fill] {
            if (!dialog->isVisible())
                return;
            fill();
            // Rejecting a dialog that fill left open makes the modal call return, so a refusal
            // check cannot hang the test.
            if (dialog->isVisible())
                dialog->reject();
        });
    }
    // A column fits its widest cell in sight.
    bool fits(TDBGrid *g, const char *field)
    {
        // Columns are found by field name, because their order follows the grid's model. A field
        // the grid does not show yields false.
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            if (g->gridModel()->fieldName(c) != QLatin1String(field))
                continue;
            int widest = 0;
            // Only the first 20 rows are measured, in the grid's own font. For example, cells 40,
            // 75 and 60 pixels wide give 75, so a column 80 wide fits and one 70 wide does not.
            for (int r = 0; r < std::min(g->model()->rowCount(), 20); ++r)
                widest =
                    std::max(widest, g->fontMetrics().horizontalAdvance(g->model()->index(r, c).data().toString()));
            return g->columnWidth(c) >= widest;
        }
        return false;
    }

    // Reads the instrument holding `base` through the main window, answering its question
    // as scripted (Yes unless told). False when the read did not end well.
    bool readInstrument(const QString &base)
    {
        // The emulator reads its base from this file through --base. Truncate keeps an earlier,
        // longer base from leaving its tail behind.
        const QString file = work.file(QStringLiteral("device.base"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(base.toUtf8());
        f.close();
        // On a heavily loaded machine a reply can miss the device's time-out; read again then,
        // from a fresh instrument.
        for (int attempt = 0; attempt < 4; ++attempt) {
            EmulatorProcess emu({QStringLiteral("--base"), file});
            // An empty port means the emulator gave no port to connect to, so a retry would not
            // help.
            if (emu.port.isEmpty())
                return false;
            mainWindow->exchange().AsynComAscii1().setPortName(emu.port);
            // The predicate is never true, so this is only a pause. It grows 0, 1000, 2000, 3000
            // ms over the attempts.
            waitUntil([] { return false; }, 1000 * attempt);  // a busy machine starts processes slowly
            mainWindow->exchange().readDevice();
            // The read has ended either when the frame reports failure, or when the frame is
            // hidden and the main window is enabled again. Sixty seconds without either counts as
            // a failed read.
            if (!waitUntil(
                    [&] {
                        return mainWindow->exchange().FFrame()->failed()
                               || (!mainWindow->exchange().FFrame()->isVisible() && mainWindow->isEnabled());
                    },
                    60000))
                return false;
            // After a failure the frame is closed and pending events are processed, so the next
            // attempt opens a fresh frame.
            if (!mainWindow->exchange().FFrame()->failed())
                return true;
            mainWindow->exchange().FFrame()->close();
            QApplication::processEvents();
        }
        return false;
    }

    // The scripted prompts record each message shown (text, caption, icon) and give the answers
    // queued with answer(). A queued answer is used by the next question only.
    ScriptedPrompts &user = prompts;
};

// The read's question, which empties the exchange buffer.
const QString kReadQuestion =
    QStringLiteral("Внимание все данные панели \"Буфер обмена\" будут удалены. Начать обмен?");

// The read starts from an empty store.
class TransfersFromEmptyStore : public TransfersWindow {
protected:
    // The fixture then opens the store without sample data, so the buffer and archive start empty.
    bool sampleFilled() const override { return false; }
};

// ------------------------------------------------------------------ copy all after a read

TEST_F(TransfersFromEmptyStore, ReadOfTheInstrumentCopiedWholeMatchesTheBufferRowByRow)
{
    // The main window is needed because the read goes through its exchange.
    openMainWindow();
    // The base has a first meter (constant 5000) with two results and two days, holding 48 slices
    // and 1 slice. A second meter of the same type follows, written in other letter case, with
    // constant 6000 and one result. That makes 2 meters, 3 results and 49 slices.
    QString base = meterText("ул. Ленина, 12", "0123456789", "СЭТ-4ТМ", "5000") + "\n" + resultText() + "\n"
                   + resultText({{"U2", "0"}, {"COS", "0.5"}, {"DATE", "7"}}) + "\n" + dayText(30, 0, 0, 0, 13, 3, 24)
                   + "\n";
    // Slice s gets the value 1 + 0.025·s with three decimals, so s = 2 gives "1.050". Its third
    // value cycles through 0.0 to 0.4 as s % 5 runs 0 to 4.
    for (int s = 0; s < 48; ++s)
        base += sliceText(QString::number(1 + s * 0.025, 'f', 3), "0", QString::number(s % 5 * 0.1, 'f', 1)) + "\n";
    base += dayText(std::nullopt, 0, 0, 0, 14, 3, 24) + sliceText("2,5") + "\n";
    // The same type in other letters: one archive type, with this later constant.
    base += meterText("пр. Мира, 7", "77", "сэт-4тм", "6000") + "\n" + resultText({{"U1", "57,7"}}) + "\n";
    const QString file = work.file(QStringLiteral("device.base"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(base.toUtf8());
    }
    // On a heavily loaded machine a reply can miss the device's time-out; read again then,
    // from a fresh instrument.
    for (int attempt = 0; attempt < 4; ++attempt) {
        EmulatorProcess emu({QStringLiteral("--base"), file});
        ASSERT_FALSE(emu.port.isEmpty());
        mainWindow->exchange().AsynComAscii1().setPortName(emu.port);
        waitUntil([] { return false; }, 1000 * attempt);  // a busy machine starts processes slowly
        mainWindow->exchange().readDevice();
        ASSERT_TRUE(waitUntil(
            [&] {
                return mainWindow->exchange().FFrame()->failed()
                       || (!mainWindow->exchange().FFrame()->isVisible() && mainWindow->isEnabled());
            },
            60000));
        if (!mainWindow->exchange().FFrame()->failed())
            break;
        mainWindow->exchange().FFrame()->close();
        QApplication::processEvents();
    }
    // The message joins every prompt shown, so a failed read reports what the user was told.
    ASSERT_FALSE(mainWindow->exchange().FFrame()->failed()) << user.shownTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dm->ADOSinhro.recordCount(), 2);
    EXPECT_TRUE(fits(grid("DBGridTTipSinch"), "PAddress"));
    user.clear();

    // The copy action is checked and triggered with the first left page in front.
    mainWindow->leftPages()->setCurrentIndex(0);
    ASSERT_TRUE(mainWindow->action(QStringLiteral("ACopyDate"))->isEnabled());
    mainWindow->action(QStringLiteral("ACopyDate"))->trigger();
    // A copy into an empty archive shows no message, and its window is not left open.
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    EXPECT_FALSE(mainWindow->transfers().FCopy()->isVisible());
    EXPECT_EQ(mainWindow->transfers().FCopy()->LMeters->text(), QStringLiteral("2"));
    EXPECT_EQ(mainWindow->transfers().FCopy()->LResults->text(), QStringLiteral("52"));  // 3 results, 49 slices

    // One type row serves both meters, because their type names differ only in letter case. It
    // holds 6000, the later meter's constant.
    const std::vector<Row> types = query(QStringLiteral("SELECT * FROM TTip"));
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].value("PTipCH"), QStringLiteral("СЭТ-4ТМ"));
    EXPECT_EQ(types[0].value("PReductRate").toDouble(), 6000.0);
    const std::vector<Row> buffer = query(QStringLiteral("SELECT * FROM TSTip ORDER BY PIndex"));
    const std::vector<Row> meters = query(QStringLiteral("SELECT * FROM TIdent ORDER BY PIndex"));
    ASSERT_EQ(meters.size(), buffer.size());
    // Buffer and archive meters are paired by their PIndex order. Each pair's results, days and
    // slices are then fetched by parent key and compared without their keys.
    for (std::size_t m = 0; m < buffer.size(); ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(meters[m].value("PSecIndex"), types[0].value("PIndex"));
        EXPECT_EQ(meters[m].value("PNumber"), buffer[m].value("PNumber"));
        EXPECT_EQ(meters[m].value("PAddress"), buffer[m].value("PAddress"));
        // Children of a parent in the given table, in insertion order.
        const auto under = [&](const char *table, const Row &parent) {
            return query(QStringLiteral("SELECT * FROM %1 WHERE PSecIndex = %2 ORDER BY PIndex")
                             .arg(table)
                             .arg(parent.value("PIndex").toLongLong()));
        };
        const std::vector<Row> archived = under("TResult", meters[m]), read = under("TSResult", buffer[m]);
        ASSERT_EQ(archived.size(), read.size());
        for (std::size_t r = 0; r < read.size(); ++r)
            EXPECT_EQ(payload(archived[r]), payload(read[r])) << "result " << r;
        const std::vector<Row> days = under("TDataProfile", meters[m]), readDays = under("TSDataProfile", buffer[m]);
        ASSERT_EQ(days.size(), readDays.size());
        for (std::size_t d = 0; d < days.size(); ++d) {
            EXPECT_EQ(payload(days[d]), payload(readDays[d]));
            const std::vector<Row> slices = under("TProfile", days[d]), readSlices = under("TSProfile", readDays[d]);
            ASSERT_EQ(slices.size(), readSlices.size());
            for (std::size_t s = 0; s < slices.size(); ++s)
                EXPECT_EQ(payload(slices[s]), payload(readSlices[s])) << "slice " << s;
        }
    }
    // After the copy, the archive grids' columns also fit their widest visible cell.
    EXPECT_TRUE(fits(grid("DBGridTtip"), "PTipCH"));
    EXPECT_TRUE(fits(grid("DBGridTIdent"), "PAddress"));
}

TEST_F(TransfersFromEmptyStore, ReadCopyReadAgainCopyAgainFilesEveryRowOnceAndTheQuestionsNameWhatWouldBeLost)
{
    openMainWindow();
    // This base gives 2 meters, 3 results (two on the first meter), 1 day and 48 slices, the
    // counts expected after the first copy.
    QString base = meterText("ул. Ленина, 12", "0123456789", "СЭТ-4ТМ", "5000") + "\n" + resultText() + "\n"
                   + resultText({{"U2", "0"}, {"DATE", "7"}}) + "\n" + dayText(30, 0, 0, 0, 13, 3, 24) + "\n";
    for (int s = 0; s < 48; ++s)
        base += sliceText(QString::number(1 + s * 0.025, 'f', 3)) + "\n";
    base += meterText("пр. Мира, 7", "77", "сэт-4тм", "6000") + "\n" + resultText({{"U1", "57,7"}}) + "\n";
    // Archive counts as a vector, so a whole copy can be compared against the state after another
    // copy.
    const auto archived = [&] {
        return std::vector<qint64>{count("TIdent"), count("TResult"), count("TDataProfile"), count("TProfile")};
    };
    QAction *copyAll = mainWindow->action(QStringLiteral("ACopyDate"));
    mainWindow->leftPages()->setCurrentIndex(0);

    ASSERT_TRUE(readInstrument(base)) << user.shownTexts().join('\n').toStdString();
    ASSERT_FALSE(user.shown().isEmpty());
    // The first read finds an empty buffer, so only the plain question is shown.
    EXPECT_EQ(user.shown().front().text, kReadQuestion);  // an empty buffer loses nothing
    user.clear();
    copyAll->trigger();
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    const std::vector<qint64> once = archived();
    EXPECT_EQ(once, (std::vector<qint64>{2, 3, 1, 48}));

    // All of it is in the archive: the read asks as before, and the copy files nothing again.
    user.clear();
    // Everything in the buffer is now also in the archive, so the second read warns of no loss.
    ASSERT_TRUE(readInstrument(base)) << user.shownTexts().join('\n').toStdString();
    EXPECT_EQ(user.shown().front().text, kReadQuestion);
    user.clear();
    copyAll->trigger();
    EXPECT_EQ(archived(), once);
    // The repeated copy files nothing and shows one Information message. It reports zero copied
    // and 3 results, 1 day and 48 slices already present. The copy window's labels show the same
    // counts.
    ASSERT_EQ(user.shown().size(), 1) << user.shownTexts().join('\n').toStdString();
    EXPECT_EQ(user.shown().front().text,
              QStringLiteral("Скопировано в архив: результатов проверки - 0, дней профиля - 0, срезов профиля - 0.\n"
                             "Уже были в архиве и повторно не скопированы: результатов проверки - 3, дней профиля - 1, "
                             "срезов профиля - 48."));
    EXPECT_EQ(user.shown().front().icon, PromptIcon::Information);
    TFCopy *window = mainWindow->transfers().FCopy();
    EXPECT_EQ(window->LResults->text(), QStringLiteral("0"));
    EXPECT_EQ(window->LKnownResults->text(), QStringLiteral("3"));
    EXPECT_EQ(window->LKnownSlices->text(), QStringLiteral("48"));

    // The archive lost the first meter's readings: the read and the erase say what would
    // go, and No leaves the buffer and the port alone.
    SQLite::Database(dbPath().toStdString(), SQLite::OPEN_READWRITE)
        .exec("DELETE FROM TResult WHERE PSecIndex = 1; DELETE FROM TProfile; DELETE FROM TDataProfile");
    const std::vector<Row> buffer = query(QStringLiteral("SELECT * FROM TSResult ORDER BY PIndex"));
    const QString lost = QStringLiteral("результатов проверки - 2, дней профиля - 1.");
    // Emptying the buffer page asks about the buffer, with the same warning.
    user.clear();
    // No answers the question, so emptying the buffer page leaves the buffer rows unchanged.
    user.answer(PromptButton::No);
    mainWindow->exchange().clearPageInFront();
    ASSERT_EQ(user.shown().size(), 1) << user.shownTexts().join('\n').toStdString();
    EXPECT_EQ(
        user.shown().front().text,
        QStringLiteral("В буфере обмена есть данные, которых нет в архиве: %1 Если их не скопировать в архив, они "
                       "будут потеряны.\n\nВы действительно хотите удалить все данные панели \"Буфер обмена\" ?")
            .arg(lost));
    EXPECT_EQ(query(QStringLiteral("SELECT * FROM TSResult ORDER BY PIndex")), buffer);
    // The read and the erase both ask before touching the port. A No leaves the buffer's results
    // and both buffer meters in place, and the port is never connected.
    for (const bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase" : "read");
        EmulatorProcess emu({QStringLiteral("--base"), work.file(QStringLiteral("device.base"))});
        ASSERT_FALSE(emu.port.isEmpty());
        mainWindow->exchange().AsynComAscii1().setPortName(emu.port);
        user.clear();
        user.answer(PromptButton::No);
        if (erase)
            mainWindow->exchange().eraseDevice();
        else
            mainWindow->exchange().readDevice();
        ASSERT_EQ(user.shown().size(), 1) << user.shownTexts().join('\n').toStdString();
        const QString text = user.shown().front().text;
        EXPECT_TRUE(text.startsWith(erase ? QStringLiteral("Данные последнего считывания не скопированы в архив: ")
                                          : QStringLiteral("В буфере обмена есть данные, которых нет в архиве: ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(lost)) << text.toStdString();
        // The warning, a blank line, then the operation's usual question.
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n") + (erase ? msg(Msg::EraseDeviceQuestion) : kReadQuestion)))
            << text.toStdString();
        EXPECT_EQ(query(QStringLiteral("SELECT * FROM TSResult ORDER BY PIndex")), buffer);
        EXPECT_EQ(count("TSTip"), 2);
        EXPECT_FALSE(mainWindow->exchange().AsynComAscii1().Connected());
    }
}

TEST_F(TransfersWindow, ACopyStoppedAndStartedAgainFilesEveryMeterWholeAndNothingTwice)
{
    // Counts the buffer data that has no archive copy yet. The sample store must have more than 3
    // results pending.
    NotInArchive pending;
    QString error;
    ASSERT_TRUE(countNotInArchive(*dm, &pending, &error)) << error.toStdString();
    ASSERT_GT(pending.results, 3);
    const qint64 results = count("TResult");
    const qint64 days = count("TDataProfile");
    bool stopOnce = true;
    // Stop is clicked the first time the counters appear with it enabled, so the first copy ends
    // after one meter.
    QObject::connect(transfers().FCopy(), &TFCopy::countersShown, &workspace->window, [&] {
        if (stopOnce && transfers().FCopy()->BStop->isEnabled())
            transfers().FCopy()->BStop->click();
    });
    transfers().copyAllToArchive();
    ASSERT_EQ(transfers().FCopy()->LMeters->text(), QStringLiteral("1"));
    stopOnce = false;
    user.clear();
    transfers().copyAllToArchive();
    // Together, the stopped copy and the full one add exactly what was pending, so the meter filed
    // before the stop is not filed twice.
    EXPECT_EQ(count("TResult"), results + pending.results);
    EXPECT_EQ(count("TDataProfile"), days + pending.days);
    ASSERT_TRUE(countNotInArchive(*dm, &pending, &error));
    EXPECT_FALSE(pending.any());
    // The meter filed before the stop was found whole in the archive.
    ASSERT_EQ(user.shown().size(), 1) << user.shownTexts().join('\n').toStdString();
    // The second copy counts that meter's results as already known and names them in its one
    // message.
    EXPECT_GT(transfers().FCopy()->counts().knownResults, 0);
    EXPECT_TRUE(user.shown().front().text.contains(QStringLiteral("Уже были в архиве")));
}

// ------------------------------------------------------------------ drops

TEST_F(TransfersWindow, DropOfTwoMarkedBufferMetersCopiesThoseAloneWhileInputAndClosingWait)
{
    openMainWindow();
    // Rows 1 and 3 of the buffer are marked. Their numbers are the ones the drop must file.
    TDBGrid *buffer = grid("DBGridTTipSinch");
    clickRow(buffer, 1, Qt::NoModifier);
    clickRow(buffer, 3, Qt::ControlModifier);
    ASSERT_EQ(buffer->rowMarks().rows, QList<int>({1, 3}));
    const QStringList wanted = {dm->ADOSinhro.value(1, dm->ADOSinhro.fieldIndex(u"PNumber")).toString(),
                                dm->ADOSinhro.value(3, dm->ADOSinhro.fieldIndex(u"PNumber")).toString()};
    const qint64 metersBefore = count("TIdent");

    bool enabledDuring = true;
    bool checked = false;
    // While the copy runs, the handler notes whether the window is enabled, then tries delete,
    // insert, a click on the buffer and closing. Its check of checked keeps this to the first time
    // the counters are shown.
    QObject::connect(mainWindow->transfers().FCopy(), &TFCopy::countersShown, mainWindow.get(), [&] {
        if (checked)
            return;
        checked = true;
        enabledDuring = mainWindow->isEnabled();
        TDBGrid *meters = grid("DBGridTIdent");
        QTest::keyClick(meters, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(meters, Qt::Key_Insert);
        clickRow(buffer, 0, Qt::NoModifier);
        mainWindow->close();
    });
    // Emitted as if the marked buffer rows had been dropped on the types grid.
    emit mainWindow->gridRowsDropped(grid("DBGridTtip"), buffer);

    EXPECT_TRUE(checked);
    EXPECT_FALSE(enabledDuring);
    // No message means the delete and insert keys did nothing while the window was disabled.
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    EXPECT_EQ(count("TIdent"), metersBefore + 2);
    const std::vector<Row> added = query(QStringLiteral("SELECT PNumber FROM TIdent ORDER BY PIndex DESC LIMIT 2"));
    // The two newest archive meters are read newest first, so they are reversed to compare with
    // the marks in order. The buffer still holds all 5 meters, because a copy leaves it as it was.
    EXPECT_EQ(QStringList({added[1].value("PNumber").toString(), added[0].value("PNumber").toString()}), wanted);
    EXPECT_EQ(count("TSTip"), 5);
    EXPECT_TRUE(mainWindow->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !mainWindow->isVisible(); }, 2000));  // the close came after the copy
}

TEST_F(TransfersWindow, StoppingACopyKeepsTheMeterUnderWayWholeAndSaysWhatItLeftOut)
{
    // Stop is clicked as soon as the counters first show. The meter under way is still filed
    // whole: 1 meter, its 3 results and 96 slices.
    const qint64 meters = count("TIdent"), results = count("TResult"), slices = count("TProfile");
    const qint64 buffer = count("TSTip");
    ASSERT_GE(buffer, 3);
    QObject::connect(transfers().FCopy(), &TFCopy::countersShown, &workspace->window, [&] {
        if (transfers().FCopy()->BStop->isEnabled())
            transfers().FCopy()->BStop->click();
    });
    transfers().copyAllToArchive();
    EXPECT_EQ(count("TIdent"), meters + 1);
    EXPECT_EQ(count("TResult"), results + 3);
    EXPECT_EQ(count("TProfile"), slices + 96);
    EXPECT_EQ(transfers().FCopy()->LMeters->text(), QStringLiteral("1"));
    ASSERT_EQ(user.shown().size(), 1) << user.shownTexts().join('\n').toStdString();
    // The message gives 1 filed and the rest of the buffer not filed.
    EXPECT_EQ(
        user.shown().front().text,
        QStringLiteral("Копирование остановлено. Занесено в архив счетчиков: 1, не занесено: %1.").arg(buffer - 1));
    EXPECT_EQ(user.shown().front().caption, QStringLiteral("Копированние записей"));
}

TEST_F(TransfersWindow, ACopyEndedByTheStoreSaysWhatItFiledAndWhatNot)
{
    const qint64 buffer = count("TSTip");
    ASSERT_GE(buffer, 3);
    // The store refuses the results of the third buffer meter.
    const QString third = dm->ADOSinhro.value(2, dm->ADOSinhro.fieldIndex(u"PNumber")).toString();
    SQLite::Database(dbPath().toStdString(), SQLite::OPEN_READWRITE)
        .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TResult WHEN (SELECT rtrim(PNumber) FROM TIdent "
                             "WHERE PIndex = NEW.PSecIndex) = '%1' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END")
                  .arg(third.trimmed())
                  .toStdString());
    transfers().copyAllToArchive();
    // Two messages appear: the store's error with the trigger's text, then a Warning that gives 2
    // filed and the rest not filed.
    ASSERT_EQ(user.shown().size(), 2) << user.shownTexts().join('\n').toStdString();
    EXPECT_TRUE(user.shown()[0].text.contains(QLatin1String("disk trouble")));
    EXPECT_EQ(user.shown()[1].text,
              QStringLiteral("Копирование прервано ошибкой. Занесено в архив счетчиков: 2, не занесено: %1.")
                  .arg(buffer - 2));
    EXPECT_EQ(user.shown()[1].icon, PromptIcon::Warning);
    EXPECT_EQ(transfers().FCopy()->LMeters->text(), QStringLiteral("2"));
}

TEST_F(TransfersWindow, SelectAllOnTheExternalGridTakesEveryRow)
{
    openMainWindow();
    // Two rows in a table of the store's own file, shown through the SQL dataset on the second
    // left page.
    SQLite::Database(dbPath().toStdString(), SQLite::OPEN_READWRITE)
        .exec("CREATE TABLE Ext (Num TEXT, Maker TEXT, Year INTEGER, Addr TEXT);"
              "INSERT INTO Ext VALUES ('9001', 'Энергомера', 2019, 'ул. Новая'), ('9002', 'Инкотекс', 2020, 'ул. "
              "Новая')");
    dm->ADODataSetSQL.setSql(QStringLiteral("SELECT * FROM Ext"));
    ASSERT_TRUE(dm->ADODataSetSQL.open());
    mainWindow->leftPages()->setCurrentIndex(1);
    TDBGrid *external = grid("DBGridSQL");
    ASSERT_TRUE(external->selectAllRows());
    const qint64 type = *dm->ADOTip.currentKey();
    // Select-all marks both rows, and dropping them on the meters grid files them under the
    // current type.
    emit mainWindow->gridRowsDropped(grid("DBGridTIdent"), external);
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    EXPECT_EQ(
        query(QStringLiteral("SELECT count(*) AS n FROM TIdent WHERE PSecIndex = %1 AND PNumber LIKE '900%'").arg(type))
            .at(0)
            .value("n")
            .toInt(),
        2);
    EXPECT_EQ(mainWindow->transfers().FCopy()->LMeters->text(), QStringLiteral("2"));
}

TEST_F(TransfersWindow, DraggingATypeToTheBufferAddsItsMetersOnceAndTheColumnsShowThem)
{
    openMainWindow();
    TDBGrid *types = grid("DBGridTtip");
    // Types 2 and 3 are marked. Copying them to the buffer adds their 12 meters beyond the one of
    // each type already there.
    clickRow(types, 2, Qt::NoModifier);
    clickRow(types, 3, Qt::ControlModifier);
    ASSERT_EQ(types->rowMarks().rows, QList<int>({2, 3}));
    const int before = dm->ADOSinhro.recordCount();  // one meter of each type already there
    mainWindow->action(QStringLiteral("ATransTip"))->trigger();
    EXPECT_EQ(dm->ADOSinhro.recordCount(), before + 12);
    EXPECT_EQ(mainWindow->bufferCountLabel()->text(), QStringLiteral("Количество счетчиков - %1 ").arg(before + 12));
    // A second transfer adds nothing, because those meters are already in the buffer.
    mainWindow->action(QStringLiteral("ATransTip"))->trigger();
    EXPECT_EQ(dm->ADOSinhro.recordCount(), before + 12);
    TDBGrid *buffer = grid("DBGridTTipSinch");
    EXPECT_TRUE(fits(buffer, "PTipCH"));
    EXPECT_TRUE(fits(buffer, "PAddress"));

    // A width the user set stays.
    buffer->horizontalHeader()->resizeSection(3, 30);
    mainWindow->transfers().fitGridColumns({&dm->ADOSinhro});
    EXPECT_EQ(buffer->columnWidth(3), 30);
}

// ------------------------------------------------------------------ dialogs and insert

TEST_F(TransfersWindow, TypeDialogFiltersKeysNormalisesNumbersAndRefusesWhatItMust)
{
    // The dialog object is kept between showings, so typed values carry over to the next insert.
    TFNewTip *d = transfers().FNewTip();
    enter(grid("DBGridTtip"));

    // First showing: numbers read 0, no list choice, so OK asks to fill everything in.
    whenShown(d, [&] {
        EXPECT_EQ(d->EUnom->text(), QStringLiteral("0"));
        EXPECT_EQ(d->CBPhaseMode->currentIndex(), -1);
        d->ETip->setText(QStringLiteral("PTip"));
        d->BOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(user.shown().back().text, msg(Msg::FillInAllFields));
        EXPECT_EQ(user.shown().back().caption, msg(Msg::NewRecordCaption));
        EXPECT_EQ(user.shown().back().icon, PromptIcon::Warning);
    });
    action("DataSetInsert1")->trigger();

    struct Typed {
        QLineEdit *field;
        const char *keys;
        const char *shown;
    };
    // Expected texts are written with a dot and converted to the locale's decimal point before
    // comparing.
    const QString point = QLocale().decimalPoint();
    // Keys are filtered as they are typed. "2a2,5" loses its letter and takes the comma as the
    // decimal point, giving 22.5. The reduct field takes digits only, so "12,5x" becomes 125.
    const Typed typed[] = {{d->EUnom, "2a2,5", "22.5"},
                           {d->EInom, "1.5", "1.5"},
                           {d->EReduct, "12,5x", "125"},
                           {d->EClassT, "0,2", "0.2"}};
    for (const Typed &t : typed) {
        t.field->clear();
        QTest::keyClicks(t.field, QString::fromUtf8(t.keys));
        EXPECT_EQ(t.field->text(), QString::fromUtf8(t.shown).replace(QLatin1Char('.'), point)) << t.keys;
    }
    // Names the old check found everywhere or broke on.
    for (const QString &name : {QStringLiteral("PTip"), QStringLiteral("ЦЭ\"6803\"")}) {
        SCOPED_TRACE(name.toStdString());
        user.clear();
        whenShown(d, [&] {
            EXPECT_EQ(d->EUnom->text(), QStringLiteral("22") + point + QStringLiteral("5"));  // kept from last time
            d->ETip->setText(name + QStringLiteral("  "));
            // The comma in pasted text is read as the decimal point, so 220.5 is stored.
            d->EInom->setText(QStringLiteral("220,5"));  // pasted with a comma
            d->CBPhaseMode->setCurrentIndex(2);
            d->CBTipEnergy->setCurrentIndex(1);
            d->BOk->click();
        });
        action("DataSetInsert1")->trigger();
        EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
        const std::vector<Row> stored =
            query(QStringLiteral("SELECT * FROM TTip WHERE PTipCH = '%1'").arg(QString(name).replace("'", "''")));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].value("PUnom").toDouble(), 22.5);
        EXPECT_EQ(stored[0].value("PInom").toDouble(), 220.5);
        EXPECT_EQ(stored[0].value("PReductRate").toDouble(), 125.0);
        EXPECT_EQ(stored[0].value("PPhaseMode").toInt(), 2);
        EXPECT_EQ(stored[0].value("PTipEnergy").toInt(), 1);
    }

    // A duplicate in other letters, and a pasted text that is no number: the dialog stays.
    const qint64 typesBefore = count("TTip");
    const struct {
        const char *name;
        const char *inom;
        QString text;
    } refusals[] = {{"ptip", "5", msg(Msg::TypeExists)}, {"Новый", "пять", QString()}};
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        user.clear();
        bool stayed = false;
        whenShown(d, [&] {
            d->ETip->setText(QString::fromUtf8(r.name));
            d->EInom->setText(QString::fromUtf8(r.inom));
            d->BOk->click();
            stayed = d->isVisible();
        });
        action("DataSetInsert1")->trigger();
        EXPECT_TRUE(stayed);
        ASSERT_EQ(user.shown().size(), 1);
        EXPECT_EQ(user.shown().front().caption, msg(Msg::NewRecordCaption));
        if (!r.text.isEmpty()) {
            EXPECT_EQ(user.shown().front().text, r.text);
        }
    }
    // Neither refusal added a type.
    EXPECT_EQ(count("TTip"), typesBefore);
}

TEST_F(TransfersWindow, MeterDialogTrimsChecksTheCurrentTypeAndStoresWhatItShows)
{
    TFNewIdent *d = transfers().FNewIdent();
    enter(grid("DBGridTIdent"));
    const qint64 type = *dm->ADOTip.currentKey();
    const QString existing = dm->ADOIdent.field(u"PNumber").toString();
    const QString existingAddress = dm->ADOIdent.field(u"PAddress").toString();

    // The letter is dropped and the fifth digit refused, so the year field shows four digits.
    QTest::keyClicks(d->EYear, QStringLiteral("20a245"));
    EXPECT_EQ(d->EYear->text(), QStringLiteral("2024"));

    bool stayed = false;
    // An existing number, upper-cased and with trailing spaces, is refused as an existing meter.
    // So the check ignores case and trailing spaces. The field shows the trimmed text once OK is
    // clicked.
    whenShown(d, [&] {
        d->ENum->setText(existing.toUpper() + QStringLiteral("  "));
        d->EAddress->setText(existingAddress);
        d->EMaker->setText(QStringLiteral("Энергомера"));
        d->BOk->click();
        stayed = d->isVisible();
        EXPECT_EQ(d->ENum->text(), existing.toUpper());  // shown trimmed
    });
    action("DataSetInsert1")->trigger();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().front().text, msg(Msg::MeterExists));

    user.clear();
    whenShown(d, [&] {
        // The address and maker stay from the refused attempt. The new meter is filed under the
        // current type.
        d->ENum->setText(QStringLiteral("N-77   "));
        d->EYear->clear();  // an empty year is taken as 0
        d->BOk->click();
    });
    action("DataSetInsert1")->trigger();
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    const std::vector<Row> stored = query(QStringLiteral("SELECT * FROM TIdent WHERE PNumber = 'N-77'"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].value("PSecIndex").toLongLong(), type);
    EXPECT_EQ(stored[0].value("PYearOutput").toInt(), 0);
    EXPECT_EQ(stored[0].value("PMaker").toString(), QStringLiteral("Энергомера"));

    // Insert with the results grid focused does nothing.
    const qint64 meters = count("TIdent");
    // Insert acts only on the types and meters grids here. With the results grid entered, no
    // dialog opens and no meter is added.
    enter(grid("DBGridTResult"));
    action("DataSetInsert1")->trigger();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(count("TIdent"), meters);
}

// ------------------------------------------------------------------ delete

TEST_F(TransfersWindow, DeletingThreeNonAdjacentMarkedMetersDeletesExactlyThose)
{
    // Row keys are collected before deleting, so the checks afterwards can name each row by its
    // original position.
    TDBGrid *meters = workspace->show(GridId::Meters);  // in sight for the clicks
    enter(meters);
    QStringList all;
    for (int r = 0; r < dm->ADOIdent.recordCount(); ++r)
        all << dm->ADOIdent.value(r, dm->ADOIdent.fieldIndex(u"PIndex")).toString();
    clickRow(meters, 2, Qt::NoModifier);
    // Control clicks toggle marks, so 2, 4, 0, 0, 5 leaves rows 2, 4 and 5 marked.
    for (int r : {4, 0, 0, 5})  // the second click on row 0 unmarks it
        clickRow(meters, r, Qt::ControlModifier);
    ASSERT_EQ(meters->rowMarks().rows, QList<int>({2, 4, 5}));
    // One question covers all three marked rows. The default answer deletes them.
    action("DataSetDelete1")->trigger();
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_TRUE(user.shown().front().text.startsWith(msg(Msg::DeleteSelectedQuestion)));
    EXPECT_EQ(user.shown().front().caption, msg(Msg::DeleteCaption));
    for (int r : {2, 4, 5})
        EXPECT_TRUE(query(QStringLiteral("SELECT PIndex FROM TIdent WHERE PIndex = %1").arg(all[r])).empty()) << r;
    for (int r : {0, 1, 3})
        EXPECT_FALSE(query(QStringLiteral("SELECT PIndex FROM TIdent WHERE PIndex = %1").arg(all[r])).empty()) << r;
    EXPECT_EQ(dm->ADOIdent.recordCount(), 3);
}

TEST_F(TransfersWindow, DeletingTypesNamesWhatGoesWithThemAndAnEditUnderWayStopsIt)
{
    TDBGrid *types = grid("DBGridTtip");
    enter(types);
    // Meters of every other type, which deleting the current type must leave alone.
    const qint64 others = count("TIdent") - dm->ADOIdent.recordCount();

    // An edit open on the meters dataset stops the delete before any question. The message carries
    // the application's caption.
    ASSERT_TRUE(dm->ADOIdent.edit());
    action("DataSetDelete1")->trigger();
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().front().text, msg(Msg::EditUnderWay));
    EXPECT_EQ(user.shown().front().caption, QStringLiteral("Kelvatron RT519"));
    dm->ADOIdent.cancel();

    // Nothing marked: the current type goes, with its 6 meters, 18 results and 576 slices.
    user.clear();
    // The first question lists 6 meters, 18 results (3 each) and 576 slices (96 each). No is used
    // up by that question, so the next trigger deletes.
    user.answer(PromptButton::No);
    action("DataSetDelete1")->trigger();
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_TRUE(user.shown().front().text.contains(QStringLiteral("(6)")));
    EXPECT_TRUE(user.shown().front().text.contains(QStringLiteral("(18)")));
    EXPECT_TRUE(user.shown().front().text.contains(QStringLiteral("(576)")));
    EXPECT_EQ(count("TTip"), 4);  // answered No
    action("DataSetDelete1")->trigger();
    EXPECT_EQ(count("TTip"), 3);
    // The type's meters went with it, leaving only the other types' meters.
    EXPECT_EQ(count("TIdent"), others);

    // Select-all in the meter grid: every meter of the current type, no other.
    TDBGrid *meters = grid("DBGridTIdent");
    enter(meters);
    // Select-all marks every meter of the new current type. Deleting them leaves the other types'
    // meters untouched.
    ASSERT_TRUE(meters->selectAllRows());
    const qint64 mine = dm->ADOIdent.recordCount();
    action("DataSetDelete1")->trigger();
    EXPECT_EQ(count("TIdent"), others - mine);
    EXPECT_EQ(dm->ADOIdent.recordCount(), 0);
}

}  // namespace
