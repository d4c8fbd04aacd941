// "Графический вид" over a real store: which grid opens what, the chart window's
// controls and output, and the diagram window's navigation.
#include "FeatureFixture.h"
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "common/AppSettings.h"
#include "store/DataView.h"
#include "store/TDM.h"
#include "views/ui/LumColorStringGrid.h"
#include "views/ui/UDiagram.h"
#include "views/ui/UGraph.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/controllers/ViewsController.h"

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QLineSeries>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QValueAxis>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ViewsTest : public FeatureFixture {
protected:
    void SetUp() override
    {
        FeatureFixture::SetUp();
        views = std::make_unique<ViewsController>(*dm, *actions, *workspace);
    }
    void TearDown() override
    {
        views.reset();
        FeatureFixture::TearDown();
    }
    // The program run anew over the same store.
    void restart()
    {
        views.reset();
        actions.reset();
        workspace = std::make_unique<StandInWorkspace>(*dm);
        actions = std::make_unique<ActionRegistry>(&workspace->window);
        views = std::make_unique<ViewsController>(*dm, *actions, *workspace);
    }

    // "Графический вид" from a grid the window enables it on.
    void showFrom(const char *gridName)
    {
        workspace->enter(gridIdOf(QLatin1String(gridName)));
        actions->setWanted(ActionId::ShowProfile, true);
        trigger(ActionId::ShowProfile);
    }

    void setField(DataView &view, const char16_t *name, const QVariant &value)
    {
        ASSERT_TRUE(view.edit());
        ASSERT_TRUE(view.setField(name, value));
        ASSERT_TRUE(view.post());
    }

    TFGraph &graph() { return *views->FGraph(); }
    TFDiagram &diagram() { return *views->FDiagram(); }

    std::unique_ptr<ViewsController> views;
};

TEST_F(ViewsTest, EachProfileGridChartsItsOwnTablesWithoutMovingTheSliceCursor)
{
    // Tell the buffer's slices from the archive's.
    dm->ADOSinhroProfile.first();
    setField(dm->ADOSinhroProfile, u"PActEnergy", 42.5);
    dm->ADOProfile.moveTo(7);
    dm->ADOSinhroProfile.moveTo(9);

    showFrom("DBGridDataProfile");
    ASSERT_TRUE(graph().isVisible());
    ASSERT_TRUE(graph().data());
    EXPECT_EQ(graph().data()->count(), dm->ADOProfile.recordCount());
    EXPECT_EQ(graph().data()->value(ProfileQuantity::ActiveIn, 0), 0.25);
    EXPECT_EQ(dm->ADOProfile.currentRow(), 7);
    // The whole day in view, on the bars page with "Активная отпущенная".
    EXPECT_EQ(graph().axisX()->min(), 0);
    EXPECT_EQ(graph().axisX()->max(), 48);
    EXPECT_EQ(graph().scrollBar()->maximum(), 0);
    EXPECT_EQ(graph().pageLine()->currentIndex(), 0);
    EXPECT_TRUE(graph().areaSeries(ProfileQuantity::ActiveOut)->isVisible());

    showFrom("DBGridDataProfileSinch");
    EXPECT_EQ(graph().data()->value(ProfileQuantity::ActiveIn, 0), 42.5);
    EXPECT_EQ(dm->ADOSinhroProfile.currentRow(), 9);
}

TEST_F(ViewsTest, DaysWithoutSlicesOrSliceLengthLeaveTheChartAlone)
{
    showFrom("DBGridDataProfile");
    ASSERT_TRUE(graph().data());
    const QDateTime firstStart = graph().data()->sliceTime(0);
    graph().hide();

    dm->ADODataProfile.next();  // the meter's second day
    for (const QVariant &interval : {QVariant(0), QVariant(-15), QVariant()}) {
        setField(dm->ADODataProfile, u"PInterval", interval);
        showFrom("DBGridDataProfile");
        EXPECT_FALSE(graph().isVisible());
        EXPECT_EQ(graph().data()->sliceTime(0), firstStart);
    }
    setField(dm->ADODataProfile, u"PInterval", 30);
    setField(dm->ADODataProfile, u"PData", QVariant());
    showFrom("DBGridDataProfile");
    EXPECT_FALSE(graph().isVisible());
    EXPECT_TRUE(prompts.shown().isEmpty());

    // Any other grid opens nothing.
    showFrom("DBGridTtip");
    EXPECT_FALSE(graph().isVisible());
    EXPECT_FALSE(diagram().isVisible());
}

