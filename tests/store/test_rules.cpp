// Record rules of meter types and meters, trimming and text identity.
#include "StoreFixture.h"
#include "store/UTools.h"

namespace {

// Exact message texts the rules show; kIdentExists begins with a Latin "C", which is checked
// below.
const QString kFillIn = QStringLiteral("Необходимо заполнить все поля данных!");
const QString kTipExists = QStringLiteral("Такой тип счетчика уже существует !");
const QString kIdentExists = QStringLiteral("Cчетчик данного типа с таким номером и адресом уже существует !");

}  // namespace

TEST(Trim, RemovesOnlyTrailingBlanks)
{
    // Only trailing spaces go. Leading blanks and inner spaces stay, and a tab is not removed, so
    // "ABC\t " loses just its space.
    const std::pair<QString, QString> cases[] = {
        {"", ""},       {"   ", ""},        {"ABC ", "ABC"},     {"  ABC  ", "  ABC"},
        {"A B", "A B"}, {"ABC\t", "ABC\t"}, {"ABC\t ", "ABC\t"}, {"СЕ 301   ", "СЕ 301"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(trimRight(in), out) << in.toStdString();
}

TEST(SameText, FoldsCyrillicAndLatinCase)
{
    // Case is folded in both Cyrillic and Latin, but "ё" and "е" stay different letters and a
    // trailing space makes texts differ.
    EXPECT_TRUE(sameText("СЕ301", "се301"));
    EXPECT_TRUE(sameText("Меркурий", "МЕРКУРИЙ"));
    EXPECT_TRUE(sameText("abc", "ABC"));
    EXPECT_FALSE(sameText("ёж", "еж"));
    EXPECT_FALSE(sameText("abc", "abc "));
}

class Rules : public StoreTest {
protected:
    // The one message shown since the last clear(), or a failure.
    PromptMessage onlyMessage()
    {
        // EXPECT rather than ASSERT, so the caller goes on. With no message, value(0) returns a
        // default PromptMessage, whose fields then fail the caller's checks.
        EXPECT_EQ(user.shown().size(), 1) << user.shownTexts().join('|').toStdString();
        return user.shown().value(0);
    }
};

TEST_F(Rules, TypeNameIsTrimmedAndComparedIgnoringCase)
{
    struct Case {
        QString existing;
        QString posted;
    };
    // Each posted name equals its existing one after trailing blanks are trimmed and case is
    // folded; quotes and SQL-like text compare as plain characters.
    const Case duplicates[] = {
        {"abc", "ABC "},        {"СЕ301", "се301"}, {"Меркурий", "МЕРКУРИЙ  "},
        {"AB\"C", "ab\"c"},  // a double quote compares like any character
        {"x'); --", "X'); --"},
    };
    for (const Case &c : duplicates) {
        // addTip returns the new key, positive on success. The existing names differ from each
        // other, so each is accepted.
        ASSERT_GT(addTip(c.existing), 0) << c.existing.toStdString();
        user.clear();
        ASSERT_TRUE(dm->ADOTip.append());
        dm->ADOTip.setField(u"PTipCH", c.posted);
        dm->ADOTip.setField(u"PUnom", 220);
        dm->ADOTip.setField(u"PInom", 5);
        dm->ADOTip.setField(u"PReductRate", 1000);
        dm->ADOTip.setField(u"PClassT", 1);
        // Refused with a warning captioned "Новая запись". The view is left in Insert with the
        // trimmed name and the other values.
        EXPECT_FALSE(dm->ADOTip.post()) << c.posted.toStdString();
        const PromptMessage m = onlyMessage();
        EXPECT_EQ(m.text, kTipExists);
        EXPECT_EQ(m.caption, QStringLiteral("Новая запись"));
        EXPECT_EQ(m.icon, PromptIcon::Warning);
        // Refused: still inserting, with the values entered (the name trimmed).
        EXPECT_EQ(dm->ADOTip.state(), ViewState::Insert);
        EXPECT_EQ(dm->ADOTip.field(u"PTipCH").toString(), trimRight(c.posted));
        EXPECT_EQ(dm->ADOTip.field(u"PReductRate").toDouble(), 1000.0);
        dm->ADOTip.cancel();
    }
    // Five existing types are stored and none of the posted duplicates.
    EXPECT_EQ(count("TTip"), 5);

    // Names that only look alike are different types.
    user.clear();
    // Each differs from every stored name: a trailing quote, a leading blank that trimming keeps,
    // and "ёж"/"еж", which case folding does not merge.
    for (const QString &name : {QStringLiteral("AB\""), QStringLiteral("ABC\""), QStringLiteral(" abc"),
                                QStringLiteral("ёж"), QStringLiteral("еж")})
        EXPECT_GT(addTip(name), 0) << name.toStdString();
    EXPECT_TRUE(user.shown().isEmpty()) << user.shownTexts().join('|').toStdString();
    // The leading blank is stored as given.
    EXPECT_EQ(queryValue(dbPath(), "SELECT count(*) FROM TTip WHERE PTipCH = ' abc'").toInt(), 1);
}

TEST_F(Rules, TypeNameIsStoredTrimmed)
{
    // Trailing blanks are removed before storing.
    ASSERT_GT(addTip("НЕВА 103   "), 0);
    EXPECT_EQ(queryValue(dbPath(), "SELECT PTipCH FROM TTip").toString(), QStringLiteral("НЕВА 103"));
}

TEST_F(Rules, EditingATypeKeepingItsNameIsAcceptedRenamingOntoAnotherIsNot)
{
    addTip("ABC");
    addTip("DEF");
    dm->ADOTip.first();
    ASSERT_TRUE(dm->ADOTip.edit());
    dm->ADOTip.setField(u"PReductRate", 2000);
    EXPECT_TRUE(dm->ADOTip.post());
    ASSERT_TRUE(dm->ADOTip.edit());
    // Its own name in another case and with a trailing blank is not a duplicate, since the check
    // finds only this record.
    dm->ADOTip.setField(u"PTipCH", "abc ");  // its own name in another case
    EXPECT_TRUE(dm->ADOTip.post());
    EXPECT_TRUE(user.shown().isEmpty());

    dm->ADOTip.next();
    ASSERT_TRUE(dm->ADOTip.edit());
    dm->ADOTip.setField(u"PTipCH", "ABC");
    // Renaming DEF onto ABC is refused; the view stays in Edit and stored row 2 keeps DEF.
    EXPECT_FALSE(dm->ADOTip.post());
    EXPECT_EQ(onlyMessage().text, kTipExists);
    EXPECT_EQ(dm->ADOTip.state(), ViewState::Edit);
    EXPECT_EQ(queryValue(dbPath(), "SELECT PTipCH FROM TTip WHERE PIndex = 2").toString(), QStringLiteral("DEF"));
}

TEST_F(Rules, RequiredTypeValuesMustBeFilledAndZeroCounts)
{
    struct Case {
        const char *what;
        QString name;
        QVariant inom;
        bool accepted;
    };
    // Zero counts as filled, as a number or as the text "0". A null or empty current, and a name
    // that is blank or empty after trimming, are refused, so only T0 and T1 are stored.
    const Case cases[] = {
        {"zero current", "T0", 0, true},         {"zero text", "T1", "0", true},
        {"no current", "T2", QVariant(), false}, {"empty text current", "T3", "", false},
        {"blank name", "   ", 5, false},         {"empty name", "", 5, false},
    };
    for (const Case &c : cases) {
        user.clear();
        const qint64 key = addTip(c.name, c.inom);
        EXPECT_EQ(key > 0, c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_TRUE(user.shown().isEmpty()) << c.what;
            continue;
        }
        const PromptMessage m = onlyMessage();
        EXPECT_EQ(m.text, kFillIn) << c.what;
        EXPECT_EQ(m.caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(m.icon, PromptIcon::Error);
    }
    EXPECT_EQ(count("TTip"), 2);

    // The refused view keeps its values for correction.
    ASSERT_TRUE(dm->ADOTip.append());
    dm->ADOTip.setField(u"PTipCH", "T9");
    // With only a name set the post is refused. The view stays in Insert with "T9", so the missing
    // values can be added and posted.
    EXPECT_FALSE(dm->ADOTip.post());
    EXPECT_EQ(dm->ADOTip.state(), ViewState::Insert);
    EXPECT_EQ(dm->ADOTip.field(u"PTipCH").toString(), QStringLiteral("T9"));
    for (const char *column : {"PUnom", "PInom", "PReductRate", "PClassT"})
        dm->ADOTip.setField(QString::fromLatin1(column), 1);
    EXPECT_TRUE(dm->ADOTip.post());
}

TEST_F(Rules, RequiredMeterValuesMustBeFilled)
{
    addTip("A");
    struct Case {
        const char *column;
        QVariant value;
        bool accepted;
    };
    // Year 0 counts as filled; a null year, a blank maker, a null number and an empty address are
    // each refused with the fill-in message. Each case gets a fresh number, so only the checked
    // column differs.
    const Case cases[] = {
        {"PYearOutput", 0, true}, {"PYearOutput", QVariant(), false},
        {"PMaker", "  ", false},  {"PNumber", QVariant(), false},
        {"PAddress", "", false},
    };
    int number = 0;
    for (const Case &c : cases) {
        user.clear();
        ASSERT_TRUE(dm->ADOIdent.append());
        dm->ADOIdent.setField(u"PNumber", QString::number(++number));
        dm->ADOIdent.setField(u"PMaker", "M");
        dm->ADOIdent.setField(u"PYearOutput", 2001);
        dm->ADOIdent.setField(u"PAddress", "x");
        dm->ADOIdent.setField(QString::fromLatin1(c.column), c.value);
        EXPECT_EQ(dm->ADOIdent.post(), c.accepted) << c.column;
        if (c.accepted) {
            EXPECT_TRUE(user.shown().isEmpty());
            continue;
        }
        EXPECT_EQ(onlyMessage().text, kFillIn) << c.column;
        EXPECT_EQ(dm->ADOIdent.state(), ViewState::Insert);
        dm->ADOIdent.cancel();
    }
    // Only the year-0 meter is stored.
    EXPECT_EQ(count("TIdent"), 1);
}

TEST_F(Rules, InsertingAMeterNeverShowsTheDuplicateMessage)
{
    addTip("A");
    // Inserting the same number and address twice is accepted with no message.
    EXPECT_GT(addIdent("100", "Мира 1"), 0);
    EXPECT_GT(addIdent("100", "Мира 1"), 0);
    EXPECT_TRUE(user.shown().isEmpty());
    EXPECT_EQ(count("TIdent"), 2);
}

TEST_F(Rules, EditingAMeterIntoADuplicateOfTheSameTypeIsRefused)
{
    // The two meters under A differ only in number. B's meter repeats A's first meter, which is
    // allowed across types.
    const qint64 a = addTip("A");
    addIdent("100", "Мира 1");
    addIdent("200", "мира 1");
    addTip("B");
    addIdent("100", "Мира 1");  // same number and address under another type
    EXPECT_TRUE(user.shown().isEmpty());

    // Editing B's meter keeping its values is accepted (the lookup finds itself).
    ASSERT_TRUE(dm->ADOIdent.edit());
    dm->ADOIdent.setField(u"PMaker", "Другой");
    EXPECT_TRUE(dm->ADOIdent.post());

    dm->ADOTip.locate("PIndex", {a});
    // ADOTip is placed on A, and the last meter is "200".
    dm->ADOIdent.last();  // "200"
    struct Case {
        QString number;
        QString address;
        bool accepted;
    };
    // The cases run in order on the same record. The third is accepted and makes it 100/Мира 2,
    // and the fourth makes it 300/Мира 1; neither matches A's other meter, 100/Мира 1.
    const Case cases[] = {
        {"100", "Мира 1", false},
        {"100  ", "МИРА 1 ", false},  // trimmed and case folded
        {"100", "Мира 2", true},
        {"300", "Мира 1", true},
    };
    for (const Case &c : cases) {
        user.clear();
        ASSERT_TRUE(dm->ADOIdent.edit());
        dm->ADOIdent.setField(u"PNumber", c.number);
        dm->ADOIdent.setField(u"PAddress", c.address);
        EXPECT_EQ(dm->ADOIdent.post(), c.accepted) << c.number.toStdString() << "/" << c.address.toStdString();
        if (c.accepted) {
            EXPECT_TRUE(user.shown().isEmpty());
            continue;
        }
        const PromptMessage m = onlyMessage();
        EXPECT_EQ(m.text, kIdentExists);
        // The caption is the same as for a new record, even when editing.
        EXPECT_TRUE(m.text.startsWith(QChar(u'C')));  // the Latin letter
        EXPECT_EQ(m.caption, QStringLiteral("Новая запись"));
        EXPECT_EQ(m.icon, PromptIcon::Warning);
        EXPECT_EQ(dm->ADOIdent.state(), ViewState::Edit);
        // A refused edit keeps the entered number, trimmed.
        EXPECT_EQ(dm->ADOIdent.field(u"PNumber").toString(), trimRight(c.number));
        dm->ADOIdent.cancel();
    }
}

TEST_F(Rules, MeterValuesHoldingQuotesCompareLikeAnyOther)
{
    addTip("A");
    addIdent("N\"1", "ул. \"Мира\"");
    addIdent("N1", "ул. Мира");
    user.clear();
    ASSERT_TRUE(dm->ADOIdent.edit());
    // The edited values match the first meter after case folding, quotes included, so the post is
    // refused. "N\"1\"" differs by a quote and is accepted.
    dm->ADOIdent.setField(u"PNumber", "n\"1");
    dm->ADOIdent.setField(u"PAddress", "УЛ. \"МИРА\"");
    EXPECT_FALSE(dm->ADOIdent.post());
    EXPECT_EQ(onlyMessage().text, kIdentExists);
    dm->ADOIdent.cancel();
    ASSERT_TRUE(dm->ADOIdent.edit());
    dm->ADOIdent.setField(u"PNumber", "N\"1\"");
    EXPECT_TRUE(dm->ADOIdent.post());
}

TEST_F(Rules, LookupReportsRowCountAndFirstKeyWithBoundValues)
{
    // "a\"1 " equals "A\"1" after trimming and case folding, so it is refused and TTip holds keys
    // 1 and 2.
    addTip("A\"1");
    addTip("B");
    addTip("a\"1 ");  // refused
    // The values are bound to the placeholders. Two rows match, and the first key in PIndex order
    // is 1.
    LookupResult r = lookup(dm->ADOQueryIdent, "SELECT PIndex FROM TTip WHERE PTipCH = ? OR PTipCH = ? ORDER BY PIndex",
                            {"B", "A\"1"});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rowCount, 2);
    EXPECT_EQ(r.firstIndex, 1);
    r = lookup(dm->ADOQueryIdent, "SELECT PIndex FROM TTip WHERE PTipCH = ?", {"none"});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rowCount, 0);
    // A failing statement gives ok false and an error text.
    r = lookup(dm->ADOQueryIdent, "SELECT PIndex FROM TNope", {});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}
