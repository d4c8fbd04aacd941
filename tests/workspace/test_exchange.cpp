// The device commands (the exchange controller) against the emulated instrument on a
// pseudo-terminal: what lands in the exchange buffer, what goes to the device, the
// progress window, and the ways an exchange ends.
#include "EmulatorProcess.h"
#include "FeatureFixture.h"
#include "PseudoTerminal.h"
#include "RecordTexts.h"
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "StoreRows.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "device/AsynComAscii.h"
#include "device/RecordParser.h"
#include "device/ui/UCom.h"
#include "device/ui/UFrame.h"
#include "lang/Messages.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "workspace/ui/Program.h"
#include "workspace/ui/UMain.h"
#include "workspace/ui/controllers/ExchangeController.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The read's question: it empties the exchange buffer.
QString readQuestion()
{
    // The exact text the read asks before it starts; tests compare shown prompts against it, so it
    // must match the controller's wording character for character.
    return QStringLiteral("Внимание все данные панели \"Буфер обмена\" будут удалены. Начать обмен?");
}

void runEventsFor(int ms)
{
    // The condition never holds, so waitUntil just keeps handling events for the whole ms.
    waitUntil([] { return false; }, ms);
}

using Row = QVariantMap;

std::vector<Row> tableRows(const QString &dbPath, const QString &table)
{
    // Reads the file directly through storeRows rather than through the open views, ordered by
    // PIndex so rows come back in the order they were stored.
    return storeRows(dbPath, QStringLiteral("SELECT * FROM %1 ORDER BY PIndex").arg(table));
}

// How a parsed column value reads back from the store (an empty text is stored as null).
QVariant stored(const QVariant &value)
{
    // Values are compared as the store returns them: null and empty text both become an invalid
    // QVariant, date-times become text like 2024-03-13 00:00:00, and an Int widens to qlonglong,
    // so int 30 compares equal to the stored 30.
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return QVariant();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::Int)
        return qlonglong(value.toInt());
    return value;
}

// A base written the way the device keeps it: Cyrillic texts, decimal commas, a phase
// missing, a three-wire scheme, an impossible date, a day of 48 slices (many blocks)
// and a next day that takes the interval over.
QString knownBase()
{
    // expectedRecords drops lines starting with #, so this one adds nothing to the expected
    // records.
    QString base = QStringLiteral("# base of the exchange tests\n");
    base += meterText("ул. Ленина, 12", "0123456789", "СЭТ-4ТМ", "5000") + "\n";
    base += resultText() + "\n";
    base += resultText({{"U2", "0"}, {"COS", "0.999"}, {"COSIND", "2"}, {"DATE", "31"}, {"MON", "2"}}) + "\n";
    base += resultText({{"CONTYPE", "1"}, {"U3", "0"}, {"I1", "0,123456"}, {"F", "49,98"}}) + "\n";
    base += dayText(30, 0, 0, 0, 13, 3, 24) + "\n";
    // The 48 slices of the first day take active values from 1.000 up to 2.175 in steps of 0.025
    // and a third value cycling 0.0 to 0.4; with the one slice of the next day the slice table
    // ends up with 49 rows.
    for (int s = 0; s < 48; ++s)
        base += sliceText(QString::number(1 + s * 0.025, 'f', 3), "0", QString::number(s % 5 * 0.1, 'f', 1)) + "\n";
    base += dayText(std::nullopt, 0, 0, 0, 14, 3, 24) + sliceText("2,5") + "\n";
    base += meterText("пр. Мира, 7", "77", "ЦЭ6803", "1600") + "\n";
    base += resultText({{"U1", "57,7"}, {"U2", "57,7"}, {"U3", "57,7"}}) + "\n";
    base += meterText("", "", "Меркурий23", "3200,5") + "\n";
    return base;
}

