#pragma once
// Number texts as the device, the dialogs and the query conditions write them.
#include <QStringView>
#include <optional>

// Number text as the device and the dialogs write it: "." and "," both count as the
// decimal mark whatever the locale, leading and trailing blanks are ignored, an empty
// text reads as 0. Nothing is returned for a text that is not a finite number ("1.2,5").
std::optional<double> TextToFloat(QStringView text);

// TextToFloat, then rounded as fixed-point text of precision 7 with `digits` decimals
// would show it: 230.456 → 230.46 (2), 1234.56789 → 1234.568 (4), the seventh
// significant digit limiting it. Halves round away from zero.
std::optional<double> TextToFloatRounded(QStringView text, int digits);

// The rounding step of TextToFloatRounded on its own.
double roundAsFixed7(double value, int digits);

// A whole decimal number (optional sign, leading blanks allowed). Nothing for an
// empty text, a fraction, anything else or a value outside 32 bits.
std::optional<int> TextToWhole(QStringView text);
