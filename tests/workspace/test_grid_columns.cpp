// Every column the main window's grids show (field, title, hint, format, code list,
// hidden), the query builder's column looks and the report datasets' fields, in
// Russian and in English, against the texts the program has always shown (kept in
// golden/). The English run comes second: the switch cannot be undone within a run.
// RT519_UPDATE_GOLDEN=1 writes the files afresh instead of comparing.
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "lang/LangFile.h"
#include "query/QueryColumns.h"
#include "store/TDM.h"
#include "views/ReportDatasets.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridModels.h"
#include "workspace/ui/UMain.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The nine grids fetched by name. Their order fixes the order of sections in the golden files, so
// adding, removing or moving an entry changes the expected text.
const char *const kGrids[] = {"DBGridTTipSinch", "DBGridTSinhroResult", "DBGridDataProfileSinch",
                              "DBGridEh2",       "DBGridTtip",          "DBGridTIdent",
                              "DBGridTResult",   "DBGridDataProfile",   "DBGridProfile"};

// Builds one tab-separated line for a column: field, title, hint, format, the codes joined by '|',
// then "hidden" or an empty cell. Every line has six cells. A shown column with no codes, for
// example, ends "<format>\t\t". The template takes any definition type with field, format and
// codes members, which both the grid and the detail definitions have.
template <typename Def> QString line(const Def &def, const QString &title, const QString &hint, bool hidden)
{
    return QStringList{def.field,
                       title,
                       hint,
                       def.format,
                       def.codes.join(QLatin1Char('|')),
                       hidden ? QStringLiteral("hidden") : QString()}
        .join(QLatin1Char('\t'));
}

QStringList gridLines(TFMain &window)
{
    // Each grid gets a "[name]" header and then one line per model column. Title and hint come
    // from the display and tooltip roles of the header, and the hidden flag comes from the grid,
    // so the text is what the window shows in its current language.
    QStringList lines;
    for (const char *name : kGrids) {
        TDBGrid *grid = window.grid(QLatin1String(name));
        GridModel *model = grid->gridModel();
        lines << QStringLiteral("[%1]").arg(QLatin1String(name));
        for (int c = 0; c < model->columnCount(); ++c)
            lines << line(*model->columnDef(c), model->headerData(c, Qt::Horizontal).toString(),
                          model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), grid->isColumnHidden(c));
    }
    // The two detail grids are reached through their own accessors and written under "DBGridDop1"
    // for the upper grid and "DBGridDop" for the lower.
    for (const auto &[name, grid, model] :
         {std::tuple{"DBGridDop1", window.upperDetailGrid(), window.upperDetailModel()},
          std::tuple{"DBGridDop", window.lowerDetailGrid(), window.lowerDetailModel()}}) {
        lines << QStringLiteral("[%1]").arg(QLatin1String(name));
        for (int c = 0; c < model->columnCount(); ++c)
            lines << line(model->columnDef(c), model->headerData(c, Qt::Horizontal).toString(),
                          model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), grid->isColumnHidden(c));
    }
    return lines;
}

QStringList queryLines(bool english)
{
    // The builder's fields, one in another letter case, and a name it does not know.
    const char *const fields[] = {"PTipCH",
                                  "PUnom",
                                  "PInom",
                                  "PReductRate",
                                  "PClassT",
                                  "PPhaseMode",
                                  "PNumber",
                                  "PMaker",
                                  "PYearOutput",
                                  "PAddress",
                                  "PU",
                                  "PI",
                                  "PPowerPMeasure",
                                  "PPowerQMeasure",
                                  "PPowerSMeasure",
                                  "PFPMeasure",
                                  "PMistakeMeasure",
                                  "PDateMeasure",
                                  "PTimeMeasure",
                                  "PFreq",
                                  "PIndication",
                                  "PINDICATION",
                                  "PIndicationInverse",
                                  "PPowerType",
                                  "PConType",
                                  "PPhaseIndex",
                                  "pu",
                                  "PIndex"};
    // One header naming the language, then one line per name: the name followed by the title and
    // format queryColumn gives, or "-" when it gives none.
    QStringList lines{
        QStringLiteral("[query %1]").arg(english ? QStringLiteral("English") : QStringLiteral("Russian"))};
    for (const char *field : fields) {
        const std::optional<ColumnDef> def = queryColumn(QString::fromLatin1(field), english);
        lines << QLatin1String(field) + QLatin1Char('\t')
                     + (def ? def->title + QLatin1Char('\t') + def->format : QStringLiteral("-"));
    }
    return lines;
}

