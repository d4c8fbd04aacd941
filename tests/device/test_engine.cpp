// Scripted exchanges of the protocol engine on a fake line and an instant clock.
#include "EngineRig.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace LineFrames;

namespace {

// Expected when the reply timer runs out with nothing received, and also when the line is lost
// during an exchange.
const QString timeoutText = QStringLiteral("Тайм-аут!\r\nНет ответа от устройства.");

TEST(Engine, SignOnAtStartRateAndReplyTimerCountsFromItsDeparture)
{
    EngineRig rig;
    // The sign-on goes out at the start rate of 300, and the engine waits in stIdent for the
    // identification.
    rig.engine.StartExchange('0');
    EXPECT_EQ(rig.takeLog(), QStringList{"BeginFrame"});
    EXPECT_EQ(rig.sent(), hex("2F 3F 21 0D 0A"));
    EXPECT_EQ(rig.rate(), 300);
    EXPECT_EQ(rig.engine.ExchangeState(), stIdent);

    // 5 characters at 300 baud 8E1 take 194 ms; the 2000 ms wait starts after them.
    rig.clock.advance(193);
    // One millisecond short of the line time, the reply timer must not be running yet.
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    rig.clock.advance(1);
    EXPECT_TRUE(rig.engine.ReplyTimerActive());
    rig.clock.advance(1999);
    EXPECT_TRUE(rig.takeLog().isEmpty());

    // Silence is final: one wait, the time-out text, no break.
    rig.clock.advance(1);
    // The time-out is reported once, with SetError 2 and an error prompt; nothing is sent and no
    // later timer fires, as the 60000 ms below show.
    EXPECT_EQ(rig.takeLog(), (QStringList{"Message " + timeoutText, "SetError 2"}));
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(rig.prompts.shown().at(0).icon, PromptIcon::Error);
    EXPECT_EQ(rig.prompts.shown().at(0).caption, QStringLiteral("Ошибка"));
    rig.clock.advance(60000);
    EXPECT_TRUE(rig.takeLog().isEmpty());
}

TEST(Engine, IdentificationAnsweredAndRateSwitchedOnlyAfterTheAnswerLeft)
{
    EngineRig rig;
    rig.engine.StartExchange('0');
    rig.leave();
    // Drains the sent bytes, and the log below, so the checks after them see only what the
    // identification causes.
    rig.sent();
    rig.takeLog();

    rig.device(hex("2F 41 42 43 35 58 59 5A 0D 0A"));
    // The log splits the identification into three fields around the rate character '5'.
    EXPECT_EQ(rig.takeLog(), QStringList{"ReadIdent ABC|5|XYZ"});
    // The answer equals optionSelect('5'), sent while still at 300 baud; the engine moves on to
    // wait for the device password.
    EXPECT_EQ(rig.sent(), hex("06 30 35 31 0D 0A"));
    EXPECT_EQ(rig.engine.ExchangeState(), stPassword);

    // Six characters at 300 baud: 230 ms on the line before the switch to 9600.
    rig.clock.advance(229);
    EXPECT_EQ(rig.rate(), 300);
    // The reply timer starts together with the rate switch, not when the answer was handed to the
    // line.
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    rig.clock.advance(1);
    EXPECT_EQ(rig.rate(), 9600);
    EXPECT_TRUE(rig.engine.ReplyTimerActive());
}

TEST(Engine, RateCharacterTable)
{
    // z is the rate character in the identification, begin is the start rate, answered is the
    // character the option select sends back, and rate is the line rate once that answer has left.
    struct Case {
        char z;
        TBaudRate begin;
        char answered;
        qint32 rate;
    } cases[] = {
        {'0', br300, '0', 300},   {'1', br300, '1', 600},    {'4', br300, '4', 4800},   {'6', br300, '6', 19200},
        {'7', br300, '7', 38400}, {'8', br300, '8', 57600},  {'9', br300, '9', 115200}, {'A', br300, '0', 300},
        {':', br300, '0', 300},   {'\xC0', br300, '0', 300}, {'A', br1200, '0', 1200},  {'0', br1200, '0', 300},
    };
    // A character outside '0' to '9' is answered with '0' and keeps the start rate, so 'A' from
    // 1200 stays at 1200, while '0' from 1200 drops to 300 because '0' names 300 itself.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.z) + " from " + std::to_string(baudRateValue(c.begin)));
        EngineRig rig;
        rig.engine.setBeginBaudRate(c.begin);
        rig.engine.StartExchange('0');
        EXPECT_EQ(rig.rate(), baudRateValue(c.begin));
        rig.leave();
        rig.sent();
        // Builds an identification with c.z as the rate character between its two fields.
        rig.device(QByteArray("/XYZ") + c.z + "RT519\r\n");
        EXPECT_EQ(rig.sent(), optionSelect(c.answered));
        rig.leave();
        EXPECT_EQ(rig.rate(), c.rate);
    }
}

