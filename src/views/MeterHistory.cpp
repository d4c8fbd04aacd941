/*
 * Reads a meter's verification results and a meter type's summary straight from the SQLite store
 * by key, and fits a trend to a meter's errors. MeterHistory::load fills in the meter's type,
 * number and class, then one row for each result, with the result columns named in kColumns plus a
 * derived date, error and verdict. trendPoints, band and lastVerification work only on what load
 * filled in. errorTrendPerYear takes the points from trendPoints and returns a least-squares
 * slope. TypeSummary::load gets a type's counts, largest error and last date from one statement,
 * and typeSummaryText puts them on one line in the language in force.
 */
#include "views/MeterHistory.h"

#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "store/Connection.h"
#include "store/DisplayFormat.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QLocale>
#include <cmath>
#include <exception>

namespace {

// One entry per history column, in display order. The Verdict entry names no result column: load
// leaves it out of the SELECT and derives it with verdictOf.
const HistoryColumn kColumns[] = {
    {"PDateMeasure", u"Дата/Время", "Col_Date", u"Date/Time", "dd.mm.yyyy, hh:mm:ss"},
    {"PMistakeMeasure", u"Погр, %", "Col_Error", u"Error, %", "0.##"},
    {kHistoryVerdictField, u"Заключение", "Col_Verdict", u"Verdict", ""},
    {"PUMeasureA", u"U1, В", "Col_U1", u"U1, V", "0.##"},
    {"PUMeasureB", u"U2, В", "Col_U2", u"U2, V", "0.##"},
    {"PUMeasureC", u"U3, В", "Col_U3", u"U3, V", "0.##"},
    {"PUMeasureAB", u"U12, B", "Col_U12", u"U12, V", "0.##"},
    {"PUMeasureBC", u"U23, B", "Col_U23", u"U23, V", "0.##"},
    {"PUMeasureCA", u"U31, B", "Col_U31", u"U31, V", "0.##"},
    {"PIMeasureA", u"I1, А", "Col_I1", u"I1, A", "0.####"},
    {"PIMeasureB", u"I2, А", "Col_I2", u"I2, A", "0.####"},
    {"PIMeasureC", u"I3, А", "Col_I3", u"I3, A", "0.####"},
    {"PFPMeasure", u"Кф. мощ.", "Col_PF", u"Power factor", ""},
    {"PINDICATION", u"Показание сч. пр.", "Col_Reading", u"Reading, forward", ""},
    {"PIndicationInverse", u"Показание сч. обр.", "Col_ReadingInv", u"Reading, reverse", ""},
};

// A year of 365.25 days, 31,557,600 seconds. Two points that many seconds apart are 1.0 apart on
// the x axis.
constexpr double kSecondsPerYear = 365.25 * 86400.0;

}  // namespace

std::span<const HistoryColumn> historyColumns()
{
    return kColumns;
}

std::optional<double> errorTrendPerYear(const std::vector<TrendPoint> &points)
{
    // Fewer than three points give none, even though two would define a line.
    if (points.size() < 3)
        return std::nullopt;
    const QDate firstDay = points.front().date.date();
    bool oneDay = true;
    for (const TrendPoint &p : points)
        oneDay = oneDay && p.date.date() == firstDay;
    // Only the calendar date is compared. Points at different times on one day give none even
    // though their times differ.
    if (oneDay)
        return std::nullopt;
    // Times from the first point, so that seconds since 1970 squared lose no digits.
    const QDateTime origin = points.front().date;
    double meanX = 0, meanY = 0;
    for (const TrendPoint &p : points) {
        meanX += origin.secsTo(p.date) / kSecondsPerYear;
        meanY += p.error;
    }
    // Worked example: errors 0.1, 0.2 and 0.3 at 0, 1 and 2 years give meanX 1 and meanY 0.2. Then
    // sxy = 0.1 + 0 + 0.1 = 0.2 and sxx = 2, so the slope is 0.1 % a year.
    meanX /= double(points.size());
    meanY /= double(points.size());
    double sxy = 0, sxx = 0;
    for (const TrendPoint &p : points) {
        const double dx = origin.secsTo(p.date) / kSecondsPerYear - meanX;
        sxy += dx * (p.error - meanY);
        sxx += dx * dx;
    }
    // The negated comparison turns away a zero sum and a NaN alike.
    if (!(sxx > 0))
        return std::nullopt;
    return sxy / sxx;
}

