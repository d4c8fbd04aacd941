// The vector diagram's primitives, checked by numbers.
#include "views/PhasorDiagram.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The row is four-wire by default; scheme 1 is three-wire in the tests below. Phase voltages are
// 230, 220 and 210, and currents are 5, 4 and 2.5. Each voltage lies 120 degrees after the one
// before, and each current is at 0 degrees to its own voltage.
QVariantMap balancedRow(int scheme = 0)
{
    return {{QStringLiteral("PConType"), scheme},   {QStringLiteral("PUMeasureA"), 230.0},
            {QStringLiteral("PUMeasureB"), 220.0},  {QStringLiteral("PUMeasureC"), 210.0},
            {QStringLiteral("PUMeasureAB"), 398.0}, {QStringLiteral("PUMeasureBC"), 381.0},
            {QStringLiteral("PUMeasureCA"), 381.0}, {QStringLiteral("PIMeasureA"), 5.0},
            {QStringLiteral("PIMeasureB"), 4.0},    {QStringLiteral("PIMeasureC"), 2.5},
            {QStringLiteral("PRectUA"), 120.0},     {QStringLiteral("PRectUB"), 120.0},
            {QStringLiteral("PRectUC"), 120.0},     {QStringLiteral("PRectIA"), 0.0},
            {QStringLiteral("PRectIB"), 0.0},       {QStringLiteral("PRectIC"), 0.0}};
}

// Fails the test when fromMap rejects the row, and returns an empty scene instead of dereferencing
// an empty optional.
DiagramScene sceneOf(const QVariantMap &map, bool real = true, QSize size = QSize(440, 452))
{
    const std::optional<DiagramRow> row = DiagramRow::fromMap(map);
    EXPECT_TRUE(row.has_value());
    return row ? diagramScene(*row, real, size) : DiagramScene{};
}

double lengthOf(const PhasorArrow &a)
{
    return std::hypot(a.to.x() - a.from.x(), a.to.y() - a.from.y());
}

// Direction of an arrow in the drawing's degrees, 0..360.
double directionOf(const PhasorArrow &a)
{
    // Screen y grows downwards, so the y difference is taken as from minus to: straight up is 90
    // and right is 0. For U1, from (220, 240) to (220, 40), atan2(200, 0) gives 90.
    const double d = std::atan2(double(a.from.y() - a.to.y()), double(a.to.x() - a.from.x())) * 180.0 / M_PI;
    return d < 0 ? d + 360 : d;
}

std::string namesOf(const DiagramScene &s)
{
    QStringList names;
    for (const PhasorArrow &a : s.arrows)
        names << a.name;
    return names.join(QLatin1Char(' ')).toStdString();
}

TEST(PhasorDiagram, BalancedFourWireLaysVoltagesClockwiseAndCurrentsOnThem)
{
    const DiagramScene s = sceneOf(balancedRow());
    ASSERT_FALSE(s.blank);
    // The side is the smaller of the width and the height less 12, here 440. The origin sits half
    // a side across and 20 below half a side down.
    EXPECT_EQ(s.origin, QPoint(220, 240));  // 440 wide, 452 high: a 440 square
    // The radius is half the side less 20: 440 / 2 - 20 = 200. QRect corners are inclusive, so the
    // circle box from 20 to 419 is 400 pixels wide.
    EXPECT_DOUBLE_EQ(s.radius, 200.0);
    EXPECT_EQ(s.circle, QRect(QPoint(20, 40), QPoint(419, 439)));
    EXPECT_EQ(namesOf(s), "U1 U2 U3 I1 I2 I3");
    // U1, the largest voltage, reaches the circle straight up; the largest current too.
    EXPECT_EQ(s.arrow("U1")->to, QPoint(220, 40));
    // Lengths scale by value over the largest of their kind. U2 is 200 * 220 / 230, about 191, and
    // I3 is 200 * 2.5 / 5 = 100.
    EXPECT_NEAR(lengthOf(*s.arrow("I1")), 200, 1);
    EXPECT_NEAR(lengthOf(*s.arrow("U2")), 200.0 * 220 / 230, 1);
    EXPECT_NEAR(lengthOf(*s.arrow("I3")), 200.0 * 2.5 / 5, 1);
    // U2 at four o'clock (-30 degrees), U3 at eight (210); currents on their voltages.
    EXPECT_NEAR(directionOf(*s.arrow("U2")), 330, 0.5);
    EXPECT_NEAR(directionOf(*s.arrow("U3")), 210, 0.5);
    for (const char *p : {"1", "2", "3"})
        EXPECT_NEAR(directionOf(*s.arrow(QStringLiteral("I") + p)), directionOf(*s.arrow(QStringLiteral("U") + p)),
                    0.5);
    // Arrowhead of U1 (pointing up): two 10-pixel strokes back down at 30 degrees.
    EXPECT_EQ(s.arrow("U1")->wing1, QPoint(215, 49));
    EXPECT_EQ(s.arrow("U1")->wing2, QPoint(225, 49));
}

