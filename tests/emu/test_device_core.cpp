/*
 * Drives a DeviceCore through the Line helper with a hand-driven clock, and checks each answer and
 * the logged events against the session the device keeps: sign-on, option select with a rate
 * switch, password, then block reads acknowledged one at a time, meter-record writes and erase.
 * Each test builds its own Line, so tests share no state. Within a test the calls follow the
 * session order, because every answer depends on the core's state (Idle, AwaitOption,
 * AwaitPassword, LoggedIn, Closing). The fault tests parse fault specs into the config, then check
 * both the faulty answer and what the next exchange gives.
 */
#include "EmuTestLine.h"

#include <gtest/gtest.h>

using namespace emu;
using namespace emu::test;
using State = DeviceCore::State;

// The base holds one meter record plus other fields. Served blocks must join to this text once its
// newlines are removed and it is converted with toDeviceText. Writing two records later gives a
// meter count of 1 + 2 = 3.
static const QString smallBase =
    QStringLiteral("ADR(ул. Ленина, 12)NUM(0123456789)TYPE(СЭТ-4ТМ)CONST(5000)\n"
                   "U1(230.12)U2(229.87)U3(231.05)COS(0.866)COSIND(1)CONTYPE(0)WKPHASE(0)\n"
                   "TIME(30)HOUR(23)MIN(0)SEC(0)DATE(13)MON(03)YEAR(24)P_PLUS(1)P_MINUS(0)Q_PLUS(2)Q_MINUS(0)\n"
                   "P_PLUS(3)P_MINUS(0)Q_PLUS(4)Q_MINUS(0)\n");

// Parses each spec and adds it to the config's fault list. A spec that fails to parse fails the
// test through EXPECT_TRUE without stopping it, and it is left out. The default quickConfig has
// reactionMs 0, so answers come within the same send.
static DeviceConfig withFaults(std::initializer_list<const char *> faults, DeviceConfig config = quickConfig())
{
    for (const char *text : faults) {
        QString error;
        const auto f = parseFault(QString::fromLatin1(text), &error);
        EXPECT_TRUE(f) << text;
        if (f)
            config.faults.add(*f);
    }
    return config;
}

// Fields go in the order ADR, NUM, TYPE, CONST. The malformed-record test shows that any other
// order is refused.
static QByteArray meterRecord(const char *adr, const char *num, const char *type, const char *constant)
{
    return QByteArray("ADR(") + adr + ")NUM(" + num + ")TYPE(" + type + ")CONST(" + constant + ")";
}

// A block is STX, the text, EOT and one check byte. So it is at least three bytes, with EOT second
// to last and a check that matches. A 40-byte text makes a 43-byte frame.
static bool isValidBlock(const QByteArray &f)
{
    return f.size() >= 3 && f.front() == STX && f.at(f.size() - 2) == EOT && hasValidCheck(f);
}

TEST(EmuDevice, SignOnIsAnsweredWithTheIdentificationOnceComplete)
{
    DeviceConfig config = quickConfig();
    config.maker = "ABC";
    config.rateChar = '5';
    config.identText = *toDeviceText(QStringLiteral("РТ519"));
    Line line(config);
    // Nothing is answered until the sign-on ends in CR LF. The bytes already received are kept,
    // because the next call completes the sign-on and gets the answer.
    EXPECT_TRUE(line.send("/?").isEmpty()) << "half a sign-on";
    // The identification is "/", then the maker, the rate char, the converted identText, then CR
    // LF.
    EXPECT_EQ(line.send("!\r\n"), QByteArray("/ABC5") + *toDeviceText(QStringLiteral("РТ519")) + "\r\n");
    EXPECT_EQ(line.core.state(), State::AwaitOption);

    Line addressed;
    // A device address between "?" and "!" changes nothing: the default config's identification
    // comes back as for a plain sign-on.
    EXPECT_EQ(addressed.send("/?12345!\r\n"), QByteArray("/KLV5RT519\r\n")) << "a device address is accepted";
    Line notSignOn;
    // A line that is not a sign-on gets no answer and leaves the core Idle.
    EXPECT_TRUE(notSignOn.send("/X!\r\n").isEmpty());
    EXPECT_EQ(notSignOn.core.state(), State::Idle);
}

