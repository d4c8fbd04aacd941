#pragma once
// Values on their way into a column: converted to the column's stored form before
// they reach the edit buffer, and text sizes checked before a post writes them.
//
//   QString error;
//   const std::optional<QVariant> v = FieldValue::convert(column, QStringLiteral("1,5"), &error);
//   if (!v)
//       return fail(error);   // "Field PInom: invalid value ..."
#include "store/Schema.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace FieldValue {

// The stored form of `value` in `column`: integers and floats from numbers or number
// texts ("." decimal point; a float rounds into an integer column), DateTime columns
// as ISO text from QDateTime, QDate or a stored-time text, a blank text or null as
// null. nullopt with *error when the value cannot be held; text sizes are not checked.
std::optional<QVariant> convert(const ColumnInfo &column, const QVariant &value, QString *error);

// Empty when `value` fits the column's text size (counted in characters, a surrogate
// pair as one); otherwise the message telling the user the limit.
QString textSizeError(const ColumnInfo &column, const QVariant &value);

// True for values holding a number (integers of any width and floats, not bool).
bool isNumeric(const QVariant &value);
bool isNumeric(ColumnKind kind);

}  // namespace FieldValue