TEST(PhasorDiagram, ReversedSequenceAndFarCurrentAngles)
{
    QVariantMap row = balancedRow();
    row[QStringLiteral("PRectUA")] = 240.0;  // U2 lags U1 by 240: reversed sequence
    row[QStringLiteral("PRectUB")] = 240.0;
    row[QStringLiteral("PRectIC")] = 300.0;  // I3 300 degrees after U3
    const DiagramScene s = sceneOf(row);
    // PRectUA of 240 puts U2 at 90 - 240 = -150, which is 210. U3 lies another 240 on, at -390,
    // which is 330.
    EXPECT_NEAR(directionOf(*s.arrow("U2")), 210, 0.5);  // eight o'clock
    EXPECT_NEAR(directionOf(*s.arrow("U3")), 330, 0.5);  // four o'clock
    // 90 - 480 - 300 = -690, i.e. 30 degrees.
    EXPECT_NEAR(directionOf(*s.arrow("I3")), 30, 0.5);
}

TEST(PhasorDiagram, OptionOffGivesVoltagesU1sLengthAndCurrentsAFixedLength)
{
    // With the option off, every voltage is drawn at the radius, 200, and every current at 0.3 of
    // the drawing's side, 0.3 * 440 = 132. Only the lengths change, not the directions.
    const DiagramScene on = sceneOf(balancedRow(), true);
    const DiagramScene off = sceneOf(balancedRow(), false);
    for (const char *u : {"U1", "U2", "U3"}) {
        EXPECT_NEAR(lengthOf(*off.arrow(u)), 200, 1) << u;
        EXPECT_NEAR(directionOf(*off.arrow(u)), directionOf(*on.arrow(u)), 0.5) << u;
    }
    for (const char *i : {"I1", "I2", "I3"})
        EXPECT_NEAR(lengthOf(*off.arrow(i)), 0.3 * 440, 1) << i;
}

TEST(PhasorDiagram, ThreeWireDrawsLineVoltagesBetweenTheTips)
{
    // Three-wire never draws I2; the missing-values test shows this with an I2 of 3.0. So the zero
    // current and the 999 angle change nothing here.
    QVariantMap row = balancedRow(1);
    row[QStringLiteral("PIMeasureB")] = 0.0;
    row[QStringLiteral("PRectIB")] = 999.0;
    const DiagramScene s = sceneOf(row);
    EXPECT_EQ(namesOf(s), "U1 U2 U3 U12 U23 U31 I1 I3");
    // Phase arrows end 1 % short; line voltages start at the full tips.
    EXPECT_NEAR(lengthOf(*s.arrow("U1")), 198, 1);
    // U12 starts at the full tip of U2. Its length of 191 pixels at -30 degrees gives x 220 +
    // 165.4 and y 240 + 95.5, both passed through roundEven.
    EXPECT_EQ(s.arrow("U12")->from, QPoint(roundEven(220 + 191 * std::cos(-M_PI / 6)),  // lengths are whole pixels
                                           roundEven(240 + 191 * 0.5)));
    EXPECT_EQ(s.arrow("U31")->from, QPoint(220, 40));
    // Normal sequence: U12 up-left, U23 right, U31 down-left.
    EXPECT_GT(directionOf(*s.arrow("U12")), 90);
    EXPECT_LT(directionOf(*s.arrow("U12")), 180);
    EXPECT_TRUE(directionOf(*s.arrow("U23")) < 30 || directionOf(*s.arrow("U23")) > 330);
    EXPECT_GT(directionOf(*s.arrow("U31")), 180);
    EXPECT_LT(directionOf(*s.arrow("U31")), 270);

    // Reversed sequence: every line voltage still points from one tip to the other.
    row[QStringLiteral("PRectUA")] = 240.0;
    row[QStringLiteral("PRectUB")] = 240.0;
    const DiagramScene r = sceneOf(row);
    const QPoint e1 = r.arrow("U31")->from, e2 = r.arrow("U12")->from, e3 = r.arrow("U23")->from;
    const auto pointsAt = [](const PhasorArrow &a, QPoint target) {
        // This is the angle from the arrow's start to the target. std::remainder folds the
        // difference into -180..180, so 359 against 1 counts as 2 degrees apart.
        const double want = std::atan2(double(a.from.y() - target.y()), double(target.x() - a.from.x())) * 180.0 / M_PI;
        return std::abs(std::remainder(directionOf(a) - want, 360.0)) < 1.0;
    };
    EXPECT_TRUE(pointsAt(*r.arrow("U12"), e1));
    EXPECT_TRUE(pointsAt(*r.arrow("U23"), e2));
    EXPECT_TRUE(pointsAt(*r.arrow("U31"), e3));
}

