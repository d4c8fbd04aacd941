// The statement builder: its texts and parameters for a table of choices, the same
// statements run on a small archive against rows worked out by hand, the checks that
// keep a choice from running, the meter tree's tick rules, and the buffer selection.
#include "QueryFixture.h"
#include "lang/Messages.h"
#include "query/BufferSelection.h"
#include "query/MeterTree.h"
#include "query/QueryBuilder.h"

#include <gtest/gtest.h>

namespace {

// This is the types-to-meters join, used when the fields come from `TTip` and `TIdent` only. `kJ3`
// adds `TResult` to it for choices that need results.
const QString kJ2 = QStringLiteral("(TTip INNER JOIN TIdent ON TTip.PIndex = TIdent.PSecIndex)");
const QString kJ3 = kJ2 + QStringLiteral("INNER JOIN TResult ON (TIdent.PIndex = TResult.PSecIndex)");
// All ticked meter keys are bound as one JSON array, and SQLite's `json_each` unpacks it. The
// statement therefore keeps a single placeholder however many meters are ticked, for example
// `[10,11]` for two.
const QString kTicked = QStringLiteral("(TIdent.PIndex IN (SELECT value FROM json_each(?)))");

QueryChoice fieldsOnly(const QStringList &fields)
{
    QueryChoice c;
    c.fields = fields;
    return c;
}

// The choice is taken by value and returned, so the `with…` helpers can be nested to build up one
// choice. Bounds are kept as the user's text, and the second bound is `"0"` where a case gives
// none.
QueryChoice withError(QueryChoice c, ErrorMode mode, const QString &first, const QString &second = QStringLiteral("0"))
{
    c.conditions.byError = true;
    c.conditions.errorMode = mode;
    c.conditions.error1 = first;
    c.conditions.error2 = second;
    return c;
}

// The second date stays an invalid `QDate` unless a case passes one.
QueryChoice withDate(QueryChoice c, DateMode mode, QDate first, QDate second = {})
{
    c.conditions.byDate = true;
    c.conditions.dateMode = mode;
    c.conditions.date1 = first;
    c.conditions.date2 = second;
    return c;
}

// With an extreme the bounds are left as they are; the statement compares against the `min` or
// `max` subquery instead.
QueryChoice withExtremeDate(QueryChoice c, Extreme which)
{
    c.conditions.byDate = true;
    c.conditions.dateMode = DateMode::Extreme;
    c.conditions.dateExtreme = which;
    return c;
}

QueryChoice withExtremeError(QueryChoice c, Extreme which)
{
    c.conditions.byError = true;
    c.conditions.errorMode = ErrorMode::Extreme;
    c.conditions.errorExtreme = which;
    return c;
}

// An empty list means the tree filter is on with nothing ticked, which the cases below show adds
// no condition at all.
QueryChoice withMeters(QueryChoice c, std::vector<qint64> meters)
{
    c.conditions.byMeters = true;
    c.tickedMeters = std::move(meters);
    return c;
}

// Each value is printed with its type name, for example `double:0.5`. A bound bound as text
// instead of a number would then fail the comparison even when the digits match.
std::string show(const QVariantList &values)
{
    QStringList texts;
    for (const QVariant &v : values)
        texts.append(QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), v.toString()));
    return texts.join(QStringLiteral(", ")).toStdString();
}

}  // namespace

