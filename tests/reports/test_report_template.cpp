// Template scanning, lookup rules, warnings, the template folders and the shipped templates.
#include "TestEnvironment.h"
#include "lang/LangFile.h"
#include "lang/ReportAliases.h"
#include "views/ReportData.h"
#include "views/ReportDatasets.h"
#include "views/ReportKinds.h"
#include "views/ReportSections.h"
#include "views/ReportTemplate.h"
#include "views/ReportTemplates.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The ASSERT only returns from this helper; the file is closed when QFile leaves scope.
void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// The English report aliases as the English interface reads them from a language file
// (section DM); the built-in names again when it goes.
class EnglishAliases {
public:
    // Reads section DM of the given file and installs its English aliases globally, so only one
    // instance should be alive at a time.
    explicit EnglishAliases(const QString &languageFile)
    {
        LangSection dm(QStringLiteral("DM"), languageFile);
        ReportAliases::set(ReportAliases::readEnglish(dm));
    }
    // Setting an empty map brings back the built-in names once the instance goes.
    ~EnglishAliases() { ReportAliases::set({}); }
    // Copying is deleted so the global reset in the destructor runs only once.
    EnglishAliases(const EnglishAliases &) = delete;
    EnglishAliases &operator=(const EnglishAliases &) = delete;
};

// Linear search by name; the returned pointer points into sets and is valid only while that vector
// lives.
const ReportDataset *findDataset(const std::vector<ReportDataset> &sets, const char *name)
{
    for (const ReportDataset &set : sets)
        if (set.name == QLatin1String(name))
            return &set;
    return nullptr;
}

// "<hidden>" marks a column missing from the dataset's fields, as distinct from one whose alias is
// empty.
QString aliasOf(const ReportDataset &set, const char *column)
{
    for (const ReportField &field : set.fields)
        if (field.column == QLatin1String(column))
            return field.alias;
    return QStringLiteral("<hidden>");
}

}  // namespace

TEST(ReportTemplate, RefusesBrokenTemplatesWithLineAndColumn)
{
    // kMaxDepth + 1 openings of "{{#a}}", 6 characters each. The expected text hardcodes 32, so
    // with kMaxDepth at 32 the 33rd opening starts at column 32 * 6 + 1 = 193.
    const QString deep = QStringLiteral("{{#a}}").repeated(ReportTemplate::kMaxDepth + 1);
    const struct {
        QString text;
        QString error;
    } cases[] = {
        {QStringLiteral("ab\n  {{Адрес"), QStringLiteral("Строка 2, позиция 3: тег не закрыт")},
        {QStringLiteral("{{#DBTip}}\n{{#DBIdent}}{{/DBTip}}"),
         QStringLiteral("Строка 2, позиция 1: раздел «DBIdent» не закрыт")},
        {QStringLiteral("x{{/DBTip}}"), QStringLiteral("Строка 1, позиция 2: раздел «DBTip» закрыт, но не открыт")},
        {QStringLiteral("{{#DBTip}}"), QStringLiteral("Строка 1, позиция 1: раздел «DBTip» не закрыт")},
        {QStringLiteral("{{=<% %>=}}"),
         QStringLiteral("Строка 1, позиция 1: смена разделителей тегов не поддерживается")},
        {deep, QStringLiteral("Строка 1, позиция %1: разделы вложены глубже 32 уровней").arg(32 * 6 + 1)},
    };
    // Errors give the line and column where the problem starts: the "{{" of an unclosed tag, the
    // opening of an unclosed section, or the stray closing tag.
    for (const auto &c : cases) {
        const ReportTemplate t(c.text);
        EXPECT_FALSE(t.isValid());
        EXPECT_EQ(t.error(), c.error) << c.text.left(40).toStdString();
        // An invalid template renders to an empty string whatever data it is given.
        EXPECT_TRUE(t.render({}).isEmpty());
    }
}

TEST(ReportTemplate, LooksUpWholeNamesFirstAndRendersNullAsNothing)
{
    // "Акт. принятая" resolves as one whole key despite its dot, while "a.b" finds no such key and
    // walks into the nested map.
    const QVariantMap root{
        {QStringLiteral("Акт. принятая"), QStringLiteral("1,5")},
        {QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QStringLiteral("path")}}},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("html"), QStringLiteral("<b>&")},
        {QStringLiteral("self"), QStringLiteral("{{>self}}")},
    };
    const ReportTemplate t(
        QStringLiteral("{{Акт. принятая}}|{{a.b}}|{{empty}}|{{html}}|{{{html}}}|{{>self}}|{{! note }}"));
    ASSERT_TRUE(t.isValid()) << t.error().toStdString();
    // Empty values render as nothing and {{html}} is HTML-escaped, while the triple-brace form is
    // raw. The partial and the comment render nothing, so the "self" value is never expanded.
    EXPECT_EQ(t.render(root), QStringLiteral("1,5|path||&lt;b&gt;&amp;|<b>&||"));
}

