#pragma once
// The field aliases the report templates see: per report dataset ("DBResult" ...)
// one "column=alias" line per column, a leading "-" hiding the column. The report
// builder keeps its Russian lists; the English interface gives new ones, read from
// section DM of the language file.
#include <QMap>
#include <QString>
#include <QStringList>

class LangSection;

namespace ReportAliases {

using Lists = QMap<QString, QStringList>;  // dataset -> lines

// The English lists, reading the DM keys in the order the datasets come.
Lists readEnglish(LangSection &dm);

// The lists in force for `dataset`; empty while the builder's own lists apply.
QStringList current(const QString &dataset);
void set(const Lists &lists);

}  // namespace ReportAliases
