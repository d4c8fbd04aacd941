// The builder's verdict and meters-due controls, driven as the user would: "only failed"
// fills the external-data grid with exactly the failed results, titled and worded, and
// the conditions survive to the next use.
#include "BuilderFixture.h"
#include "FeatureFixture.h"
#include "query/ui/USQLshape.h"
#include "store/Connection.h"
#include "store/DataView.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/controllers/QueryController.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

// Adds one helper to the builder fixture that reads a single number straight from the store, so
// the tests can count the expected rows without going through the builder.
class QueryVerdictWindowTest : public BuilderFixture {
protected:
    // Prepares the SQL on the store's own connection, steps once and returns column 0 as a 64-bit
    // integer. A prepare error or a statement with no row fails the expectation and prints the
    // error text; with no statement at all the result is -1.
    qint64 scalar(const QString &sql)
    {
        QString error;
        auto st = dm->connection().prepare(sql, &error);
        EXPECT_TRUE(st && st->executeStep()) << error.toStdString();
        return st ? st->getColumn(0).getInt64() : -1;
    }
};

TEST_F(QueryVerdictWindowTest, OnlyFailedShowsExactlyTheFailedResults)
{
    // A class every sample result either meets or misses.
    QString error;
    ASSERT_TRUE(dm->connection().exec(QStringLiteral("UPDATE TTip SET PClassT = 0.5"), &error));
    // The two bounds keep the check meaningful: if no result failed, or every result did, an empty
    // or an unfiltered grid would pass as well.
    const qint64 failed = scalar(QStringLiteral("SELECT count(*) FROM TResult WHERE abs(PMistakeMeasure) > 0.5"));
    ASSERT_GT(failed, 0);
    ASSERT_LT(failed, scalar(QStringLiteral("SELECT count(*) FROM TResult")));

    // Builder mode 1 is the one every archive-query test here uses; mode 0 drives the buffer
    // selection.
    useBuilder(1, [](TFSQLShape &shape) {
        auto *verdict = shape.findChild<QCheckBox *>(QStringLiteral("CBVerdict"));
        auto *group = shape.findChild<QGroupBox *>(QStringLiteral("GBVerdict"));
        ASSERT_TRUE(verdict && group);
        EXPECT_EQ(verdict->text(), QStringLiteral("По заключению"));
        // The verdict choices stay disabled until the condition is ticked. After that, "only
        // failed" is already selected, so the test needs no radio click.
        EXPECT_FALSE(group->isEnabled());
        verdict->setChecked(true);
        EXPECT_TRUE(group->isEnabled());
        EXPECT_TRUE(shape.findChild<QRadioButton *>(QStringLiteral("RBOnlyFailed"))->isChecked());
        // The tick order sets the column order: number, error, verdict. That makes grid column 2
        // the verdict and data column 1 the error read in the loop below.
        tick(shape, {QStringLiteral("TIdent.PNumber"), QStringLiteral("TResult.PMistakeMeasure"), kVerdictQueryField});
        shape.executeAction()->trigger();
    });
    // An empty prompt list means the builder accepted the choice and ran it.
    EXPECT_TRUE(prompts.shown().isEmpty()) << prompts.shownTexts().join(QLatin1Char('\n')).toStdString();
    DataView &result = dm->ADODataSetSQL;
    ASSERT_EQ(result.recordCount(), failed);
    GridModel *grid = workspace->grid(GridId::External)->gridModel();
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Заключение"));
    for (int r = 0; r < result.recordCount(); ++r) {
        // Each row must really exceed the class, and its verdict cell must show the failed wording
        // rather than a raw value.
        EXPECT_GT(std::abs(result.value(r, 1).toDouble()), 0.5);
        EXPECT_EQ(grid->index(r, 2).data().toString(), QStringLiteral("Не годен"));
    }
    // The export reads the same halves.
    EXPECT_TRUE(controller->SQLQuery().selectPart.contains(QStringLiteral("AS PVerdict")));

    // The next use shows the conditions as they were left, the due date among them.
    useBuilder(1, [](TFSQLShape &shape) {
        // The verdict condition set in the previous use is still there when the window opens
        // again.
        EXPECT_TRUE(shape.conditions().byVerdict);
        EXPECT_EQ(shape.conditions().verdict, VerdictFilter::Failed);
        auto *due = shape.findChild<QCheckBox *>(QStringLiteral("CBLastVerified"));
        auto *date = shape.findChild<QDateEdit *>(QStringLiteral("DTPLastVerified"));
        ASSERT_TRUE(due && date);
        EXPECT_EQ(due->text(), QStringLiteral("Последняя поверка ранее"));
        // The date edit follows its checkbox: it is disabled until the box is ticked, and setting
        // the date is then reflected in the conditions at once.
        EXPECT_FALSE(date->isEnabled());
        due->setChecked(true);
        EXPECT_TRUE(date->isEnabled());
        date->setDate(QDate(2001, 2, 3));
        EXPECT_TRUE(shape.conditions().byLastVerified);
        EXPECT_EQ(shape.conditions().lastVerifiedBefore, QDate(2001, 2, 3));
    });
}

}  // namespace