QStringList reportLines(bool english, const char *what)
{
    QStringList lines;
    // For each of the four report kinds, writes a header with the kind's number, the label `what`
    // and its marker dataset. Then come each dataset's name, table and picture alias, and one line
    // per field with column, alias, format and codes. The label only tells the runs apart; the
    // aliases depend on `english` and on which alias list is in force.
    for (ReportKind kind : {ReportKind::ArchiveResults, ReportKind::BufferResults, ReportKind::ArchiveProfiles,
                            ReportKind::BufferProfiles}) {
        lines << QStringLiteral("[report %1 %2 %3]")
                     .arg(int(kind))
                     .arg(QLatin1String(what))
                     .arg(ReportDatasets::markerDataset(kind));
        for (const ReportDataset &set : ReportDatasets::forKind(kind, english)) {
            lines << QStringLiteral("%1 %2 picture=%3").arg(set.name, set.table, set.pictureAlias);
            for (const ReportField &f : set.fields)
                lines << QStringList{f.column, f.alias, f.format, f.codes.join(QLatin1Char('|'))}.join(
                    QLatin1Char('\t'));
        }
    }
    return lines;
}

void compareWithGolden(const QStringList &lines, const char *name)
{
    const QString path = QStringLiteral(RT519_SOURCE_DIR "/tests/workspace/golden/") + QLatin1String(name);
    // The trailing newline leaves one empty last element after splitting, matching a golden file
    // saved with a final newline.
    const QByteArray actual = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // With RT519_UPDATE_GOLDEN set, the file is rewritten and the test passes without comparing.
    if (qEnvironmentVariableIsSet("RT519_UPDATE_GOLDEN")) {
        writeTestFile(path, actual);
        return;
    }
    const QStringList expected = QString::fromUtf8(readTestFile(path)).split(QLatin1Char('\n'));
    const QStringList got = QString::fromUtf8(actual).split(QLatin1Char('\n'));
    // Lines are compared up to the longer list. value(i) is empty past either end, so a missing or
    // extra line fails at its own 1-based line number, and ASSERT stops at the first difference.
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i)
        ASSERT_EQ(got.value(i).toStdString(), expected.value(i).toStdString()) << name << " line " << i + 1;
}

class GridColumnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from cleared settings and no recorded language-file report, with a
        // fresh sample database and Eng.lng copied into the work folder.
        clearAppSettings();
        resetLanguageFileReport();
        QString error;
        ASSERT_TRUE(createSampleDatabase(work.path(), &error)) << error.toStdString();
        ASSERT_TRUE(QFile::copy(sourceDataDir() + QStringLiteral("/Eng.lng"), work.file("Eng.lng")));
    }

    void start(const char *language)
    {
        // The language is set before the store and the window exist, so both are made in that
        // language.
        setLanguageSetting(QLatin1String(language));
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->open());
        ASSERT_TRUE(fillSampleData(*dm));
        window = std::make_unique<TFMain>(*dm);
    }

    ScopedWorkDir work;
    ScriptedPrompts prompts;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFMain> window;
};

}  // namespace

TEST_F(GridColumnsTest, RussianColumnsQueryLooksAndReportFieldsAreTheKnownTexts)
{
    // The report datasets first, while no English alias list is in force.
    QStringList lines = reportLines(false, "Russian");
    lines << reportLines(true, "built-in English");
    lines << queryLines(false) << queryLines(true);
    start("Russian");
    lines << gridLines(*window);
    compareWithGolden(lines, "columns-russian.txt");
}

TEST_F(GridColumnsTest, EnglishColumnsAndReportAliasesAreTheKnownTexts)
{
    // Starting in English switches the language for the rest of the run. This test therefore reads
    // the grids and then the English report aliases, which now come from the language file.
    start("English");
    QStringList lines = gridLines(*window);
    lines << reportLines(true, "English from the language file");
    compareWithGolden(lines, "columns-english.txt");
}