TEST_F(ViewsTest, WidthAndScrollMoveTheVisibleWindow)
{
    showFrom("DBGridDataProfile");
    graph().widthField()->setValue(10);
    EXPECT_EQ(graph().scrollBar()->maximum(), 38);
    graph().scrollBar()->setValue(20);
    EXPECT_EQ(graph().axisX()->min(), 20);
    EXPECT_EQ(graph().axisX()->max(), 30);
    graph().scrollBar()->setValue(38);
    graph().widthField()->setValue(20);
    EXPECT_EQ(graph().scrollBar()->value(), 28);
    EXPECT_EQ(graph().axisX()->min(), 28);
    EXPECT_EQ(graph().axisX()->max(), 48);
    EXPECT_EQ(graph().widthField()->maximum(), 48);
    // Only the window's points are handed to the lines: 20 slices, closing point.
    graph().pageLine()->setCurrentIndex(1);
    graph().checkBox(ProfileQuantity::ActiveIn)->setChecked(true);
    EXPECT_EQ(graph().lineSeries(ProfileQuantity::ActiveIn)->count(), 41);
    EXPECT_EQ(graph().lineSeries(ProfileQuantity::ActiveIn)->at(40), QPointF(48, 0));
    EXPECT_EQ(graph().lineSeries(ProfileQuantity::ActiveOut)->count(), 0);  // hidden: no points

    // A new day brings the whole day back into view.
    trigger(ActionId::ShowProfile);
    EXPECT_EQ(graph().widthField()->value(), 48);
    EXPECT_EQ(graph().axisX()->min(), 0);
    EXPECT_EQ(graph().scrollBar()->maximum(), 0);
}

TEST_F(ViewsTest, PagesBoxesAndTheValueUnderThePointer)
{
    dm->ADOProfile.moveTo(5);
    setField(dm->ADOProfile, u"PReactEnergy", 1234.5);
    showFrom("DBGridDataProfile");
    graph().resize(1000, 700);
    graph().radioButton(ProfileQuantity::ReactiveIn)->setChecked(true);
    for (int q = 0; q < kProfileQuantities; ++q)
        EXPECT_EQ(graph().areaSeries(ProfileQuantity(q))->isVisible(), q == int(ProfileQuantity::ReactiveIn));
    QApplication::processEvents();
    QChart *chart = graph().chart();
    const auto viewPointOf = [&](double x, double y) {
        const QPointF scene = chart->mapToScene(chart->mapToPosition(QPointF(x, y)));
        return QPointF(chart->scene()->views().first()->mapFromScene(scene));
    };
    // A plain number: the regional decimal point, never a group separator.
    const QLocale before;
    const struct {
        QLocale locale;
        QString slice4, slice5;  // Q+ of slice 4 in the sample: 0.08 + 4 * 0.01
    } readOuts[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "0.12", "1234.5"},
                    {QLocale(QLocale::Russian, QLocale::Russia), "0,12", "1234,5"},
                    {QLocale::c(), "0.12", "1234.5"}};
    for (const auto &r : readOuts) {
        QLocale::setDefault(r.locale);
        EXPECT_EQ(graph().readOutAt(viewPointOf(4.5, 1.0)), r.slice4) << r.locale.name().toStdString();
        EXPECT_EQ(graph().readOutAt(viewPointOf(5.5, 1.0)), r.slice5) << r.locale.name().toStdString();
    }
    QLocale::setDefault(before);
    EXPECT_EQ(graph().readOutAt(QPointF(1, 1)), QString());  // outside the plot

    graph().pageLine()->setCurrentIndex(1);
    graph().checkBox(ProfileQuantity::ActiveIn)->setChecked(true);
    graph().checkBox(ProfileQuantity::ReactiveOut)->setChecked(true);
    for (int q = 0; q < kProfileQuantities; ++q) {
        EXPECT_FALSE(graph().areaSeries(ProfileQuantity(q))->isVisible());
        EXPECT_EQ(graph().lineSeries(ProfileQuantity(q))->isVisible(),
                  q == int(ProfileQuantity::ActiveIn) || q == int(ProfileQuantity::ReactiveOut));
    }
    EXPECT_EQ(graph().lineSeries(ProfileQuantity::ActiveIn)->pen().width(), 2);
    EXPECT_EQ(graph().readOutAt(viewPointOf(5.5, 1.0)), QString());  // lines give no read-out

    graph().legendBox()->setChecked(true);
    EXPECT_TRUE(chart->legend()->isVisible());
    graph().legendBox()->setChecked(false);
    EXPECT_FALSE(chart->legend()->isVisible());
}