TEST(EmuDevice, OptionSelectSwitchesTheRateBeforeThePasswordFrame)
{
    // Each case gives the rate char the device offers, the char the PC answers, the events after
    // the option select, and the state reached. A matching answer switches the rate before the P0
    // frame goes out. "0" keeps 300. An answer that matches neither, such as 'x' against '5', gets
    // nothing and returns the core to Idle.
    struct Case {
        char offered, answered;
        QStringList events;
        State state;
    } cases[] = {
        {'5', '5', {"rate 9600", "send <SOH>P0<STX>(735)<ETX><75>"}, State::AwaitPassword},
        {'9', '9', {"rate 115200", "send <SOH>P0<STX>(735)<ETX><75>"}, State::AwaitPassword},
        {'7', '7', {"rate 38400", "send <SOH>P0<STX>(735)<ETX><75>"}, State::AwaitPassword},
        // An offer the PC does not know is answered with "0": the rate stays at 300.
        {'A', '0', {"send <SOH>P0<STX>(735)<ETX><75>"}, State::AwaitPassword},
        {'5', 'x', {}, State::Idle},
    };
    for (const auto &c : cases) {
        DeviceConfig config = quickConfig();
        config.rateChar = c.offered;
        Line line(config);
        line.send(signOn);
        // Drops the sign-on's events so that only the option select's events are compared.
        line.events.clear();
        line.send(optionSelect(c.answered));
        EXPECT_EQ(line.events, c.events) << c.offered << c.answered;
        EXPECT_EQ(line.core.state(), c.state) << c.offered << c.answered;
    }
    Line readoutMode;
    readoutMode.send(signOn);
    // This is optionSelect('5') with '0' in the last place instead of '1'. The core does not
    // answer it and goes back to Idle.
    EXPECT_TRUE(readoutMode
                    .send("\x06"
                          "050\r\n")
                    .isEmpty())
        << "data read-out mode is not offered";
    EXPECT_EQ(readoutMode.core.state(), State::Idle);
}

TEST(EmuDevice, PasswordIsCheckedAndARefusalEndsWithABreakAt300AfterIt)
{
    Line good;
    good.send(signOn);
    good.send(optionSelect('5'));
    EXPECT_EQ(good.send(pcCommand("P1", "(735)")), ack);
    EXPECT_EQ(good.core.state(), State::LoggedIn);

    Line wrong;
    wrong.send(signOn);
    wrong.send(optionSelect('5'));
    wrong.events.clear();
    EXPECT_EQ(wrong.send(pcCommand("P1", "(736)")), breakFrame());
    EXPECT_EQ(wrong.events, (QStringList{"send <SOH>B0<ETX><75>", "rate 300"}))
        << "the break leaves at the session rate";
    EXPECT_EQ(wrong.core.state(), State::Idle);

    Line spoilt;
    spoilt.send(signOn);
    spoilt.send(optionSelect('5'));
    QByteArray p1 = pcCommand("P1", "(735)");
    // Raises the last byte, which is the check, by one so the frame fails its check. After the NAK
    // the core still waits for P1, as the correct frame that follows is acknowledged.
    p1.back() = char(p1.back() + 1);
    EXPECT_EQ(spoilt.send(p1), nak) << "a bad check asks for the frame again";
    EXPECT_EQ(spoilt.send(pcCommand("P1", "(735)")), ack);

    // The device's own password goes out in P0, and the PC must send pcPassword in P1. The default
    // password is no longer accepted.
    DeviceConfig own = quickConfig();
    own.password = "12345";
    own.pcPassword = "secret";
    Line configured(own);
    configured.send(signOn);
    EXPECT_EQ(configured.send(optionSelect('5')), commandFrame("P0", "(12345)"));
    EXPECT_EQ(configured.send(pcCommand("P1", "(secret)")), ack);
}

TEST(EmuDevice, ReadServesTheBaseInCheckedBlocksAndEndsWithBreaks)
{
    DeviceConfig config = quickConfig();
    // With 40-byte blocks, smallBase spans several blocks, and each block text must fit in 40
    // bytes.
    config.layout.blockSize = 40;
    Line line(config, baseOf(smallBase));
    line.logIn();
    const QList<QByteArray> texts = line.readAll();
    // After the last block the device sends its break and stays in Closing until the PC's break
    // arrives.
    EXPECT_EQ(line.lastFrame, breakFrame());
    EXPECT_EQ(line.core.state(), State::Closing);
    EXPECT_EQ(texts.join(), *toDeviceText(QString(smallBase).remove(QLatin1Char('\n'))));
    for (const auto &t : texts)
        EXPECT_LE(t.size(), 40);

    line.events.clear();
    // The PC's break gets no answer. Its only effect is the drop to 300 and the return to Idle.
    EXPECT_TRUE(line.send(breakFrame()).isEmpty());
    EXPECT_EQ(line.events, QStringList{"rate 300"}) << "back to 300 once the PC's break is in";
    EXPECT_EQ(line.core.state(), State::Idle);
}