// What the buffer must hold after reading `base`: the parse of the whole text at once.
std::vector<BufferRecord> expectedRecords(const QString &base)
{
    // Lines are trimmed and joined without separators, so the expected records come from one feed
    // call, independent of how the read splits the text into blocks.
    QString text;
    for (const QString &line : base.split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1Char('#')))
            text += line.trimmed();
    RecordParser parser;
    return parser.feed(text);
}

// The exchange commands on their controller; the few checks of what the main window
// shows afterwards open the window over the same store and drive its controller.
class Exchange : public ControllerFixture<ExchangeController> {
public:
    bool sampleFilled() const override { return false; }
    // With the main window open its own controller is used, so checks on the window see the same
    // exchange; otherwise the fixture's controller is used.
    ExchangeController &exchange() { return mainWindow ? mainWindow->exchange() : *controller; }
    TAsynComAscii &engine() { return exchange().AsynComAscii1(); }
    TFFrame *frame() { return exchange().FFrame(); }
    QString dbPath() const { return work.file(QStringLiteral("EnergyDB.mdb")); }

    void startEmulator(QStringList args)
    {
        // The engine is pointed at the emulator's port only after the port is known; an empty port
        // fails the test here.
        emu = std::make_unique<EmulatorProcess>(args);
        ASSERT_FALSE(emu->port.isEmpty());
        engine().setPortName(emu->port);
    }
    QString writeBase(const QString &text)
    {
        // The base goes to a file in the work folder, and its path is what the tests pass to the
        // emulator after --base.
        const QString path = work.file(QStringLiteral("device.base"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    // Runs a command and waits until its exchange is over (the progress window closed).
    bool run(void (ExchangeController::*command)(), int ms = 60000)
    {
        (exchange().*command)();
        // The exchange counts as over only when the progress window is hidden and the shell is
        // enabled again; a window left open makes this return false after ms.
        return waitUntil([&] { return !frame()->isVisible() && shell().isEnabled(); }, ms);
    }
    void fillBufferWithMeters(const QStringList &numbers)
    {
        for (const QString &n : numbers) {
            // Rows go straight into the buffer view; the rate is 1000 plus the number, so meter 30
            // gets 1030, which the write test reads back.
            dm->ADOSinhro.append();
            dm->ADOSinhro.setField(u"PNumber", n);
            dm->ADOSinhro.setField(u"PAddress", QStringLiteral("ул. Садовая, ") + n);
            dm->ADOSinhro.setField(u"PTipCH", QStringLiteral("СЕ102"));
            dm->ADOSinhro.setField(u"PReductRate", 1000.0 + n.toInt());
            ASSERT_TRUE(dm->ADOSinhro.post());
        }
    }
    QStringList bufferNumbers()
    {
        QStringList numbers;
        for (const Row &r : tableRows(dbPath(), QStringLiteral("TSTip")))
            numbers << r.value("PNumber").toString();
        return numbers;
    }

    // user is another name for the fixture's scripted prompts, which record every message shown
    // and return the answers the tests script.
    ScriptedPrompts &user = prompts;
    std::unique_ptr<EmulatorProcess> emu;
};

TEST_F(Exchange, ReadStoresEveryRecordOfTheDeviceRowByRowUnderItsParent)
{
    openMainWindow(QSize(1200, 700));  // its count of buffer meters is checked
    fillBufferWithMeters({"1", "2"});  // the read replaces what the buffer held
    const QString base = knownBase();
    startEmulator({QStringLiteral("--base"), writeBase(base)});
    ASSERT_TRUE(run(&ExchangeController::readDevice));

    // Only the read's question was shown, so no report followed the exchange.
    ASSERT_EQ(user.shown().size(), 1u) << user.shownTexts().join('\n').toStdString();  // the question only
    EXPECT_EQ(user.shown().front().text, readQuestion());
    EXPECT_FALSE(engine().Connected());

    // Every record in order, every column as parsing the whole base gives it, and each
    // row under the meter or day that came before it.
    const std::vector<BufferRecord> expected = expectedRecords(base);
    const QStringList tables = {"TSTip", "TSResult", "TSDataProfile", "TSProfile"};
    std::vector<std::vector<Row>> rows;
    for (const QString &t : tables)
        rows.push_back(tableRows(dbPath(), t));
    // next holds, per table, the next row to compare; record.index() picks the table because the
    // tables list follows the order of the record kinds.
    std::vector<std::size_t> next(4, 0);
    std::vector<QVariant> lastKey(4);  // key of the last meter (0) and day (2) stored
    for (const BufferRecord &record : expected) {
        const std::size_t kind = record.index();
        ASSERT_LT(next[kind], rows[kind].size()) << tables[int(kind)].toStdString();
        const Row &actual = rows[kind][next[kind]++];
        const BufferColumns columns = std::visit([](const auto &r) { return columnValues(r); }, record);
        for (const auto &[name, value] : columns)
            EXPECT_EQ(actual.value(name), stored(value))
                << tables[int(kind)].toStdString() << " row " << next[kind] << " " << name.toStdString();
        // Results and days must point at the last meter stored and slices at the last day, which
        // checks the parent keys given row by row.
        if (kind == 1 || kind == 2) {
            EXPECT_EQ(actual.value("PSecIndex"), lastKey[0]);
        }
        if (kind == 3) {
            EXPECT_EQ(actual.value("PSecIndex"), lastKey[2]);
        }
        lastKey[kind] = actual.value("PIndex");
    }
    // Every stored row was matched, so no extra rows were written.
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(next[k], rows[k].size()) << tables[int(k)].toStdString();
    EXPECT_EQ(rows[0].size(), 3u);
    // The 48 slices of the first day plus the one of the next day.
    EXPECT_EQ(rows[3].size(), 49u);

    // The window's label and the view both count only the three meters of the base, not the two
    // rows put there first.
    EXPECT_EQ(mainWindow->bufferCountLabel()->text(), QStringLiteral("Количество счетчиков - 3 "));
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 3);
    // Both counters on the progress window moved, so data went both ways.
    EXPECT_TRUE(frame()->received() > 0 && frame()->sent() > 0);
}

TEST_F(Exchange, WhatTheReadCouldNotTakeOverIsReportedOnceAfterTheExchange)
{
    // The address is longer than the column, so the store keeps its first 19 characters; -0.2.5 is
    // no number and leaves PMistakeMeasure null.
    const QString longAddress = QStringLiteral("ул. Академика Королёва, 121");  // 27 of 19 characters
    startEmulator({QStringLiteral("--base"),
                   writeBase(meterText(longAddress, "1", "СЕ301", "1000") + "\n" + resultText({{"POGR", "-0.2.5"}}))});
    ASSERT_TRUE(run(&ExchangeController::readDevice));
    // The question plus one report after the exchange, counting one unreadable value and one cut
    // text.
    ASSERT_EQ(user.shown().size(), 2u) << user.shownTexts().join('\n').toStdString();
    EXPECT_EQ(user.shown().at(1).text, intakeReportText(IntakeCounts{.unreadableValues = 1, .cutTexts = 1}));
    const std::vector<Row> meters = tableRows(dbPath(), QStringLiteral("TSTip"));
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].value("PAddress").toString(), longAddress.left(19));
    EXPECT_TRUE(tableRows(dbPath(), QStringLiteral("TSResult")).at(0).value("PMistakeMeasure").isNull());
}

