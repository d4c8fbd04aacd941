// Dataset views: cursor, master links, re-read after post, editing, sort, find,
// display suspension, statement views, commands and grouped commits.
#include "StoreFixture.h"

#include <QSignalSpy>

using Views = StoreTest;

namespace {

QStringList columnValues(DataView &view, const QString &column)
{
    // Values are read by row index through value(), in the view's current order, for every row the
    // view holds.
    QStringList values;
    for (int r = 0; r < view.recordCount(); ++r)
        values << view.value(r, view.fieldIndex(column)).toString();
    return values;
}

}  // namespace

TEST_F(Views, FirstNextLoopVisitsEveryRowAndBofEofFollowTheMoves)
{
    DataView &v = dm->ADOTip;
    // An empty view is at both Bof and Eof, with current row -1.
    EXPECT_TRUE(v.bof());
    EXPECT_TRUE(v.eof());
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(v.currentRow(), -1);
    for (const char *name : {"A", "B", "C"})
        ASSERT_GT(addTip(QString::fromLatin1(name)), 0);

    QStringList seen;
    // The loop ends because next() at the last row sets Eof.
    for (v.first(); !v.eof(); v.next())
        seen << v.field(u"PTipCH").toString();
    EXPECT_EQ(seen, QStringList({"A", "B", "C"}));
    EXPECT_EQ(v.recNo(), 3);  // Next at the last row sets Eof and stays

    QStringList back;
    for (v.last(); !v.bof(); v.prior())
        back << v.field(u"PTipCH").toString();
    EXPECT_EQ(back, QStringList({"C", "B", "A"}));
    // prior() at the first row sets Bof and stays on row 0.
    EXPECT_EQ(v.currentRow(), 0);

    EXPECT_TRUE(v.moveTo(1));
    EXPECT_FALSE(v.bof());
    EXPECT_FALSE(v.eof());
    // With three rows, valid indexes are 0 to 2. moveTo(3) fails and the current row stays at 1.
    EXPECT_FALSE(v.moveTo(3));
    EXPECT_EQ(v.currentRow(), 1);
}

TEST_F(Views, ChildShowsOnlyTheParentsRowsFollowsItAndFillsTheLink)
{
    const qint64 a = addTip("A");
    // Meters are filed under ADOTip's current row, which is the type just added.
    addIdent("1", "x");
    addIdent("2", "x");
    const qint64 b = addTip("B");
    addIdent("3", "y");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    // ADOTip stands on B, the type just posted.
    EXPECT_EQ(columnValues(dm->ADOIdent, "PNumber"), QStringList({"3"}));
    // Moving the parent to A reloads the child with A's two meters and puts it on the first of
    // them.
    dm->ADOTip.first();
    EXPECT_EQ(columnValues(dm->ADOIdent, "PNumber"), QStringList({"1", "2"}));
    EXPECT_EQ(dm->ADOIdent.currentRow(), 0);

    // Appending takes the parent's key without the caller setting it.
    ASSERT_TRUE(dm->ADOIdent.append());
    // The link column PSecIndex already holds A's key after append().
    EXPECT_EQ(dm->ADOIdent.field(u"PSecIndex").toLongLong(), a);
    // Cancel discards the inserted row, so no meter without a number is stored.
    dm->ADOIdent.cancel();

    // Grandchildren follow a move of the grandparent.
    dm->ADOIdent.first();
    // Both results go under meter "1" of type A, which is current in both views.
    addResult(0.5);
    addResult(0.7);
    dm->ADOTip.last();
    // Moving the type to B leaves its meter without results, so the grandchild view empties.
    EXPECT_TRUE(dm->ADOResult.isEmpty());
    dm->ADOTip.first();
    dm->ADOIdent.first();
    EXPECT_EQ(dm->ADOResult.recordCount(), 2);
}

TEST_F(Views, WithoutACurrentParentRowTheChildIsEmpty)
{
    EXPECT_TRUE(dm->ADOIdent.isActive());
    EXPECT_TRUE(dm->ADOIdent.isEmpty());
    addTip("A");
    addIdent("1", "x");
    EXPECT_EQ(dm->ADOIdent.recordCount(), 1);

    // A parent row being inserted has no key yet.
    ASSERT_TRUE(dm->ADOTip.append());
    // While the parent is in insert state, the child shows nothing. Cancel brings back the one
    // meter.
    EXPECT_TRUE(dm->ADOIdent.isEmpty());
    dm->ADOTip.cancel();
    EXPECT_EQ(dm->ADOIdent.recordCount(), 1);

    // A closed parent has no current row either.
    dm->ADOTip.close();
    // Closing the parent empties its child and grandchild. Reopening it restores the child's row.
    EXPECT_TRUE(dm->ADOIdent.isEmpty());
    EXPECT_TRUE(dm->ADOResult.isEmpty());
    ASSERT_TRUE(dm->ADOTip.open());
    EXPECT_EQ(dm->ADOIdent.recordCount(), 1);
}