TEST(Engine, DevicePasswordChecked)
{
    EngineRig rig;
    rig.engine.StartExchange('0');
    rig.leave();
    rig.device("/ABC5XYZ\r\n");
    rig.leave();
    rig.sent();
    rig.takeLog();

    // A password of another length is dropped: no answer, no timer, the engine waits.
    rig.device(p0("7355"));
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    // Thirty seconds of silence still report nothing, because no reply timer guards this state
    // after a dropped password.
    rig.clock.advance(30000);
    EXPECT_TRUE(rig.takeLog().isEmpty());
    EXPECT_EQ(rig.engine.ExchangeState(), stPassword);

    // The matching password is echoed back in a P1 command, and the engine moves to stLogin to
    // wait for the device to accept it.
    rig.device(p0("735"));
    EXPECT_EQ(rig.takeLog(), QStringList{"ReadCommandPassword 735"});
    EXPECT_EQ(rig.sent(), command('P', '1', "(735)"));
    EXPECT_EQ(rig.engine.ExchangeState(), stLogin);
}

TEST(Engine, WrongDevicePasswordFailsWithoutBreak)
{
    EngineRig rig;
    rig.engine.StartExchange('0');
    rig.leave();
    rig.device("/ABC5XYZ\r\n");
    rig.leave();
    rig.sent();
    rig.takeLog();
    rig.device(p0("736"));
    // A password of the right length but other content fails at once: the message and SetError 3,
    // no break, and the rate already back at 300.
    EXPECT_EQ(rig.takeLog(),
              (QStringList{"ReadCommandPassword 736", "Message Неверный пароль инициализации", "SetError 3"}));
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(rig.rate(), 300);
}

TEST(Engine, BreakInAnswerToOurPasswordFailsWithoutBreak)
{
    EngineRig rig;
    rig.toLogin('0');
    // A break in place of an acknowledgement of our P1 counts as a wrong password too, with the
    // same message and code and no break sent in reply.
    rig.device(breakFrame());
    EXPECT_EQ(rig.takeLog(), (QStringList{"Message Неверный пароль инициализации", "SetError 3"}));
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_EQ(rig.rate(), 300);
}

TEST(Engine, FragmentThenSilenceGetsThreeNaksThenBreak)
{
    EngineRig rig;
    rig.engine.StartExchange('0');
    rig.leave();
    rig.sent();
    rig.takeLog();
    rig.device("/ABC5X");
    // Each 2000 ms of silence after an incomplete frame sends a NAK and empties the receive
    // buffer; a fresh fragment keeps each round going, and the count carries over between rounds.
    for (int i = 0; i < 3; ++i) {
        rig.clock.advance(1999);
        EXPECT_TRUE(rig.sent().isEmpty());
        rig.clock.advance(1);
        EXPECT_EQ(rig.sent(), nak) << i;
        EXPECT_TRUE(rig.engine.RxBuffer().isEmpty());
        rig.leave();
        rig.device("/AB");  // another fragment each time
    }
    // The fourth silence ends the exchange: a break is sent, then the format error with SetError 0
    // and an error prompt.
    rig.clock.advance(2000);
    EXPECT_EQ(rig.sent(), breakFrame());
    EXPECT_EQ(rig.takeLog(), (QStringList{"EndFrame", "Message Неверный формат данных!", "SetError 0"}));
    EXPECT_EQ(rig.prompts.shown().at(0).icon, PromptIcon::Error);
}

