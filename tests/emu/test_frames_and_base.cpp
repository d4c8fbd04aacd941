/*
 * Checks the emulator's wire format and its device base. Frames are built with a byte-sum check,
 * rate characters are mapped to speeds, and the length of a whole frame at the front of a receive
 * buffer is measured. Fault specs are parsed and planned for the emulator to inject, and a base
 * text is parsed into records and laid out into data blocks. The base tests read the demo base
 * through demoBase. Helpers rebuild, from the blocks, what the PC would take, so every block size
 * and packing mode can be checked for cuts that split a record.
 */
#include "DeviceBase.h"
#include "EmuTestLine.h"
#include "Faults.h"
#include "Frames.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace emu;

// Lets the expected frames be written as hex. Spaces inside the strings are skipped by
// QByteArray::fromHex, so they only group bytes for reading.
static QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

TEST(EmuFrames, KnownFramesAndArithmeticCheck)
{
    // The break's check is the byte sum 0x75, where an XOR would give 0x71.
    EXPECT_EQ(breakFrame(), hex("0142300375"));
    EXPECT_EQ(commandFrame("R3", "BASE"), hex("0152330242415345 03A5"));
    EXPECT_EQ(commandFrame("E1", "(BASE_DEL_ALL)"), hex("01453102284241 53455F44454C5F414C4C290353"));
    EXPECT_EQ(commandFrame("P0", "(735)"), hex("01503002283733352903 75"));
    // The check covers the bytes after the opening STX and includes the closing EOT: 0x41 + 0x42 +
    // 0x04 = 0x87.
    EXPECT_EQ(dataBlock("AB"), QByteArray("\x02"
                                          "AB\x04")
                                   + char(0x41 + 0x42 + 0x04));
    // An error answer is an ordinary STX block whose text is wrapped in ERR(...) and closed by
    // ETX. Its check is computed over that text and the ETX.
    EXPECT_EQ(errorFrame("BASE_EMPTY"), QByteArray("\x02"
                                                   "ERR(BASE_EMPTY)\x03")
                                            + blockCheck("ERR(BASE_EMPTY)\x03"));
    EXPECT_EQ(identification("ABC", '5', "XYZ"), hex("2F414243355859 5A0D0A"));
    // 300 bytes of 0xFF sum to 76500, and only the low eight bits are kept: 76500 & 0xFF = 0xD4.
    EXPECT_EQ(blockCheck(QByteArray(300, char(0xFF))), char((300 * 0xFF) & 0xFF)) << "carry is dropped";
}

TEST(EmuFrames, RateCharacters)
{
    // '0' to '9' map to rising speeds. Any other character, such as 'A' or '/', gives 0.
    const std::pair<char, int> table[] = {{'0', 300},   {'1', 600},    {'2', 1200},  {'3', 2400},
                                          {'4', 4800},  {'5', 9600},   {'6', 19200}, {'7', 38400},
                                          {'8', 57600}, {'9', 115200}, {'A', 0},     {'/', 0}};
    for (auto [z, baud] : table)
        EXPECT_EQ(baudForRateChar(z), baud) << z;
}

TEST(EmuFrames, FrameBoundaries)
{
    // buf is the receive buffer, and option says whether an option select may follow an ACK.
    // expected is the length of the whole frame at the front, 0 while it is still incomplete, and
    // -1 when the front byte starts no frame.
    struct Case {
        QByteArray buf;
        bool option;
        qsizetype expected;
    } cases[] = {
        {"\x06", false, 1},
        {"\x06"
         "051\r\n",
         false, 1},  // a lone ACK outside the option select
        {"\x06"
         "05",
         true, 0},  // option select still coming
        {"\x06"
         "051\r\n",
         true, 6},
        {"\x15", false, 1},
        {"/?!\r", false, 0},
        {"/?!\r\n/?!\r\n", false, 5},
        {"\x01"
         "B0\x03",
         false, 0},  // the check byte has not come
        {"\x01"
         "B0\x03u\x06",
         false, 5},
        {"\x01P1\x02(735)\x03\x03", false, 11},  // a check byte that happens to be ETX
        {"\x02"
         "ERR(X)\x03",
         false, 0},
        {"\x02"
         "ab\x04\x10",
         false, 5},
        {"x", false, -1},
        {"", false, 0},
    };
    // Only the first frame is measured. Bytes after it, such as a second sign-on or a trailing
    // ACK, are left for the next call.
    for (const auto &c : cases)
        EXPECT_EQ(frameAtFront(c.buf, c.option), c.expected) << readableBytes(c.buf).toStdString();
}