TEST_F(Views, ChildAppendedWithoutParentIsRefusedWithTheStoresMessage)
{
    // No buffer meter exists, so the new profile row has no parent to take a link from.
    ASSERT_TRUE(dm->ADOSDataProfile.append());
    dm->ADOSDataProfile.setField(u"PInterval", 30);
    EXPECT_FALSE(dm->ADOSDataProfile.post());
    ASSERT_EQ(user.shown().size(), 1);
    EXPECT_EQ(user.shown().at(0).caption, QStringLiteral("Ошибка"));
    // After the refusal the view stays in Insert, keeping the row for the user to fix. No row
    // reaches the table.
    EXPECT_EQ(dm->ADOSDataProfile.state(), ViewState::Insert);
    EXPECT_EQ(count("TSDataProfile"), 0);
}

TEST_F(Views, NewKeyIsReadableRightAfterPostAndServesAsParentOfTheNextRow)
{
    // The transfer's pattern: a new type, then a meter filed under it at once.
    ASSERT_TRUE(dm->ADOTip.append());
    // Texts are given for numeric columns here, alongside plain numbers.
    dm->ADOTip.setField(u"PTipCH", "НОВЫЙ");
    dm->ADOTip.setField(u"PUnom", "0");
    dm->ADOTip.setField(u"PInom", 0);
    dm->ADOTip.setField(u"PReductRate", "1250.5");
    dm->ADOTip.setField(u"PClassT", 0.0);
    dm->ADOTip.setField(u"PPhaseMode", 3);
    ASSERT_TRUE(dm->ADOTip.post());
    // The new key can be read right after post(), without a requery.
    const QVariant key = dm->ADOTip.field(u"PIndex");
    ASSERT_TRUE(key.isValid());
    EXPECT_GT(key.toLongLong(), 0);
    // The row comes back as stored: texts given for numbers are numbers now.
    EXPECT_EQ(dm->ADOTip.field(u"PReductRate").typeId(), QMetaType::Double);
    // The text "1250.5" comes back as a double, because the view re-read the row as stored.
    EXPECT_DOUBLE_EQ(dm->ADOTip.field(u"PReductRate").toDouble(), 1250.5);
    EXPECT_EQ(dm->ADOTip.field(u"PUnom").toDouble(), 0.0);
    // Exactly what reading the row afresh gives, every column, types included.
    QVariantList held;
    // Every column is captured here and compared after a full requery and locate, values and types
    // both.
    for (int c = 0; c < dm->ADOTip.columnCount(); ++c)
        held << dm->ADOTip.field(c);
    ASSERT_TRUE(dm->ADOTip.requery());
    ASSERT_TRUE(dm->ADOTip.locate(QStringLiteral("PIndex"), {key}));
    for (int c = 0; c < dm->ADOTip.columnCount(); ++c) {
        EXPECT_EQ(dm->ADOTip.field(c), held[c]) << dm->ADOTip.columnName(c).toStdString();
        EXPECT_EQ(dm->ADOTip.field(c).typeId(), held[c].typeId()) << dm->ADOTip.columnName(c).toStdString();
    }

    // ADOTip still stands on the new type, so the meter is filed under it.
    const qint64 meter = addIdent("77", "Ленина 1");
    ASSERT_GT(meter, 0);
    EXPECT_EQ(dm->ADOIdent.field(u"PSecIndex").toLongLong(), key.toLongLong());
    EXPECT_EQ(
        queryValue(dbPath(), QStringLiteral("SELECT PSecIndex FROM TIdent WHERE PIndex = %1").arg(meter)).toLongLong(),
        key.toLongLong());

    // Dates are kept as ISO text.
    dm->ADOIdent.first();
    // A result needs a current meter, which first() gave above.
    ASSERT_TRUE(dm->ADOResult.append());
    dm->ADOResult.setField(u"PDateMeasure", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    ASSERT_TRUE(dm->ADOResult.post());
    EXPECT_EQ(dm->ADOResult.field(u"PDateMeasure").toString(), QStringLiteral("2024-03-05 14:07:09"));
    // fieldDateTime reads the stored text as UTC: 2024-03-05 14:07:09 becomes that moment with
    // Qt::UTC.
    EXPECT_EQ(dm->ADOResult.fieldDateTime(u"PDateMeasure"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));

    // A wall-clock time that the local clock skips (daylight saving) is kept as given.
    const QByteArray zone = qgetenv("TZ");
    // In Europe/Berlin the local clock jumps from 02:00 to 03:00 on 31 March 2024. The time 02:30
    // therefore does not exist locally, and it is stored and read back unchanged.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library re-read TZ, so the change takes effect within this process.
    tzset();
    ASSERT_TRUE(dm->ADOResult.edit());
    EXPECT_TRUE(dm->ADOResult.setField(u"PDateMeasure", QStringLiteral("2024-03-31 02:30:00")));
    ASSERT_TRUE(dm->ADOResult.post());
    EXPECT_EQ(dm->ADOResult.field(u"PDateMeasure").toString(), QStringLiteral("2024-03-31 02:30:00"));
    EXPECT_EQ(dm->ADOResult.fieldDateTime(u"PDateMeasure").time(), QTime(2, 30));
    // TZ is restored, or unset if it was empty before, so later tests run in the zone they started
    // with.
    zone.isEmpty() ? qunsetenv("TZ") : qputenv("TZ", zone);
    tzset();
}

TEST_F(Views, ValuesTheColumnCannotHoldAreRefusedAtSetField)
{
    ASSERT_TRUE(dm->ADOSinhro.append());
    struct Case {
        const char *column;
        QVariant value;
    };
    // The text "abc" is not a number for PReductRate, and the key column PIndex is refused as
    // well.
    const Case bad[] = {{"PReductRate", "abc"}, {"PIndex", 5}};
    for (const Case &c : bad)
        EXPECT_FALSE(dm->ADOSinhro.setField(QString::fromLatin1(c.column), c.value)) << c.column;
    EXPECT_FALSE(dm->ADOSinhro.setField(u"PNoSuchColumn", 1));
    dm->ADOSinhro.cancel();
    // After cancel the view is no longer editing, so even a valid value is refused.
    EXPECT_FALSE(dm->ADOSinhro.setField(u"PNumber", "1"));  // not editing

    addTip("A");
    addIdent("1", "x");
    ASSERT_TRUE(dm->ADOResult.append());
    EXPECT_FALSE(dm->ADOResult.setField(u"PDateMeasure", "yesterday"));
    // A bare number such as 45000.5 is refused for the date column, like unparseable text.
    EXPECT_FALSE(dm->ADOResult.setField(u"PDateMeasure", 45000.5));
    EXPECT_TRUE(dm->ADOResult.setField(u"PDateMeasure", "0001-01-01 00:00:00"));
    ASSERT_TRUE(dm->ADOResult.post());
    // Year 1 is accepted and stored exactly as given.
    EXPECT_EQ(dm->ADOResult.field(u"PDateMeasure").toString(), QStringLiteral("0001-01-01 00:00:00"));
}

TEST_F(Views, TextLongerThanItsColumnIsRefusedNamingTheColumnAndSize)
{
    struct Case {
        const char *column;
        QString value;
        bool accepted;
    };
    const Case cases[] = {
        {"PTipCH", QStringLiteral("ABCDEFGHIJ"), true},  // exactly 10
        {"PTipCH", QStringLiteral("АБВГДЕЁЖЗИ"), true},  // 10 Cyrillic letters
        {"PTipCH", QStringLiteral("ABCDEFGHIJK"), false},
        {"PAddress", QStringLiteral("12345678901234567890"), false},  // 20 > 19
    };
    // Limits count characters, not bytes. Ten Cyrillic letters, 20 bytes in UTF-8, still fit
    // PTipCH's 10. Eleven Latin letters do not, and 20 digits exceed PAddress's 19.
    for (const Case &c : cases) {
        // Prompts are cleared for each case, so exactly one message is expected per refusal.
        user.clear();
        ASSERT_TRUE(dm->ADOSinhro.append());
        dm->ADOSinhro.setField(QString::fromLatin1(c.column), c.value);
        EXPECT_EQ(dm->ADOSinhro.post(), c.accepted) << c.column << " " << c.value.toStdString();
        if (c.accepted) {
            EXPECT_TRUE(user.shown().isEmpty());
            EXPECT_EQ(dm->ADOSinhro.field(QString::fromLatin1(c.column)).toString(), c.value);
            continue;
        }
        ASSERT_EQ(user.shown().size(), 1);
        const PromptMessage &m = user.shown().at(0);
        // The limit is looked up from the schema by column index. For PTipCH the expected text is
        // "Поле PTipCH: не более 10 символов".
        const int size =
            Schema::table(u"TSTip")->columns.at(dm->ADOSinhro.fieldIndex(QString::fromLatin1(c.column))).textSize;
        EXPECT_EQ(m.text, QStringLiteral("Поле %1: не более %2 символов").arg(QString::fromLatin1(c.column)).arg(size));
        EXPECT_EQ(m.caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(m.icon, PromptIcon::Error);
        // A refused post stays in Insert with the over-long value still held, and cancel ends it.
        EXPECT_EQ(dm->ADOSinhro.state(), ViewState::Insert);
        EXPECT_EQ(dm->ADOSinhro.field(QString::fromLatin1(c.column)).toString(), c.value);
        dm->ADOSinhro.cancel();
    }
    // Two of the four cases were accepted.
    EXPECT_EQ(count("TSTip"), 2);

    // Edits are checked too.
    dm->ADOSinhro.first();
    // Edits are checked as well. Eleven characters in PNumber exceed its size, and the view stays
    // in Edit.
    ASSERT_TRUE(dm->ADOSinhro.edit());
    dm->ADOSinhro.setField(u"PNumber", QStringLiteral("12345678901"));
    EXPECT_FALSE(dm->ADOSinhro.post());
    EXPECT_EQ(dm->ADOSinhro.state(), ViewState::Edit);
}

TEST_F(Views, EditPostsOnlyWhatChangedAndCancelRestores)
{
    const qint64 meter = addBufferMeter("T1", "100", "Адрес");
    ASSERT_TRUE(dm->ADOSinhro.edit());
    dm->ADOSinhro.setField(u"PNumber", "200");
    EXPECT_EQ(dm->ADOSinhro.field(u"PNumber").toString(), QStringLiteral("200"));
    // Cancel restores the value held before edit().
    dm->ADOSinhro.cancel();
    EXPECT_EQ(dm->ADOSinhro.field(u"PNumber").toString(), QStringLiteral("100"));

    // Another program changes the type meanwhile; our edit of the number keeps it.
    execSql(dbPath(), QStringLiteral("UPDATE TSTip SET PTipCH = 'T2' WHERE PIndex = %1").arg(meter));
    // The separate connection changed PTipCH to T2. Posting the edited PNumber does not write back
    // the stale type, and the re-read row shows T2.
    ASSERT_TRUE(dm->ADOSinhro.edit());
    dm->ADOSinhro.setField(u"PNumber", "300");
    ASSERT_TRUE(dm->ADOSinhro.post());
    EXPECT_EQ(dm->ADOSinhro.field(u"PTipCH").toString(), QStringLiteral("T2"));
    EXPECT_EQ(dm->ADOSinhro.field(u"PNumber").toString(), QStringLiteral("300"));
}

TEST_F(Views, DeletingARowTakesItsChildrenAndMovesToTheNextRow)
{
    const qint64 a = addTip("A");
    addIdent("1", "x");
    addResult(1.0);
    // Profile rows hang under A's meter, so the delete below must remove them with it.
    ASSERT_TRUE(dm->ADODataProfile.append());
    dm->ADODataProfile.setField(u"PInterval", 30);
    ASSERT_TRUE(dm->ADODataProfile.post());
    ASSERT_TRUE(dm->ADOProfile.append());
    ASSERT_TRUE(dm->ADOProfile.post());
    const qint64 b = addTip("B");
    addIdent("2", "y");
    ASSERT_EQ(count("TIdent"), 2);

    dm->ADOTip.first();
    ASSERT_EQ(dm->ADOTip.field(u"PIndex").toLongLong(), a);
    // Deleting type A also removes its meter, its result, its data profile and the profile.
    ASSERT_TRUE(dm->ADOTip.deleteRecord());
    EXPECT_EQ(dm->ADOTip.recordCount(), 1);
    // After the delete the cursor stands on the next row, B.
    EXPECT_EQ(dm->ADOTip.field(u"PIndex").toLongLong(), b);
    EXPECT_EQ(columnValues(dm->ADOIdent, "PNumber"), QStringList({"2"}));
    EXPECT_EQ(count("TIdent"), 1);
    EXPECT_EQ(count("TResult"), 0);
    EXPECT_EQ(count("TDataProfile"), 0);
    EXPECT_EQ(count("TProfile"), 0);

    ASSERT_TRUE(dm->ADOTip.deleteRecord());
    EXPECT_TRUE(dm->ADOTip.isEmpty());
    EXPECT_TRUE(dm->ADOIdent.isEmpty());
    // On an empty view the delete is refused.
    EXPECT_FALSE(dm->ADOTip.deleteRecord());
}

TEST_F(Views, PendingChildEditIsPostedBeforeTheParentMovesAndARefusalStopsTheMove)
{
    addTip("A");
    addIdent("1", "x");
    addTip("B");
    dm->ADOTip.first();
    ASSERT_TRUE(dm->ADOIdent.edit());
    dm->ADOIdent.setField(u"PMaker", "Новый");
    // Moving the parent posts the child's pending edit first, so the change is visible to another
    // connection.
    ASSERT_TRUE(dm->ADOTip.next());
    EXPECT_EQ(queryValue(dbPath(), "SELECT PMaker FROM TIdent").toString(), QStringLiteral("Новый"));

    dm->ADOTip.first();
    ASSERT_TRUE(dm->ADOIdent.edit());
    dm->ADOIdent.setField(u"PMaker", QVariant());  // the rule refuses an empty maker
    // When the child's post is refused, the parent's move is refused as well: the type stays on
    // row 0 and the meter stays in Edit.
    EXPECT_FALSE(dm->ADOTip.next());
    EXPECT_EQ(dm->ADOTip.currentRow(), 0);
    EXPECT_EQ(dm->ADOIdent.state(), ViewState::Edit);
    EXPECT_EQ(user.shownTexts().value(0), QStringLiteral("Необходимо заполнить все поля данных!"));
}

TEST_F(Views, SortClauseOrdersRowsIgnoringCaseAndKeepsTheCurrentRow)
{
    for (const char *name : {"бета", "Альфа", "ГАММА", "альфа2", "Beta", "alpha"})
        ASSERT_GT(addTip(QString::fromUtf8(name)), 0) << name;
    DataView &v = dm->ADOTip;
    // The current row is set to ГАММА before sorting, and every ordering must keep it current.
    v.moveTo(2);  // ГАММА
    struct Case {
        const char *clause;
        QStringList order;
    };
    // Sorting ignores case, with Latin before Cyrillic, so "альфа2" follows "Альфа". Keywords may
    // be lower-case, and a bracketed name with spaces sorts ascending. Equal PUnom values leave
    // the order to PTipCH DESC. An empty clause returns to the order the rows were added.
    const Case cases[] = {
        {"PTipCH ASC", {"alpha", "Beta", "Альфа", "альфа2", "бета", "ГАММА"}},
        {"ptipch desc", {"ГАММА", "бета", "альфа2", "Альфа", "Beta", "alpha"}},
        {"  [PTipCH]  ", {"alpha", "Beta", "Альфа", "альфа2", "бета", "ГАММА"}},
        {"PUnom ASC, PTipCH DESC", {"ГАММА", "бета", "альфа2", "Альфа", "Beta", "alpha"}},
        {"", {"бета", "Альфа", "ГАММА", "альфа2", "Beta", "alpha"}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(v.setSort(QString::fromUtf8(c.clause))) << c.clause << v.lastError().toStdString();
        EXPECT_EQ(columnValues(v, "PTipCH"), c.order) << c.clause;
        EXPECT_EQ(v.field(u"PTipCH").toString(), QStringLiteral("ГАММА")) << c.clause;
    }
}

TEST_F(Views, SortClauseThatIsNotColumnsAndDirectionsIsRefused)
{
    addTip("A");
    addTip("B");
    DataView &v = dm->ADOTip;
    ASSERT_TRUE(v.setSort("PTipCH DESC"));
    // Refused clauses: an unknown column, a wrong keyword, two directions, a second statement, a
    // trailing comma, a subquery, a COLLATE, and a column position.
    const char *bad[] = {"PNoSuch ASC", "PTipCH ASCENDING", "PTipCH ASC DESC",       "PTipCH; DROP TABLE TTip",
                         "PTipCH ASC,", "(SELECT 1)",       "PTipCH COLLATE BINARY", "1"};
    for (const char *clause : bad) {
        EXPECT_FALSE(v.setSort(QString::fromLatin1(clause))) << clause;
        EXPECT_FALSE(v.lastError().isEmpty());
        // A refusal sets lastError but keeps the previous sort. The rows stay B, A and the table
        // is not touched.
        EXPECT_EQ(v.sort(), QStringLiteral("PTipCH DESC"));
    }
    EXPECT_EQ(columnValues(v, "PTipCH"), QStringList({"B", "A"}));
    EXPECT_EQ(count("TTip"), 2);
}

TEST_F(Views, MetersSortWithinTheirTypeAsTheGridAsks)
{
    addTip("A");
    for (const char *n : {"20", "3", "100"})
        addIdent(QString::fromLatin1(n), "x");
    // "PSecindex" is accepted, so column names match regardless of case. PNumber DESC orders text,
    // not numbers: "3" > "20" > "100".
    ASSERT_TRUE(dm->ADOIdent.setSort("PSecindex ASC, PNumber DESC"));
    EXPECT_EQ(columnValues(dm->ADOIdent, "PNumber"), QStringList({"3", "20", "100"}));
    // A new row comes last until the rows are read again; the sort stays when the
    // view follows its parent to another type.
    addTip("B");
    // Rows added after the sort come last, in the order they were appended.
    for (const char *n : {"b", "C", "a"})
        addIdent(QString::fromLatin1(n), "x");
    EXPECT_EQ(columnValues(dm->ADOIdent, "PNumber"), QStringList({"b", "C", "a"}));
    dm->ADOTip.first();
    dm->ADOTip.last();
    // Moving away and back re-reads under the kept sort, descending and ignoring case: C, b, a.
    EXPECT_EQ(columnValues(dm->ADOIdent, "PNumber"), QStringList({"C", "b", "a"}));
}

TEST_F(Views, LocateFindsWholeValuesIgnoringCaseAndLeavesTheCursorWhenNotFound)
{
    const qint64 a = addTip("СЕ301");
    addIdent("0012", "ул. \"Мира\" 5");
    addIdent("0013", "Abc");
    addTip(QStringLiteral("Q\"T"));
    DataView &tip = dm->ADOTip;
    DataView &ident = dm->ADOIdent;

    struct Case {
        const char *columns;
        QVariantList values;
        int row;  // expected row, -1 not found
    };
    // Each case starts from the last row, so a miss can be seen leaving the cursor there. Matches
    // ignore case, including Cyrillic and quoted text. A prefix or "%" does not match. The type's
    // PClassT compares equal to the text "1" but not to 2.0.
    const Case tips[] = {
        {"PTipCH", {"се301"}, 0},
        {"PTipCH", {"СЕ301"}, 0},
        {"PTipCH", {"q\"t"}, 1},
        {"PTipCH", {"СЕ30"}, -1},  // whole values only
        {"PTipCH", {"%"}, -1},     // no pattern matching
        {"PTipCH;PClassT", {"се301", "1"}, 0},
        {"PTipCH;PClassT", {"се301", 2.0}, -1},
    };
    for (const Case &c : tips) {
        tip.last();
        const int before = tip.currentRow();
        EXPECT_EQ(tip.locate(QString::fromLatin1(c.columns), c.values), c.row >= 0) << c.columns;
        EXPECT_EQ(tip.currentRow(), c.row >= 0 ? c.row : before) << c.columns;
    }

    tip.first();
    ident.first();
    // Columns are separated by ';', and the numeric key may be given as text.
    EXPECT_TRUE(ident.locate("PSecIndex;PNumber;PAddress", {QString::number(a), "0013", "abc"}));
    EXPECT_EQ(ident.currentRow(), 1);
    // Spaces around ';' are allowed, and the quoted Cyrillic address matches in any case.
    EXPECT_TRUE(ident.locate("PNumber ; PAddress", {"0012", "УЛ. \"МИРА\" 5"}));
    EXPECT_EQ(ident.currentRow(), 0);
    EXPECT_FALSE(ident.locate("PSecIndex;PNumber", {QString::number(a + 1), "0013"}));
    EXPECT_EQ(ident.currentRow(), 0);
    // Fewer values than columns is a failed search, not a partial one.
    EXPECT_FALSE(ident.locate("PNumber;PAddress", {"0012"}));  // a value missing
    EXPECT_FALSE(ident.locate("PNope", {"0012"}));
}

TEST_F(Views, LocateSearchesOnlyTheRowsInView)
{
    addTip("A");
    addIdent("1", "x");
    addTip("B");
    addIdent("2", "x");
    // Type B is current, so type A's meter is outside the view and is not found.
    EXPECT_FALSE(dm->ADOIdent.locate("PNumber", {"1"}));  // a meter of type A
    EXPECT_TRUE(dm->ADOIdent.locate("PNumber", {"2"}));
}

TEST_F(Views, SuspendedDisplayHoldsPerRowSignalsAndResetsOnceAtResume)
{
    addTip("A");
    addIdent("1", "x");
    DataView &v = dm->ADOResult;
    QSignalSpy inserted(&v, &DataView::rowInserted);
    QSignalSpy resets(&v, &DataView::rowsReset);
    QSignalSpy current(&v, &DataView::currentChanged);
    QSignalSpy scrolled(&v, &DataView::scrolled);

    v.disableControls();
    // Suspension nests: the first enableControls below does not resume, and only the second one
    // does.
    v.disableControls();
    for (int i = 0; i < 5; ++i)
        addResult(i);
    v.enableControls();
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(current.count(), 0);
    // The per-row display signals are held while suspended, but scrolled still fires once for each
    // of the five results.
    EXPECT_EQ(scrolled.count(), 5);  // dataset events still come
    v.enableControls();
    EXPECT_EQ(resets.count(), 1);
    // Resuming gives one reset and one current change in place of five inserts.
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(v.recordCount(), 5);

    addResult(9);
    EXPECT_EQ(inserted.count(), 1);
    // After resume, per-row signals return: the sixth result arrives as an insert at row 5.
    EXPECT_EQ(inserted.at(0).at(0).toInt(), 5);
}

TEST_F(Views, StatementViewReadsAQueryWithBoundValuesAndKeepsItsTypes)
{
    for (int i = 0; i < 300; ++i)
        addBufferMeter(QStringLiteral("T%1").arg(i % 3), QString::number(i), QStringLiteral("Адрес \"%1\"").arg(i));
    // There are 300 meters with types T0, T1, T2 by i % 3, so T1 holds the 100 meters with i = 1,
    // 4, ..., 298.
    DataView &q = dm->ADOQuerySQL;
    // A trailing ';' is accepted. The bound "t1" matches nothing, because plain SQL equality is
    // case-sensitive, unlike locate().
    q.setSql("SELECT PNumber, PReductRate * 2 AS Twice, PAddress FROM TSTip WHERE PTipCH = ? ORDER BY PIndex DESC;",
             {"t1"});
    ASSERT_TRUE(q.open()) << q.lastError().toStdString();
    EXPECT_EQ(q.recordCount(), 0);  // bound values compare exactly in plain SQL
    q.close();
    q.setSql("SELECT PNumber, PReductRate * 2 AS Twice, PAddress FROM TSTip WHERE PTipCH = ? ORDER BY PIndex DESC",
             {"T1"});
    ASSERT_TRUE(q.open()) << q.lastError().toStdString();
    ASSERT_EQ(q.recordCount(), 100);
    ASSERT_EQ(q.columnCount(), 3);
    EXPECT_EQ(q.column(0).kind, ColumnKind::Text);
    // Column kind and text size carry over from the table through the query. PNumber keeps size 10
    // and PAddress its declared TEXT(19).
    EXPECT_EQ(q.column(0).textSize, 10);
    EXPECT_EQ(q.column(2).declaredType, QStringLiteral("TEXT(19)"));
    // Ordered by PIndex DESC, the first row is i = 298. Row r holds i = 298 - 3r, so row 99 is i =
    // 1.
    EXPECT_EQ(q.field(u"pnumber").toString(), QStringLiteral("298"));
    EXPECT_DOUBLE_EQ(q.field(u"Twice").toDouble(), 1000.0);
    // Every row, read in any order, across pages.
    for (int r = 99; r >= 0; --r)
        ASSERT_EQ(q.value(r, 2).toString(), QStringLiteral("Адрес \"%1\"").arg(298 - 3 * r)) << r;
    // A statement view refuses append and edit.
    EXPECT_FALSE(q.append());
    EXPECT_FALSE(q.edit());
    // locate ignores case here, and finds the row for i = 1.
    EXPECT_TRUE(q.locate("PAddress", {"адрес \"1\""}));
    EXPECT_EQ(q.field(u"PNumber").toString(), QStringLiteral("1"));
    ASSERT_TRUE(q.setSort("PNumber ASC"));
    EXPECT_EQ(q.value(0, 0).toString(), QStringLiteral("1"));
    // The sort works on a statement view too. "1" sorts first, and the cursor stays on the row it
    // stood on.
    EXPECT_EQ(q.field(u"PNumber").toString(), QStringLiteral("1"));
}

TEST_F(Views, StatementViewRefusesAnythingButOneQuery)
{
    addBufferMeter("T", "1", "a");
    DataView &q = dm->ADODataSetSQL;
    // Refused: a non-query, two statements, a misspelled keyword, an unknown table, and an empty
    // text.
    const char *bad[] = {"DELETE FROM TSTip", "SELECT 1; DELETE FROM TSTip", "SELEC PIndex FROM TSTip",
                         "SELECT * FROM TNoSuchTable", ""};
    for (const char *sql : bad) {
        q.close();
        q.setSql(QString::fromLatin1(sql));
        EXPECT_FALSE(q.open()) << sql;
        EXPECT_FALSE(q.isActive());
        EXPECT_FALSE(q.lastError().isEmpty()) << sql;
    }
    // The refused DELETE statements removed nothing.
    EXPECT_EQ(count("TSTip"), 1);
    // A single recursive query is accepted, and all 5000 of its rows are read.
    q.setSql("WITH n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) SELECT x FROM n");
    ASSERT_TRUE(q.open()) << q.lastError().toStdString();
    EXPECT_EQ(q.recordCount(), 5000);
    EXPECT_EQ(q.value(4999, 0).toLongLong(), 5000);
}

TEST_F(Views, CommandRunsOneStatementWithBoundValuesAndReportsFailure)
{
    addBufferMeter("T", "1", "a");
    addBufferMeter("T", "2", "b");
    Command &c = dm->ADOExport;
    // Values are bound, so the quotes in the address need no escaping.
    c.setSql("UPDATE TSTip SET PAddress = ? WHERE PNumber = ?", {"улица \"Южная\"", "2"});
    ASSERT_TRUE(c.execute()) << c.lastError().toStdString();
    EXPECT_EQ(c.rowsAffected(), 1);
    EXPECT_EQ(queryValue(dbPath(), "SELECT PAddress FROM TSTip WHERE PNumber = '2'").toString(),
              QStringLiteral("улица \"Южная\""));

    c.setSql("DELETE FROM TSTip; DELETE FROM TTip");
    // Two statements are refused, and neither runs: TSTip still has both rows.
    EXPECT_FALSE(c.execute());
    EXPECT_FALSE(c.lastError().isEmpty());
    c.setSql("DELETE FROM TNoSuchTable");
    EXPECT_FALSE(c.execute());
    EXPECT_TRUE(c.lastError().contains("TNoSuchTable")) << c.lastError().toStdString();
    EXPECT_EQ(count("TSTip"), 2);

    c.setSql("DELETE FROM TSTip");
    ASSERT_TRUE(c.execute());
    EXPECT_EQ(c.rowsAffected(), 2);
}

TEST_F(Views, EmptyingTheBufferTakesProfileDaysWithTheirMeters)
{
    addBufferMeter("T", "1", "a");
    ASSERT_TRUE(dm->ADOSinhroResult.append());
    ASSERT_TRUE(dm->ADOSinhroResult.post());
    ASSERT_TRUE(dm->ADOSDataProfile.append());
    ASSERT_TRUE(dm->ADOSDataProfile.post());
    ASSERT_TRUE(dm->ADOSinhroProfile.append());
    ASSERT_TRUE(dm->ADOSinhroProfile.post());
    for (const char *sql : {"DELETE FROM TSResult", "DELETE FROM TSProfile", "DELETE FROM TSTip"}) {
        // The profile days are never deleted directly. TSDataProfile still empties, because its
        // rows go with their meters.
        dm->ADOExport.setSql(QString::fromLatin1(sql));
        ASSERT_TRUE(dm->ADOExport.execute()) << sql;
    }
    for (const char *table : {"TSTip", "TSResult", "TSDataProfile", "TSProfile"})
        EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
}

TEST_F(Views, RefusedPostInABatchLeavesEveryEarlierPostStored)
{
    addBufferMeter("T", "0", "a");
    EXPECT_EQ(count("TSTip"), 1);  // outside a batch every post is committed at once
    {
        // The batch lasts until the end of this block.
        TDM::WriteBatch batch(*dm);
        addBufferMeter("T", "1", "a");
        ASSERT_TRUE(dm->ADOSDataProfile.append());
        ASSERT_TRUE(dm->ADOSDataProfile.post());
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(dm->ADOSinhroProfile.append());
            dm->ADOSinhroProfile.setField(u"PActEnergy", i);
            ASSERT_TRUE(dm->ADOSinhroProfile.post());
        }
        // "TOO LONG TYPE NAME" exceeds PTipCH's 10 characters, so the post is refused and the
        // helper returns -1.
        EXPECT_EQ(addBufferMeter("TOO LONG TYPE NAME", "2", "b"), -1);
        // Another program sees the earlier rows now, while the batch is still open.
        EXPECT_EQ(count("TSProfile"), 100);
        EXPECT_EQ(count("TSTip"), 2);
        addBufferMeter("T", "3", "c");
    }
    // The post after the refusal is stored too, giving meters "0", "1" and "3".
    EXPECT_EQ(count("TSTip"), 3);
}

TEST_F(Views, RowsOfAViewThatOutgrowsItsCacheStayCorrect)
{
    addBufferMeter("T", "1", "a");
    ASSERT_TRUE(dm->ADOSDataProfile.append());
    ASSERT_TRUE(dm->ADOSDataProfile.post());
    {
        // The batch groups the 5000 posts.
        TDM::WriteBatch batch(*dm);
        for (int i = 0; i < 5000; ++i) {
            ASSERT_TRUE(dm->ADOSinhroProfile.append());
            dm->ADOSinhroProfile.setField(u"PActEnergy", i);
            ASSERT_TRUE(dm->ADOSinhroProfile.post());
        }
    }
    DataView &v = dm->ADOSinhroProfile;
    ASSERT_EQ(v.recordCount(), 5000);
    const int column = v.fieldIndex(u"PActEnergy");
    // Reads in scattered order cross 63/64, 4096 and both ends. Row r holds r because PActEnergy
    // was set in insertion order.
    for (int r : {4999, 0, 2500, 17, 4096, 63, 64, 1})
        EXPECT_EQ(v.value(r, column).toInt(), r) << r;
    for (int r = 0; r < 5000; r += 7)
        ASSERT_EQ(v.value(r, column).toInt(), r) << r;
    ASSERT_TRUE(v.setSort("PActEnergy DESC"));
    // After sorting descending, row 0 holds the largest value, 4999.
    EXPECT_EQ(v.value(0, column).toInt(), 4999);
}