TEST(Engine, EachChunkRestartsTheWaitForTheRestOfAFrame)
{
    EngineRig rig;
    rig.engine.StartExchange('0');
    rig.leave();
    rig.device("/AB");
    // The two 1500 ms gaps add up to more than the 2000 ms wait, but each chunk restarts it, so
    // the frame completes without a NAK.
    rig.clock.advance(1500);
    rig.device("C5X");
    rig.clock.advance(1500);
    rig.device("YZ\r\n");
    EXPECT_EQ(rig.takeLog(), (QStringList{"BeginFrame", "ReadIdent ABC|5|XYZ"}));
}

TEST(Engine, NakFourTimesToACommandGivesThreeRepeatsThenProtocolError)
{
    EngineRig rig;
    rig.toLogin('0');
    rig.device(ack);
    rig.leave();
    // The same bytes as command('R', '3', "BASE"), the request sent once login in mode '0' is
    // acknowledged.
    const QByteArray readCommand = hex("01 52 33 02 42 41 53 45 03 A5");
    EXPECT_EQ(rig.sent(), readCommand);
    for (int i = 0; i < 3; ++i) {
        rig.device(nak);
        EXPECT_EQ(rig.sent(), readCommand) << i;
        // RetryCount climbs 1, 2, 3 as the same command is repeated.
        EXPECT_EQ(rig.engine.RetryCount(), i + 1);
        rig.leave();
    }
    // The fourth NAK is one past three repeats: break, protocol error, SetError 4.
    rig.device(nak);
    EXPECT_EQ(rig.sent(), breakFrame());
    EXPECT_EQ(rig.takeLog(), (QStringList{"EndFrame", "Message Ошибка протокола !", "SetError 4"}));
}

TEST(Engine, BadCheckOnADataBlockIsNakedThenFailsOnTheFourth)
{
    EngineRig rig;
    rig.toRead();
    QByteArray bad = block("ADR(1)NUM(2)TYPE(3)CONST(4)");
    // Bumping the last byte spoils the block check while the frame stays complete.
    bad.back() = char(bad.back() + 1);

    // A good copy after bad ones is taken and resets the count.
    rig.device(bad);
    EXPECT_EQ(rig.sent(), nak);
    rig.leave();
    rig.device(block("ADR(1)NUM(2)TYPE(3)CONST(4)"));
    EXPECT_EQ(rig.sent(), ack);
    // An accepted block sets the count back to 0, so the run below again takes four bad copies
    // before failing.
    EXPECT_EQ(rig.engine.RetryCount(), 0);
    rig.leave();
    rig.takeLog();

    for (int i = 0; i < 3; ++i) {
        rig.device(bad);
        EXPECT_EQ(rig.sent(), nak) << i;
        rig.leave();
    }
    rig.device(bad);
    EXPECT_EQ(rig.sent(), breakFrame());
    // Failing after three NAKs gives the checksum message and SetError 1.
    EXPECT_EQ(rig.takeLog(), (QStringList{"EndFrame", "Message Неверная контрольная сумма", "SetError 1"}));
}