TEST_F(ViewsTest, ColoursApplyToBothSeriesAndSurviveARestart)
{
    prompts.answerColor(0xFF123456u);
    prompts.answerColor(std::nullopt);  // cancelled: nothing changes
    graph().swatch(ProfileQuantity::ActiveIn, 1)->click();
    graph().swatch(ProfileQuantity::ActiveOut, 0)->click();
    const QColor chosen(0x12, 0x34, 0x56);
    EXPECT_EQ(graph().color(ProfileQuantity::ActiveIn), chosen);
    EXPECT_EQ(graph().areaSeries(ProfileQuantity::ActiveIn)->color(), chosen);
    EXPECT_EQ(graph().lineSeries(ProfileQuantity::ActiveIn)->pen().color(), chosen);
    EXPECT_EQ(graph().color(ProfileQuantity::ActiveOut), QColor(255, 0, 0));

    restart();
    EXPECT_EQ(graph().color(ProfileQuantity::ActiveIn), chosen);
    EXPECT_EQ(graph().areaSeries(ProfileQuantity::ActiveIn)->color(), chosen);
}

TEST_F(ViewsTest, SaveAsBmpAsksAboutTheNameWritten)
{
    showFrom("DBGridDataProfile");
    graph().resize(900, 600);
    prompts.answerFile(work.file(QStringLiteral("day")));
    graph().saveAs();
    // The dialog adds the suffix itself, so its own question is about "day.bmp".
    ASSERT_EQ(prompts.fileRequests().size(), 1);
    EXPECT_EQ(prompts.fileRequests().first().defaultSuffix, QStringLiteral("bmp"));
    const QString day = work.file(QStringLiteral("day.bmp"));
    QImageReader reader(day);
    EXPECT_EQ(reader.format(), "bmp");
    EXPECT_EQ(reader.size(), graph().picture().size());
    EXPECT_TRUE(prompts.shown().isEmpty());

    // A dialog that hands back the bare name never asked about "day.bmp": asked here,
    // and "No" leaves the file as it was.
    const auto contents = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        QFile mark(day);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("earlier");
    }
    prompts.answerFile(work.file(QStringLiteral("day")));
    prompts.answer(PromptButton::No);
    graph().saveAs();
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(prompts.shown().first().text.contains(QDir::toNativeSeparators(day)));
    EXPECT_EQ(contents(day), QByteArray("earlier"));
    prompts.clear();
    prompts.answerFile(work.file(QStringLiteral("day")));
    prompts.answer(PromptButton::Yes);
    graph().saveAs();
    EXPECT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(contents(day).startsWith("BM"));

    // A name with a suffix of its own is written as it is.
    prompts.clear();
    prompts.answerFile(work.file(QStringLiteral("day.old")));
    graph().saveAs();
    EXPECT_TRUE(prompts.shown().isEmpty());
    EXPECT_TRUE(contents(work.file(QStringLiteral("day.old"))).startsWith("BM"));

    // A place that cannot be written: said so, and nothing half-written is left.
    const QString nowhere = work.file(QStringLiteral("missing/day.bmp"));
    prompts.answerFile(nowhere);
    graph().saveAs();
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().icon, PromptIcon::Error);
    EXPECT_TRUE(prompts.shown().first().text.contains(nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_EQ(QDir(work.path()).entryList({QStringLiteral("day*")}).size(), 2);
}

// The printed chart: lines and texts laid out for the report's frame (259 x 197 mm,
// 1 mm above the 10 mm margin of a Letter landscape page), not a screen picture.
TEST_F(ViewsTest, PrintedChartIsDrawnIntoTheWholeFrame)
{
    showFrom("DBGridDataProfile");
    graph().radioButton(ProfileQuantity::ActiveIn)->setChecked(true);
    graph().showNormal();
    graph().resize(1300, 560);  // a wide window: its picture would leave the frame's foot empty
    QApplication::processEvents();
    ASSERT_GT(graph().chart()->size().width(), 2 * graph().chart()->size().height());
    const QRectF plotOnScreen = graph().chart()->plotArea();

    const QString pdf = work.file(QStringLiteral("chart.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setOutputFileName(pdf);
    graph().printPage(printer);
    EXPECT_EQ(graph().chart()->plotArea(), plotOnScreen);  // the window's chart is as it was

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("/FontFile")) << "the texts are not text";
    EXPECT_FALSE(bytes.contains("/Subtype /Image")) << "a picture was printed";

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed: the drawing's extent is not looked at";
    const int dpi = 50;
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                            QStringLiteral("-singlefile"), pdf, work.file(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage page(work.file(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 240)
                drawn |= QRect(x, y, 1, 1);
    const auto px = [&](double mm) { return mm * dpi / 25.4; };
    const QRectF frame(px(10), px(9), px(259), px(197));
    const double slack = px(3);
    EXPECT_GE(drawn.left(), frame.left() - slack);
    EXPECT_GE(drawn.top(), frame.top() - slack);
    EXPECT_LE(drawn.right(), frame.right() + slack);
    EXPECT_LE(drawn.bottom(), frame.bottom() + slack);
    EXPECT_GE(drawn.width(), 0.9 * frame.width());
    EXPECT_GE(drawn.height(), 0.9 * frame.height());
}

TEST_F(ViewsTest, GraphicViewBringsBackAMinimisedWindow)
{
    const struct {
        const char *grid;
        QWidget *(*window)(ViewsController &);
    } cases[] = {{"DBGridDataProfile", [](ViewsController &v) -> QWidget * { return v.FGraph(); }},
                 {"DBGridTResult", [](ViewsController &v) -> QWidget * { return v.FDiagram(); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grid);
        QWidget *window = c.window(*views);
        showFrom(c.grid);
        ASSERT_TRUE(window->isVisible());
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        showFrom(c.grid);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        window->hide();
    }
}

// Values of the result rows the sample fills: the first meter's results are four-wire,
// three-wire and single-phase in that order.
TEST_F(ViewsTest, DiagramOfTheCurrentResultAndItsNavigation)
{
    QLocale::setDefault(QLocale::c());
    showFrom("DBGridTResult");
    ASSERT_TRUE(diagram().isVisible());
    ASSERT_TRUE(diagram().row());
    EXPECT_EQ(diagram().row()->scheme, DiagramRow::FourWire);
    EXPECT_EQ(diagram().VS()->cellText(1, 1),
              QLocale().toString(dm->ADOResult.field(u"PUMeasureA").toDouble(), 'f', 2));
    EXPECT_EQ(views->diagramView(), &dm->ADOResult);

    // The steps move the results view the window was opened for, whatever has the focus.
    workspace->enter(GridId::Meters);
    const int meter = dm->ADOIdent.currentRow();
    diagram().nextButton()->click();
    EXPECT_EQ(dm->ADOResult.currentRow(), 1);
    EXPECT_EQ(dm->ADOIdent.currentRow(), meter);
    EXPECT_EQ(diagram().row()->scheme, DiagramRow::ThreeWire);
    EXPECT_EQ(diagram().VS()->cellText(2, 2), QStringLiteral("-"));
    // A single-phase row has no diagram: the window is cleared, not left stale.
    diagram().nextButton()->click();
    EXPECT_EQ(dm->ADOResult.currentRow(), 2);
    EXPECT_FALSE(diagram().row());
    EXPECT_TRUE(diagram().scene().arrows.empty());
    EXPECT_EQ(diagram().VS()->cellText(1, 1), QString());
    // On the last row the row stays.
    diagram().nextButton()->click();
    EXPECT_EQ(dm->ADOResult.currentRow(), 2);
    diagram().priorButton()->click();
    EXPECT_EQ(diagram().row()->scheme, DiagramRow::ThreeWire);

    diagram().closeButton()->click();
    EXPECT_FALSE(diagram().isVisible());
    // A single-phase row does not open the window.
    dm->ADOResult.last();
    showFrom("DBGridTResult");
    EXPECT_FALSE(diagram().isVisible());
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(ViewsTest, BufferResultsAndTheLengthOption)
{
    // The buffer's second result is three-wire with I2 = 0: it gets its diagram.
    dm->ADOSinhroResult.moveTo(1);
    ASSERT_EQ(dm->ADOSinhroResult.field(u"PIMeasureB").toDouble(), 0.0);
    showFrom("DBGridTSinhroResult");
    ASSERT_TRUE(diagram().isVisible());
    ASSERT_TRUE(diagram().row());
    EXPECT_EQ(views->diagramView(), &dm->ADOSinhroResult);
    diagram().resize(1000, 600);
    const auto currentLength = [&] {
        const auto scene = diagram().scene();  // a copy: the arrow points into it
        const PhasorArrow *i1 = scene.arrow(QStringLiteral("I1"));
        return i1 ? std::hypot(i1->to.x() - i1->from.x(), i1->to.y() - i1->from.y()) : -1.0;
    };
    const double toScale = currentLength();
    QAction *option = actions->action(ActionId::RealLengthVector);
    ASSERT_TRUE(option->isEnabled());
    option->trigger();
    EXPECT_FALSE(option->isChecked());
    const DiagramScene off = diagram().scene();
    // Option off: currents 0.3 of the drawing's side (the circle's box and 20 on each side).
    EXPECT_NEAR(currentLength(), 0.3 * (off.circle.width() + 40), 1.0);
    EXPECT_NE(currentLength(), toScale);
}

}  // namespace