TEST(EmuDevice, BlockIsSentAgainOnNakOrABadReply)
{
    Line line(quickConfig(), baseOf(smallBase));
    line.logIn();
    const QByteArray first = line.send(pcCommand("R3", "BASE"));
    ASSERT_TRUE(isValidBlock(first));
    EXPECT_EQ(line.send(nak), first);
    // Any frame other than ACK is a bad reply and brings the same block again.
    EXPECT_EQ(line.send(pcCommand("P1", "(735)")), first) << "any other frame is a bad reply";
    // Bytes that form no frame get no immediate answer. Waiting 2000 ms is long enough in the
    // default config for the quiet period to pass, and then the block is sent again.
    EXPECT_TRUE(line.send("zz").isEmpty()) << "noise: judged when the line is quiet";
    EXPECT_EQ(line.wait(2000), first);
    const QByteArray second = line.send(ack);
    EXPECT_TRUE(isValidBlock(second));
    // After ACK the next block follows, so its content differs from the first.
    EXPECT_NE(second, first);
}

TEST(EmuDevice, GivesUpQuietlyAfterThreeRepeats)
{
    Line line(quickConfig(), baseOf(smallBase));
    line.logIn();
    const QByteArray first = line.send(pcCommand("R3", "BASE"));
    // Each of three NAKs gets the block again. The fourth NAK gets no block and no break, only the
    // drop to 300 and Idle.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(line.send(nak), first) << i;
    line.events.clear();
    EXPECT_TRUE(line.send(nak).isEmpty());
    EXPECT_EQ(line.events, QStringList{"rate 300"});
    EXPECT_EQ(line.core.state(), State::Idle);
}

TEST(EmuDevice, EmptyBaseOrAnUnknownReadAnswersWithAnError)
{
    Line empty;
    empty.logIn();
    EXPECT_EQ(empty.send(pcCommand("R3", "BASE")), errorFrame("BASE_EMPTY"));
    // The state stays LoggedIn after BASE_EMPTY, so the next two commands are still answered.
    EXPECT_EQ(empty.core.state(), State::LoggedIn) << "the PC ends it with its break";
    EXPECT_EQ(empty.send(pcCommand("R3", "OTHER")), errorFrame("DATA_ERR"));
    // An unknown command gets the same DATA_ERR as an unknown read target.
    EXPECT_EQ(empty.send(pcCommand("X9", "")), errorFrame("DATA_ERR"));
    empty.send(breakFrame());
    EXPECT_EQ(empty.core.state(), State::Idle);
}

TEST(EmuDevice, WrittenMeterRecordsAreStoredAndServed)
{
    Line line(quickConfig(), baseOf(smallBase));
    int changes = 0;
    // The callback runs once per stored record, so two accepted writes make it 2.
    line.core.onWrittenChanged = [&] { ++changes; };
    line.logIn();
    const QByteArray type = *toDeviceText(QStringLiteral("ЦЭ6807Б"));
    const QByteArray address = *toDeviceText(QStringLiteral("кв"));
    // The ADR and TYPE values are converted with toDeviceText. An empty NUM and a constant with a
    // comma, "3200,5", are both accepted.
    EXPECT_EQ(line.send(pcCommand("W1", meterRecord(address.constData(), "", type.constData(), "3200,5"))), ack)
        << "an empty number is fine";
    EXPECT_EQ(line.send(pcCommand("W1", meterRecord("A", "7", "CE301", "1600"))), ack);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(line.core.base().writtenAsText(),
              QStringLiteral("ADR(кв)NUM()TYPE(ЦЭ6807Б)CONST(3200,5)\nADR(A)NUM(7)TYPE(CE301)CONST(1600)\n"));
    // smallBase holds one meter, so two written records give 3.
    EXPECT_EQ(line.core.base().meterCount(), 3);
    line.send(breakFrame());

    // A fresh session after the break serves the written records after the base's own text.
    line.logIn();
    const QByteArray served = line.readAll().join();
    EXPECT_TRUE(served.endsWith("ADR(A)NUM(7)TYPE(CE301)CONST(1600)")) << "written records come after the rest";
}