TEST(QueryBuilder, ArchiveStatementsJoinTheirTablesAndBindEveryValue)
{
    const QDate march15(2024, 3, 15);
    // Each case holds the two halves the builder returns and the parameters in binding order. A
    // date filter drops `DISTINCT` and adds `TResult.PDateMeasure` to the fields, and a result
    // condition on type fields pulls in `kJ3`.
    struct Case {
        const char *what;
        QueryChoice choice;
        QString select;
        QString from;
        QVariantList parameters;
    } cases[] = {
        {"types and meters, no condition",
         fieldsOnly({"TTip.PTipCH", "TIdent.PNumber"}),
         "Select  DISTINCT  TTip.PTipCH, TIdent.PNumber",
         " From " + kJ2,
         {}},
        {"types only, error filter: the results are joined, not listed",
         withError(fieldsOnly({"TTip.PTipCH"}), ErrorMode::Above, "0,5"),
         "Select  DISTINCT  TTip.PTipCH",
         " From " + kJ3 + " Where (PMistakeMeasure > ?)",
         {0.5}},
        {"types only, date filter: the date joins the fields",
         withDate(fieldsOnly({"TTip.PTipCH"}), DateMode::Before, march15),
         "Select  TTip.PTipCH, TResult.PDateMeasure",
         " From " + kJ3 + " Where ((PDateMeasure < ?))",
         {QStringLiteral("2024-03-15 00:00:00")}},
        {"types only, tree on and nothing ticked: no tree condition",
         withMeters(fieldsOnly({"TTip.PTipCH"}), {}),
         "Select  DISTINCT  TTip.PTipCH",
         " From TTip",
         {}},
        {"meters only, two ticked",
         withMeters(fieldsOnly({"TIdent.PNumber"}), {10, 11}),
         "Select  DISTINCT  TIdent.PNumber",
         " From TIdent Where (" + kTicked + ")",
         {QStringLiteral("[10,11]")}},
        {"meters and results, ticked meter and error range",
         withError(withMeters(fieldsOnly({"TIdent.PNumber", "TResult.PMistakeMeasure"}), {30}), ErrorMode::Between,
                   "-1", "0"),
         "Select  TIdent.PNumber, TResult.PMistakeMeasure",
         " From (TIdent INNER JOIN TResult ON TIdent.PIndex = TResult.PSecIndex) Where (" + kTicked
             + " and ((PMistakeMeasure >= ?) and (PMistakeMeasure <= ?)))",
         {QStringLiteral("[30]"), -1.0, 0.0}},
        {"results only, latest date with the tree on and nothing ticked: no empty where",
         withMeters(withExtremeDate(fieldsOnly({"TResult.PMistakeMeasure"}), Extreme::Maximum), {}),
         "Select  DISTINCT  TResult.PMistakeMeasure, TResult.PDateMeasure",
         " From TResult Where ((PDateMeasure=(select max(PDateMeasure) from TResult)))",
         {}},
        {"results only, least error of the ticked meters",
         withMeters(withExtremeError(fieldsOnly({"TResult.PMistakeMeasure"}), Extreme::Minimum), {10}),
         "Select  DISTINCT  TResult.PMistakeMeasure",
         " From (TIdent INNER JOIN TResult ON TIdent.PIndex = TResult.PSecIndex) Where (" + kTicked
             + " and (PMistakeMeasure=(select min(PMistakeMeasure) from TResult where TResult.PSecIndex IN "
               "(SELECT value FROM json_each(?)))))",
         {QStringLiteral("[10]"), QStringLiteral("[10]")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BuiltQuery q = buildArchiveQuery(c.choice);
        EXPECT_EQ(q.halves.selectPart.toStdString(), c.select.toStdString());
        EXPECT_EQ(q.halves.fromPart.toStdString(), c.from.toStdString());
        // The whole statement is one space followed by the select half and the from half, with
        // nothing between them. Any spacing between the halves therefore has to come from the
        // halves themselves.
        EXPECT_EQ(q.statement.toStdString(), (" " + c.select + c.from).toStdString());
        EXPECT_EQ(show(q.parameters), show(c.parameters));
        // The halves carry the same parameters, in the same order, as the full statement.
        EXPECT_EQ(show(q.halves.parameters), show(c.parameters));
    }
}

// The buffer selection always selects the same four columns, whatever fields are ticked. Unlike
// the archive query, its error range is exclusive at both ends: `0,1`..`1` gives `> 0.1` and `<
// 1.0`.
TEST(QueryBuilder, BufferSelectionTakesTheMetersWithExclusiveErrorBounds)
{
    const QString select =
        QStringLiteral("select DISTINCT TTip.PTipCH, TTip.PReductRate, TIdent.PNumber, TIdent.PAddress  from ");
    EXPECT_EQ(buildBufferSelection(QueryChoice{}).statement.toStdString(), (select + kJ2).toStdString());

    const BuiltQuery q =
        buildBufferSelection(withError(withMeters(QueryChoice{}, {10, 20}), ErrorMode::Between, "0,1", "1"));
    EXPECT_EQ(
        q.statement.toStdString(),
        (select + kJ3 + " where " + kTicked + " and ((PMistakeMeasure > ?) and (PMistakeMeasure < ?))").toStdString());
    EXPECT_EQ(show(q.parameters), show({QStringLiteral("[10,20]"), 0.1, 1.0}));
    // The buffer selection fills no halves.
    EXPECT_TRUE(q.halves.isEmpty());
}

// The message is matched on a part of its text. The archive query needs a ticked field while the
// buffer selection does not, a bound of only spaces counts as empty, and `"1,6"` against `"1.55"`
// is compared as 1.6 > 1.55.
TEST(QueryBuilder, ChoicesThatCannotRunSaySoInBothModes)
{
    const QueryChoice types = fieldsOnly({"TTip.PTipCH"});
    struct Case {
        const char *what;
        QueryChoice choice;
        QueryMode mode;
        const char *problem;  // part of the text; empty: no problem
    } cases[] = {
        {"no field ticked", QueryChoice{}, QueryMode::Archive, "Ни одно поле данных не выбранно"},
        {"no field needed for the buffer", QueryChoice{}, QueryMode::BufferSelection, ""},
        {"empty bound", withError(types, ErrorMode::Below, " "), QueryMode::Archive, "Не задано"},
        {"empty bound in the buffer selection", withError(types, ErrorMode::Above, ""), QueryMode::BufferSelection,
         "Не задано"},
        {"empty upper bound", withError(types, ErrorMode::Between, "1", ""), QueryMode::Archive, "Не задано"},
        {"not a number", withError(types, ErrorMode::Above, "-"), QueryMode::Archive, "не является числом"},
        {"inverted range", withError(types, ErrorMode::Between, "5", "2"), QueryMode::Archive, "больше верхней"},
        {"inverted range, decimal commas", withError(types, ErrorMode::Between, "1,6", "1.55"),
         QueryMode::BufferSelection, "больше верхней"},
        {"equal bounds", withError(types, ErrorMode::Between, "1,5", "1.5"), QueryMode::Archive, ""},
        {"bounds unused by the extreme", withError(withExtremeError(types, Extreme::Minimum), ErrorMode::Extreme, ""),
         QueryMode::Archive, ""},
        {"bounds unused while the error filter is off", withError(types, ErrorMode::Below, ""), QueryMode::Archive, ""},
    };
    // `withError` always switches the error filter on, so the last case, which wants it off, has
    // it switched off here after the table is built.
    cases[std::size(cases) - 1].choice.conditions.byError = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString problem = queryProblem(c.choice, c.mode);
        // An empty `problem` text in a case means the choice must pass with no message.
        if (*c.problem)
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

// The dates show that a day bound means that day's midnight, compared strictly. For example,
// between 10 and 16 March keeps 15 March 00:00:00 and 09:30, but drops 10 March 00:00:00 and 16
// March 08:00. An error range, by contrast, keeps both bounds: `1,5`..`2` gives 1.5 and 2.
TEST_F(QueryArchiveTest, StatementsGiveTheRowsWorkedOutByHand)
{
    const QStringList type = {"TTip.PTipCH", "TTip.PInom"};
    const QStringList error = {"TResult.PMistakeMeasure"};
    struct Case {
        const char *what;
        QueryChoice choice;
        QStringList rows;
    } cases[] = {
        {"types with a result above 0,5 only", withError(fieldsOnly(type), ErrorMode::Above, "0,5"), {"СЕ301|5"}},
        {"two meters of one type: one row", withMeters(fieldsOnly(type), {10, 11}), {"СЕ301|5"}},
        {"tree on, nothing ticked: every type",
         withMeters(fieldsOnly(type), {}),
         {"ПУСТОЙ|5", "СЕ102|10", "СЕ301|5", "СЕ301|60"}},
        {"meters with an error above 1", withError(fieldsOnly({"TIdent.PNumber"}), ErrorMode::Above, "1"), {"112"}},
        {"\"до\" leaves out the whole day",
         withDate(fieldsOnly(error), DateMode::Before, QDate(2024, 3, 15)),
         {"-0.6|2024-02-28 23:59:59", "0.2|2024-03-10 00:00:00"}},
        {"\"после\" takes the same day's later results",
         withDate(fieldsOnly(error), DateMode::After, QDate(2024, 3, 15)),
         {"0.1|2024-04-01 12:00:00", "0.7|2024-03-15 09:30:00", "2|2024-03-16 08:00:00"}},
        {"the range leaves out both days' starts",
         withDate(fieldsOnly(error), DateMode::Between, QDate(2024, 3, 10), QDate(2024, 3, 16)),
         {"0.7|2024-03-15 09:30:00", "1.5|2024-03-15 00:00:00"}},
        {"a bound of \"1,5\" is 1.5, both bounds taken",
         withError(fieldsOnly(error), ErrorMode::Between, "1,5", "2"),
         {"1.5", "2"}},
        {"below \"0,15\"", withError(fieldsOnly(error), ErrorMode::Below, "0,15"), {"-0.6", "0.1"}},
        {"latest date, tree on, nothing ticked",
         withMeters(withExtremeDate(fieldsOnly(error), Extreme::Maximum), {}),
         {"0.1|2024-04-01 12:00:00"}},
        {"latest date of the ticked meters",
         withMeters(withExtremeDate(fieldsOnly({"TIdent.PNumber", "TResult.PMistakeMeasure"}), Extreme::Maximum),
                    {10, 30}),
         {"111|0.7|2024-03-15 09:30:00"}},
        {"least error of the ticked meters",
         withMeters(withExtremeError(fieldsOnly({"TIdent.PNumber", "TResult.PMistakeMeasure"}), Extreme::Minimum),
                    {20, 30}),
         {"301|-0.6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each choice must first pass the checks, so a row mismatch cannot come from a choice the
        // builder would refuse.
        ASSERT_TRUE(queryProblem(c.choice, QueryMode::Archive).isEmpty());
        // Rows are joined into one string so that a failure prints both whole lists.
        EXPECT_EQ(rowsOf(buildArchiveQuery(c.choice)).join(QLatin1Char(';')).toStdString(),
                  c.rows.join(QLatin1Char(';')).toStdString());
    }
}

// Meters 10 and 20 give two rows, and an error above 1 gives only meter 112, each once, however
// many results a meter has.
TEST_F(QueryArchiveTest, BufferSelectionRowsAreOnePerMeter)
{
    EXPECT_EQ(rowsOf(buildBufferSelection(withMeters(QueryChoice{}, {10, 20}))),
              QStringList({"СЕ102|500|201|ул. Мира 3", "СЕ301|1000|111|ул. Мира 1"}));
    EXPECT_EQ(rowsOf(buildBufferSelection(withError(QueryChoice{}, ErrorMode::Above, "1"))),
              QStringList({"СЕ301|1000|112|ул. Мира 2"}));
}

TEST_F(QueryArchiveTest, TreeKeepsTypesOfOneNameApartAndTicksByItsRules)
{
    QString error;
    MeterTreeModel tree;
    tree.setMeters(loadMeters(dm->connection(), &error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Name order, then key; the type without meters is left out.
    ASSERT_EQ(tree.rowCount(), 3);
    // A negative `meter` gives the type's own node; otherwise it gives that row under the type.
    const auto node = [&](int type, int meter = -1) {
        const QModelIndex t = tree.index(type, 0);
        return meter < 0 ? t : tree.index(meter, 0, t);
    };
    EXPECT_EQ(node(0).data().toString(), QStringLiteral("СЕ102"));
    // The two rows after `СЕ102` are separate types, told apart and ordered by key: 1, then 3.
    EXPECT_EQ(node(1).data(MeterTreeModel::KeyRole).toLongLong(), 1);
    EXPECT_EQ(node(2).data(MeterTreeModel::KeyRole).toLongLong(), 3);
    EXPECT_EQ(tree.rowCount(node(1)), 2);
    EXPECT_EQ(node(2, 0).data().toString(), QStringLiteral("301"));

    // A meter ticks its type; the type stays ticked while any of its meters is.
    tree.setData(node(1, 1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(tree.isTicked(node(1)));
    EXPECT_FALSE(tree.isTicked(node(1, 0)));
    tree.setData(node(2, 0), Qt::Checked, Qt::CheckStateRole);
    // Keys come in tree order, which here is also key order: meter 11 of type 1, then meter 30 of
    // type 2.
    EXPECT_EQ(tree.tickedMeters(), (std::vector<qint64>{11, 30}));
    // Unticking the type's only ticked meter unticks the type as well.
    tree.setData(node(1, 1), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(tree.isTicked(node(1)));
    // A type gives all its meters its state.
    tree.setData(node(1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(tree.tickedMeters(), (std::vector<qint64>{10, 11, 30}));
    tree.setData(node(2), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(tree.tickedMeters(), (std::vector<qint64>{10, 11}));
    // All four meters are ticked, `СЕ102`'s included, along with every type.
    tree.tickAll(true);
    EXPECT_EQ(tree.tickedMeters().size(), 4u);
    EXPECT_TRUE(tree.isTicked(node(0)));
    tree.tickAll(false);
    EXPECT_TRUE(tree.tickedMeters().empty());
    EXPECT_FALSE(tree.isTicked(node(2)));
}

// The 1,500 added meters plus the sample's four give 1,504 keys, all sent through the single JSON
// parameter.
TEST_F(QueryArchiveTest, EveryMeterTickedStillMakesAStatementTheStoreRuns)
{
    // More meters than an OR chain of single terms could ever hold.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                        "INSERT INTO TIdent (PSecIndex, PNumber, PMaker, PYearOutput, PAddress) "
                        "SELECT 2, 'N' || i, 'Завод', 2020, 'ул. ' || i FROM n"));
    QString error;
    MeterTreeModel tree;
    tree.setMeters(loadMeters(dm->connection(), &error));
    tree.tickAll(true);
    ASSERT_EQ(tree.tickedMeters().size(), 1504u);
    const QueryChoice everyMeter = withMeters(fieldsOnly({"TIdent.PNumber"}), tree.tickedMeters());
    EXPECT_EQ(rowsOf(buildArchiveQuery(everyMeter)).size(), 1504);
    // The new meters have no results, so the largest error among all ticked meters still belongs
    // to meter 112.
    EXPECT_EQ(rowsOf(buildArchiveQuery(withExtremeError(everyMeter, Extreme::Maximum))), QStringList({"112"}));
    EXPECT_EQ(rowsOf(buildBufferSelection(everyMeter)).size(), 1504);
}

TEST_F(QueryArchiveTest, BufferSelectionReplacesTheWholeBufferOrNothing)
{
    exec(QStringLiteral(
        "INSERT INTO TSTip (PIndex, PTipCH, PReductRate, PNumber, PAddress) VALUES (1, 'СО-2', 400, '9', 'дом')"));
    // A buffer holding only a meter row does not count as holding measurements; a data-profile row
    // does, as the next check shows.
    EXPECT_FALSE(bufferHoldsMeasurements(*dm));
    exec(QStringLiteral(
        "INSERT INTO TSDataProfile (PIndex, PSecIndex, PData, PInterval) VALUES (1, 1, '2024-01-01 00:00:00', 30)"));
    EXPECT_TRUE(bufferHoldsMeasurements(*dm));
    exec(QStringLiteral(
        "INSERT INTO TSProfile (PSecIndex, PBeginTime, PActEnergy) VALUES (1, '2024-01-01 00:00:00', 1)"));
    exec(QStringLiteral("INSERT INTO TSResult (PSecIndex, PMistakeMeasure) VALUES (1, 0.3)"));
    // The selection is built before the trigger exists, so only the load meets the refusal.
    const BuiltQuery selection = buildBufferSelection(withMeters(QueryChoice{}, {10, 20}));

    // A store that refuses the insert: nothing of the buffer is lost.
    exec(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.TSTip BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QString error;
    EXPECT_FALSE(loadSelectionIntoBuffer(*dm, selection, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    for (const char *table : {"TSTip", "TSResult", "TSDataProfile", "TSProfile"})
        EXPECT_EQ(count(QLatin1String(table)), 1) << table;
    // The meters view stays open and still shows the one old row.
    EXPECT_TRUE(dm->ADOSinhro.isActive());
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 1);

    exec(QStringLiteral("DROP TRIGGER temp.refuse"));
    // With the trigger dropped, the load empties the results and profiles and fills `TSTip` with
    // the two selected meters.
    ASSERT_TRUE(loadSelectionIntoBuffer(*dm, selection, &error)) << error.toStdString();
    for (const char *table : {"TSResult", "TSDataProfile", "TSProfile"})
        EXPECT_EQ(count(QLatin1String(table)), 0) << table;
    DataView &meters = dm->ADOSinhro;
    ASSERT_EQ(meters.recordCount(), 2);
    QStringList rows;
    for (int r = 0; r < 2; ++r)
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(meters.value(r, meters.fieldIndex(u"PTipCH")).toString(),
                         meters.value(r, meters.fieldIndex(u"PReductRate")).toString(),
                         meters.value(r, meters.fieldIndex(u"PNumber")).toString(),
                         meters.value(r, meters.fieldIndex(u"PAddress")).toString());
    // Rows are sorted before comparing, since the test does not fix the view's row order.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"СЕ102|500|201|ул. Мира 3", "СЕ301|1000|111|ул. Мира 1"}));
    EXPECT_TRUE(dm->ADOSinhroResult.isActive() && dm->ADOSDataProfile.isActive() && dm->ADOSinhroProfile.isActive());
}
