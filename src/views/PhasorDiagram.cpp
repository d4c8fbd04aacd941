/*
 * Builds the vector diagram and its side tables for one verification result row, as plain shapes
 * with no window. fromMap reads the row's columns, with letter case ignored, into optional
 * magnitudes and angles. diagramScene fits a square frame into the given size, adds the circle,
 * axes and zero mark, then the four-wire or three-wire arrows. Each arrow direction is 90 degrees
 * (U1, up) minus angles summed clockwise, and each length is scaled so a kind's largest magnitude
 * reaches the circle. diagramTables formats the same row into cell text, using diagramNumber for
 * every value.
 */
#include "views/PhasorDiagram.h"

#include "lang/Messages.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// The device's marker for an angle it does not have; any sum that includes it becomes empty, so
// the arrows that depend on it are not drawn.
constexpr double kNoAngle = 999.0;
constexpr double kPi = 3.14159265358979323846;
// The arrowhead strokes are 10 pixels long and lie 30 degrees off the shaft.
constexpr int kWing = 10;
constexpr double kWingAngle = 30.0;
constexpr int kSmallestSide = 60;  // below this the circle has no room

double rad(double degrees)
{
    return degrees * kPi / 180.0;
}

// Keys are looked up lowercased to match the lowercased keys fromMap builds. The result is empty
// for an absent or null value, text that is not a number, and NaN or infinity.
std::optional<double> number(const QHash<QString, QVariant> &values, const char *column)
{
    const QVariant v = values.value(QString::fromLatin1(column).toLower());
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// An angle the drawing can use: present and not the device's "no angle".
std::optional<double> angle(const std::optional<double> &a)
{
    if (!a || *a == kNoAngle)
        return std::nullopt;
    return a;
}

// Sum of angles, empty if any is missing.
std::optional<double> sum(std::initializer_list<std::optional<double>> parts)
{
    // Example: sum({30, 120}) is 150, while sum({30, 999}) and sum({30, empty}) are both empty.
    double total = 0;
    for (const auto &p : parts) {
        const auto a = angle(p);
        if (!a)
            return std::nullopt;
        total += *a;
    }
    return total;
}

// The direction of a vector lying `parts` (summed) clockwise after U1.
std::optional<double> afterU1(std::initializer_list<std::optional<double>> parts)
{
    const auto s = sum(parts);
    // Example: U2 lying 120 degrees after U1 gives 90 - 120 = -30, which is 30 degrees below the
    // right-hand axis, i.e. 120 degrees clockwise from straight up.
    return s ? std::optional<double>(90.0 - *s) : std::nullopt;
}

double positive(const std::optional<double> &m)
{
    // An absent or negative magnitude counts as 0, so it neither sets the scale nor gets a length.
    return m && *m > 0 ? *m : 0.0;
}

// Pixels per unit: the largest magnitude reaches the circle. Empty when all are 0.
std::optional<double> scale(double radius, std::initializer_list<std::optional<double>> magnitudes)
{
    double largest = 0;
    for (const auto &m : magnitudes)
        largest = std::max(largest, positive(m));
    if (largest <= 0)
        return std::nullopt;
    // Example: radius 274 and voltages 230, 220 and empty give 274/230 pixels per volt, so U1 is
    // exactly 274 pixels long.
    return radius / largest;
}

QPoint endPoint(QPoint from, double length, double degrees)
{
    // The sine is subtracted because screen y grows downward. Example: from (100,100), length 50
    // at 90 degrees gives (100,50).
    return {roundEven(from.x() + length * std::cos(rad(degrees))),
            roundEven(from.y() - length * std::sin(rad(degrees)))};
}

// The direction of the vector from a to b, in the drawing's degrees.
double directionOf(QPoint a, QPoint b)
{
    // This inverts endPoint, y reversed the same way: directionOf(a, endPoint(a, L, d)) gives back
    // d, up to the rounding of the tip. The result lies in (-180, 180].
    return std::atan2(double(a.y() - b.y()), double(b.x() - a.x())) * 180.0 / kPi;
}

// Where a label is centred: a little beyond `point`, going along `degrees`.
QRect labelBoxAt(QPoint point, double degrees)
{
    const QPoint centre = endPoint(point, 14, degrees);
    // A 40 by 18 box whose centre is 14 pixels past the point.
    return QRect(centre.x() - 20, centre.y() - 9, 40, 18);
}

// The frame every diagram shares, on a square of `side` pixels at `corner`.
struct Frame {
    QPoint corner;
    int side = 0;
    QPoint at(double x, double y) const { return {corner.x() + roundEven(x), corner.y() + roundEven(y)}; }
};

Frame frameFor(QSize size)
{
    // The drawing is `side` wide and reaches side + 10 down; keep it whole, with a pixel
    // to spare, in the smaller direction.
    const int side = std::min(size.width(), size.height() - 12);
    // Example: 600 by 600 gives side min(600, 588) = 588 and corner (6, 0). A size too small makes
    // side below kSmallestSide, even negative, and diagramScene then stays blank.
    return Frame{QPoint((size.width() - side) / 2, (size.height() - side - 12) / 2), side};
}

void addFrame(DiagramScene &scene, const Frame &f)
{
    // The origin sits 20 pixels below the square's centre, level with the horizontal axis. The
    // circle's box runs from (20,40) to (w-20,w), so its centre is that origin. QRect from two
    // corners counts both ends, and the -1 adjustment makes the box exactly 2 x radius wide.
    // Example: side 588 gives radius 274.
    const double w = f.side;
    scene.origin = QPoint(f.corner.x() + roundEven(w / 2), f.corner.y() + roundEven(w / 2) + 20);
    scene.radius = w / 2 - 20;
    scene.circle = QRect(f.at(20, 40), f.at(w - 20, w)).adjusted(0, 0, -1, -1);
    scene.axes.push_back({f.at(w / 2, 10), f.at(w / 2, w + 10), DiagramColors::grey, 1});
    scene.axes.push_back({f.at(10, w / 2 + 20), f.at(w - 10, w / 2 + 20), DiagramColors::grey, 1});
    // The two texts form the zero mark beside the top of the vertical axis: a bold 12-point "0",
    // and a 6-point "o" raised and to its right.
    scene.texts.push_back(
        {QStringLiteral("0"), QRect(f.at(w / 2 + 3, 5), QSize(20, 20)), DiagramColors::grey, 12, true});
    scene.texts.push_back(
        {QStringLiteral("o"), QRect(f.at(w / 2 + 12, 0), QSize(12, 12)), DiagramColors::grey, 6, false});
}

// Adds the arrow when it has a direction and a length of at least one pixel.
void addArrow(DiagramScene &scene, const QString &name, QPoint from, double length,
              const std::optional<double> &degrees, DiagramColor color)
{
    // The negated comparison also skips a NaN length, and an empty direction means an angle was
    // missing.
    if (!degrees || !(length >= 0.5))
        return;
    scene.arrows.push_back(makePhasor(name, from, roundEven(length), *degrees, color));
}

struct Scales {
    std::optional<double> voltage, current;
};

// A magnitude's arrow length: to scale, or the fixed length when the option is off.
// Nothing for an absent magnitude or a kind without scale.
double arrowLength(const std::optional<double> &magnitude, const std::optional<double> &k, double fixedLength)
{
    // A fixedLength of 0 or more means the real-length option is off, and -1 means to scale.
    // Example: 5 A with k = 26 gives 130 pixels. When every magnitude of the kind is 0 there is no
    // scale and so no arrow.
    if (!k || positive(magnitude) <= 0)
        return 0;
    return fixedLength >= 0 ? fixedLength : positive(magnitude) * *k;
}

void addFourWire(DiagramScene &scene, const DiagramRow &r, bool real, double side)
{
    const auto ku = scale(scene.radius, {r.u1, r.u2, r.u3});
    const auto ki = scale(scene.radius, {r.i1, r.i2, r.i3});
    // Option off: every voltage as long as U1 (the circle's radius when U1 is absent).
    const double voltageFixed = real || !ku ? -1 : (positive(r.u1) > 0 ? positive(r.u1) * *ku : scene.radius);
    // With the option off, every current is 30 % of the frame side long, whatever its magnitude.
    const double currentFixed = real ? -1 : 0.3 * side;
    const QPoint o = scene.origin;
    addArrow(scene, QStringLiteral("U1"), o, arrowLength(r.u1, ku, voltageFixed), 90.0, DiagramColors::phase1);
    // Each voltage direction adds up the angles between the phases, and each current is set off
    // from its own phase voltage. The row's u3u1 angle is not used in the drawing.
    addArrow(scene, QStringLiteral("U2"), o, arrowLength(r.u2, ku, voltageFixed), afterU1({r.u1u2}),
             DiagramColors::phase2);
    addArrow(scene, QStringLiteral("U3"), o, arrowLength(r.u3, ku, voltageFixed), afterU1({r.u1u2, r.u2u3}),
             DiagramColors::phase3);
    addArrow(scene, QStringLiteral("I1"), o, arrowLength(r.i1, ki, currentFixed), afterU1({r.u1i1}),
             DiagramColors::phase1);
    addArrow(scene, QStringLiteral("I2"), o, arrowLength(r.i2, ki, currentFixed), afterU1({r.u1u2, r.u2i2}),
             DiagramColors::phase2);
    addArrow(scene, QStringLiteral("I3"), o, arrowLength(r.i3, ki, currentFixed), afterU1({r.u1u2, r.u2u3, r.u3i3}),
             DiagramColors::phase3);
}

// A line voltage: from one phase tip towards the other, along the true tip-to-tip
// vector, labelled beside its middle on the side away from the origin.
void addLineVoltage(DiagramScene &scene, const QString &name, const std::optional<QPoint> &from,
                    const std::optional<QPoint> &to, double length, DiagramColor color)
{
    // Equal tips leave no direction, so no arrow is added.
    if (!from || !to || *from == *to || !(length >= 0.5))
        return;
    // The shaft points tip to tip, but its length comes from the line voltage's own magnitude on
    // the phase-voltage scale, not from the distance between the tips.
    PhasorArrow a = makePhasor(name, *from, roundEven(length), directionOf(*from, *to), color);
    const QPoint middle = (*from + *to) / 2;
    a.labelBox = labelBoxAt(middle, directionOf(scene.origin, middle));
    scene.arrows.push_back(a);
}

void addThreeWire(DiagramScene &scene, const DiagramRow &r, bool real, double side)
{
    const auto ku = scale(scene.radius, {r.u1, r.u2, r.u3});
    // Three-wire rows draw only I1 and I3, so only those two set the current scale.
    const auto ki = scale(scene.radius, {r.i1, r.i3});
    const QPoint o = scene.origin;
    const std::optional<double> phi[3] = {90.0, afterU1({r.u1u2}), afterU1({r.u1u2, r.u2u3})};
    const std::optional<double> magnitude[3] = {r.u1, r.u2, r.u3};
    const QString names[3] = {QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3")};
    const DiagramColor colors[3] = {DiagramColors::phase1, DiagramColors::phase2, DiagramColors::phase3};
    std::optional<QPoint> tip[3];
    for (int p = 0; p < 3; ++p) {
        // Phase voltages are always drawn to scale here; the real-length option affects only the
        // currents.
        const double full = arrowLength(magnitude[p], ku, -1);
        // Phase arrows stop 1 % short, so the line-voltage arrows that start at the tips stay apart.
        addArrow(scene, names[p], o, full * 0.99, phi[p], colors[p]);
        if (phi[p] && full >= 0.5)
            tip[p] = endPoint(o, roundEven(full), *phi[p]);
    }
    // Without a voltage scale the length is 0, and addLineVoltage then adds nothing.
    const auto lineLength = [&](const std::optional<double> &m) { return ku ? positive(m) * *ku : 0.0; };
    // U12 runs from the tip of U2 towards the tip of U1, and so on round the triangle, each in its
    // own colour.
    addLineVoltage(scene, QStringLiteral("U12"), tip[1], tip[0], lineLength(r.u12), DiagramColors::u12);
    addLineVoltage(scene, QStringLiteral("U23"), tip[2], tip[1], lineLength(r.u23), DiagramColors::u23);
    addLineVoltage(scene, QStringLiteral("U31"), tip[0], tip[2], lineLength(r.u31), DiagramColors::u31);
    const double currentFixed = real ? -1 : 0.3 * side;
    addArrow(scene, QStringLiteral("I1"), o, arrowLength(r.i1, ki, currentFixed), afterU1({r.u1i1}),
             DiagramColors::phase1);
    addArrow(scene, QStringLiteral("I3"), o, arrowLength(r.i3, ki, currentFixed), afterU1({r.u1u2, r.u2u3, r.u3i3}),
             DiagramColors::phase3);
}

QString number2(double v)
{
    // The regional decimal point, but no grouping: "1234.50", as the grids show numbers.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // From 1e7 upwards a value gets 7 significant digits in 'g' form instead of two decimals.
    return std::abs(v) >= 1e7 ? locale.toString(v, 'g', 7) : locale.toString(v, 'f', 2);
}

}  // namespace

int roundEven(double value)
{
    // Uses the current rounding mode, which by default rounds to nearest, ties to even: 2.5 gives
    // 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

std::optional<DiagramRow> DiagramRow::fromMap(const QVariantMap &map)
{
    QHash<QString, QVariant> values;
    // Keys are lowercased so lookups ignore case. When two keys differ only in case, the later one
    // in the map's order overwrites the earlier.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        values.insert(it.key().toLower(), it.value());
    const std::optional<double> scheme = number(values, "PConType");
    // The value is compared as a double, so 0.0 and 1.0 are accepted, while 2 or 0.5 leave the row
    // without a diagram.
    if (!scheme || (*scheme != 0 && *scheme != 1))
        return std::nullopt;
    DiagramRow r;
    r.scheme = *scheme == 0 ? FourWire : ThreeWire;
    r.u1 = number(values, "PUMeasureA");
    r.u2 = number(values, "PUMeasureB");
    r.u3 = number(values, "PUMeasureC");
    r.u12 = number(values, "PUMeasureAB");
    r.u23 = number(values, "PUMeasureBC");
    r.u31 = number(values, "PUMeasureCA");
    r.i1 = number(values, "PIMeasureA");
    r.i2 = number(values, "PIMeasureB");
    r.i3 = number(values, "PIMeasureC");
    r.u1u2 = number(values, "PRectUA");
    r.u2u3 = number(values, "PRectUB");
    r.u3u1 = number(values, "PRectUC");
    r.u1i1 = number(values, "PRectIA");
    r.u2i2 = number(values, "PRectIB");
    r.u3i3 = number(values, "PRectIC");
    return r;
}

const PhasorArrow *DiagramScene::arrow(const QString &name) const
{
    // Returns the first arrow with that name. The pointer points into `arrows` and stays valid
    // only while the scene and its arrow list are unchanged.
    for (const PhasorArrow &a : arrows)
        if (a.name == name)
            return &a;
    return nullptr;
}

PhasorArrow makePhasor(const QString &name, QPoint from, int length, double degrees, DiagramColor color)
{
    PhasorArrow a;
    a.name = name;
    a.from = from;
    a.to = endPoint(from, length, degrees);
    a.color = color;
    const double ex = a.to.x(), ey = a.to.y();
    // The two strokes start at the tip and point back past it, one on each side of the shaft.
    a.wing1 = QPoint(roundEven(ex - kWing * std::cos(rad(kWingAngle - degrees))),
                     roundEven(ey - kWing * std::sin(rad(kWingAngle - degrees))));
    a.wing2 = QPoint(roundEven(ex + kWing * std::sin(rad(kWingAngle + degrees - 90))),
                     roundEven(ey + kWing * std::cos(rad(kWingAngle + degrees - 90))));
    a.labelBox = labelBoxAt(a.to, degrees);
    return a;
}

DiagramScene diagramScene(const DiagramRow &row, bool realLengthVectors, QSize size)
{
    DiagramScene scene;
    scene.size = size;
    const Frame frame = frameFor(size);
    // A scene too small to draw still carries its size and stays blank.
    if (frame.side < kSmallestSide)
        return scene;
    scene.blank = false;
    addFrame(scene, frame);
    if (row.scheme == DiagramRow::FourWire)
        addFourWire(scene, row, realLengthVectors, frame.side);
    else
        addThreeWire(scene, row, realLengthVectors, frame.side);
    return scene;
}

QString diagramNumber(const std::optional<double> &value)
{
    // 999 also prints "-" here, even for a magnitude.
    if (!value || *value == kNoAngle)
        return QStringLiteral("-");
    return number2(*value);
}

namespace {

QString titleU()
{
    return ruEn(QStringLiteral("U(B)"), QStringLiteral("U(V)"));
}
QString titleI()
{
    return QStringLiteral("I(A)");
}
QString titleUI()
{
    return ruEn(QStringLiteral("U^I(град)"), QStringLiteral("U^I(grades)"));
}
QString titleUU()
{
    return ruEn(QStringLiteral("U^U(град)"), QStringLiteral("U^U(grades)"));
}

}  // namespace

DiagramTables emptyDiagramTables()
{
    DiagramTables t;
    // The same shape as the four-wire tables, with only the row titles filled in and no title
    // colours.
    t.upper = {{QString(), QString(), QString(), QString()},
               {titleU(), QString(), QString(), QString()},
               {titleI(), QString(), QString(), QString()},
               {titleUI(), QString(), QString(), QString()}};
    t.lower = {{QString(), QString(), QString(), QString()}, {titleUU(), QString(), QString(), QString()}};
    return t;
}

DiagramTables diagramTables(const DiagramRow &r)
{
    using namespace DiagramColors;
    const auto n = [](const std::optional<double> &v) { return diagramNumber(v); };
    DiagramTables t;
    t.upperTitleColors = {phase1, phase2, phase3};
    if (r.scheme == DiagramRow::FourWire) {
        t.upper = {{QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                   {titleU(), n(r.u1), n(r.u2), n(r.u3)},
                   {titleI(), n(r.i1), n(r.i2), n(r.i3)},
                   {titleUI(), n(r.u1i1), n(r.u2i2), n(r.u3i3)}};
        t.lower = {{QString(), QStringLiteral("12"), QStringLiteral("23"), QStringLiteral("31")},
                   {titleUU(), n(r.u1u2), n(r.u2u3), n(r.u3u1)}};
        return t;
    }
    // The phase-2 current and its angle are shown as "-" in the three-wire layout.
    const QString none = QStringLiteral("-");
    // The third line angle closes the triangle rather than being read.
    const auto closing = sum({r.u1u2, r.u2u3});
    // Example: u1u2 = 120 and u2u3 = 120 give 360 - 240 = 120. When either angle is absent or 999,
    // the cell reads "-".
    const std::optional<double> u3u1 = closing ? std::optional<double>(360.0 - *closing) : std::nullopt;
    t.upper = {{QString(), QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3")},
               {titleU(), n(r.u1), n(r.u2), n(r.u3)},
               {titleI(), n(r.i1), none, n(r.i3)},
               {titleUI(), n(r.u1i1), none, n(r.u3i3)}};
    // The lower table gets an extra row of line-voltage magnitudes, and its column titles take the
    // line-voltage colours.
    t.lower = {{QString(), QStringLiteral("U12"), QStringLiteral("U23"), QStringLiteral("U31")},
               {titleU(), n(r.u12), n(r.u23), n(r.u31)},
               {titleUU(), n(r.u1u2), n(r.u2u3), n(u3u1)}};
    t.lowerTitleColors = {u12, u23, u31};
    return t;
}