TEST(EmuFrames, ReadableTrace)
{
    // The length 10 is passed because the string holds bytes that are not plain text. Control
    // bytes are shown by name in angle brackets, and other non-printing bytes as two hex digits.
    EXPECT_EQ(readableBytes(QByteArray("\x01R3\x02"
                                       "BASE\x03\xA5",
                                       10)),
              QStringLiteral("<SOH>R3<STX>BASE<ETX><A5>"));
    // Cyrillic text turned into device bytes reads back as the same letters, so the trace does not
    // show those bytes as hex.
    EXPECT_EQ(readableBytes(*toDeviceText(QStringLiteral("СЭТ"))), QStringLiteral("СЭТ"));
}

TEST(EmuFaults, ParsesNamePointStartAndCount)
{
    // Each spec is a kind name, optionally followed by @point (and :from) and by =count or
    // =always. When these are absent, the point defaults to the one the kind acts on, from to 1
    // and remaining to 1.
    struct Case {
        const char *text;
        FaultKind kind;
        FaultPoint point;
        int from, remaining;
    } good[] = {
        {"silence", FaultKind::Silence, FaultPoint::Ident, 1, 1},
        {"bad-bcc=4", FaultKind::BadBcc, FaultPoint::Block, 1, 4},
        {"bad-bcc@p0", FaultKind::BadBcc, FaultPoint::P0, 1, 1},
        {"fragment@block:3=2", FaultKind::Fragment, FaultPoint::Block, 3, 2},
        {"nak=always", FaultKind::Nak, FaultPoint::W1, 1, -1},
        {"data-err@r3", FaultKind::DataErr, FaultPoint::R3, 1, 1},
        {"no-erase-answer", FaultKind::NoEraseAnswer, FaultPoint::E1, 1, 1},
    };
    for (const auto &c : good) {
        QString error;
        const auto f = parseFault(QString::fromLatin1(c.text), &error);
        ASSERT_TRUE(f) << c.text << ": " << error.toStdString();
        EXPECT_EQ(f->kind, c.kind) << c.text;
        EXPECT_EQ(f->point, c.point) << c.text;
        EXPECT_EQ(f->from, c.from) << c.text;
        EXPECT_EQ(f->remaining, c.remaining) << c.text;
    }
    // The rejected specs are: empty, an unknown kind, a point the kind does not accept, a zero
    // count, a zero start, an unknown point, a negative count and a count that is not a number.
    // Each one must also fill in the error text.
    for (const char *bad :
         {"", "loud", "nak@ident", "bad-bcc=0", "silence@block:0", "silence@nowhere", "nak=-1", "nak=x"}) {
        QString error;
        EXPECT_FALSE(parseFault(QString::fromLatin1(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(EmuFaults, StrikesFromItsOccurrenceAsOftenAsAsked)
{
    FaultPlan plan;
    // Strikes the 2nd and 3rd Block occurrences: from 2, two times.
    plan.add({FaultKind::BadBcc, FaultPoint::Block, 2, 2});
    plan.add({FaultKind::Nak, FaultPoint::W1, 1, -1});
    QList<bool> struck;
    for (int occurrence = 1; occurrence <= 5; ++occurrence)
        struck << plan.strikes(FaultKind::BadBcc, FaultPoint::Block, occurrence);
    EXPECT_EQ(struck, (QList<bool>{false, true, true, false, false}));
    EXPECT_FALSE(plan.strikes(FaultKind::BadBcc, FaultPoint::P0, 2)) << "another point";
    // A remaining of -1 never runs out, however many occurrences are asked about.
    for (int i = 1; i < 50; ++i)
        EXPECT_TRUE(plan.strikes(FaultKind::Nak, FaultPoint::W1, i));
}

TEST(EmuBase, ParsesRecordsAcrossLinesAndComments)
{
    BaseError error;
    // A BOM and a # line are dropped, as are blank lines and indentation. Lines are joined until a
    // closing item (CONST, Q_MINUS, WKPHASE) ends a record. Blanks between items within a line are
    // kept.
    const auto base = DeviceBase::fromText(QStringLiteral("\uFEFF# a comment after a BOM\r\n"
                                                          "  ADR(1)NUM(2)\n"
                                                          "  TYPE(СЭТ)CONST(5000)\n"
                                                          "\n"
                                                          "TIME(30)HOUR(0)MIN(0)SEC(0)DATE(1)MON(1)YEAR(24)\n"
                                                          "P_PLUS(1)P_MINUS(2)Q_PLUS(3)Q_MINUS(4)\n"
                                                          "FOO(x) NUM(blank kept)U1(1)WKPHASE(0)\n"),
                                           &error);
    ASSERT_TRUE(base) << error.message.toStdString();
    ASSERT_EQ(base->units().size(), 3);
    EXPECT_EQ(base->units()[0].text, *toDeviceText(QStringLiteral("ADR(1)NUM(2)TYPE(СЭТ)CONST(5000)")));
    EXPECT_TRUE(base->units()[0].isMeter());
    // The TIME line and the P_PLUS line form one record, closed by Q_MINUS.
    EXPECT_EQ(base->units()[1].closingName, "Q_MINUS");
    EXPECT_TRUE(base->units()[1].text.startsWith("TIME(30)")) << "a day travels with its first slice";
    EXPECT_EQ(base->units()[2].text, "FOO(x) NUM(blank kept)U1(1)WKPHASE(0)");
    // closingAt is the offset of the closing item's name within the record text.
    EXPECT_EQ(base->units()[2].closingAt, base->units()[2].text.indexOf("WKPHASE"));
    EXPECT_EQ(base->meterCount(), 1);
}

TEST(EmuBase, RefusesBrokenTextNamingTheLine)
{
    struct Case {
        const char *text;
        int line;
    } cases[] = {
        {"ADR(1)CONST(5)\n\nADR(2)NUM(3", 3},     // no closing parenthesis
        {"ADR(1)CONST(5)\nADR(2)", 2},            // no closing item
        {"ADR(1)CONST(5) tail", 1},               // text after the last item
        {"ADR(1))CONST(5)", 1},                   // ")" outside an item
        {"(1)CONST(5)", 1},                       // an item without a name
        {"ADR(1)CONST(5)\nTYPE(中)CONST(1)", 2},  // no CP1251 form
    };
    for (const auto &c : cases) {
        BaseError error;
        const auto base = DeviceBase::fromText(QString::fromUtf8(c.text), &error);
        EXPECT_FALSE(base) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << ": " << error.message.toStdString();
        EXPECT_FALSE(error.message.isEmpty()) << c.text;
    }
}

// On a failure the test is marked failed, but an empty base is still returned, so the caller runs
// on instead of crashing.
static DeviceBase demoBase()
{
    QFile f(sourceDataDir() + QStringLiteral("/emu/demo.base"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    BaseError error;
    auto base = DeviceBase::fromText(QString::fromUtf8(f.readAll()), &error);
    EXPECT_TRUE(base) << error.line << ": " << error.message.toStdString();
    return base ? *base : DeviceBase();
}

// Values of one item over the whole base.
static QSet<QString> valuesOf(const DeviceBase &base, const QString &name)
{
    // Scans the whole base text for NAME( and takes the text up to the next ')'.
    QSet<QString> out;
    const QString text = base.asText();
    qsizetype at = 0;
    const QString key = name + QLatin1Char('(');
    while ((at = text.indexOf(key, at)) >= 0) {
        // A match counts only at the start of the text or right after ')' or a line break. For
        // example, TYPE( inside CONTYPE( is skipped because an 'N' comes before it.
        const bool wholeName = at == 0 || text.at(at - 1) == QLatin1Char(')') || text.at(at - 1) == QLatin1Char('\n');
        const qsizetype end = text.indexOf(QLatin1Char(')'), at);
        if (wholeName)
            out.insert(text.mid(at + key.size(), end - at - key.size()));
        // The search resumes at the ')' that closed this item, so its value is not searched again.
        at = end;
    }
    return out;
}

TEST(EmuBase, DemoCoversWhatTheIntakeDerives)
{
    const DeviceBase base = demoBase();
    EXPECT_GE(base.meterCount(), 5);
    const auto types = valuesOf(base, QStringLiteral("TYPE"));
    EXPECT_GE(types.size(), 3);
    EXPECT_TRUE(std::any_of(types.begin(), types.end(), [](const QString &t) {
        // U+0410 to U+044F are the Cyrillic capitals and small letters А to я.
        return std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= 0x0410 && c.unicode() <= 0x044F; });
    })) << "a type name in Cyrillic";
    EXPECT_EQ(valuesOf(base, QStringLiteral("CONTYPE")), (QSet<QString>{"0", "1", "2"}));
    EXPECT_TRUE(valuesOf(base, QStringLiteral("COSIND")).contains(QStringLiteral("1")));
    EXPECT_TRUE(valuesOf(base, QStringLiteral("COSIND")).contains(QStringLiteral("2")));
    EXPECT_EQ(valuesOf(base, QStringLiteral("TIME")), (QSet<QString>{"30", "60"}));
    EXPECT_TRUE(valuesOf(base, QStringLiteral("U3")).contains(QStringLiteral("0.00"))) << "a missing phase";
    // A profile day that runs past midnight: start hour plus its slices beyond 24 h.
    bool pastMidnight = false;
    int minutes = 0, start = 0;
    for (const auto &u : base.units()) {
        const QString t = fromDeviceText(u.text);
        if (t.startsWith(QStringLiteral("TIME("))) {
            minutes = t.mid(5, t.indexOf(QLatin1Char(')')) - 5).toInt();
            const qsizetype h = t.indexOf(QStringLiteral("HOUR("));
            start = t.mid(h + 5, t.indexOf(QLatin1Char(')'), h) - h - 5).toInt() * 60;
        }
        if (u.closingName == "Q_MINUS") {
            start += minutes;
            if (start > 24 * 60)
                pastMidnight = true;
        }
    }
    EXPECT_TRUE(pastMidnight);
}

// What the PC does with the blocks: joins them until a closing name has arrived and
// then takes the joined text. Every text taken must be whole records.
static void expectWholeRecordsPerText(const QList<BaseUnit> &units, const QList<QByteArray> &blocks,
                                      const QString &what)
{
    // unitEnds holds the byte offset at which each record ends, starting with 0. A text the PC
    // takes must end on one of these offsets.
    QByteArray all;
    QSet<qsizetype> unitEnds{0};
    for (const auto &u : units) {
        all += u.text;
        unitEnds.insert(all.size());
    }
    QByteArray joined;
    qsizetype taken = 0;
    for (const auto &b : blocks) {
        joined += b;
        // Any closing name in the joined blocks makes the PC take all of them as one text.
        if (joined.contains("CONST") || joined.contains("Q_MINUS") || joined.contains("WKPHASE")) {
            taken += joined.size();
            ASSERT_TRUE(unitEnds.contains(taken))
                << what.toStdString() << ": a text ends inside a record: " << joined.toStdString();
            // Records of one kind only, so the PC's choice of kind keeps them all.
            int kinds = 0;
            // Counts how many different closing names appear. More than one means that records of
            // different kinds share a text.
            for (const char *name : closingNames)
                kinds += joined.contains(name) ? 1 : 0;
            ASSERT_EQ(kinds, 1) << what.toStdString() << ": " << joined.toStdString();
            joined.clear();
        }
    }
    // No blocks may be left over, and together the texts taken must cover the whole base.
    EXPECT_TRUE(joined.isEmpty()) << what.toStdString();
    EXPECT_EQ(taken, all.size()) << what.toStdString();
}

TEST(EmuBase, BlocksNeverEndARecordTextEarlyWhateverTheBlockSize)
{
    const DeviceBase base = demoBase();
    for (bool pack : {true, false}) {
        // Sizes 1 to 80 are tried one by one, then every 7th size up to 400, in both packed and
        // unpacked mode.
        for (int size = 1; size <= 400; size += (size < 80 ? 1 : 7)) {
            const auto blocks = layoutBlocks(base.units(), {size, pack, false, false});
            const QString what = QStringLiteral("size %1 pack %2").arg(size).arg(pack);
            expectWholeRecordsPerText(base.units(), blocks, what);
            for (const auto &b : blocks) {
                // Only a closing item longer than a block may make a longer one.
                if (b.size() > size) {
                    // An oversized block must hold a single item, that is, exactly one '('.
                    EXPECT_TRUE(b.indexOf('(') == b.lastIndexOf('(')) << what.toStdString() << ": " << b.toStdString();
                }
            }
        }
    }
}

TEST(EmuBase, BlockLayoutCutsAndPacks)
{
    // Two meter records and one phase record. The packed cases show that records of different
    // kinds never share a block.
    const DeviceBase base = test::baseOf("ADR(1)NUM(2)TYPE(3)CONST(4)\nADR(5)NUM(6)TYPE(7)CONST(8)\nU1(1)WKPHASE(0)\n");
    struct Case {
        BlockLayout layout;
        QList<QByteArray> blocks;
    } cases[] = {
        {{100, true, false, false}, {"ADR(1)NUM(2)TYPE(3)CONST(4)ADR(5)NUM(6)TYPE(7)CONST(8)", "U1(1)WKPHASE(0)"}},
        {{100, false, false, false}, {"ADR(1)NUM(2)TYPE(3)CONST(4)", "ADR(5)NUM(6)TYPE(7)CONST(8)", "U1(1)WKPHASE(0)"}},
        // Cut at 10 bytes, but the last cut falls at the start of CONST.
        {{10, true, false, false},
         {"ADR(1)NUM(", "2)TYPE(3)", "CONST(4)", "ADR(5)NUM(", "6)TYPE(7)", "CONST(8)", "U1(1)", "WKPHASE(0)"}},
        {{10, false, false, true},
         {"ADR(1)NUM(", "2)TYPE(3)C", "ONST(4)", "ADR(5)NUM(", "6)TYPE(7)C", "ONST(8)", "U1(1)WKPHA", "SE(0)"}},
        {{100, true, true, false},
         {"ADR(1)NUM(2)TYPE(3)CONST(4)\r\nADR(5)NUM(6)TYPE(7)CONST(8)\r\n", "U1(1)WKPHASE(0)\r\n"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layoutBlocks(base.units(), c.layout), c.blocks) << c.layout.blockSize;
}
