#pragma once
// The named datasets a report template sees, their columns under fixed aliases, and
// how they nest for each report kind:
//   1 archive results   DBTip > DBIdent > DBResult
//   2 buffer results    DBSinhroTip > DBSinhroResult
//   3 archive profiles  DBTip > DBIdent > DBProfileData > DBProfile
//   4 buffer profiles   DBSinhroTip > DBSinhroProfileData > DBSinhroProfile
// Besides its aliases every row carries "Line#" (its 1-based place in its list) and
// "First#" (true on the first row of its list); the root carries "Date", the print date.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class ReportKind { ArchiveResults = 1, BufferResults = 2, ArchiveProfiles = 3, BufferProfiles = 4 };

inline bool isResultKind(ReportKind kind)
{
    return kind == ReportKind::ArchiveResults || kind == ReportKind::BufferResults;
}

struct ReportField {
    QString column;     // table column, e.g. "PTipCH"
    QString alias;      // what the template writes, e.g. "Тип счетчика"
    QString format;     // display pattern (DisplayFormat), empty: as stored
    QStringList codes;  // texts of a coded column, empty when not coded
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

// The datasets of a kind from the outermost in; their aliases in the interface language.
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
