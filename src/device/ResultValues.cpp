/*
 * Pure arithmetic for the derived result columns. lift lets plain double functions run over
 * optional values and yields none when any input is missing, so one unknown reading empties only
 * what depends on it. Angles keep noAngle as a marker that neither wrapping nor reduction changes.
 */
#include "device/ResultValues.h"

#include "common/NumberText.h"

#include <cmath>

namespace ResultValues {
namespace {

// f runs only when every argument holds a value. Otherwise the result is empty.
template <class F, class... T> auto lift(F f, const std::optional<T> &...args) -> std::optional<decltype(f(*args...))>
{
    if ((args && ...))
        return f(*args...);
    return std::nullopt;
}

void reduceAbove360(std::optional<double> &angle)
{
    // Whole turns are taken off, e.g. 725 gives 5 and 720 gives 0. noAngle is left as it is, so
    // the marker survives.
    if (angle && *angle > 360 && *angle != noAngle)
        *angle -= 360 * std::trunc(*angle / 360);
}

double lineVoltage(double x, double y, double angleDegrees)
{
    // The law of cosines. Example: 230 V and 230 V at 120° give √(3·230²) ≈ 398.4 V.
    const double square = x * x + y * y - 2 * x * y * std::cos(angleDegrees * M_PI / 180);
    return std::sqrt(std::max(0.0, square));  // rounding may leave a tiny negative
}

// Sum of all three divided by how many are above 0, or 0 when none is.
double meanOfPresent(double a, double b, double c)
{
    // Example: 230, 0 and 220 give 450 / 2 = 225.
    const int n = (a > 0) + (b > 0) + (c > 0);
    return n ? (a + b + c) / n : 0;
}

}  // namespace

std::optional<QString> powerFactorText(QStringView cos, QStringView kind)
{
    QString text = cos.toString();
    // Example: "0.985" loses its character at index 3 to become "0.95", and kind 1 gives "0.95L".
    // Texts shorter than 4 are left unchanged.
    if (text.size() >= 4)
        text.remove(3, 1);
    if (kind == u"0")
        return text;
    if (kind == u"1")
        return text + u'L';
    if (kind == u"2")
        return text + u'C';
    return std::nullopt;
}

Phases voltageAngles(const Phases &voltages, std::optional<double> secondToFirst, std::optional<double> thirdToFirst)
{
    if (!voltages.a || !voltages.b || !voltages.c)
        return {};
    const auto &a = secondToFirst, &b = thirdToFirst;
    const bool n1 = *voltages.a != 0, n2 = *voltages.b != 0, n3 = *voltages.c != 0;
    const auto bMinusA = lift([](double x, double y) { return y - x; }, a, b);
    Phases angles{noAngle, noAngle, noAngle};
    if (n1 && n2 && n3) {
        // With all three phases live: a = sent, b = third − second, c = 360 − third. Example: 120
        // and 240 give 120, 120 and 120. An unknown sent angle empties its entries.
        angles = {a, bMinusA, lift([](double y) { return 360 - y; }, b)};
    } else if (n1 && n2) {
        angles.a = a;
    } else if (n1 && n3) {
        // Example: a third-to-first angle of 240 gives −240, which the loop below turns into 120.
        angles.c = lift([](double y) { return -y; }, b);
    } else if (n2 && n3) {
        angles.b = bMinusA;
    }
    for (auto *angle : {&angles.a, &angles.b, &angles.c}) {
        // A single +360 lifts angles below −180, and then any angle above 360 is reduced.
        if (*angle && **angle < -180)
            **angle += 360;
        reduceAbove360(*angle);
    }
    return angles;
}

std::optional<double> currentAngle(std::optional<double> voltage, std::optional<double> current,
                                   std::optional<double> sent)
{
    if (!voltage || !current)
        return std::nullopt;
    // A phase without voltage or current gets noAngle even when an angle was sent.
    std::optional<double> angle = (*voltage != 0 && *current != 0) ? sent : noAngle;
    reduceAbove360(angle);
    return angle;
}

Phases lineVoltages(const Phases &voltages, const Phases &angles)
{
    return {lift(lineVoltage, voltages.a, voltages.b, angles.a), lift(lineVoltage, voltages.b, voltages.c, angles.b),
            lift(lineVoltage, voltages.a, voltages.c, angles.c)};
}

// The smaller the current, the more digits are passed to roundAsFixed7. Zero and negative currents
// pass unchanged.
double roundBySize(double current)
{
    if (current > 100)
        return roundAsFixed7(current, 1);
    if (current > 10)
        return roundAsFixed7(current, 2);
    if (current > 1)
        return roundAsFixed7(current, 3);
    if (current > 0)
        return roundAsFixed7(current, 4);
    return current;
}

Totals connectionTotals(std::optional<int> scheme, const Phases &voltages, const Phases &lines, const Phases &currents)
{
    Totals t;
    std::optional<double> meanCurrent;
    const auto phaseCurrents = lift(meanOfPresent, currents.a, currents.b, currents.c);
    // An unknown scheme falls to default, which leaves both totals empty.
    switch (scheme.value_or(-1)) {
        case 0:
            t.voltage = lift(meanOfPresent, voltages.a, voltages.b, voltages.c);
            meanCurrent = phaseCurrents;
            break;
        case 1:
            // Example: three phases at 230 V with line voltages of 398.4 each give 1195.2 / 3 =
            // 398.4.
            t.voltage = lift(
                [](double a, double b, double c, double ab, double bc, double ca) {
                    const int n = (a > 0) + (b > 0) + (c > 0);
                    return n ? (ab + bc + ca) / n : 0;
                },
                voltages.a, voltages.b, voltages.c, lines.a, lines.b, lines.c);
            meanCurrent = phaseCurrents;
            break;
        case 2:
            t.voltage = voltages.a;
            meanCurrent = currents.a;
            break;
        default: break;
    }
    t.current = lift(roundBySize, meanCurrent);
    return t;
}

}  // namespace ResultValues
