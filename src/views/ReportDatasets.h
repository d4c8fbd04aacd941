#pragma once
// The named datasets a report template sees and their columns under fixed aliases.
// Each report kind's row (ReportKinds.cpp) names the ones it nests, from the outermost
// in: archive results DBTip > DBIdent > DBResult, archive profiles DBTip > DBIdent >
// DBProfileData > DBProfile, and the buffer's kinds their DBSinhro... counterparts.
// Besides its aliases every row carries "Line#" (its 1-based place in its list) and
// "First#" (true on the first row of its list); the root carries "Date", the print date.
#include "views/ReportKinds.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct ReportField {
    QString column;      // table column, e.g. "PTipCH"
    QString alias;       // what the template writes, e.g. "Тип счетчика"
    QString format;      // display pattern (DisplayFormat), empty: as stored
    QStringList codes;   // texts of a coded column, empty when not coded
    QString expression;  // SQL that derives a column no table stores; empty: the column itself
};

struct ReportDataset {
    QString name;   // "DBTip"
    QString table;  // "TTip"
    std::vector<ReportField> fields;
    QString pictureAlias;  // results only: the alias whose value names the row's diagram
};

namespace ReportDatasets {

inline const QString kDate = QStringLiteral("Date");
inline const QString kLine = QStringLiteral("Line#");
inline const QString kFirst = QStringLiteral("First#");

// A dataset by its name ("DBTip"), its aliases in the interface language.
std::optional<ReportDataset> named(const QString &name, bool english);
// The datasets of a kind (its row in ReportKinds) from the outermost in.
std::vector<ReportDataset> forKind(ReportKind kind, bool english);
// The dataset whose use marks a template as one of this kind ("DBResult" ...).
QString markerDataset(ReportKind kind);
// Every dataset name of every kind.
QStringList allNames();

// A column's English alias: from the dataset's line "column=alias" of the lists the
// English interface read from the language file (ReportAliases); nothing when the line
// hides the column ("-column=..."); `builtIn` while no list is in force or it has no line.
std::optional<QString> englishAlias(const QString &dataset, const QString &column, const QString &builtIn);

}  // namespace ReportDatasets
