// The column tables: how a shown column turns English, the look-up by field, and
// the code lists a stored code indexes in either language.
#include "lang/ColumnTables.h"

#include <gtest/gtest.h>

namespace {

// Three rows cover the cases: one with an English hint, one with a Russian hint only, and one
// hidden row with a format and a code list but no hint.
constexpr ColumnRow kRows[] = {
    {.field = "PTipCH",
     .title = u"Тип",
     .hint = u"Тип счетчика",
     .languageKey = "PTipCH",
     .englishHint = u"Meter type"},
    {.field = "PClassT", .title = u"Класс точности", .hint = u"Класс", .languageKey = "PClassT"},
    {.field = "PPhaseMode",
     .title = u"Сх. включения",
     .languageKey = "PPhaseMode",
     .format = "0",
     .codes = CodeList::PhaseModes,
     .hidden = true},
};

}  // namespace

TEST(ColumnTables, EnglishTakesTheTitleGivenAndTheRowsEnglishHintAndCodesKeepingTheRest)
{
    struct Case {
        int row;
        const char *shownField;  // the field may have changed since the grid was made
        QString title, hint;
        QStringList codes;
    } cases[] = {
        {0, "PTipCH", QStringLiteral("Type"), QStringLiteral("Meter type"), {}},
        {1,
         "PClassT",
         QStringLiteral("Accuracy class"),
         QStringLiteral("Класс"),
         {}},  // no English hint: Russian stays
        {2, "PPhaseModeB", QStringLiteral("Connection"), QString(), {"1p2w", "3p3w", "3p4w", "-"}},
    };
    for (const Case &c : cases) {
        // shown starts as the Russian column and then has its field overwritten, so the test
        // checks that toEnglish keeps shown's field; for example, row 2 shown as "PPhaseModeB"
        // stays "PPhaseModeB".
        ColumnDef shown = russianColumn(kRows[c.row]);
        shown.field = QLatin1String(c.shownField);
        // The title comes from the argument, the hint from the row's English hint when there is
        // one and from shown otherwise, and the codes from the English list. Format and hidden are
        // carried over from shown.
        const ColumnDef english = toEnglish(kRows[c.row], shown, c.title);
        EXPECT_EQ(english.field, QLatin1String(c.shownField)) << c.row;
        EXPECT_EQ(english.title, c.title) << c.row;
        EXPECT_EQ(english.hint, c.hint) << c.row;
        EXPECT_EQ(english.codes, c.codes) << c.row;
        EXPECT_EQ(english.format, shown.format) << c.row;
        EXPECT_EQ(english.hidden, shown.hidden) << c.row;
    }
}

TEST(ColumnTables, FieldIsFoundWhateverItsLetterCase)
{
    // Matching ignores letter case but must cover the whole field: "PTip", a prefix of PTipCH, is
    // not found, and an empty name is not found either.
    EXPECT_EQ(findColumn(kRows, u"pphasemode"), &kRows[2]);
    EXPECT_EQ(findColumn(kRows, u"PTIPCH"), &kRows[0]);
    EXPECT_EQ(findColumn(kRows, u"PTip"), nullptr);
    EXPECT_EQ(findColumn(kRows, u""), nullptr);
}

TEST(ColumnTables, EveryCodeListNamesTheSameCodesInBothLanguages)
{
    for (CodeList list : {CodeList::PhaseModes, CodeList::EnergyKinds, CodeList::PowerTypes, CodeList::ConnectionTypes,
                          CodeList::Phases}) {
        // The second argument picks English. The two lists must be the same length so that one
        // stored code indexes the same entry in either language, and None gives no texts at all.
        const QStringList russian = codeTexts(list, false), english = codeTexts(list, true);
        EXPECT_FALSE(russian.isEmpty()) << int(list);
        EXPECT_EQ(russian.size(), english.size()) << int(list);
    }
    EXPECT_TRUE(codeTexts(CodeList::None, true).isEmpty());
}

TEST(ColumnTables, EveryGridHasItsColumnsEachFieldOnceAndAnEnglishKeyForEach)
{
    // Every Grid from BufferMeters through DetailLower is visited by its integer value.
    for (int g = int(Grid::BufferMeters); g <= int(Grid::DetailLower); ++g) {
        const ColumnTable table = gridColumns(Grid(g));
        ASSERT_FALSE(table.empty()) << g;
        QStringList fields;
        for (const ColumnRow &row : table) {
            // Duplicates are checked without regard to letter case, the same way findColumn
            // matches fields.
            EXPECT_FALSE(fields.contains(QLatin1String(row.field), Qt::CaseInsensitive)) << g << ' ' << row.field;
            fields << QLatin1String(row.field);
            EXPECT_STRNE(row.languageKey, "") << g << ' ' << row.field;
        }
    }
}
