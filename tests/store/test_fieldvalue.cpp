// Values converted to their column's stored form, text sizes, numeric values, and
// sort clauses turned into an ORDER BY.
#include "store/FieldValue.h"
#include "store/SortClause.h"

#include <QDateTime>
#include <QHash>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds a column named "F" of the given kind. The refused cases below expect "F" in the error
// text, so the two must change together. textSize 0 is the default here, and textSizeError treats
// 0 as no limit (see the 5000-character case).
ColumnInfo columnOf(ColumnKind kind, int textSize = 0)
{
    ColumnInfo c;
    c.name = QStringLiteral("F");
    c.kind = kind;
    c.textSize = textSize;
    return c;
}

// Sentinel compared by value with each case's expected output, so no real expected output may be a
// string equal to it; it marks the cases convert() must refuse.
const QVariant kRefused = QVariant::fromValue(QStringLiteral("<refused>"));

}  // namespace

TEST(FieldValueConvert, GivesEachKindItsStoredFormOrRefuses)
{
    // A default QVariant is invalid. It is the expected result for blank or empty text in Integer,
    // Real, Text and DateTime columns, and its typeId matches the invalid result.
    const QVariant null;
    struct Case {
        const char *what;
        ColumnKind kind;
        QVariant in;
        QVariant out;  // kRefused: convert() refuses
    };
    // NaN is a double, so the Integer case shows that a numeric input with no integer value is
    // refused rather than turned into some number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rounding is half away from zero: 2.5 gives 3 and -2.5 gives -3. Numeric and date text is
    // trimmed, while Text keeps " a b " as given. A comma is never taken as the decimal mark, so
    // "2,6" and "1,5" are refused. DateTime results are text as "yyyy-MM-dd hh:mm:ss", and a bare
    // date gets 00:00:00.
    const Case cases[] = {
        {"int", ColumnKind::Integer, QVariant(5), QVariant(qlonglong(5))},
        {"integer text, blanks trimmed", ColumnKind::Integer, QStringLiteral(" 42 "), QVariant(qlonglong(42))},
        {"float text rounds", ColumnKind::Integer, QStringLiteral("2.6"), QVariant(qlonglong(3))},
        {"float rounds half away", ColumnKind::Integer, QVariant(2.5), QVariant(qlonglong(3))},
        {"negative float", ColumnKind::Integer, QVariant(-2.5), QVariant(qlonglong(-3))},
        {"comma is no decimal mark", ColumnKind::Integer, QStringLiteral("2,6"), kRefused},
        {"NaN", ColumnKind::Integer, QVariant(nan), kRefused},
        {"bad integer text", ColumnKind::Integer, QStringLiteral("12a"), kRefused},
        {"blank integer text", ColumnKind::Integer, QStringLiteral("   "), null},
        {"float text", ColumnKind::Real, QStringLiteral("1.5"), QVariant(1.5)},
        {"float text with comma", ColumnKind::Real, QStringLiteral("1,5"), kRefused},
        {"int into real", ColumnKind::Real, QVariant(2), QVariant(2.0)},
        {"bad real text", ColumnKind::Real, QStringLiteral("x"), kRefused},
        {"date into real", ColumnKind::Real, QVariant(QDate(2024, 1, 1)), kRefused},
        {"empty real text", ColumnKind::Real, QString(""), null},
        {"text", ColumnKind::Text, QStringLiteral(" a b "), QStringLiteral(" a b ")},
        {"number into text", ColumnKind::Text, QVariant(12), QStringLiteral("12")},
        {"empty text", ColumnKind::Text, QString(""), null},
        {"date and time", ColumnKind::DateTime, QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC)),
         QStringLiteral("2024-03-05 14:07:09")},
        {"date", ColumnKind::DateTime, QVariant(QDate(2024, 3, 5)), QStringLiteral("2024-03-05 00:00:00")},
        {"ISO text", ColumnKind::DateTime, QStringLiteral("2024-03-05T14:07:09"),
         QStringLiteral("2024-03-05 14:07:09")},
        {"date text", ColumnKind::DateTime, QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05 00:00:00")},
        {"bad date text", ColumnKind::DateTime, QStringLiteral("5.3.2024"), kRefused},
        {"invalid date", ColumnKind::DateTime, QVariant(QDate()), kRefused},
        {"number into date", ColumnKind::DateTime, QVariant(5), kRefused},
        {"blank date text", ColumnKind::DateTime, QStringLiteral(" "), null},
        {"bytes", ColumnKind::Blob, QVariant(QByteArray("ab")), QVariant(QByteArray("ab"))},
    };
    // SCOPED_TRACE tags every failure with the case name, since a table loop otherwise reports
    // only the shared line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const std::optional<QVariant> out = FieldValue::convert(columnOf(c.kind), c.in, &error);
        // A refusal must give no value and an error naming the column.
        if (c.out == kRefused) {
            EXPECT_FALSE(out);
            EXPECT_TRUE(error.contains(QStringLiteral("F"))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(out) << error.toStdString();
        // The type is checked separately because QVariant equality holds across numeric types,
        // e.g. int 5 and qlonglong 5, which would hide a wrong stored form.
        EXPECT_EQ(out->typeId(), c.out.typeId()) << out->typeName();
        EXPECT_EQ(*out, c.out) << out->toString().toStdString();
    }
    // Null and invalid values are null in every kind.
    for (ColumnKind kind : {ColumnKind::Integer, ColumnKind::Real, ColumnKind::Text, ColumnKind::DateTime,
                            ColumnKind::Blob, ColumnKind::Other}) {
        // The second input is a typed but null QString. Both it and the default QVariant must be
        // accepted as an invalid value in every kind, with no error pointer given.
        for (const QVariant &in : {QVariant(), QVariant(QMetaType(QMetaType::QString))}) {
            const std::optional<QVariant> out = FieldValue::convert(columnOf(kind), in, nullptr);
            ASSERT_TRUE(out);
            EXPECT_FALSE(out->isValid());
        }
    }
}