TEST_F(Exchange, WrittenMetersGoInTheGridsOrderAndReadBackTheSame)
{
    fillBufferWithMeters({"10", "30", "20"});
    // The grid shows numbers descending and the write follows that order, so the read brings them
    // back as 30, 20, 10.
    ASSERT_TRUE(dm->ADOSinhro.setSort(QStringLiteral("PNumber DESC")));
    startEmulator({QStringLiteral("--empty")});
    ASSERT_TRUE(run(&ExchangeController::writeDevice));
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('\n').toStdString();
    EXPECT_TRUE(dm->ADOSinhro.eof());  // the write leaves the cursor past the last row

    ASSERT_TRUE(run(&ExchangeController::readDevice));
    EXPECT_EQ(bufferNumbers(), QStringList({"30", "20", "10"}));
    const std::vector<Row> meters = tableRows(dbPath(), QStringLiteral("TSTip"));
    ASSERT_EQ(meters.size(), 3u);
    EXPECT_EQ(meters[0].value("PAddress").toString(), QStringLiteral("ул. Садовая, 30"));
    EXPECT_EQ(meters[0].value("PTipCH").toString(), QStringLiteral("СЕ102"));
    EXPECT_DOUBLE_EQ(meters[0].value("PReductRate").toDouble(), 1030.0);
}