TEST(EmuDevice, MalformedMeterRecordsAreRefusedWithDataError)
{
    const QByteArray refused[] = {
        "ADR(1)NUM(2)TYPE(3)",                   // no constant
        "ADR(1)NUM(2)TYPE(3)CONST()",            // empty constant
        "ADR(1)NUM(2)TYPE(3)CONST(1,6,0)",       // not a number
        "NUM(2)ADR(1)TYPE(3)CONST(1600)",        // not in the device's order
        "ADR(1)NUM(2)TYPE(a)b)CONST(1600)",      // ")" inside a value
        "ADR(1)NUM(2\x01)TYPE(3)CONST(1600)",    // a control character
        "ADR(1)NUM(2)TYPE(3)CONST(1600)ADR(4)",  // something after the record
    };
    Line line;
    int changes = 0;
    line.core.onWrittenChanged = [&] { ++changes; };
    line.logIn();
    for (const auto &data : refused)
        EXPECT_EQ(line.send(pcCommand("W1", data)), errorFrame("DATA_ERR")) << data.constData();
    // None of the refused records is stored or calls onWrittenChanged.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(line.core.base().isEmpty());
}

TEST(EmuDevice, HoldsAHundredMeterRecordsThenOverflows)
{
    Line line;
    line.logIn();
    // The base starts empty, so the 100 written records are the whole count. The 101st gets
    // BASE_OVFLOW and is not stored.
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(line.send(pcCommand("W1", meterRecord("A", QByteArray::number(i).constData(), "T", "1600"))), ack)
            << i;
    EXPECT_EQ(line.send(pcCommand("W1", meterRecord("A", "101", "T", "1600"))), errorFrame("BASE_OVFLOW"));
    EXPECT_EQ(line.core.base().meterCount(), 100);
    EXPECT_FALSE(line.core.base().writtenAsText().contains(QStringLiteral("NUM(101)")));
}

TEST(EmuDevice, EraseEmptiesTheBaseAndAnswersAck)
{
    Line line(quickConfig(), baseOf(smallBase));
    int changes = 0;
    line.core.onWrittenChanged = [&] { ++changes; };
    line.logIn();
    // Only the argument "(BASE_DEL_ALL)" erases; "(BASE_ALL)" gets DATA_ERR and leaves the base as
    // it was.
    EXPECT_EQ(line.send(pcCommand("E1", "(BASE_ALL)")), errorFrame("DATA_ERR"));
    EXPECT_FALSE(line.core.base().isEmpty());
    EXPECT_EQ(line.send(pcCommand("E1", "(BASE_DEL_ALL)")), ack);
    EXPECT_TRUE(line.core.base().isEmpty());
    // One erase makes one change notice.
    EXPECT_EQ(changes, 1);
    line.send(breakFrame());
    line.logIn();
    // The erase cleared smallBase's own record too, so a read in the next session finds the base
    // empty.
    EXPECT_EQ(line.send(pcCommand("R3", "BASE")), errorFrame("BASE_EMPTY"));
}

TEST(EmuDevice, AnswersComeAfterTheReactionTime)
{
    DeviceConfig config = quickConfig();
    config.reactionMs = 200;
    Line line(config);
    // With reactionMs 200 the answer is held. After 199 ms nothing has come, and the 200th ms
    // releases it.
    EXPECT_TRUE(line.send(signOn).isEmpty());
    EXPECT_TRUE(line.wait(199).isEmpty());
    EXPECT_EQ(line.wait(1), QByteArray("/KLV5RT519\r\n"));
    ASSERT_TRUE(line.core.nextDeadline());
}

TEST(EmuDevice, SessionEndsAfterSilenceFromThePc)
{
    DeviceConfig config = quickConfig();
    config.sessionTimeoutMs = 5000;
    Line line(config);
    int ended = 0;
    line.core.onSessionEnded = [&] { ++ended; };
    line.logIn();
    // logIn runs at time 0 with no reaction delay, so the silence deadline is 0 + 5000.
    EXPECT_EQ(line.core.nextDeadline(), line.now + 5000);
    // At 4999 ms the session is still open. The 5000th ms ends it, drops the rate to 300 and calls
    // onSessionEnded exactly once.
    line.wait(4999);
    EXPECT_EQ(line.core.state(), State::LoggedIn);
    line.events.clear();
    line.wait(1);
    EXPECT_EQ(line.core.state(), State::Idle);
    EXPECT_EQ(line.events, QStringList{"rate 300"});
    EXPECT_EQ(ended, 1);
}