TEST(ReportTemplate, ListsComeOnlyFromTheInnermostRow)
{
    // A row that lacks its list (here a meter without DBResult) shows nothing rather than
    // the enclosing row's list; plain values still come from outer rows.
    const QVariantMap root{
        {QStringLiteral("Date"), QStringLiteral("01.05.2024")},
        {QStringLiteral("DBResult"), QVariantList{QVariantMap{{QStringLiteral("x"), QStringLiteral("outer")}}}},
        {QStringLiteral("DBIdent"), QVariantList{QVariantMap{{QStringLiteral("n"), QStringLiteral("1")}}}},
    };
    const ReportTemplate t(QStringLiteral("{{#DBIdent}}{{n}} {{Date}} [{{#DBResult}}{{x}}{{/DBResult}}]{{/DBIdent}}"));
    // The meter row has no DBResult, so the brackets stay empty even though the root has one; Date
    // still resolves from the root.
    EXPECT_EQ(t.render(root), QStringLiteral("1 01.05.2024 []"));
}

TEST(ReportTemplate, WarnsAboutTagsThatMatchNoAliasWhereTheyStand)
{
    const auto datasets = ReportDatasets::forKind(ReportKind::ArchiveResults, false);
    const QString text = QStringLiteral(
        "{{Date}}{{Тип счетчика}}{{#DBTip}}{{Тип счетчика}}{{#DBIdent}}{{Тип счетчика}}{{Номер счетчика}}\n"
        "{{#DBResult}}{{Line#}}{{UA}}{{Вектораня диаграмма}}{{Векторная диаграмма}}{{/DBResult}}"
        "{{#DBProfile}}{{/DBProfile}}{{/DBIdent}}{{#Адрес}}{{/Адрес}}{{/DBTip}}{{#DBIdent}}{{/DBIdent}}{{>part}}");
    // The template is valid; the warnings come only from comparing its tags with the kind's
    // datasets.
    const ReportTemplate t(text);
    ASSERT_TRUE(t.isValid()) << t.error().toStdString();
    // Builds the expected warning for the first occurrence of tag at or after from. The line is 1
    // or 2 because the text has one newline, and the column is the offset from that line's start
    // plus one.
    auto warning = [&](const QString &tag, const QString &name, int from = 0) {
        const int at = int(text.indexOf(tag, from));
        const int lineStart = int(text.lastIndexOf(QLatin1Char('\n'), at)) + 1;
        return QStringLiteral("Строка %1, позиция %2: тег «%3» не соответствует ни одному полю")
            .arg(lineStart == 0 ? 1 : 2)
            .arg(at - lineStart + 1)
            .arg(name);
    };
    const int secondLine = int(text.indexOf(QLatin1Char('\n')));
    EXPECT_EQ(t.unknownTags(datasets),
              (QStringList{warning(QStringLiteral("{{Тип"), QStringLiteral("Тип счетчика")),
                           warning(QStringLiteral("{{Векторная"), QStringLiteral("Векторная диаграмма")),
                           warning(QStringLiteral("{{#DBProfile"), QStringLiteral("DBProfile")),
                           warning(QStringLiteral("{{#Адрес"), QStringLiteral("Адрес")),
                           warning(QStringLiteral("{{#DBIdent"), QStringLiteral("DBIdent"), secondLine),
                           warning(QStringLiteral("{{>part"), QStringLiteral("part"))}));
}