TEST_F(Exchange, FullDeviceTakesTheFirstHundredAndTheWriteEndsWithItsMessage)
{
    QStringList numbers;
    for (int i = 1; i <= 101; ++i)
        numbers << QString::number(i);
    fillBufferWithMeters(numbers);
    // 101 meters against a device that holds 100: the write ends with the overflow message while
    // the buffer keeps all 101 rows, and reading back gives the first 100 in buffer order.
    startEmulator({QStringLiteral("--empty"), QStringLiteral("--rate-char"), QStringLiteral("9")});
    ASSERT_TRUE(run(&ExchangeController::writeDevice));
    // The overflow message is waited for separately, up to 3 seconds after the exchange is over.
    ASSERT_TRUE(waitUntil([&] { return !user.shown().isEmpty(); }, 3000));
    EXPECT_EQ(user.shown().front().text, TAsynComAscii::errorText(eOverflow));
    EXPECT_FALSE(engine().Connected());
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 101);  // the buffer keeps every row

    // Cleared so the read's messages are not counted with the write's.
    user.clear();
    ASSERT_TRUE(run(&ExchangeController::readDevice));
    EXPECT_EQ(bufferNumbers(), numbers.mid(0, 100));
}

TEST_F(Exchange, CommandsThatStopBeforeTheExchangeLeaveBufferAndPortAlone)
{
    struct Case {
        const char *name;
        std::function<void(Exchange &)> prepare;
        void (ExchangeController::*command)();
        QString expectedMessage;
    };
    // Each case stops before the exchange: one message, no open port, no progress window and the
    // buffer as it was.
    const Case cases[] = {
        {"read declined", [](Exchange &t) { t.user.answer(PromptButton::No); }, &ExchangeController::readDevice,
         readQuestion()},
        {"write of an empty buffer", [](Exchange &t) { t.exchange().ClearExchangeBuffer(); },
         &ExchangeController::writeDevice, msg(Msg::NoData)},
        {"erase declined", [](Exchange &t) { t.user.answer(PromptButton::No); }, &ExchangeController::eraseDevice,
         msg(Msg::EraseDeviceQuestion)},
    };
    startEmulator({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A meter is added in every round, and before is taken after prepare, since the
        // empty-buffer case clears the buffer there.
        fillBufferWithMeters({"5"});
        c.prepare(*this);
        const QStringList before = bufferNumbers();
        user.clear();
        (exchange().*c.command)();
        // Gives queued work 300 ms to run, so a late message or window would still be caught.
        runEventsFor(300);
        ASSERT_EQ(user.shown().size(), 1u) << user.shownTexts().join('\n').toStdString();
        EXPECT_EQ(user.shown().front().text, c.expectedMessage);
        EXPECT_FALSE(engine().Connected());
        EXPECT_FALSE(frame()->isVisible());
        EXPECT_EQ(bufferNumbers(), before);
    }
}

TEST_F(Exchange, MeterTheRecordSyntaxCannotCarryIsRefusedBeforeThePortOpens)
{
    fillBufferWithMeters({"1"});
    dm->ADOSinhro.first();
    dm->ADOSinhro.edit();
    // Parentheses in the address are what the write refuses; the refusal is shown with the Error
    // icon before the port opens.
    dm->ADOSinhro.setField(u"PAddress", QStringLiteral("дом 5 (корп. 2)"));
    ASSERT_TRUE(dm->ADOSinhro.post());
    startEmulator({QStringLiteral("--empty")});
    exchange().writeDevice();
    runEventsFor(300);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown().front().icon, PromptIcon::Error);
    EXPECT_FALSE(engine().Connected());
    EXPECT_FALSE(frame()->isVisible());
}

