// The model adapter between a DataView and a grid.
#include "StoreFixture.h"
#include "store/DataViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using Model = StoreTest;

TEST_F(Model, FollowsTheViewThroughAppendsDeletesSortsAndResume)
{
    // The model shows only the three listed columns, in that order, and follows the view it is
    // given.
    DataViewModel model(&dm->ADOSinhro, {"PTipCH", "PNumber", "PAddress"});
    // Fatal mode aborts at the first inconsistency between the model's signals and its row and
    // column counts during any change below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 3);

    for (int i = 0; i < 5; ++i)
        addBufferMeter("T", QString::number(i), QStringLiteral("Адрес %1").arg(i));
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(4, 1)).toString(), QStringLiteral("4"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("PAddress"));
    // Column lookup by name ignores case: "pnumber" finds PNumber at 1.
    EXPECT_EQ(model.columnOf("pnumber"), 1);

    dm->ADOSinhro.moveTo(1);
    // Deleting row 1 (number "1") shifts the later rows up, so row 1 now shows "2".
    ASSERT_TRUE(dm->ADOSinhro.deleteRecord());
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("2"));

    ASSERT_TRUE(dm->ADOSinhro.setSort("PNumber DESC"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("4"));

    // While controls are disabled the model holds back view changes: three appends leave it at 4
    // rows until enableControls() brings it to 7.
    dm->ADOSinhro.disableControls();
    for (int i = 5; i < 8; ++i)
        addBufferMeter("T", QString::number(i), "x");
    EXPECT_EQ(model.rowCount(), 4);  // held until resume
    dm->ADOSinhro.enableControls();
    EXPECT_EQ(model.rowCount(), 7);

    // Closing empties the model; reopening reads the seven stored rows again.
    dm->ADOSinhro.close();
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(dm->ADOSinhro.open());
    EXPECT_EQ(model.rowCount(), 7);
}

TEST_F(Model, GridAndCursorStayInStep)
{
    for (int i = 0; i < 3; ++i)
        addBufferMeter("T", QString::number(i), "x");
    DataViewModel model(&dm->ADOSinhro);
    // The spy checks that cursor moves made on the view itself, not through the model, reach the
    // model as cursorMoved with the new row.
    QSignalSpy moved(&model, &DataViewModel::cursorMoved);
    EXPECT_TRUE(model.moveTo(0));
    EXPECT_EQ(dm->ADOSinhro.currentRow(), 0);
    EXPECT_EQ(model.cursorRow(), 0);
    dm->ADOSinhro.last();
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), 2);
    // Row 7 is past the three rows, so moveTo fails.
    EXPECT_FALSE(model.moveTo(7));
}

TEST_F(Model, EditingInTheGridPostsThroughTheRules)
{
    addTip("ABC");
    addTip("DEF");
    DataViewModel model(&dm->ADOTip, {"PTipCH", "PInom"});
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    // setData posts at once: the new value is read back by a separate query of the database file.
    EXPECT_TRUE(model.setData(model.index(0, 1), 7.5));
    EXPECT_EQ(queryValue(dbPath(), "SELECT PInom FROM TTip WHERE PTipCH = 'ABC'").toDouble(), 7.5);

    // "abc" equals "ABC" once case is folded, so the post is refused with the rule's message. The
    // view stays in Edit, showing the entered value until cancel() restores "DEF".
    EXPECT_FALSE(model.setData(model.index(1, 0), "abc"));
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().at(0).text, QStringLiteral("Такой тип счетчика уже существует !"));
    EXPECT_EQ(dm->ADOTip.state(), ViewState::Edit);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("abc"));  // the entered value stays shown
    dm->ADOTip.cancel();
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("DEF"));

    DataViewModel keys(&dm->ADOIdent, {"PSecIndex"});
    keys.setEditable(true);
    // PSecIndex is not flagged editable even in an editable model.
    EXPECT_FALSE(keys.flags(keys.index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(Model, FormatterChangesOnlyWhatIsDisplayed)
{
    addTip("A");
    DataViewModel model(&dm->ADOTip, {"PTipCH", "PPhaseMode"});
    ASSERT_TRUE(dm->ADOTip.edit());
    dm->ADOTip.setField(u"PPhaseMode", 2);
    ASSERT_TRUE(dm->ADOTip.post());
    // The formatter maps the stored code to display text by index; codes.value gives an empty
    // string for an index outside the list.
    model.setFormatter(1, [](const QVariant &raw) {
        static const QStringList codes = {"1Ф2П", "3Ф3П", "3Ф4П", "-"};
        return QVariant(codes.value(raw.toInt()));
    });
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("3Ф4П"));
    // EditRole still gives the raw value, so editing works on the stored code.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toInt(), 2);
    model.setHeaderData(1, Qt::Horizontal, "Сх. включения");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Сх. включения"));
}

TEST_F(Model, StatementViewColumnsAppearWhenItOpens)
{
    addBufferMeter("T", "1", "x");
    DataViewModel model(&dm->ADODataSetSQL);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A model over a statement view with no statement has no columns. They appear when the view
    // opens, and closing clears the rows.
    EXPECT_EQ(model.columnCount(), 0);
    dm->ADODataSetSQL.setSql("SELECT PNumber, PAddress FROM TSTip");
    ASSERT_TRUE(dm->ADODataSetSQL.open());
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("PAddress"));
    dm->ADODataSetSQL.close();
    EXPECT_EQ(model.rowCount(), 0);
}
