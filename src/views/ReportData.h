#pragma once
// The data side of a report: the tree of meters (or profile days) the user ticks, and
// the nested rows of the kind's datasets for the ticked keys.
//
//   auto types = loadReportTypes(dm.connection(), kind, &error);   // the tree's top
//   auto meters = loadReportChildren(dm.connection(), kind, types[0].typeKeys, &error);
//   ReportDataBuilder data(dm.connection(), kind, english);
//   data.select(tickedKeys, &error);          // meters (kinds 1, 2, 4) or days (kind 3)
//   if (data.detailRowCount() > kAskAboveRows) ask...;
//   std::optional<ReportContent> content = data.build(QDate::currentDate(), progress, &error);
//
// The ticked keys go into a temporary key table and every statement reads them with
// IN (SELECT ...), so any number of keys works. Nothing is written to the database.
#include "views/ReportDatasets.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class Connection;

struct ReportTreeChild {
    qint64 key = 0;     // meter (archive or buffer), or for kind 3 the meter of the day
    qint64 dayKey = 0;  // kind 3: the profile day
    QString text;       // serial number, kind 3 followed by the day's start in parentheses
};

struct ReportTreeGroup {
    qint64 typeKey = 0;  // the first type row of the name
    QString typeName;
    std::vector<qint64> typeKeys;  // every type row of the name, in key order
    std::vector<ReportTreeChild> children;
};

// Types that have meters with results (kinds 1, 2), days with slices (kind 3) or buffer
// meters with slices (kind 4), without their children. Grouped and sorted by the name
// without trailing blanks and without regard to letter case.
std::vector<ReportTreeGroup> loadReportTypes(Connection &connection, ReportKind kind, QString *error);
// The meters (or kind 3 days) of a group's type rows, in tree order.
std::vector<ReportTreeChild> loadReportChildren(Connection &connection, ReportKind kind,
                                                const std::vector<qint64> &typeKeys, QString *error);
// The whole tree at once: the types with their children.
std::vector<ReportTreeGroup> loadReportTree(Connection &connection, ReportKind kind, QString *error);

struct ReportContent {
    QVariantMap root;                      // dataset name -> list of rows, "Date"
    std::vector<QVariantMap> pictureRows;  // result columns of the row whose picture is "diagram:<n>"
    int detailRows = 0;
};

// "diagram:<n>": how a result row names its picture in the rendered report.
QString reportPictureUrl(int number);
std::optional<int> reportPictureNumber(const QString &url);

// Reports above this many detail rows ask before they are built.
inline constexpr int kReportAskAboveRows = 20000;

class ReportDataBuilder {
public:
    // Called after each row read, of every dataset: `done` of `total` rows (total is
    // counted before reading starts); returning false cancels the build.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    ReportDataBuilder(Connection &connection, ReportKind kind, bool english);
    ~ReportDataBuilder();
    ReportDataBuilder(const ReportDataBuilder &) = delete;
    ReportDataBuilder &operator=(const ReportDataBuilder &) = delete;

    // The ticked keys: meters for kinds 1, 2 and 4, profile days for kind 3.
    bool select(const std::vector<qint64> &keys, QString *error);
    // Rows of the innermost dataset the report will hold (results or slices).
    qint64 detailRowCount(QString *error = nullptr);
    // Rows of every dataset the report will hold: the total build() counts up to; -1
    // when the store failed.
    qint64 rowCount(QString *error = nullptr);
    // std::nullopt when cancelled (error empty) or the store failed (error holds its message).
    std::optional<ReportContent> build(const QDate &printDate, const Progress &progress, QString *error);

    ReportKind kind() const { return kind_; }
    const std::vector<ReportDataset> &datasets() const { return datasets_; }

private:
    QString condition(int level) const;

    Connection &connection_;
    ReportKind kind_;
    std::vector<ReportDataset> datasets_;
    QChar decimalPoint_;
};

// Made-up rows of every dataset of the kind (two types, meters without and with
// detail rows), for the template editor's preview.
ReportContent sampleReportContent(ReportKind kind, bool english, const QDate &printDate);