TEST(ReportTemplates, ListHoldsTheKindsTemplatesSortedAndChoosesTheRememberedOne)
{
    // The work folder stands in as the program folder, so folder(false) is expected to resolve to
    // its Report_Rus.
    ScopedWorkDir work;
    const QString folder = work.file(QStringLiteral("Report_Rus"));
    QDir().mkpath(folder);
    // A template's kind follows from the sections it nests. The profile file reaches DBProfile;
    // the protocols use DBResult. The unclosed file and the .txt file are listed under no kind.
    writeFile(folder + QStringLiteral("/б профиль.html"),
              QStringLiteral("{{#DBTip}}{{#DBIdent}}{{#DBProfileData}}{{#DBProfile}}{{/DBProfile}}{{/DBProfileData}}{{/"
                             "DBIdent}}{{/DBTip}}"));
    writeFile(folder + QStringLiteral("/А протокол.html"), QStringLiteral("{{#DBResult}}{{/DBResult}}"));
    writeFile(folder + QStringLiteral("/в протокол.html"), QStringLiteral("{{#DBResult}}{{/DBResult}}"));
    writeFile(folder + QStringLiteral("/сломан.html"), QStringLiteral("{{#DBResult}}"));
    writeFile(folder + QStringLiteral("/не шаблон.txt"), QStringLiteral("{{#DBResult}}{{/DBResult}}"));

    EXPECT_EQ(ReportTemplates::folder(false), folder);
    const QStringList protocols = ReportTemplates::list(folder, ReportKind::ArchiveResults);
    // Only the two valid protocol files, in this order.
    EXPECT_EQ(protocols, (QStringList{QStringLiteral("А протокол.html"), QStringLiteral("в протокол.html")}));
    EXPECT_EQ(ReportTemplates::list(folder, ReportKind::ArchiveProfiles),
              QStringList{QStringLiteral("б профиль.html")});
    // No buffer-results templates here, and a missing folder gives an empty list rather than a
    // failure.
    EXPECT_TRUE(ReportTemplates::list(folder, ReportKind::BufferResults).isEmpty());
    EXPECT_TRUE(ReportTemplates::list(work.file(QStringLiteral("missing")), ReportKind::BufferResults).isEmpty());

    // A remembered name that is found gives its index. A vanished one falls back to 0. No
    // remembered name, or an empty list, gives -1.
    EXPECT_EQ(ReportTemplates::chooseIndex(protocols, QStringLiteral("в протокол.html")), 1);
    EXPECT_EQ(ReportTemplates::chooseIndex(protocols, QStringLiteral("gone.html")), 0);
    EXPECT_EQ(ReportTemplates::chooseIndex(protocols, QString()), -1);
    EXPECT_EQ(ReportTemplates::chooseIndex({}, QStringLiteral("gone.html")), -1);
}

// Every shipped template (and the built-in report) is of one kind and renders its
// sample rows without a warning.
TEST(ReportTemplates, ShippedTemplatesUseOnlyTheirKindsAliases)
{
    struct Shipped {
        QString folder;
        bool english;
    };
    // English templates are checked with the aliases the shipped language file gives.
    ScopedWorkDir work;
    // English checks need the shipped language file inside the work folder.
    ASSERT_TRUE(
        QFile::copy(QDir(sourceDataDir()).filePath(QStringLiteral("Eng.lng")), work.file(QStringLiteral("Eng.lng"))));
    // Holds the English aliases for the whole loop; they are reset when the test ends.
    const EnglishAliases aliases(work.file(QStringLiteral("Eng.lng")));
    int checked = 0;
    for (const Shipped &shipped :
         {Shipped{QStringLiteral("Report_Rus"), false}, Shipped{QStringLiteral("Report_Eng"), true}}) {
        const QString folder = QDir(sourceDataDir()).filePath(shipped.folder);
        QStringList all = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files);
        // Each shipped folder holds four HTML files, and each kind must list exactly one of them.
        EXPECT_EQ(all.size(), 4) << shipped.folder.toStdString();
        for (const ReportKindRow &row : ReportKinds::all()) {
            const ReportKind kind = row.kind;
            const QStringList names = ReportTemplates::list(folder, kind);
            EXPECT_EQ(names.size(), 1) << shipped.folder.toStdString() << " kind " << int(kind);
            for (const QString &name : names) {
                QString text;
                ASSERT_TRUE(ReportTemplates::read(QDir(folder).filePath(name), &text));
                const ReportTemplate t(text);
                // Tags are checked against the kind's datasets in the folder's own language.
                EXPECT_EQ(t.unknownTags(ReportDatasets::forKind(kind, shipped.english)), QStringList())
                    << name.toStdString();
                // Sample content dated 2024-05-01 must render that date, which shows the Date
                // value reaches the output.
                const ReportContent sample = sampleReportContent(kind, shipped.english, QDate(2024, 5, 1));
                EXPECT_TRUE(t.render(sample.root).contains(QStringLiteral("01.05.2024"))) << name.toStdString();
                ++checked;
            }
        }
        // The built-in profile report must use DBProfile and stay within the archive profile
        // aliases in both languages.
        const ReportTemplate builtIn(ReportTemplates::builtInProfileReport(shipped.english));
        EXPECT_TRUE(builtIn.uses(QStringLiteral("DBProfile")));
        EXPECT_EQ(builtIn.unknownTags(ReportDatasets::forKind(ReportKind::ArchiveProfiles, shipped.english)),
                  QStringList());
    }
    // Two folders times four kinds with one template each.
    EXPECT_EQ(checked, 8);
}