TEST(EmuDevice, SignOnInTheMiddleStartsAfresh)
{
    Line line(quickConfig(), baseOf(smallBase));
    line.logIn();
    // Starts a read so that a block is pending when the new sign-on arrives.
    line.send(pcCommand("R3", "BASE"));
    line.events.clear();
    EXPECT_EQ(line.send(signOn), QByteArray("/KLV5RT519\r\n"));
    // The sign-on discards pending output, drops to 300, and only then sends the identification.
    EXPECT_EQ(line.events, (QStringList{"discard", "rate 300", "send /KLV5RT519<CR><LF>"}));
    EXPECT_EQ(line.core.state(), State::AwaitOption);
}

// Faults: the device's answer at the faulty point, then what follows.
TEST(EmuDeviceFaults, SilenceFragmentAndBadCheck)
{
    {
        // The "silence" fault swallows one answer: the first sign-on goes unanswered and the
        // second is answered.
        Line line(withFaults({"silence"}));
        EXPECT_TRUE(line.send(signOn).isEmpty());
        EXPECT_EQ(line.send(signOn), QByteArray("/KLV5RT519\r\n")) << "once only";
    }
    {
        // "@w1" limits the silence to W1. The record is not stored either.
        Line line(withFaults({"silence@w1"}));
        line.logIn();
        EXPECT_TRUE(line.send(pcCommand("W1", meterRecord("1", "2", "3", "4"))).isEmpty());
        EXPECT_TRUE(line.core.base().isEmpty());
    }
    {
        // "fragment=2" cuts two occurrences, and the repeat after a NAK is the second. The third
        // copy is whole and starts with the cut part.
        Line line(withFaults({"fragment=2"}), baseOf(smallBase));
        line.logIn();
        const QByteArray part = line.send(pcCommand("R3", "BASE"));
        EXPECT_FALSE(isValidBlock(part));
        EXPECT_EQ(line.send(nak), part) << "the repeat counts as an occurrence";
        const QByteArray whole = line.send(nak);
        EXPECT_TRUE(isValidBlock(whole));
        EXPECT_TRUE(whole.startsWith(part));
    }
    {
        // The identification is cut short, and a NAK brings the whole identification.
        Line line(withFaults({"fragment@ident"}));
        EXPECT_EQ(line.send(signOn), QByteArray("/KLV5R"));
        EXPECT_EQ(line.send(nak), QByteArray("/KLV5RT519\r\n"));
    }
    {
        // "bad-bcc=3" spoils the check of three copies in a row, the first and two repeats. The
        // fourth copy is good.
        Line line(withFaults({"bad-bcc=3"}), baseOf(smallBase));
        line.logIn();
        QByteArray block = line.send(pcCommand("R3", "BASE"));
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(hasValidCheck(block)) << i;
            block = line.send(nak);
        }
        EXPECT_FALSE(hasValidCheck(block));
        EXPECT_TRUE(isValidBlock(line.send(nak))) << "the fourth copy is good";
    }
    {
        // "@block:2" leaves the first block alone and spoils only the second. A NAK then brings a
        // good copy of it.
        Line line(withFaults({"bad-bcc@block:2"}), baseOf(smallBase));
        line.logIn();
        EXPECT_TRUE(isValidBlock(line.send(pcCommand("R3", "BASE"))));
        EXPECT_FALSE(hasValidCheck(line.send(ack))) << "the second block";
        EXPECT_TRUE(isValidBlock(line.send(nak)));
    }
    {
        // P0 keeps its text but carries a wrong check. A NAK brings the correct frame.
        Line line(withFaults({"bad-bcc@p0"}));
        line.send(signOn);
        const QByteArray p0 = line.send(optionSelect('5'));
        EXPECT_TRUE(p0.startsWith("\x01P0\x02(735)\x03"));
        EXPECT_FALSE(hasValidCheck(p0));
        EXPECT_EQ(line.send(nak), commandFrame("P0", "(735)"));
    }
}