TEST_F(Exchange, SilentDeviceTimesOutOnceAndLeavesTheRedWindowAndAnEmptyBuffer)
{
    fillBufferWithMeters({"1", "2"});
    // Nothing answers on this pseudo-terminal, so the read can only end by its time-out, expected
    // between 2 and 4 seconds after the start.
    PseudoTerminal nobody;  // a port with nothing behind it
    engine().setPortName(nobody.slavePath());
    QElapsedTimer t;
    t.start();
    exchange().readDevice();
    ASSERT_TRUE(waitUntil([&] { return user.shown().size() == 2; }, 6000))
        << user.shownTexts().join('\n').toStdString();
    const qint64 waited = t.elapsed();
    EXPECT_GE(waited, 2000);
    EXPECT_LT(waited, 4000);
    // The second message is the time-out; the red progress window stays open and the shell
    // disabled until the user closes it, and the buffer is already empty.
    EXPECT_EQ(user.shown().at(1).text, TAsynComAscii::errorText(eDog));
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(frame()->failed());
    EXPECT_FALSE(shell().isEnabled());
    EXPECT_TRUE(bufferNumbers().isEmpty());

    // 2.5 more seconds with no further message shows the time-out fires only once.
    runEventsFor(2500);  // no second time-out
    EXPECT_EQ(user.shown().size(), 2u);
    // SpeedButton1 closes the progress window, which enables the shell again and leaves the port
    // closed.
    frame()->SpeedButton1->click();
    EXPECT_TRUE(waitUntil([&] { return shell().isEnabled(); }, 1000));
    EXPECT_FALSE(engine().Connected());
}

TEST_F(Exchange, ClosingTheProgressWindowMidReadEndsTheExchangeQuietly)
{
    // At 300 baud the demo base takes many seconds; meanwhile the rate label shows it.
    startEmulator({QStringLiteral("--simulate-rate"), QStringLiteral("--rate-char"), QStringLiteral("0")});
    exchange().readDevice();
    ASSERT_TRUE(waitUntil([&] { return frame()->received() > 40; }, 10000));
    EXPECT_EQ(frame()->LSpeedCom->text(), QStringLiteral("300"));
    EXPECT_FALSE(shell().isEnabled());
    // During the read the buffer's child views have their controls disabled; closing the window
    // must restore them, close the port and stop the reply timer at once.
    EXPECT_TRUE(dm->ADOSinhroResult.controlsDisabled() && dm->ADOSDataProfile.controlsDisabled()
                && dm->ADOSinhroProfile.controlsDisabled());
    frame()->SpeedButton1->click();
    EXPECT_TRUE(shell().isEnabled());
    EXPECT_FALSE(dm->ADOSinhroResult.controlsDisabled() || dm->ADOSDataProfile.controlsDisabled()
                 || dm->ADOSinhroProfile.controlsDisabled());
    EXPECT_FALSE(engine().Connected());
    EXPECT_FALSE(engine().ReplyTimerActive());
    // With the reply timer stopped no time-out message follows, so the question stays the only
    // message.
    runEventsFor(2600);
    EXPECT_EQ(user.shown().size(), 1u) << user.shownTexts().join('\n').toStdString();
}