// English reports take their aliases from the language file: a column hidden there
// ("-PIndex=PIndex") is not offered, and the diagram keeps its alias.
TEST(ReportDatasets, EnglishAliasesComeFromTheLanguageFile)
{
    ScopedWorkDir work;
    // CRLF line ends, as in a shipped language file; only three entries are given.
    writeFile(work.file(QStringLiteral("Eng.lng")),
              QStringLiteral("[DM]\r\nFreq=Hz\r\nPTypeCH=Kind of meter\r\nData=Day\r\n"));
    const EnglishAliases aliases(work.file(QStringLiteral("Eng.lng")));

    const std::vector<ReportDataset> results = ReportDatasets::forKind(ReportKind::ArchiveResults, true);
    const ReportDataset *result = findDataset(results, "DBResult");
    ASSERT_NE(result, nullptr);
    // Entry Freq names column PFreq, PTypeCH names DBTip's PTipCH, and Data names PData in the
    // buffer profile days.
    EXPECT_EQ(aliasOf(*result, "PFreq"), QStringLiteral("Hz"));
    // PIndex and PSecIndex are absent from the English fields although this file never mentions
    // them.
    EXPECT_EQ(aliasOf(*result, "PIndex"), QStringLiteral("<hidden>"));
    EXPECT_EQ(aliasOf(*result, "PSecIndex"), QStringLiteral("<hidden>"));
    // The angle alias holds without any entry in the file.
    EXPECT_EQ(aliasOf(*result, "PRectUA"), QStringLiteral("UA^UB"));
    EXPECT_EQ(aliasOf(*result, "PMistakeMeasure"), QStringLiteral("MistakeMeasure")) << "a missing entry shows its key";
    EXPECT_EQ(result->pictureAlias, QStringLiteral("Vector diagram"));
    for (const ReportField &field : result->fields)
        if (field.column == QLatin1String("PConType")) {
            // Connection-type codes in English reports come in this order.
            EXPECT_EQ(field.codes, QStringList({"3p4w", "3p3w", "1p2w"})) << "no Russian codes in English reports";
        }
    EXPECT_EQ(aliasOf(*findDataset(results, "DBTip"), "PTipCH"), QStringLiteral("Kind of meter"));

    const std::vector<ReportDataset> buffer = ReportDatasets::forKind(ReportKind::BufferProfiles, true);
    EXPECT_EQ(aliasOf(*findDataset(buffer, "DBSinhroProfileData"), "PData"), QStringLiteral("Day"));
    const std::vector<ReportDataset> bufferResults = ReportDatasets::forKind(ReportKind::BufferResults, true);
    EXPECT_EQ(findDataset(bufferResults, "DBSinhroResult")->pictureAlias, QStringLiteral("Vector diagram"));

    // The Russian reports keep their own lists.
    const std::vector<ReportDataset> russianResults = ReportDatasets::forKind(ReportKind::ArchiveResults, false);
    const ReportDataset *russian = findDataset(russianResults, "DBResult");
    // Russian lists are not affected by the installed English aliases and still expose PIndex.
    EXPECT_EQ(aliasOf(*russian, "PIndex"), QStringLiteral("PIndex"));
    EXPECT_EQ(aliasOf(*russian, "PFreq"), QStringLiteral("Частота"));
}