TEST(EmuDeviceFaults, AnswersInsteadOfTheRightOne)
{
    const QByteArray record = pcCommand("W1", meterRecord("1", "2", "3", "4"));
    {
        // "nak=2" answers the first two identical records with NAK. The third is acknowledged and
        // stored, giving one meter.
        Line line(withFaults({"nak=2"}));
        line.logIn();
        EXPECT_EQ(line.send(record), nak);
        EXPECT_EQ(line.send(record), nak);
        EXPECT_EQ(line.send(record), ack);
        EXPECT_EQ(line.core.base().meterCount(), 1) << "stored once";
    }
    {
        // "data-err" refuses the first record once. The same record is then accepted.
        Line line(withFaults({"data-err"}));
        line.logIn();
        EXPECT_EQ(line.send(record), errorFrame("DATA_ERR"));
        EXPECT_EQ(line.send(record), ack);
        EXPECT_EQ(line.core.base().meterCount(), 1);
    }
    {
        // The first correct P1 gets a NAK, and repeating it logs in.
        Line line(withFaults({"nak@p1"}));
        line.send(signOn);
        line.send(optionSelect('5'));
        EXPECT_EQ(line.send(pcCommand("P1", "(735)")), nak);
        EXPECT_EQ(line.send(pcCommand("P1", "(735)")), ack);
    }
    {
        // "base-ovflow" refuses the write even though the base is empty, and nothing is stored.
        Line line(withFaults({"base-ovflow"}));
        line.logIn();
        EXPECT_EQ(line.send(record), errorFrame("BASE_OVFLOW"));
        EXPECT_TRUE(line.core.base().isEmpty());
    }
    {
        // The read gets BASE_EMPTY although the base holds smallBase.
        Line line(withFaults({"base-empty"}), baseOf(smallBase));
        line.logIn();
        EXPECT_EQ(line.send(pcCommand("R3", "BASE")), errorFrame("BASE_EMPTY"));
    }
    {
        // The read is refused once, and the next R3 gets a valid block.
        Line line(withFaults({"data-err@r3"}), baseOf(smallBase));
        line.logIn();
        EXPECT_EQ(line.send(pcCommand("R3", "BASE")), errorFrame("DATA_ERR"));
        EXPECT_TRUE(isValidBlock(line.send(pcCommand("R3", "BASE"))));
    }
}

TEST(EmuDeviceFaults, PasswordsBlocksAndErase)
{
    {
        // P0 keeps its length and a valid check, but the password digits differ. They sit at bytes
        // 5 to 7, after SOH, "P", "0", STX and "(". The fault holds for this session only.
        Line line(withFaults({"wrong-password"}));
        line.send(signOn);
        const QByteArray p0 = line.send(optionSelect('5'));
        ASSERT_EQ(p0.size(), commandFrame("P0", "(735)").size()) << "same length, so the PC compares it";
        EXPECT_TRUE(hasValidCheck(p0));
        EXPECT_NE(p0.mid(5, 3), QByteArray("735"));
        line.send(signOn);
        EXPECT_EQ(line.send(optionSelect('5')), commandFrame("P0", "(735)")) << "next session is right";
    }
    {
        // The correct password is answered with a break, and the core returns to Idle.
        Line line(withFaults({"p1-break"}));
        line.send(signOn);
        line.send(optionSelect('5'));
        EXPECT_EQ(line.send(pcCommand("P1", "(735)")), breakFrame());
        EXPECT_EQ(line.core.state(), State::Idle);
    }
    {
        Line line(withFaults({"etx-block"}), baseOf(smallBase));
        line.logIn();
        // ETX stands where EOT should be, so isValidBlock would reject this frame. readAll would
        // also stop at it.
        const QByteArray block = line.send(pcCommand("R3", "BASE"));
        EXPECT_EQ(block.at(block.size() - 2), ETX);
        EXPECT_TRUE(hasValidCheck(block)) << "only the end byte is wrong";
    }
    {
        // The first erase is neither answered nor carried out. The second is both.
        Line line(withFaults({"no-erase-answer"}), baseOf(smallBase));
        line.logIn();
        EXPECT_TRUE(line.send(pcCommand("E1", "(BASE_DEL_ALL)")).isEmpty());
        EXPECT_FALSE(line.core.base().isEmpty());
        EXPECT_EQ(line.send(pcCommand("E1", "(BASE_DEL_ALL)")), ack) << "once only";
    }
    {
        // readAll ends on an empty answer where the break should be. The core stays in Closing
        // until the default config's closeTimeoutMs passes; quickConfig changes only reactionMs,
        // so that timeout applies here.
        Line line(withFaults({"silence@break"}), baseOf(smallBase));
        line.logIn();
        line.readAll();
        EXPECT_TRUE(line.lastFrame.isEmpty()) << "no closing break";
        EXPECT_EQ(line.core.state(), State::Closing);
        EXPECT_TRUE(line.wait(DeviceConfig().closeTimeoutMs).isEmpty());
        EXPECT_EQ(line.core.state(), State::Idle);
    }
}
