#pragma once
// Whether a result lies within its meter type's accuracy class: |error| <= class. It is
// derived wherever it is shown and never stored, so a corrected class changes every
// verdict at once.
#include <QString>
#include <QVariant>

enum class Verdict { None, Pass, Fail };

// None when the class is missing or not above 0, or when the error is missing or not a
// number.
Verdict verdictOf(const QVariant &error, const QVariant &accuracyClass);

// The same rule as an SQL expression over two columns: 1 pass, 0 fail, NULL none.
QString verdictSql(const QString &errorColumn, const QString &classColumn);
