// The builder's verdict column and conditions, and the meters due for verification,
// run against the small archive of QueryFixture.h (every type of class 1) plus one
// meter without results.
#include "QueryFixture.h"

#include "query/BufferSelection.h"
#include "query/QueryColumns.h"
#include "store/TDM.h"

namespace {

class QueryVerdictTest : public QueryArchiveTest {
protected:
    void SetUp() override
    {
        QueryArchiveTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO TIdent (PIndex, PSecIndex, PNumber, PMaker, PYearOutput, PAddress) VALUES "
                            "(40, 2, '401', 'Завод', 2023, 'ул. Мира 5');"));
    }
};

QueryChoice fields(const QStringList &list)
{
    QueryChoice choice;
    choice.fields = list;
    return choice;
}

QueryChoice onlyVerdict(QueryChoice choice, VerdictFilter verdict)
{
    choice.conditions.byVerdict = true;
    choice.conditions.verdict = verdict;
    return choice;
}

QueryChoice due(QueryChoice choice, const QDate &before)
{
    choice.conditions.byLastVerified = true;
    choice.conditions.lastVerifiedBefore = before;
    return choice;
}

TEST_F(QueryVerdictTest, VerdictConditionsAndColumnGiveExactlyTheJudgedResults)
{
    const QStringList numberAndError = {"TIdent.PNumber", "TResult.PMistakeMeasure"};
    struct Case {
        const char *what;
        QueryChoice choice;
        QStringList rows;
    } cases[] = {
        {"only failed", onlyVerdict(fields(numberAndError), VerdictFilter::Failed), {"112|1.5", "112|2"}},
        {"only passed",
         onlyVerdict(fields(numberAndError), VerdictFilter::Passed),
         {"111|0.2", "111|0.7", "201|0.1", "301|-0.6"}},
        {"the verdict as a column, with only the results list ticked",
         fields({"TResult.PMistakeMeasure", kVerdictQueryField}),
         {"-0.6|Годен", "0.1|Годен", "0.2|Годен", "0.7|Годен", "1.5|Не годен", "2|Не годен"}},
        {"only failed, types only: one row per type",
         onlyVerdict(fields({"TTip.PTipCH", "TTip.PInom"}), VerdictFilter::Failed),
         {"СЕ301|5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(queryProblem(c.choice, QueryMode::Archive).isEmpty());
        EXPECT_EQ(rowsOf(buildArchiveQuery(c.choice)), c.rows);
    }

    // A class of 0 (or none) judges nothing: such results are in neither list and show no verdict.
    exec(QStringLiteral(
        "UPDATE TTip SET PClassT = 0 WHERE PIndex = 2; UPDATE TTip SET PClassT = NULL WHERE PIndex = 3"));
    EXPECT_EQ(rowsOf(buildArchiveQuery(onlyVerdict(fields(numberAndError), VerdictFilter::Passed))),
              (QStringList{"111|0.2", "111|0.7"}));
    EXPECT_EQ(rowsOf(buildArchiveQuery(fields({"TIdent.PNumber", kVerdictQueryField}))),
              (QStringList{"111|Годен", "111|Годен", "112|Не годен", "112|Не годен", "201|", "301|"}));
    // A corrected class changes every verdict at once.
    exec(QStringLiteral("UPDATE TTip SET PClassT = 2 WHERE PIndex = 1"));
    EXPECT_EQ(rowsOf(buildArchiveQuery(onlyVerdict(fields(numberAndError), VerdictFilter::Failed))), QStringList());
}

TEST_F(QueryVerdictTest, VerdictColumnIsTitledAndListedWithTheResults)
{
    const QList<TInitData> lists = initSQLpole();
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists.at(2).fields.last(), kVerdictQueryField);
    EXPECT_EQ(lists.at(2).captions.last(), QStringLiteral("Заключение"));
    EXPECT_EQ(queryColumn(u"PVERDICT", false)->title, QStringLiteral("Заключение"));
    EXPECT_EQ(queryColumn(u"PVerdict", true)->title, QStringLiteral("Verdict"));
    // The export builds its statement from the halves: they hold the column whole.
    const BuiltQuery q = buildArchiveQuery(fields({kVerdictQueryField}));
    EXPECT_TRUE(q.halves.selectPart.contains(QStringLiteral("AS PVerdict")));
    EXPECT_EQ(QLatin1Char(' ') + q.halves.selectPart + q.halves.fromPart, q.statement);
}

TEST_F(QueryVerdictTest, MetersDueAreThoseLastVerifiedBeforeTheDayOrNever)
{
    // Newest results: 111 on 15.03 09:30, 112 on 16.03 08:00, 201 on 01.04, 301 on
    // 28.02 23:59:59; 401 has none. A result on the day itself is not "before".
    struct Case {
        QDate before;
        QStringList numbers;
    } cases[] = {
        {QDate(2024, 3, 16), {"111", "301", "401"}},
        {QDate(2024, 3, 17), {"111", "112", "301", "401"}},
        {QDate(2024, 2, 28), {"401"}},
        {QDate(2024, 2, 29), {"301", "401"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(rowsOf(buildArchiveQuery(due(fields({"TIdent.PNumber"}), c.before))), c.numbers);
    }
    // With a type field the types of the due meters come once each.
    EXPECT_EQ(rowsOf(buildArchiveQuery(due(fields({"TTip.PTipCH", "TIdent.PNumber"}), QDate(2024, 3, 16)))),
              (QStringList{"СЕ102|401", "СЕ301|111", "СЕ301|301"}));
}

TEST_F(QueryVerdictTest, BufferSelectionTakesTheDueMetersAsTheNextWorkList)
{
    const BuiltQuery selection = buildBufferSelection(due(QueryChoice{}, QDate(2024, 3, 16)));
    EXPECT_EQ(rowsOf(selection),
              (QStringList{"СЕ102|500|401|ул. Мира 5", "СЕ301|1000|111|ул. Мира 1", "СЕ301|1000|301|ул. Мира 4"}));
    QString error;
    ASSERT_TRUE(loadSelectionIntoBuffer(*dm, selection, &error)) << error.toStdString();
    EXPECT_EQ(dm->ADOSinhro.recordCount(), 3);
    // Only the failed ones, as the work list of meters to check again.
    EXPECT_EQ(rowsOf(buildBufferSelection(onlyVerdict(QueryChoice{}, VerdictFilter::Failed))),
              QStringList{"СЕ301|1000|112|ул. Мира 2"});
}

}  // namespace