TEST(PhasorDiagram, MissingScalesAndAnglesLeaveTheirArrowsOut)
{
    struct Case {
        const char *what;
        int scheme;
        QVariantMap changes;
        QStringList arrows;
    };
    // A zero scale removes every arrow of its kind. A 999 or null angle removes what depends on
    // it: without U2^U3 there is no U3 and so no I3, and without U1^I1 there is no I1. In
    // three-wire, without U1^U2 only U1 and I1 remain, since no line voltage has both its tips.
    // With I1 and I3 at zero, the 3.0 of I2 still gives no currents.
    const QList<Case> cases = {
        {"all voltages 0", 0, {{"PUMeasureA", 0.0}, {"PUMeasureB", 0.0}, {"PUMeasureC", 0.0}}, {"I1", "I2", "I3"}},
        {"all currents 0", 0, {{"PIMeasureA", 0.0}, {"PIMeasureB", 0.0}, {"PIMeasureC", 0.0}}, {"U1", "U2", "U3"}},
        {"three-wire: I2 is not considered",
         1,
         {{"PIMeasureA", 0.0}, {"PIMeasureC", 0.0}, {"PIMeasureB", 3.0}},
         {"U1", "U2", "U3", "U12", "U23", "U31"}},
        {"999 for U2^U3", 0, {{"PRectUB", 999.0}}, {"U1", "U2", "I1", "I2"}},
        {"999 for U1^I1, null U2^I2", 0, {{"PRectIA", 999.0}, {"PRectIB", QVariant()}}, {"U1", "U2", "U3", "I3"}},
        {"999 for U1^U2 in three-wire", 1, {{"PRectUA", 999.0}}, {"U1", "I1"}},
    };
    for (const Case &c : cases) {
        QVariantMap row = balancedRow(c.scheme);
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            row[it.key()] = it.value();
        // Both length modes must keep the same arrows, a scene that is not blank, and its two
        // axes.
        for (bool real : {true, false}) {
            const DiagramScene s = sceneOf(row, real);
            EXPECT_FALSE(s.blank) << c.what;
            EXPECT_EQ(s.axes.size(), 2u) << c.what;
            EXPECT_EQ(namesOf(s), c.arrows.join(QLatin1Char(' ')).toStdString())
                << c.what << (real ? " (to scale)" : " (option off)");
        }
    }
}

TEST(PhasorDiagram, WideAreaUsesTheSmallerSideCentred)
{
    // The side is min(1600, 600 - 12) = 588, so the circle is 588 - 40 = 548 wide. Its left edge
    // is (1600 - 588) / 2 + 20 = 526, and the origin x is 506 + 294 = 800.
    const DiagramScene s = sceneOf(balancedRow(), true, QSize(1600, 600));
    // 588 side (600 high less the 12 below the circle), centred in 1600.
    EXPECT_EQ(s.circle.width(), 548);
    EXPECT_EQ(s.circle.left(), (1600 - 588) / 2 + 20);
    EXPECT_EQ(s.origin, QPoint(506 + 294, 294 + 20));
    for (const PhasorArrow &a : s.arrows) {
        EXPECT_GE(a.to.y(), 0) << a.name.toStdString();
        EXPECT_LE(a.to.y(), 600) << a.name.toStdString();
    }
    // For a narrow, tall area the side is min(300, 888) = 300, so the circle is 260 wide.
    const DiagramScene tall = sceneOf(balancedRow(), true, QSize(300, 900));
    EXPECT_EQ(tall.circle.width(), 260);
    EXPECT_TRUE(QRect(0, 0, 300, 900).contains(tall.circle));
}

