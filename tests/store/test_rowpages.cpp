// The rows of a view: keys in view order, pages read on demand into a bounded cache,
// re-reads, inserted rows and rows gone behind the view's back.
#include "StoreFixture.h"
#include "store/Connection.h"
#include "store/RowPages.h"

namespace {

constexpr int kPage = 4;
constexpr int kLimit = 8;

// Ten rows (a = 10, 20, ..., 100) in a temporary table of an opened store, read by
// pages of four into a cache of at most eight rows.
class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(connection.open(makeDatabase(work.path()), &error)) << error.toStdString();
        ASSERT_TRUE(connection.exec(QStringLiteral("CREATE TEMP TABLE t (a INTEGER, b TEXT)"), &error));
        for (int i = 1; i <= 10; ++i)
            ASSERT_TRUE(
                connection.exec(QStringLiteral("INSERT INTO temp.t VALUES (%1, 'r%2')").arg(i * 10).arg(i), &error));
        ASSERT_TRUE(pages.prepare(QStringLiteral("temp.t"), QStringLiteral("rowid"), {"a", "b"}, &error))
            << error.toStdString();
        ASSERT_TRUE(pages.loadKeys(QString(), {}, QString(), &error)) << error.toStdString();
    }
    void change(const QString &sql)
    {
        QString error;
        ASSERT_TRUE(connection.exec(sql, &error)) << error.toStdString();
    }
    QString textAt(int row)
    {
        const RowPages::Row *values = pages.row(row, &error);
        return values ? values->at(1).toString() : QStringLiteral("<none>");
    }

    ScopedWorkDir work;
    Connection connection;
    RowPages pages{connection, kPage, kLimit};
    QString error;
};

}  // namespace

TEST_F(Pages, KeysFollowTheConditionAndTheOrderAndRowsOutOfRangeAreNone)
{
    ASSERT_EQ(pages.size(), 10);
    EXPECT_EQ(pages.keyAt(0), 1);
    EXPECT_EQ(pages.keyAt(9), 10);
    for (int row : {-1, 10})
        EXPECT_FALSE(pages.keyAt(row)) << row;
    EXPECT_EQ(pages.row(-1, &error), nullptr);
    EXPECT_EQ(pages.row(10, &error), nullptr);
    EXPECT_EQ(pages.rowOfKey(11), -1);

    ASSERT_TRUE(pages.loadKeys(QStringLiteral("a > ?"), {70}, QStringLiteral("a DESC"), &error));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages.keyAt(0), 10);
    EXPECT_EQ(pages.rowOfKey(8), 2);
    EXPECT_EQ(textAt(0), QStringLiteral("r10"));

    EXPECT_FALSE(pages.loadKeys(QStringLiteral("nosuch = 1"), {}, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(pages.isEmpty());
}

TEST_F(Pages, RowsAreReadByPagesOnDemandAndTheCacheIsEmptiedAtItsLimit)
{
    EXPECT_EQ(pages.cachedRows(), 0);
    EXPECT_EQ(textAt(1), QStringLiteral("r2"));
    EXPECT_EQ(pages.cachedRows(), kPage);  // rows 0-3

    // Row 3 came with row 1's page: a change behind it is not seen until it is read again.
    change(QStringLiteral("UPDATE temp.t SET b = 'changed' WHERE rowid = 4"));
    EXPECT_EQ(textAt(3), QStringLiteral("r4"));
    EXPECT_EQ(textAt(5), QStringLiteral("r6"));
    EXPECT_EQ(pages.cachedRows(), 2 * kPage);

    // The cache is full: the next page starts it afresh, and row 3 is read again.
    EXPECT_EQ(textAt(9), QStringLiteral("r10"));
    EXPECT_EQ(pages.cachedRows(), 2);  // rows 8-9, the last page
    EXPECT_EQ(textAt(3), QStringLiteral("changed"));
    EXPECT_EQ(pages.cachedRows(), 2 + kPage);
}

TEST_F(Pages, ARereadReplacesTheCachedRowAndARowGoneBehindTheViewIsNone)
{
    EXPECT_EQ(textAt(2), QStringLiteral("r3"));
    change(QStringLiteral("UPDATE temp.t SET b = 'new' WHERE rowid = 3"));
    EXPECT_EQ(textAt(2), QStringLiteral("r3"));
    ASSERT_TRUE(pages.reread(3, &error));
    EXPECT_EQ(textAt(2), QStringLiteral("new"));
    EXPECT_EQ(textAt(1), QStringLiteral("r2"));  // the rest of the page stays

    change(QStringLiteral("DELETE FROM temp.t WHERE rowid = 3"));
    ASSERT_TRUE(pages.reread(3, &error));
    EXPECT_EQ(pages.row(2, &error), nullptr);
    EXPECT_EQ(pages.size(), 10);  // the key stays until the view reads its keys again
}

TEST_F(Pages, AnInsertedRowComesLastIsFoundByItsKeyAndIsNotReadAgain)
{
    change(QStringLiteral("INSERT INTO temp.t (rowid, a, b) VALUES (42, 420, 'stored')"));
    pages.appendInserted(42, {QVariant(420), QVariant(QStringLiteral("as given"))});
    ASSERT_EQ(pages.size(), 11);
    EXPECT_EQ(pages.rowOfKey(42), 10);
    EXPECT_EQ(textAt(10), QStringLiteral("as given"));
    EXPECT_EQ(textAt(8), QStringLiteral("r9"));  // its page is read around it

    pages.remove(10);
    EXPECT_EQ(pages.size(), 10);
    EXPECT_EQ(pages.rowOfKey(42), -1);
    pages.remove(10);  // out of range: nothing
    EXPECT_EQ(pages.size(), 10);

    pages.clear();
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_EQ(pages.cachedRows(), 0);
}
