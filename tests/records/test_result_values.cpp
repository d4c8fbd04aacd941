// The derived columns of a result, function by function: the angles (999 where a phase has
// none, and a sent 999 kept as it is), the line voltages and the totals of each connection scheme.
#include "device/ResultValues.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

namespace ResultValues {
// Readable failures: "none" for an unknown value.
void PrintTo(const std::optional<double> &v, std::ostream *os)
{
    if (v)
        *os << *v;
    else
        *os << "none";
}
// gtest looks up PrintTo in the namespace of the printed type, so these printers give readable
// failure messages for Phases and Totals.
void PrintTo(const Phases &p, std::ostream *os)
{
    *os << '{';
    PrintTo(p.a, os);
    *os << ", ";
    PrintTo(p.b, os);
    *os << ", ";
    PrintTo(p.c, os);
    *os << '}';
}
void PrintTo(const Totals &t, std::ostream *os)
{
    *os << "{U ";
    PrintTo(t.voltage, os);
    *os << ", I ";
    PrintTo(t.current, os);
    *os << '}';
}
}  // namespace ResultValues

namespace {

using namespace ResultValues;
// Marks an unknown value, as distinct from noAngle, which marks an angle that a missing voltage or
// current leaves out.
constexpr auto none = std::nullopt;

TEST(ResultValues, VoltageAnglesByThePhasesThatCarryAVoltage)
{
    struct Case {
        const char *what;
        Phases voltages;
        std::optional<double> second, third;
        Phases angles;
    };
    // Angle A spans phases A and B, B spans B and C, and C spans C and A. Each angle needs voltage
    // on both of its phases. A = second, B = third − second, C = 360 − third. So 300 and 100 give
    // B = −200, turned once to 160, and C = 260. And 730 and 1000 give A = 10, B = 270, and C =
    // −640 + 360 = −280, still below −180.
    const Case cases[] = {
        {"three phases", {230, 230, 230}, 120, 240, {120, 120, 120}},
        {"no voltage on C", {230, 230, 0}, 120, 240, {120, noAngle, noAngle}},
        {"no voltage on B: C's angle from the third sent", {230, 0, 230}, 120, 240, {noAngle, noAngle, 120}},
        {"no voltage on A", {0, 230, 230}, 120, 200, {noAngle, 80, noAngle}},
        {"one phase only", {230, 0, 0}, 120, 240, {noAngle, noAngle, noAngle}},
        {"no voltage at all", {0, 0, 0}, 120, 240, {noAngle, noAngle, noAngle}},
        {"a voltage unknown", {230, none, 230}, 120, 240, {}},
        {"first angle unknown", {230, 230, 230}, none, 240, {none, none, 120}},
        {"below -180 turned once", {230, 230, 230}, 300, 100, {300, 160, 260}},
        {"above 360 brought down, below -180 turned once", {230, 230, 230}, 730, 1000, {10, 270, -280}},
        {"exactly 360 kept", {230, 230, 230}, 360, 0, {360, 0, 360}},
        {"a sent 999 is no angle and stays", {230, 230, 0}, 999, 240, {999, noAngle, noAngle}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(voltageAngles(c.voltages, c.second, c.third), c.angles) << c.what;
}

TEST(ResultValues, CurrentAngleIsNoAngleWithoutVoltageOrCurrent)
{
    struct Case {
        std::optional<double> voltage, current, sent, angle;
    };
    // A voltage or current of 0 gives noAngle before the sent angle matters, so {0, 0, none} is
    // noAngle. Otherwise an unknown input gives none. A sent angle above 360 is reduced, 400 to 40
    // and 720 to 0, but 999 stays.
    const Case cases[] = {
        {230, 5, 30, 30},      {230, 5, -30, -30},  // negative angles are kept
        {230, 5, 400, 40},     {230, 5, 720, 0},    {230, 5, 999, 999},    {0, 5, 30, noAngle},  {230, 0, 30, noAngle},
        {0, 0, none, noAngle}, {none, 5, 30, none}, {230, none, 30, none}, {230, 5, none, none},
    };
    for (const Case &c : cases) {
        // The case prints through the Phases printer, as voltage, current and sent angle.
        SCOPED_TRACE(testing::PrintToString(Phases{c.voltage, c.current, c.sent}));
        EXPECT_EQ(currentAngle(c.voltage, c.current, c.sent), c.angle);
    }
}

TEST(ResultValues, LineVoltagesFromTwoPhasesAndTheAngleBetween)
{
    // Each line voltage comes from two phases and the angle listed with the first: the root of x²
    // + y² − 2xy·cos θ.
    const Phases lines = lineVoltages({230, 230, 100}, {120, 0, 180});
    EXPECT_NEAR(*lines.a, 230 * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(*lines.b, 130, 1e-9);                                        // in phase: the difference
    EXPECT_NEAR(*lines.c, 330, 1e-9);                                        // opposed: the sum
    EXPECT_EQ(lineVoltages({230, 230, 230}, {0, 0, 0}), (Phases{0, 0, 0}));  // never the root of a tiny negative
    // Lines a and b lack B's voltage, and line c lacks its angle, so all three are unknown.
    EXPECT_EQ(lineVoltages({230, none, 230}, {120, 120, none}), (Phases{none, none, none}));
}

TEST(ResultValues, TotalsOfEachConnectionScheme)
{
    struct Case {
        const char *what;
        std::optional<int> scheme;
        Phases voltages, lines, currents;
        Totals totals;
    };
    // Scheme 0 averages the phases above 0: (230 + 220) / 2 = 225 and (5 + 3.5) / 2 = 4.25. Scheme
    // 1 divides the sum of the line voltages by the number of phases above 0, 900 / 2 = 450, or
    // gives 0 when there are none, and averages the currents. Scheme 2 takes phase A alone, with
    // its current rounded by size.
    const Case cases[] = {
        {"0: means of the phases above 0", 0, {230, 0, 220}, {1, 2, 3}, {5, 0, 3.5}, {225, 4.25}},
        {"0: nothing above 0", 0, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {0, 0}},
        {"1: line voltages over the phases above 0", 1, {230, 230, 0}, {400, 300, 200}, {5, 5, 5}, {450, 5}},
        {"1: no phase above 0", 1, {0, 0, 0}, {400, 300, 200}, {1, 2, 3}, {0, 2}},
        {"1: a line voltage unknown", 1, {230, 230, 230}, {400, none, 400}, {5, 5, 5}, {none, 5}},
        {"2: phase A alone", 2, {220.5, 230, 230}, {1, 2, 3}, {0.123456, 9, 9}, {220.5, 0.1235}},
        {"a current unknown", 0, {230, 230, 230}, {1, 2, 3}, {5, none, 5}, {230, none}},
        {"another scheme", 3, {230, 230, 230}, {400, 400, 400}, {5, 5, 5}, {}},
        {"scheme unknown", none, {230, 230, 230}, {400, 400, 400}, {5, 5, 5}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(connectionTotals(c.scheme, c.voltages, c.lines, c.currents), c.totals) << c.what;
}

TEST(ResultValues, CurrentsAreRoundedTheFinerTheSmaller)
{
    // These cases keep four significant digits: 123.456 becomes 123.5, and 0.123456 becomes
    // 0.1235.
    const std::pair<double, double> cases[] = {{123.456, 123.5},   {12.3456, 12.35}, {1.23456, 1.235},
                                               {0.123456, 0.1235}, {100, 100},       {0, 0}};
    for (const auto &[current, rounded] : cases)
        EXPECT_DOUBLE_EQ(roundBySize(current), rounded) << current;
}

TEST(ResultValues, PowerFactorDropsItsFourthCharacterAndNamesTheLoad)
{
    const struct {
        const char *cos, *kind;
        std::optional<QString> text;
    } cases[] = {
        {"0.999", "0", QStringLiteral("0.99")},
        {"0.999", "1", QStringLiteral("0.99L")},
        {"0.999", "2", QStringLiteral("0.99C")},
        {"0.5", "1", QStringLiteral("0.5L")},
        {"0.999", "3", none},
        {"0.999", "", none},
    };
    // COSIND 1 appends L, 2 appends C and 0 appends nothing, while 3 or an empty kind give no
    // text.
    for (const auto &c : cases)
        EXPECT_EQ(powerFactorText(QString::fromLatin1(c.cos), QString::fromLatin1(c.kind)), c.text)
            << c.cos << ' ' << c.kind;
}

}  // namespace