TEST(Engine, DeviceErrorsCountInEveryStateIdleIncluded)
{
    // An error report ends the exchange from any state, even with no exchange running: the engine
    // sends a break, reports with an information prompt rather than an error one, and returns to
    // stIdle. Unlike a data block ending in ETX, this ETX-ended ERR block is acted on.
    const QByteArray empty = block("ERR(BASE_EMPTY)", ETX);
    const QByteArray full = command('E', 'R', "ERR(BASE_OVFLOW)");
    struct Case {
        const char *name;
        std::function<void(EngineRig &)> reach;
        QByteArray frame;
        QString text;
        int code;
    } cases[] = {
        {"idle", [](EngineRig &) {}, empty, "Нет данных !", 5},
        {"ident",
         [](EngineRig &r) {
             r.engine.StartExchange('0');
             r.leave();
         },
         empty, "Нет данных !", 5},
        {"read", [](EngineRig &r) { r.toRead(); }, empty, "Нет данных !", 5},
        {"write",
         [](EngineRig &r) {
             // A record to write lets the exchange reach stWrite before the overflow report
             // arrives.
             r.recordsToWrite = {"\x01W1\x02"
                                 "ADR(1)\x03"};
             r.toLogin('1');
             r.device(ack);
             r.leave();
         },
         full, "База прибора заполнена! Число записей 100", 6},
        {"idle, overflow", [](EngineRig &) {}, full, "База прибора заполнена! Число записей 100", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        c.reach(rig);
        rig.sent();
        rig.takeLog();
        rig.device(c.frame);
        EXPECT_EQ(rig.sent(), breakFrame());
        EXPECT_EQ(rig.takeLog(),
                  (QStringList{"EndFrame", "Message " + c.text, QStringLiteral("SetError %1").arg(c.code)}));
        EXPECT_EQ(rig.prompts.shown().at(0).icon, PromptIcon::Information);
        EXPECT_EQ(rig.engine.ExchangeState(), stIdle);
    }
}

TEST(Engine, RecordSplitOverTwoBlocksIsDeliveredOnce)
{
    EngineRig rig;
    rig.toRead();
    // The first block ends mid-record; it is acknowledged, but nothing is delivered yet.
    rig.device(block("ADR(1)NUM(2)TY"));
    EXPECT_EQ(rig.sent(), ack);
    EXPECT_TRUE(rig.takeLog().isEmpty());
    rig.leave();
    rig.device(block("PE(3)CONST(4)"));
    EXPECT_EQ(rig.sent(), ack);
    // The text joined across both blocks is delivered once, and RecordText is emptied for the next
    // record.
    EXPECT_EQ(rig.takeLog(), QStringList{"ReadBase ADR(1)NUM(2)TYPE(3)CONST(4)"});
    EXPECT_TRUE(rig.engine.RecordText().isEmpty());
}

TEST(Engine, FullReadDecodesTextsAndEndsWithBreaks)
{
    EngineRig rig;
    rig.toRead();
    const QStringList records = {
        QStringLiteral("ADR(ул. Ленина, 5)NUM(7)TYPE(Меркурий 230)CONST(1600)"),
        QStringLiteral("U1(230.1)U2(229.9)U3(231)CONTYPE(0)WKPHASE(0)"),
        QStringLiteral("TIME(30)HOUR(23)MIN(30)SEC(0)DATE(1)MON(2)YEAR(24)P_PLUS(1)P_MINUS(0)Q_PLUS(0)Q_MINUS(0)"),
    };
    QStringList expected;
    for (const QString &text : records) {
        // Records travel in windows-1251, and the ReadBase entries show them decoded back to the
        // same text.
        rig.device(block(QStringEncoder("windows-1251").encode(text)));
        EXPECT_EQ(rig.sent(), ack);
        rig.leave();
        expected << "ReadBase " + text;
    }
    rig.device(breakFrame());
    // The device's closing break is answered with a break, and the exchange ends with EndFrame.
    EXPECT_EQ(rig.sent(), breakFrame());
    EXPECT_EQ(rig.takeLog(), expected << "EndFrame");
    EXPECT_EQ(rig.engine.ExchangeState(), stIdle);
    EXPECT_EQ(rig.rate(), 300);  // at once, not after the break
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    rig.clock.advance(10000);
    EXPECT_TRUE(rig.takeLog().isEmpty());
}

TEST(Engine, BlockEndingWithEtxIsDropped)
{
    EngineRig rig;
    rig.toRead();
    rig.device(block("ADR(1)NUM(2)TYPE(3)CONST(4)", ETX));
    // An ETX-ended data block gets no ACK or NAK and starts no timer; the engine stays in stRead
    // with nothing kept as record text.
    EXPECT_TRUE(rig.sent().isEmpty());
    EXPECT_TRUE(rig.takeLog().isEmpty());
    EXPECT_TRUE(rig.engine.RecordText().isEmpty());
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    EXPECT_EQ(rig.engine.ExchangeState(), stRead);
}

TEST(Engine, EraseAcknowledged)
{
    EngineRig rig;
    rig.toLogin('2');
    rig.device(ack);
    // The bytes equal eraseCommand(), sent once login in mode '2' is acknowledged.
    EXPECT_EQ(rig.sent(), hex("01 45 31 02 28 42 41 53 45 5F 44 45 4C 5F 41 4C 4C 29 03 53"));
    rig.leave();
    // No reply timer guards the erase, which is why the next test can wait without a time-out.
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    // The device's ACK to the erase ends the exchange with a break and no prompt.
    rig.device(ack);
    EXPECT_EQ(rig.sent(), breakFrame());
    EXPECT_EQ(rig.takeLog(), QStringList{"EndFrame"});
    // Back to 300 only once the break (5 characters, 16 ms at 9600) has left.
    rig.clock.advance(15);
    EXPECT_EQ(rig.rate(), 9600);
    rig.clock.advance(1);
    EXPECT_EQ(rig.rate(), 300);
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    EXPECT_TRUE(rig.prompts.shown().isEmpty());
}

TEST(Engine, EraseNeverAnsweredWaitsWithoutTimeout)
{
    EngineRig rig;
    rig.toLogin('2');
    rig.device(ack);
    rig.leave();
    // Ten minutes pass with no report, and the state remains stPassword.
    rig.clock.advance(10 * 60 * 1000);
    EXPECT_TRUE(rig.takeLog().isEmpty());
    EXPECT_EQ(rig.engine.ExchangeState(), stPassword);
}

TEST(Engine, WriteSendsEachRecordWithItsCheckAndEndsWithBreak)
{
    EngineRig rig;
    const QByteArray first = "\x01W1\x02"
                             "ADR(1)NUM(2)TYPE(3)CONST(4)\x03";
    const QString second = QStringLiteral("\x01W1\x02"
                                          "ADR(Дом)NUM(5)TYPE(Меркурий)CONST(1600)\x03");
    rig.recordsToWrite = {first, QStringEncoder("windows-1251").encode(second)};
    rig.toLogin('1');
    rig.device(ack);
    // Each record goes out with the block check computed over everything after its first byte.
    EXPECT_EQ(rig.sent(), first + CalcBCC(QByteArrayView(first).sliced(1)));
    EXPECT_EQ(rig.engine.ExchangeState(), stWrite);
    rig.leave();

    // A NAK and an ERR(DATA_ERR) each get the same record again.
    rig.device(nak);
    // A NAK repeats LastFrame exactly.
    EXPECT_EQ(rig.sent(), rig.engine.LastFrame());
    rig.leave();
    rig.device(block("ERR(DATA_ERR)", ETX));
    // ERR(DATA_ERR) from the device is handled like a NAK: the same record and check go out again.
    EXPECT_EQ(rig.sent(), first + CalcBCC(QByteArrayView(first).sliced(1)));
    rig.leave();

    rig.device(ack);
    const QByteArray encoded = QStringEncoder("windows-1251").encode(second);
    // Only an ACK moves on to the next record, which is encoded and checked the same way.
    EXPECT_EQ(rig.sent(), encoded + CalcBCC(QByteArrayView(encoded).sliced(1)));
    rig.leave();
    rig.device(ack);
    // An ACK after the last record ends the exchange with a break and no prompt.
    EXPECT_EQ(rig.sent(), breakFrame());
    EXPECT_EQ(rig.takeLog(), (QStringList{"WriteBase", "WriteBase", "WriteBase", "EndFrame"}));
    EXPECT_TRUE(rig.prompts.shown().isEmpty());
}

TEST(Engine, DataErrorRepeatedFourTimesIsAFormatError)
{
    EngineRig rig;
    rig.recordsToWrite = {"\x01W1\x02"
                          "ADR(1)\x03"};
    rig.toLogin('1');
    rig.device(ack);
    const QByteArray record = rig.sent();
    rig.leave();
    for (int i = 0; i < 3; ++i) {
        // Each of three DATA_ERR replies gets the same record again.
        rig.device(block("ERR(DATA_ERR)", ETX));
        EXPECT_EQ(rig.sent(), record);
        rig.leave();
    }
    rig.device(block("ERR(DATA_ERR)", ETX));
    EXPECT_EQ(rig.sent(), breakFrame());
    // mid(1) skips the log's first entry so that only the ending is compared; the fourth DATA_ERR
    // fails as a format error.
    EXPECT_EQ(rig.takeLog().mid(1), (QStringList{"EndFrame", "Message Неверный формат данных!", "SetError 0"}));
}

TEST(Engine, WriteWithoutARecordSupplierEnds)
{
    EngineRig rig;
    // With no record supplier, the write mode ends as soon as login is acknowledged, with a break
    // and a return to stIdle.
    rig.engine.OnWriteBase = nullptr;
    rig.toLogin('1');
    rig.device(ack);
    EXPECT_EQ(rig.sent(), breakFrame());
    EXPECT_EQ(rig.engine.ExchangeState(), stIdle);
}

TEST(Engine, ReplyBeforeTheQuestionLeftIsHeldUntilThen)
{
    EngineRig rig;
    rig.engine.StartExchange('0');
    rig.sent();
    rig.takeLog();
    // The identification arrives while the sign-on is still on its way out.
    rig.device("/ABC5");
    rig.device("XYZ\r\n");
    // Both chunks are held while the sign-on is still leaving, so nothing is parsed and no timer
    // runs.
    EXPECT_TRUE(rig.takeLog().isEmpty());
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    rig.leave();
    // Handled right after the transmit-complete step: once, in order, and the timer that
    // step started was stopped by the reply rather than left running behind it.
    EXPECT_EQ(rig.takeLog(), QStringList{"ReadIdent ABC|5|XYZ"});
    EXPECT_EQ(rig.sent(), optionSelect('5'));
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
    rig.leave();
    EXPECT_EQ(rig.rate(), 9600);
    rig.device(p0("735"));
    EXPECT_EQ(rig.takeLog(), QStringList{"ReadCommandPassword 735"});
    // A further second brings no time-out, so no stray timer was left running by the held reply.
    rig.clock.advance(1000);
    EXPECT_TRUE(rig.takeLog().isEmpty());
}

TEST(Engine, ChunksDuringAMessageWaitUntilTheFailureIsReported)
{
    // A real message box spins the event loop; bytes that come meanwhile must not run
    // the engine inside its own failure handling.
    struct Reentering final : Prompts {
        // Runs once, from the first message only; std::exchange clears it before the call, so the
        // nested failure's message does not run it again.
        std::function<void()> duringMessage;
        PromptButton ask(const PromptMessage &) override
        {
            if (duringMessage)
                std::exchange(duringMessage, nullptr)();
            return PromptButton::Ok;
        }
        std::optional<FileDialogAnswer> openFile(const FileDialogRequest &) override { return {}; }
        std::optional<FileDialogAnswer> saveFile(const FileDialogRequest &) override { return {}; }
        std::optional<unsigned> chooseColor(unsigned) override { return {}; }
    } reentering;
    EngineRig rig;
    installPrompts(&reentering);
    rig.toRead();
    reentering.duringMessage = [&] {
        // A second error report and a long wait arrive while the first failure's message is still
        // being shown.
        rig.device(block("ERR(BASE_EMPTY)", ETX));
        rig.clock.advance(5000);
        rig.log << "message shown";
    };
    rig.device(block("ERR(BASE_EMPTY)", ETX));
    // The second report is handled after the first failure was reported, once the
    // first break has left, and ends its own way in idle.
    EXPECT_EQ(rig.takeLog(), (QStringList{"EndFrame", "message shown", "SetError 5", "EndFrame", "SetError 5"}));
    EXPECT_EQ(rig.sent(), breakFrame() + breakFrame());
    // installPrompts is global, so the rig's prompts are put back before reentering goes out of
    // scope.
    installPrompts(&rig.prompts);
}

TEST(Engine, VanishedDeviceIsReportedLikeSilence)
{
    EngineRig rig;
    rig.toLogin('2');
    rig.device(ack);  // erase sent: no reply timer guards it
    rig.leave();
    // The line is lost after the erase went out, and Connected turns false.
    rig.line->loseLine();
    EXPECT_FALSE(rig.engine.Connected());
    rig.clock.advance(2000);
    // Although the erase has no reply timer, a line lost mid-exchange is reported 2000 ms later,
    // like silence.
    EXPECT_EQ(rig.takeLog(), (QStringList{"Message " + timeoutText, "SetError 2"}));

    EngineRig idle;
    idle.line->loseLine();
    idle.clock.advance(10000);
    // With no exchange running, a lost line reports nothing.
    EXPECT_TRUE(idle.takeLog().isEmpty());
}

TEST(Engine, LineNoiseNeverGrowsWithoutBound)
{
    EngineRig rig;
    rig.engine.StartExchange('0');
    rig.leave();
    rig.sent();
    const QByteArray noise(4096, 'x');
    // Every 17 chunks overflow a frame: three NAKs, then the fourth time the break.
    for (int i = 0; i < 4 * 17; ++i) {
        rig.device(noise);
        // The receive buffer never grows past MaxFrameBytes plus one chunk; each overflow counts
        // like a bad frame.
        EXPECT_LE(rig.engine.RxBuffer().size(), TAsynComAscii::MaxFrameBytes + noise.size());
        rig.leave();
    }
    EXPECT_EQ(rig.sent(), nak + nak + nak + breakFrame());
    EXPECT_EQ(rig.takeLog().mid(1), (QStringList{"EndFrame", "Message Неверный формат данных!", "SetError 0"}));

    EngineRig reading;
    reading.toRead();
    const QByteArray endless = block(QByteArray(60000, 'A'));
    // Enough 60000-byte blocks to pass MaxRecordTextBytes within one record; the oversized record
    // ends as a format error.
    for (int i = 0; i * 60000 <= TAsynComAscii::MaxRecordTextBytes; ++i) {
        reading.device(endless);
        reading.leave();
    }
    EXPECT_EQ(reading.takeLog(), (QStringList{"EndFrame", "Message Неверный формат данных!", "SetError 0"}));
}

TEST(Engine, OpenResetsAnExchangeLeftBehind)
{
    EngineRig rig;
    rig.toRead();
    rig.device(block("ADR(1)"));
    rig.device("\x02partial");
    rig.engine.Close();
    // Close alone keeps the state and buffers; only Open resets them.
    EXPECT_EQ(rig.engine.ExchangeState(), stRead);  // closing leaves the engine as it was
    rig.engine.Open();
    // Open drops the unfinished read: idle, empty buffer, start rate and no timer.
    EXPECT_EQ(rig.engine.ExchangeState(), stIdle);
    EXPECT_TRUE(rig.engine.RxBuffer().isEmpty());
    EXPECT_EQ(rig.rate(), 300);
    EXPECT_FALSE(rig.engine.ReplyTimerActive());
}

}  // namespace