std::optional<MeterHistory> MeterHistory::load(Connection &connection, qint64 meterKey, QString *error)
{
    MeterHistory history;
    history.meterKey = meterKey;
    QStringList fields;
    // The field list comes from kColumns, so the SELECT order and the keys of row.values stay in
    // step. Column 0 of the query is PIndex, hence i + 1 below.
    for (const HistoryColumn &c : kColumns)
        if (QLatin1String(c.field) != QLatin1String(kHistoryVerdictField))
            fields << QLatin1String(c.field);
    try {
        auto meter = connection.prepare(QStringLiteral("SELECT t.PTipCH, i.PNumber, t.PClassT FROM TIdent i "
                                                       "JOIN TTip t ON t.PIndex = i.PSecIndex WHERE i.PIndex = ?"),
                                        error);
        if (!meter)
            return std::nullopt;
        bindValue(*meter, 1, meterKey);
        // When no row comes back (an unknown meter, or one whose type row is missing), type and
        // number stay empty and the class stays null. The results query still runs and load
        // returns the history.
        if (meter->executeStep()) {
            history.type = columnValue(meter->getColumn(0)).toString();
            history.number = columnValue(meter->getColumn(1)).toString();
            history.accuracyClass = columnValue(meter->getColumn(2));
        }
        // By the date the result was measured, whatever order the results came in.
        auto results = connection.prepare(QStringLiteral("SELECT PIndex, %1 FROM TResult WHERE PSecIndex = ? "
                                                         "ORDER BY PDateMeasure IS NULL, PDateMeasure, PIndex")
                                              .arg(fields.join(QStringLiteral(", "))),
                                          error);
        if (!results)
            return std::nullopt;
        bindValue(*results, 1, meterKey);
        // Rows are pushed in query order. PDateMeasure IS NULL sorts false first, so undated
        // results come last, ties go by PIndex, and dates are compared as stored.
        while (results->executeStep()) {
            HistoryRow row;
            row.key = results->getColumn(0).getInt64();
            for (int i = 0; i < fields.size(); ++i)
                row.values.insert(fields[i], columnValue(results->getColumn(i + 1)));
            row.date = DisplayFormat::parseStored(row.values.value(QStringLiteral("PDateMeasure")));
            // The error stays the raw QVariant, so a missing value stays null. verdictOf judges it
            // against the class read by the first query.
            row.error = row.values.value(QStringLiteral("PMistakeMeasure"));
            row.verdict = verdictOf(row.error, history.accuracyClass);
            history.rows.push_back(std::move(row));
        }
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return history;
}

std::vector<TrendPoint> MeterHistory::trendPoints() const
{
    std::vector<TrendPoint> points;
    for (const HistoryRow &row : rows)
        if (const std::optional<double> e = finiteNumber(row.error); e && row.date.isValid())
            points.push_back({row.date, *e});
    return points;
}

std::optional<ClassBand> MeterHistory::band() const
{
    const std::optional<double> c = finiteNumber(accuracyClass);
    // A class of zero or below gives none. A class of 1.0 gives the band -1 to 1.
    if (!c || !(*c > 0))
        return std::nullopt;
    return ClassBand{-*c, *c};
}

QDateTime MeterHistory::lastVerification() const
{
    QDateTime last;
    for (const HistoryRow &row : rows)
        if (row.date.isValid() && (!last.isValid() || row.date > last))
            last = row.date;
    return last;
}

std::optional<double> TypeSummary::passShare() const
{
    // Nothing judged gives none rather than a division by zero. Seven passes of eight judged give
    // 0.875.
    if (judged <= 0)
        return std::nullopt;
    return double(passes) / judged;
}

std::optional<TypeSummary> TypeSummary::load(Connection &connection, qint64 typeKey, QString *error)
{
    // The verdict expression is used twice in the statement. COUNT(verdict) counts the non-null
    // verdicts as judged, and TOTAL(verdict = 1) counts the rows whose verdict equals 1 as passes.
    const QString verdict = verdictSql(QStringLiteral("r.PMistakeMeasure"), QStringLiteral("t.PClassT"));
    // Through the type's meters (index on TIdent.PSecIndex) to their results (index on
    // TResult.PSecIndex): the type's own rows only, never a scan of the archive.
    const QString sql =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM TIdent WHERE PSecIndex = ?1), COUNT(r.PIndex), "
                       "TOTAL(%1 = 1), COUNT(%1), "
                       "(SELECT r2.PMistakeMeasure FROM TIdent i2 JOIN TResult r2 ON r2.PSecIndex = i2.PIndex "
                       " WHERE i2.PSecIndex = ?1 AND r2.PMistakeMeasure IS NOT NULL "
                       " ORDER BY ABS(r2.PMistakeMeasure) DESC LIMIT 1), "
                       "MAX(r.PDateMeasure) "
                       "FROM TTip t JOIN TIdent i ON i.PSecIndex = t.PIndex JOIN TResult r ON r.PSecIndex = i.PIndex "
                       "WHERE t.PIndex = ?1")
            .arg(verdict);
    try {
        auto query = connection.prepare(sql, error);
        if (!query)
            return std::nullopt;
        bindValue(*query, 1, typeKey);
        TypeSummary s;
        // Aggregates without GROUP BY always give one row. A type without results reads 0 results,
        // 0 judged and a null date, while the meter count still comes from its own subquery.
        if (query->executeStep()) {
            s.meters = query->getColumn(0).getInt();
            s.results = query->getColumn(1).getInt();
            // TOTAL yields a floating-point sum, even 0.0 over no rows, hence getDouble and the
            // cast.
            s.passes = int(query->getColumn(2).getDouble());
            s.judged = query->getColumn(3).getInt();
            s.largestError = finiteNumber(columnValue(query->getColumn(4)));
            // MAX compares the stored values, so the latest date is the greatest stored value.
            s.lastVerification = DisplayFormat::parseStored(columnValue(query->getColumn(5)));
        }
        return s;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QString typeSummaryText(const TypeSummary &s)
{
    struct Text {
        const char *key;
        const char16_t *russian;
        const char16_t *english;
    };
    static const Text kTexts[] = {
        {"Meters", u"Счетчиков: %1", u"Meters: %1"},
        {"Results", u"Результатов: %1", u"Results: %1"},
        {"Passes", u"Годных: %1", u"Passes: %1"},
        {"LargestError", u"Наибольшая погрешность: %1", u"Largest error: %1"},
        {"LastDate", u"Последняя поверка: %1", u"Last verification: %1"},
    };
    QStringList texts;
    if (Messages::isEnglish()) {
        LangSection sec(QStringLiteral("TypeSummary"));
        for (const Text &t : kTexts)
            texts << sec.text(QLatin1String(t.key), QString::fromUtf16(t.english));
    } else {
        for (const Text &t : kTexts)
            texts << QString::fromUtf16(t.russian);
    }
    const QLocale locale;
    const QString none = QStringLiteral("—");
    // Percent with one decimal in the default locale: 0.875 shows as 87.5 %. A missing share shows
    // the dash.
    const QString share = s.passShare() ? locale.toString(*s.passShare() * 100.0, 'f', 1) + QStringLiteral(" %") : none;
    const QString largest = s.largestError ? locale.toString(*s.largestError, 'g', 6) + QStringLiteral(" %") : none;
    const QString last =
        s.lastVerification.isValid() ? DisplayFormat::dateTime(s.lastVerification, QStringLiteral("dd.mm.yyyy")) : none;
    // The indices into texts follow the order of kTexts. The five parts are joined with four
    // spaces.
    return QStringList{texts[0].arg(s.meters), texts[1].arg(s.results), texts[2].arg(share), texts[3].arg(largest),
                       texts[4].arg(last)}
        .join(QStringLiteral("    "));
}
