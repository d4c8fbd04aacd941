// The verdict against the accuracy class, in C++ and as the SQL the queries use: both
// must give the same answer for every case.
#include "store/Verdict.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

// Each case goes through verdictOf and through the SQL from verdictSql on a single row. The bounds
// are shown by the cases: an error equal to the limit passes and one just above fails. A negative
// error is judged by its size, so -1 passes at 1 and -2 fails. A null error, or a null, zero or
// negative limit, gives None.
TEST(Verdict, CppAndSqlAgreeOnEveryCase)
{
    struct Case {
        QVariant error;
        QVariant limit;
        Verdict expected;
    };
    const QVariant none;
    const Case cases[] = {
        {0.5, 1.0, Verdict::Pass},       {-1.0, 1.0, Verdict::Pass},  {1.0, 1.0, Verdict::Pass},
        {1.0000001, 1.0, Verdict::Fail}, {-2.0, 1.0, Verdict::Fail},  {none, 1.0, Verdict::None},
        {0.5, 0.0, Verdict::None},       {0.5, none, Verdict::None},  {0.5, -1.0, Verdict::None},
        {0.0, 0.2, Verdict::Pass},       {-0.21, 0.2, Verdict::Fail},
    };
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    // The query is prepared once. The two ? placeholders become the columns e and c that
    // verdictSql reads.
    SQLite::Statement query(db, ("SELECT " + verdictSql("e", "c") + " FROM (SELECT ? AS e, ? AS c)").toStdString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toString().toStdString() + " / " + c.limit.toString().toStdString());
        EXPECT_EQ(verdictOf(c.error, c.limit), c.expected);
        // reset lets the statement run again with the new values bound.
        query.reset();
        // bind with only the index binds NULL.
        if (c.error.isNull())
            query.bind(1);
        else
            query.bind(1, c.error.toDouble());
        if (c.limit.isNull())
            query.bind(2);
        else
            query.bind(2, c.limit.toDouble());
        ASSERT_TRUE(query.executeStep());
        // SQL NULL is read as None, any non-zero value as Pass and zero as Fail.
        const Verdict fromSql = query.getColumn(0).isNull()   ? Verdict::None
                                : query.getColumn(0).getInt() ? Verdict::Pass
                                                              : Verdict::Fail;
        EXPECT_EQ(fromSql, c.expected);
    }
    // Text that is not a number gives None. This is checked in C++ only.
    EXPECT_EQ(verdictOf(QStringLiteral("abc"), 1.0), Verdict::None);
}