TEST_F(Exchange, RateLabelFollowsTheIdentification)
{
    // The label starts at 300 and must switch to 9600 once the emulator, started with --rate-char
    // 5, has identified itself; the read then runs to its end.
    startEmulator({QStringLiteral("--rate-char"), QStringLiteral("5")});
    exchange().readDevice();
    EXPECT_EQ(frame()->LSpeedCom->text(), QStringLiteral("300"));
    EXPECT_TRUE(waitUntil([&] { return frame()->LSpeedCom->text() == QStringLiteral("9600"); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !frame()->isVisible(); }, 20000));
}

TEST_F(Exchange, ClearingTheBufferEmptiesEveryBufferTableAndReportsAFailure)
{
    openMainWindow(QSize(1200, 700));  // its count of buffer meters is checked
    // Default sample sizes fill all four buffer tables, with profile days checked directly in the
    // file.
    ASSERT_TRUE(fillSampleData(*dm));
    ASSERT_GT(tableRows(dbPath(), "TSDataProfile").size(), 0u);
    // A clear that succeeds shows nothing, leaves the views active and sets the count label to 0.
    exchange().ClearExchangeBuffer();
    for (const char *t : {"TSTip", "TSResult", "TSDataProfile", "TSProfile"})
        EXPECT_EQ(tableRows(dbPath(), t).size(), 0u) << t;
    EXPECT_TRUE(user.shown().isEmpty());
    EXPECT_TRUE(dm->ADOSinhro.isActive() && dm->ADOSinhroResult.isActive() && dm->ADOSinhroProfile.isActive());
    EXPECT_EQ(mainWindow->bufferCountLabel()->text(), QStringLiteral("Количество счетчиков - 0 "));

    fillBufferWithMeters({"1"});
    {
        // A separate connection with a 2000 ms busy timeout adds a trigger that aborts every
        // delete on TSTip; the scope closes it before the clear runs.
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE, 2000);
        db.exec("CREATE TRIGGER keep BEFORE DELETE ON TSTip BEGIN SELECT RAISE(ABORT, 'locked'); END");
    }
    // The failed delete is reported once as QueryFailed under the error caption, and the buffer
    // view is open again with its one row.
    exchange().ClearExchangeBuffer();
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown().front().text, msg(Msg::QueryFailed));
    EXPECT_EQ(user.shown().front().caption, msg(Msg::ErrorCaption));
    EXPECT_TRUE(dm->ADOSinhro.isActive());
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 1);  // reopened, and nothing lost
}

TEST_F(Exchange, StartAppliesTheRememberedPortAndF3OffersTheDialog)
{
    // The fixture's controller is dropped so Program builds the only one.
    controller.reset();
    // Two extra ports come from the environment and ComNum 1 is remembered, which the start must
    // turn into the second of them; the variable is unset once start has returned.
    qputenv("RT519_EXTRA_PORTS", "/dev/rt519-first:/dev/rt519-second");
    openAppSettings()->setValue(QStringLiteral("ComNum"), 1);
    std::unique_ptr<Program> program = Program::start();
    qunsetenv("RT519_EXTRA_PORTS");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->mainWindow().exchange().AsynComAscii1().PortName(), QStringLiteral("/dev/rt519-second"));
    // The action named Action5 must be enabled and carry F3 as its shortcut.
    QAction *f3 = program->mainWindow().action(QStringLiteral("Action5"));
    EXPECT_TRUE(f3->isEnabled());
    EXPECT_EQ(f3->shortcut(), QKeySequence(Qt::Key_F3));
    bool shown = false;
    // The check runs from a timer because trigger may not return while the dialog is open; the
    // timer records that the dialog is visible and rejects it so trigger returns.
    QTimer::singleShot(200, [&] {
        shown = program->portDialog().isVisible();
        program->portDialog().reject();
    });
    f3->trigger();
    EXPECT_TRUE(shown);
}

}  // namespace