TEST(FieldValueTextSize, CountsCharactersAgainstTheLimit)
{
    // The emoji is one code point stored as a surrogate pair. Three of them are six QString units
    // yet fit a limit of 3, so the limit counts characters, not UTF-16 units.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    struct Case {
        int textSize;
        QVariant value;
        bool fits;
    };
    // A null value fits any limit, a textSize of 0 means no limit, and a number is checked as
    // well: 123 fails a limit of 2.
    const Case cases[] = {
        {3, QStringLiteral("abc"), true},
        {3, QStringLiteral("abcd"), false},
        {3, QVariant(smile + smile + smile), true},
        {3, QVariant(smile + smile + smile + smile), false},
        {3, QVariant(), true},
        {0, QString(5000, QLatin1Char('x')), true},
        {2, QVariant(qlonglong(123)), false},
    };
    for (const Case &c : cases) {
        const QString error = FieldValue::textSizeError(columnOf(ColumnKind::Text, c.textSize), c.value);
        EXPECT_EQ(error.isEmpty(), c.fits) << c.textSize << " " << c.value.toString().toStdString();
        if (!c.fits) {
            // The error must name the limit, e.g. "3".
            EXPECT_TRUE(error.contains(QString::number(c.textSize))) << error.toStdString();
        }
    }
}

TEST(FieldValueNumeric, IntegersAndFloatsAreNumbersNothingElse)
{
    // Signed and unsigned integers of each width, float and double count as numeric.
    for (const QVariant &v : {QVariant(1), QVariant(1u), QVariant(qlonglong(1)), QVariant(qulonglong(1)), QVariant(1.5),
                              QVariant(1.5f), QVariant::fromValue(short(1))})
        EXPECT_TRUE(FieldValue::isNumeric(v)) << v.typeName();
    // bool does not, though QVariant can convert it to a number; nor do digit strings or bytes.
    // The check goes by the value's type, not its content.
    for (const QVariant &v : {QVariant(), QVariant(true), QVariant(QStringLiteral("1")), QVariant(QByteArray("1")),
                              QVariant(QDate(2024, 1, 1))})
        EXPECT_FALSE(FieldValue::isNumeric(v)) << v.typeName();
    // The ColumnKind overload answers the same question for a column: only Integer and Real.
    EXPECT_TRUE(FieldValue::isNumeric(ColumnKind::Integer));
    EXPECT_TRUE(FieldValue::isNumeric(ColumnKind::Real));
    for (ColumnKind kind : {ColumnKind::Text, ColumnKind::DateTime, ColumnKind::Blob, ColumnKind::Other})
        EXPECT_FALSE(FieldValue::isNumeric(kind));
}

TEST(SortClauseOrderBy, KnownColumnsWithDirectionsAreOrderedAndAnythingElseRefused)
{
    // The view's columns as SQL names them; the key ends every order.
    const QHash<QString, QString> known = {
        {"psecindex", "\"PSecIndex\""}, {"paddress", "\"PAddress\""}, {"my name", "\"My Name\""}};
    // Lower-cases the name before the lookup, so matching ignores case. An unknown name yields an
    // empty QString, which orderBy refuses ("Nosuch").
    const SortClause::SqlNameOf sqlNameOf = [&](const QString &name) { return known.value(name.toLower()); };
    // Each column gets COLLATE UNOCASE and an explicit direction, ASC by default. Names in
    // brackets or double quotes are unwrapped and replaced by the mapped SQL name. The key
    // "PIndex" is appended last so rows with equal sort values keep a fixed order. An empty or
    // blank clause gives "" with no key.
    const std::pair<const char *, const char *> good[] = {
        {"", ""},
        {"  ", ""},
        {"PSecindex", "\"PSecIndex\" COLLATE UNOCASE ASC, PIndex"},
        {"PSecindex ASC, PAddress DESC",
         "\"PSecIndex\" COLLATE UNOCASE ASC, \"PAddress\" COLLATE UNOCASE DESC, PIndex"},
        {" paddress   desc ", "\"PAddress\" COLLATE UNOCASE DESC, PIndex"},
        {"[My Name] DESC", "\"My Name\" COLLATE UNOCASE DESC, PIndex"},
        {"\"My Name\"", "\"My Name\" COLLATE UNOCASE ASC, PIndex"},
    };
    for (const auto &[clause, orderBy] : good) {
        QString error;
        const std::optional<QString> out =
            SortClause::orderBy(QString::fromUtf8(clause), sqlNameOf, QStringLiteral("PIndex"), &error);
        ASSERT_TRUE(out) << clause << ": " << error.toStdString();
        EXPECT_EQ(*out, QString::fromUtf8(orderBy)) << clause;
    }
    // Every refusal must give no result and an error beginning "Invalid sort clause". "PIndex"
    // itself is refused because it is not among the known names, so only names mapped by sqlNameOf
    // reach the output.
    const char *bad[] = {
        "PSecindex UP",           // not a direction
        "PSecindex ASC DESC",     // two directions
        "PSecindex,",             // an empty item
        "Nosuch",                 // an unknown column
        "PSecindex; DROP TABLE",  // anything else
        "PIndex) --",             // nothing reaches SQL as typed
        "[My Name",               // an unclosed bracket
    };
    for (const char *clause : bad) {
        QString error;
        EXPECT_FALSE(SortClause::orderBy(QString::fromUtf8(clause), sqlNameOf, QStringLiteral("PIndex"), &error))
            << clause;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid sort clause"))) << clause;
    }
}