TEST(PhasorDiagram, RowsWithoutADiagram)
{
    QVariantMap row = balancedRow();
    // A null scheme, 2 and 7 are all rejected, and so is an empty map.
    for (const QVariant &scheme : {QVariant(), QVariant(2), QVariant(7)}) {
        row[QStringLiteral("PConType")] = scheme;
        EXPECT_FALSE(DiagramRow::fromMap(row).has_value());
    }
    EXPECT_FALSE(DiagramRow::fromMap({}).has_value());
    // Column names in any letter case, as queries may return them.
    QVariantMap upper;
    const QVariantMap balanced = balancedRow();
    for (auto it = balanced.cbegin(); it != balanced.cend(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    ASSERT_TRUE(DiagramRow::fromMap(upper).has_value());
    EXPECT_EQ(*DiagramRow::fromMap(upper)->u1, 230.0);
    // Too small to hold a circle: blank, no crash.
    EXPECT_TRUE(diagramScene(*DiagramRow::fromMap(balancedRow()), true, QSize(30, 30)).blank);
    EXPECT_TRUE(diagramScene(*DiagramRow::fromMap(balancedRow()), true, QSize(0, 0)).blank);
}

TEST(PhasorDiagram, Tables)
{
    // The C locale makes the table numbers use a dot.
    QLocale::setDefault(QLocale::c());
    QVariantMap row = balancedRow();
    row[QStringLiteral("PRectUB")] = 125.0;
    row[QStringLiteral("PRectUC")] = 115.0;
    row[QStringLiteral("PRectIB")] = 999.0;
    DiagramTables t = diagramTables(*DiagramRow::fromMap(row));
    EXPECT_EQ(t.upper.at(0), (QStringList{"", "1", "2", "3"}));
    EXPECT_EQ(t.upper.at(1), (QStringList{"U(B)", "230.00", "220.00", "210.00"}));
    // The 999 in PRectIB shows as "-" for I2's angle, while every other cell is formatted to two
    // places.
    EXPECT_EQ(t.upper.at(3), (QStringList{"U^I(град)", "0.00", "-", "0.00"}));
    EXPECT_EQ(t.lower, (QList<QStringList>{{"", "12", "23", "31"}, {"U^U(град)", "120.00", "125.00", "115.00"}}));

    row = balancedRow(1);
    row[QStringLiteral("PRectUB")] = 125.0;
    t = diagramTables(*DiagramRow::fromMap(row));
    // In three-wire, I2 and its angle show "-" even though PIMeasureB is 4, because three-wire
    // does not use I2.
    EXPECT_EQ(t.upper.at(0), (QStringList{"", "U1", "U2", "U3"}));
    EXPECT_EQ(t.upper.at(2), (QStringList{"I(A)", "5.00", "-", "2.50"}));
    EXPECT_EQ(t.upper.at(3), (QStringList{"U^I(град)", "0.00", "-", "0.00"}));
    EXPECT_EQ(t.lower.at(1), (QStringList{"U(B)", "398.00", "381.00", "381.00"}));
    // PRectUC is still 120 here, yet three-wire shows 360 less the other two angles: 360 - (120 +
    // 125) = 115.
    EXPECT_EQ(t.lower.at(2), (QStringList{"U^U(град)", "120.00", "125.00", "115.00"}));  // 360 - 245

    // The regional decimal point, two places, and no group separator.
    const struct {
        QLocale locale;
        double value;
        const char *text;
    } numbers[] = {{QLocale(QLocale::Russian), 125.0, "125,00"},
                   {QLocale(QLocale::Russian), 1234.5, "1234,50"},
                   {QLocale(QLocale::English, QLocale::UnitedStates), 1234.5, "1234.50"},
                   {QLocale(QLocale::German), -98765.432, "-98765,43"},
                   {QLocale(QLocale::English, QLocale::UnitedStates), 9999999.994, "9999999.99"}};
    // Each number gets two decimals, the default locale's decimal point and no grouping, so
    // 9999999.994 rounds to 9999999.99.
    for (const auto &n : numbers) {
        QLocale::setDefault(n.locale);
        EXPECT_EQ(diagramNumber(n.value), QString::fromUtf8(n.text)) << n.locale.name().toStdString();
    }
    // Sets the locale back so the German default left by the loop does not reach later tests.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