// A report is cut only where it starts a page anyway and only where the cut leaves
// whole elements: every piece carries the head and body tag, and the breaking element
// stays without its break, so no piece begins with an empty page.
TEST(ReportSections, CutOnlyAtPageBreaksThatStandDirectlyInTheBody)
{
    // Every expected piece repeats this head, with its body tag and style, and the same tail.
    const QString head = QStringLiteral("<html><head><title>T</title></head><body style=\"font-size: 9pt\">");
    const QString tail = QStringLiteral("</body></html>");
    const QString pageBreak = QStringLiteral("<p style=\"page-break-before: always\"></p>");
    struct Case {
        const char *what;
        QString html;
        QStringList pieces;
    };
    // Break matching ignores case and quote style, and only the page-break declaration is dropped
    // from the style. The breaking element opens the next piece, e.g. '<p style=""></p>B'. A break
    // that opens the body leaves a first piece with an empty body.
    const Case cases[] = {
        {"two breaks in the body",
         head + "A" + pageBreak + "B" + "<P STYLE='color: red; Page-Break-Before:Always'>C</P>" + tail,
         {head + "A" + tail, head + "<p style=\"\"></p>B" + tail, head + "<P STYLE='color: red; '>C</P>" + tail}},
        {"after a closed table",
         head + "<table><tr><td>A</td></tr></table>" + pageBreak + "B" + tail,
         {head + "<table><tr><td>A</td></tr></table>" + tail, head + "<p style=\"\"></p>B" + tail}},
        {"a break that opens the body",
         head + pageBreak + "A" + tail,
         {head + tail, head + "<p style=\"\"></p>A" + tail}},
        {"inside a table", head + "<table><tr><td>A" + pageBreak + "B</td></tr></table>" + tail, {}},
        {"inside a block", head + "<div>A" + pageBreak + "B</div>" + tail, {}},
        {"in a comment", head + "A<!-- " + pageBreak + " -->B" + tail, {}},
        {"no body tag", "A" + pageBreak + "B", {}},
        {"a style sheet in the body", head + "<style>p {}</style>A" + pageBreak + "B" + tail, {}},
        {"no break at all", head + "<p title=\"a > b\">A</p>" + tail, {}},
    };
    for (const Case &c : cases) {
        // An empty pieces list means the page is not cut, so the whole HTML comes back as the only
        // piece.
        const QStringList expected = c.pieces.isEmpty() ? QStringList{c.html} : c.pieces;
        EXPECT_EQ(splitAtPageBreaks(c.html), expected) << c.what;
    }
}

// What each kind's row must hold for the report window and the data to work: datasets
// that exist, nested one below the other, a condition for each, a marker no other kind
// uses (else a template would be listed under two kinds), and a tree statement taking
// one type at a time.
TEST(ReportKinds, RowsNameKnownDatasetsAndTellTheirTemplatesApart)
{
    QStringList markers, actions;
    for (const ReportKindRow &row : ReportKinds::all()) {
        SCOPED_TRACE(row.action.toStdString());
        // of() must hand back the very row held by all(), not a copy.
        EXPECT_EQ(&ReportKinds::of(row.kind), &row);
        ASSERT_FALSE(row.datasets.isEmpty());
        // One condition per dataset, each with a %1 slot.
        ASSERT_EQ(row.conditions.size(), row.datasets.size());
        for (const QString &condition : row.conditions)
            EXPECT_TRUE(condition.contains(QLatin1String("%1"))) << condition.toStdString();
        // Both languages must give the same dataset names in the same order as the row.
        for (const bool english : {false, true}) {
            const std::vector<ReportDataset> sets = ReportDatasets::forKind(row.kind, english);
            ASSERT_EQ(int(sets.size()), row.datasets.size()) << english;
            for (size_t i = 0; i < sets.size(); ++i)
                EXPECT_EQ(sets[i].name, row.datasets[int(i)]);
        }
        // The innermost dataset is the kind's marker and must be unique across kinds.
        EXPECT_EQ(ReportDatasets::markerDataset(row.kind), row.datasets.back());
        EXPECT_FALSE(markers.contains(row.datasets.back()));
        markers << row.datasets.back();
        EXPECT_FALSE(actions.contains(row.action));
        actions << row.action;
        // The tree statement binds exactly one parameter.
        EXPECT_EQ(row.childStatement.count(QLatin1Char('?')), 1) << row.childStatement.toStdString();
        EXPECT_FALSE(row.caption.isEmpty() || row.captionKey.isEmpty() || row.menu.isEmpty() || row.menuKey.isEmpty());
    }
    // The four kinds' actions in the order all() lists them.
    EXPECT_EQ(actions, (QStringList{"APArhive", "APSinhro", "ASArhive", "ASSinhro"}));
    // Kind 0 is no kind: its row has no datasets and forKind returns none.
    EXPECT_TRUE(ReportKinds::of(ReportKind(0)).datasets.isEmpty());
    EXPECT_TRUE(ReportDatasets::forKind(ReportKind(0), false).empty());
}
