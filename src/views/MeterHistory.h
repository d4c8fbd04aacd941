#pragma once
// A meter's verification history and a meter type at a glance, without a window.
//
//   std::optional<MeterHistory> h = MeterHistory::load(dm.connection(), meterKey, &error);
//   h->rows                  // every result of the meter, by measurement date
//   h->trendPerYear()        // least-squares slope of the error, % a year; 3 results or more
//   h->band()                // +-class, none without a class
//
//   std::optional<TypeSummary> s = TypeSummary::load(dm.connection(), typeKey, &error);
//
// Both read the store straight by key, so a ten-year archive answers at once, and both
// judge a result by the one verdict rule (store/Verdict.h).
#include "store/Verdict.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <span>
#include <vector>

class Connection;

// A column of the history table, printout included.
struct HistoryColumn {
    const char *field;      // result column; "Verdict" is derived
    const char16_t *title;  // Russian
    const char *langKey;    // key of the English title in section FHistory
    const char16_t *english;
    const char *format;  // DisplayFormat pattern
};
std::span<const HistoryColumn> historyColumns();
inline constexpr const char *kHistoryVerdictField = "Verdict";

struct HistoryRow {
    qint64 key = 0;
    QDateTime date;  // invalid when the result has none
    QVariant error;  // PMistakeMeasure, null when missing
    Verdict verdict = Verdict::None;
    QVariantMap values;  // the other shown columns by field name
};

// A point of the trend: when, and the error then.
struct TrendPoint {
    QDateTime date;
    double error = 0;
};

// Least-squares slope of the error against time, in % a year (365.25 days). None with
// fewer than three points or when all fall on one day, where no slope can be told.
std::optional<double> errorTrendPerYear(const std::vector<TrendPoint> &points);

struct ClassBand {
    double low = 0;
    double high = 0;
};

struct MeterHistory {
    qint64 meterKey = 0;
    QString type;
    QString number;
    QVariant accuracyClass;        // the type's PClassT as stored
    std::vector<HistoryRow> rows;  // by measurement date, undated last, then by key

    // Null with `error` when the store cannot be read; an unknown meter reads as none.
    static std::optional<MeterHistory> load(Connection &connection, qint64 meterKey, QString *error);

    // The results with an error and a date, in row order.
    std::vector<TrendPoint> trendPoints() const;
    std::optional<double> trendPerYear() const { return errorTrendPerYear(trendPoints()); }
    // +-class around zero; none when the class is missing or not above zero.
    std::optional<ClassBand> band() const;
    // The most recent measurement date; invalid without dated results.
    QDateTime lastVerification() const;
};

struct TypeSummary {
    int meters = 0;
    int results = 0;
    int judged = 0;  // results with a verdict
    int passes = 0;
    std::optional<double> largestError;  // signed, the largest by magnitude
    QDateTime lastVerification;          // invalid when none

    // Share of passes among the judged results, 0..1; none when none was judged.
    std::optional<double> passShare() const;

    // One statement over the type's meters and their results.
    static std::optional<TypeSummary> load(Connection &connection, qint64 typeKey, QString *error);
};

// The summary as one line for the detail panel, in the language in force.
QString typeSummaryText(const TypeSummary &summary);
