// "История поверок" over a small archive: which grid opens whose history, the table in
// date order with its verdicts, the class band following an edited class, the PDF, the
// English texts, and the type summary of the detail panel.
#include "FeatureFixture.h"
#include "HistoryFixture.h"
#include "lang/LangFile.h"
#include "store/DataView.h"
#include "views/ui/UHistory.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/controllers/ViewsController.h"

#include <QAction>
#include <QAreaSeries>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QTableView>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the external pdftotext with layout kept and output sent to stdout, waits up to 60 s and
// decodes the output as UTF-8; an empty string comes back if the tool writes nothing.
QString pdfText(const QString &path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Starts from an empty store (sampleFilled false), writes the history fixture, and only then
// builds the controller, so the first showing already sees that data.
class HistoryTest : public FeatureFixture {
protected:
    bool sampleFilled() const override { return false; }
    void SetUp() override
    {
        FeatureFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeHistoryFixture(*dm);
        views = std::make_unique<ViewsController>(*dm, *actions, *workspace);
    }
    void TearDown() override
    {
        // The controller holds the fixture's store, actions and workspace, so it is destroyed
        // before the base TearDown.
        views.reset();
        FeatureFixture::TearDown();
    }

    // Moves the type cursor, then the meter cursor; with meter 0 the meter cursor is left wherever
    // the type move put it. A failed locate ends only this helper, not the calling test.
    void selectMeter(int type, int meter)
    {
        ASSERT_TRUE(dm->ADOTip.locate(QStringLiteral("PIndex"), {type}));
        if (meter) {
            ASSERT_TRUE(dm->ADOIdent.locate(QStringLiteral("PIndex"), {meter}));
        }
    }
    // "История поверок" from a grid, as the window enables it there.
    void historyFrom(GridId grid)
    {
        // The action is forced wanted after entering the grid, so the trigger reaches the
        // controller even where the window would disable it; the controller alone decides whether
        // the history opens.
        workspace->enter(grid);
        actions->setWanted(ActionId::MeterHistory, true);
        trigger(ActionId::MeterHistory);
    }
    QStringList column(int c) const
    {
        // Reads the display text of column `c` for every row of the window's table, in table
        // order.
        QStringList cells;
        const QAbstractItemModel *m = window().table()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            cells << m->index(r, c).data().toString();
        return cells;
    }
    void setClass(const QVariant &value)
    {
        // The edit is posted through the type dataset, and the tests expect the band, the verdicts
        // and the summary to follow the posted value.
        ASSERT_TRUE(dm->ADOTip.edit());
        ASSERT_TRUE(dm->ADOTip.setField(u"PClassT", value));
        ASSERT_TRUE(dm->ADOTip.post());
    }

    TFHistory &window() const { return *views->FHistory(); }
    std::unique_ptr<ViewsController> views;
};

// Indexes of the history table's columns in the order the tests read them: 0 date, 1 error, 2
// verdict, 3 and 4 the first two voltages.
enum Col { Date, Error, VerdictCol, U1, U2 };

TEST_F(HistoryTest, MeterGridAndResultGridOpenTheirMetersHistoryInDateOrder)
{
    selectMeter(1, 10);
    EXPECT_EQ(actionRow(ActionId::MeterHistory).shortcut, std::string("Ctrl+H"));
    historyFrom(GridId::Meters);
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("История поверок: СЕ301, № 1001"));
    // Keys 100..104 hold the years 2023, 2019, 2021, 2022, 2020, so this ascending list shows the
    // table sorts by date and not by key.
    EXPECT_EQ(column(Date), (QStringList{"10.03.2019, 09:30:00", "20.11.2020, 11:15:00", "15.07.2021, 14:00:00",
                                         "01.01.2022, 08:00:00", "01.05.2023, 10:00:00"}));
    // Result 103 has a NULL error, so its error and verdict cells are empty; with class 1, errors
    // 0.2, 0.4 and 0.7 pass and -1.4 fails.
    EXPECT_EQ(column(Error), (QStringList{"0.2", "0.4", "-1.4", "", "0.7"}));
    EXPECT_EQ(column(VerdictCol), (QStringList{"Годен", "Годен", "Не годен", "", "Годен"}));
    EXPECT_EQ(window().table()->model()->headerData(VerdictCol, Qt::Horizontal).toString(),
              QStringLiteral("Заключение"));
    // A single-phase history: no column for phases never measured.
    EXPECT_TRUE(window().shownColumns().contains(U1));
    EXPECT_FALSE(window().shownColumns().contains(U2));
    EXPECT_TRUE(window().table()->isColumnHidden(U2));
    const QString info = window().findChild<QLabel *>(QStringLiteral("LInfo"))->text();
    EXPECT_TRUE(info.contains(QStringLiteral("Последняя поверка: 01.05.2023"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Тренд погрешности: ")));
    EXPECT_TRUE(info.contains(QStringLiteral("Класс точности: 1")));
    EXPECT_FALSE(window().noteLabel()->isVisible());
    // The chart: the four results with an error, in date order.
    ASSERT_EQ(window().errorSeries()->count(), 4);
    EXPECT_EQ(window().errorSeries()->at(2).y(), -1.4);
    EXPECT_LT(window().errorSeries()->at(0).x(), window().errorSeries()->at(1).x());

    // An archive result opens its own meter's history; two results make no trend.
    selectMeter(3, 30);
    // Meter 30 has two results, which is fewer than the trend line needs.
    historyFrom(GridId::ArchiveResults);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("История поверок: БЕЗКЛАССА, № 3001"));
    EXPECT_EQ(window().table()->model()->rowCount(), 2);
    EXPECT_FALSE(window().findChild<QLabel *>(QStringLiteral("LInfo"))->text().contains(QStringLiteral("Тренд")));

    // Any other grid opens nothing.
    window().hide();
    historyFrom(GridId::Types);
    historyFrom(GridId::ArchiveDays);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(HistoryTest, MeterWithoutResultsOpensAnEmptyTableWithANote)
{
    selectMeter(1, 11);
    // Hiding before each grid makes isVisible prove that this grid opened the window again.
    for (GridId grid : {GridId::Meters, GridId::ArchiveResults}) {
        window().hide();
        historyFrom(grid);
        ASSERT_TRUE(window().isVisible());
        EXPECT_EQ(window().windowTitle(), QStringLiteral("История поверок: СЕ301, № 1002"));
        EXPECT_EQ(window().table()->model()->rowCount(), 0);
        EXPECT_TRUE(window().noteLabel()->isVisible());
        EXPECT_EQ(window().noteLabel()->text(), QStringLiteral("У этого счетчика нет результатов поверки."));
        EXPECT_EQ(window().errorSeries()->count(), 0);
    }
    // A type without meters has no meter to show.
    window().hide();
    // Type 2 has no meters, so the meter lookup is skipped and no history opens.
    selectMeter(2, 0);
    historyFrom(GridId::Meters);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(HistoryTest, BandAndVerdictsFollowTheClassAsEdited)
{
    selectMeter(1, 10);
    historyFrom(GridId::Meters);
    // Reads the first point of each band edge; with class 1 the band runs from +1 to -1.
    const auto bandOf = [this] {
        QAreaSeries *band = window().bandSeries();
        return std::pair{band->upperSeries()->at(0).y(), band->lowerSeries()->at(0).y()};
    };
    ASSERT_TRUE(window().bandSeries()->isVisible());
    EXPECT_EQ(bandOf(), (std::pair{1.0, -1.0}));
    // The axis must take in both the band and the lowest error, -1.4.
    EXPECT_LE(window().axisY()->min(), -1.4);
    EXPECT_GE(window().axisY()->max(), 1.0);

    // With class 0.5 the 0.7 result of 2023 now fails; with 2.0 the -1.4 result passes; with 0
    // there is no band and every verdict is blank.
    setClass(0.5);
    EXPECT_EQ(bandOf(), (std::pair{0.5, -0.5}));
    EXPECT_EQ(column(VerdictCol), (QStringList{"Годен", "Годен", "Не годен", "", "Не годен"}));

    setClass(2.0);
    EXPECT_EQ(bandOf(), (std::pair{2.0, -2.0}));
    EXPECT_EQ(column(VerdictCol), (QStringList{"Годен", "Годен", "Годен", "", "Годен"}));

    setClass(0.0);  // no class to judge by
    EXPECT_FALSE(window().bandSeries()->isVisible());
    EXPECT_EQ(column(VerdictCol), (QStringList{"", "", "", "", ""}));
    EXPECT_TRUE(window()
                    .findChild<QLabel *>(QStringLiteral("LInfo"))
                    ->text()
                    .contains(QStringLiteral("Класс точности не задан")));
}

TEST_F(HistoryTest, PdfHoldsTheTitleAndEveryRowInDateOrder)
{
    // Enough results for several pages, written in reverse date order.
    QStringList values;
    // 150 results for meter 1002: key 1000+i is dated 2010-01-01 plus 3·(149−i) days, so i=0 is
    // the latest (447 days on) and i=149 the earliest; every third error is 1.5, which fails class
    // 1, and the rest are 0.25, so both verdicts appear.
    for (int i = 0; i < 150; ++i)
        values << QStringLiteral("(%1, 11, '%2 12:00:00', %3)")
                      .arg(1000 + i)
                      .arg(QDate(2010, 1, 1).addDays(3 * (149 - i)).toString(Qt::ISODate))
                      .arg(i % 3 == 0 ? QStringLiteral("1.5") : QStringLiteral("0.25"));
    dm->ADOExport.setSql(
        QStringLiteral("INSERT INTO TResult (PIndex, PSecIndex, PDateMeasure, PMistakeMeasure) VALUES ")
        + values.join(QLatin1Char(',')));
    ASSERT_TRUE(dm->ADOExport.execute()) << dm->ADOExport.lastError().toStdString();
    selectMeter(1, 11);
    historyFrom(GridId::Meters);
    const QString pdf = work.file(QStringLiteral("history.pdf"));
    ASSERT_TRUE(window().savePdf(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("История поверок: СЕ301, № 1002"))) << text.left(400).toStdString();
    int previous = -1;
    // The dates must appear in the PDF text at rising positions, earliest first; this holds across
    // page breaks.
    for (int i = 0; i < 150; ++i) {
        const QString date = QDate(2010, 1, 1).addDays(3 * i).toString(QStringLiteral("dd.MM.yyyy"));
        const int at = text.indexOf(date + QStringLiteral(", 12:00:00"));
        ASSERT_GE(at, 0) << "row of " << date.toStdString() << " missing";
        EXPECT_GT(at, previous) << date.toStdString();
        previous = at;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Не годен")));
    EXPECT_TRUE(text.contains(QStringLiteral("Годен")));

    // An empty history still prints its title and its note.
    selectMeter(3, 0);
    // Type 3's results are deleted, so meter 3001 shows an empty history.
    dm->ADOExport.setSql(QStringLiteral("DELETE FROM TResult WHERE PSecIndex = 30"));
    ASSERT_TRUE(dm->ADOExport.execute());
    historyFrom(GridId::Meters);
    ASSERT_TRUE(window().savePdf(pdf));
    const QString empty = pdfText(pdf);
    EXPECT_TRUE(empty.contains(QStringLiteral("История поверок: БЕЗКЛАССА, № 3001")));
    EXPECT_TRUE(empty.contains(QStringLiteral("У этого счетчика нет результатов поверки.")));
}

TEST_F(HistoryTest, EnglishTextsApplyAtEachShowing)
{
    selectMeter(1, 10);
    historyFrom(GridId::Meters);
    EXPECT_EQ(column(VerdictCol).value(0), QStringLiteral("Годен"));
    window().hide();

    // The language file is copied into the working folder before English is chosen; the window was
    // hidden first, so the new texts must apply when it is shown again.
    ASSERT_TRUE(QFile::copy(sourceDataDir() + QStringLiteral("/Eng.lng"), work.file(QStringLiteral("Eng.lng"))));
    setLanguageSetting(QStringLiteral("English"));
    historyFrom(GridId::Meters);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Verification history: СЕ301, No. 1001"));
    EXPECT_EQ(column(VerdictCol), (QStringList{"Pass", "Pass", "Fail", "", "Pass"}));
    EXPECT_EQ(window().table()->model()->headerData(VerdictCol, Qt::Horizontal).toString(), QStringLiteral("Verdict"));
    EXPECT_TRUE(window()
                    .findChild<QLabel *>(QStringLiteral("LInfo"))
                    ->text()
                    .contains(QStringLiteral("Last verification: 01.05.2023")));
    // The shipped file holds every key the window reads: nothing was added to it.
    EXPECT_EQ(readTestFile(work.file(QStringLiteral("Eng.lng"))),
              readTestFile(sourceDataDir() + QStringLiteral("/Eng.lng")));
}

TEST_F(HistoryTest, TypeSummaryFollowsTheCurrentTypeWhileShown)
{
    QLabel *summary = workspace->grids_->typeSummary();
    selectMeter(2, 0);
    // While shown, the summary takes the place of the DetailUpper grid and follows each move of
    // the type cursor.
    workspace->grids_->showTypeSummary(true);
    EXPECT_FALSE(summary->isHidden());
    EXPECT_TRUE(workspace->grid(GridId::DetailUpper)->isHidden());
    EXPECT_TRUE(summary->text().startsWith(QStringLiteral("Счетчиков: 0    Результатов: 0    Годных: —")))
        << summary->text().toStdString();

    selectMeter(1, 0);
    // Type 1 has 2 meters and 5 results; 4 of them have an error, and 3 of those (0.2, 0.4, 0.7)
    // are within class 1: 3/4 = 75.0 %.
    EXPECT_TRUE(summary->text().startsWith(QStringLiteral("Счетчиков: 2    Результатов: 5    Годных: 75.0 %")))
        << summary->text().toStdString();
    selectMeter(3, 0);
    // Type 3 has no class, so no pass share is given; its largest error by size is -3.5, not 2.
    EXPECT_TRUE(summary->text().contains(QStringLiteral("Годных: —    Наибольшая погрешность: -3.5 %")))
        << summary->text().toStdString();

    // A class edited in the grid counts at once.
    selectMeter(1, 0);
    // With class 0.3 only 0.2 passes: 1/4 = 25.0 %.
    setClass(0.3);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("Годных: 25.0 %"))) << summary->text().toStdString();

    // Turning the summary off brings the DetailUpper grid back.
    workspace->grids_->showTypeSummary(false);
    EXPECT_TRUE(summary->isHidden());
    EXPECT_FALSE(workspace->grid(GridId::DetailUpper)->isHidden());
}

}  // namespace
