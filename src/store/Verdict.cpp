#include "store/Verdict.h"

#include <cmath>
#include <optional>

namespace {

std::optional<double> numberOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

}  // namespace

Verdict verdictOf(const QVariant &error, const QVariant &accuracyClass)
{
    const std::optional<double> limit = numberOf(accuracyClass);
    const std::optional<double> measured = numberOf(error);
    if (!limit || !(*limit > 0.0) || !measured)
        return Verdict::None;
    return std::fabs(*measured) <= *limit ? Verdict::Pass : Verdict::Fail;
}

QString verdictSql(const QString &errorColumn, const QString &classColumn)
{
    return QStringLiteral("(CASE WHEN %2 > 0 AND %1 IS NOT NULL THEN ABS(%1) <= %2 END)").arg(errorColumn, classColumn);
}
