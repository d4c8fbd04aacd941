#pragma once
// The derived columns of a verification result, from the values read: the power factor as
// shown, the angles of the voltages and currents, the line voltages and the voltage and
// current of the whole connection. Pure arithmetic; RecordParser reads the values.
#include <QString>
#include <QStringView>
#include <optional>

namespace ResultValues {

// What an angle column holds where its phase is absent.
constexpr double noAngle = 999;

// One value per phase (A, B, C), or per line (AB, BC, CA).
struct Phases {
    std::optional<double> a, b, c;
    bool operator==(const Phases &) const = default;
};

// The power factor as sent with its fourth character dropped, then L (kind 1) or C (kind 2);
// none for another kind.
std::optional<QString> powerFactorText(QStringView cos, QStringView kind);

// The voltage angles from the phase voltages and the angles sent of voltages 2 and 3 to
// voltage 1: noAngle for each phase whose angle cannot be told (a phase at 0 V), every
// other brought above -180 and to 360 or below; none at all while a voltage is unknown.
Phases voltageAngles(const Phases &voltages, std::optional<double> secondToFirst, std::optional<double> thirdToFirst);

// A current's angle: the one sent (brought to 360 or below), noAngle where the phase has
// no voltage or no current; none while either is unknown.
std::optional<double> currentAngle(std::optional<double> voltage, std::optional<double> current,
                                   std::optional<double> sent);

// The line voltages AB, BC and CA from the phase voltages and the voltage angles.
Phases lineVoltages(const Phases &voltages, const Phases &angles);

// The current rounded to the more decimals the smaller it is (1 above 100 A … 4 up to 1 A).
double roundBySize(double current);

struct Totals {
    std::optional<double> voltage, current;
    bool operator==(const Totals &) const = default;
};
// The voltage and current of the connection by its scheme: 0, the means of the phase
// values above 0; 1, the line voltages' sum over the phases above 0 and the mean current;
// 2, phase A's; none for another scheme. The current is rounded by its size.
Totals connectionTotals(std::optional<int> scheme, const Phases &voltages, const Phases &lines, const Phases &currents);

}  // namespace ResultValues
