// The print preview, print and save-as of the grid the user is in, on the main
// window's grids over a real database: the title per grid, the printed PDF read back by poppler, the selection
// after a preview, and save-as of the marked rows or of every row. The switch to English
// cannot be undone within a run, so the test under English comes last.
#include "FeatureFixture.h"
#include "PdfText.h"
#include "SampleData.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "XlsReadBack.h"
#include "lang/Messages.h"
#include "store/TDM.h"
#include "widgets/PrintPreview.h"
#include "workspace/ui/DBGrid.h"
#include "workspace/ui/GridPrinter.h"
#include "workspace/ui/GridRowSource.h"
#include "workspace/ui/controllers/PrintingController.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test runs on the main window's workspace and actions over a sample database set up by
// FeatureFixture, with a PrintingController added on top; file dialogs and messages are answered
// through prompts.
class GridPrintingTest : public FeatureFixture {
protected:
    SampleSize sampleSize() const override
    {
        SampleSize size;
        size.types = 80;  // types enough for more than one printed page
        // One meter per type and few results and slices keep the database small while the type
        // count sets how many pages print.
        size.metersPerType = 1;
        size.resultsPerMeter = 2;
        size.slicesPerDay = 4;
        return size;
    }
    void SetUp() override
    {
        FeatureFixture::SetUp();
        // Built after the base setup because it takes the database, actions and workspace that
        // setup creates.
        printing = std::make_unique<PrintingController>(*dm, *actions, *workspace);
    }
    void TearDown() override
    {
        // Clears the scripted print dialog so no later test inherits it, and drops the controller
        // before the base teardown, the reverse of SetUp's order.
        setPrintDialog({});
        printing.reset();
        FeatureFixture::TearDown();
    }

    TDBGrid *grid(const char *name) const { return workspace->grid(gridIdOf(QLatin1String(name))); }
    // The grid shown and entered, as the user clicking into it in the window.
    TDBGrid *enter(const char *name)
    {
        const GridId id = gridIdOf(QLatin1String(name));
        workspace->enter(id);
        return workspace->show(id);
    }
    void trigger(const char *action) { actions->action(QLatin1String(action))->trigger(); }
    void clickRow(TDBGrid *g, int row, Qt::KeyboardModifiers mods)
    {
        // Clicks the centre of the row's first cell in viewport coordinates; with Ctrl held the
        // click adds the row to the marked rows instead of replacing them.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualRect(g->model()->index(row, 0)).center());
    }
    // Pages the grid prints to on a PDF printer.
    int expectedPages(TDBGrid *g)
    {
        // Lays the grid out on its own PDF printer with no title or date and returns the page
        // count, the figure the preview and the saved PDF are compared with.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        GridRowSource rows(*g);
        GridPrinter doc(rows, QString(), QString());
        return doc.layout(printer);
    }

    std::unique_ptr<PrintingController> printing;
};

// The print date in the interface's form whatever the system's locale (the tests run
// under the C locale).
QString today(bool english = false)
{
    return QDate::currentDate().toString(english ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

TEST_F(GridPrintingTest, EachGridHasItsTitle)
{
    // The last three grids have no print title, so printTitle gives an empty string for them.
    const std::pair<const char *, const char *> titles[] = {
        {"DBGridTtip", "Архив - Параметры счетчиков"},
        {"DBGridTIdent", "Архив - Обозначение счетчиков"},
        {"DBGridTResult", "Архив - Результаты проверки"},
        {"DBGridProfile", "Архив - Результаты среза профиля"},
        {"DBGridTTipSinch", "Буфер обмена - Параметры счетчиков"},
        {"DBGridTSinhroResult", "Буфер обмена - Результаты проверки"},
        {"DBGridEh2", "Буфер обмена - Результаты среза профиля"},
        {"DBGridDataProfile", ""},
        {"DBGridDataProfileSinch", ""},
        {"DBGridSQL", ""},
    };
    for (const auto &[name, title] : titles) {
        ASSERT_TRUE(grid(name)) << name;
        EXPECT_EQ(printing->printTitle(grid(name)), QString::fromUtf8(title)) << name;
    }
}

TEST_F(GridPrintingTest, APdfSavedFromThePreviewHoldsTheGridAndTheSelectionIsGone)
{
    TDBGrid *types = grid("DBGridTtip");
    enter("DBGridTtip");
    clickRow(types, 1, Qt::NoModifier);
    clickRow(types, 3, Qt::ControlModifier);
    // A plain click on row 1 and a Ctrl-click on row 3 leave two marked rows, the selection the
    // preview must clear.
    ASSERT_EQ(types->rowMarks().kind, RowMarks::Rows);

    const QString pdf = work.file(QStringLiteral("types.pdf"));
    // The answer for the file dialog the preview's PDF save opens.
    prompts.answerFile(pdf);
    int previewPages = -1;
    // trigger below opens the modal preview and blocks in its loop, so this zero-delay timer runs
    // inside that loop; it saves the PDF and accepts the dialog so trigger can return.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<PrintPreview *>(QApplication::activeModalWidget());
        ASSERT_TRUE(preview);
        previewPages = preview->pageCount();
        preview->saveAsPdf();
        preview->accept();
    });
    trigger("APrintView");

    // Opening the preview cleared the marked rows.
    EXPECT_EQ(types->rowMarks().kind, RowMarks::None);
    const int pages = expectedPages(types);
    ASSERT_GE(pages, 2) << "the sample should spread over pages";
    EXPECT_EQ(previewPages, pages);
    EXPECT_EQ(pdfPageCount(pdf), pages);
    const QString first = pdfText(pdf, 1, 1);
    // The first page carries the page number, the RT519 heading, the grid's title, a column title
    // and the first type's name from the database.
    for (const QString &expected :
         {QStringLiteral("Страница. 1"), QStringLiteral("RT519"), QStringLiteral("Архив - Параметры счетчиков"),
          QStringLiteral("Класс точности"), dm->ADOTip.value(0, dm->ADOTip.fieldIndex(u"PTipCH")).toString()})
        EXPECT_TRUE(first.contains(expected)) << expected.toStdString() << "\n" << first.toStdString();
    const QString last = pdfText(pdf, pages, pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Страница. %1").arg(pages)));
    EXPECT_TRUE(last.contains(today())) << last.toStdString();
    // RT519 is on the first page only, while the column titles repeat on the last page as on every
    // page.
    EXPECT_FALSE(last.contains(QStringLiteral("RT519")));
    EXPECT_TRUE(last.contains(QStringLiteral("Класс точности"))) << "column titles on every page";
}

TEST_F(GridPrintingTest, PrintGoesThroughThePrintDialogWhenNoPrinterIsSet)
{
    enter("DBGridTSinhroResult");
    const QString pdf = work.file(QStringLiteral("printed.pdf"));
    int dialogs = 0;
    // Stands in for the print dialog: counts its calls, points the printer at a PDF file and
    // returns true, as an accepted dialog would.
    setPrintDialog([&](QPrinter &printer) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    trigger("APrint");
    EXPECT_EQ(dialogs, 1);
    // This grid's sample rows fit on one page.
    ASSERT_EQ(pdfPageCount(pdf), 1);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Буфер обмена - Результаты проверки")));

    setPrintDialog([](QPrinter &) { return false; });  // cancelled: nothing printed
    // The earlier PDF is removed so the check below shows that the cancelled dialog wrote nothing.
    QFile::remove(pdf);
    trigger("APrint");
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(GridPrintingTest, SaveAsWritesTheMarkedRowsOrEveryRow)
{
    TDBGrid *types = grid("DBGridTtip");
    enter("DBGridTtip");
    const auto csvLines = [](const QString &path) {
        // Skips the first three bytes before the text and splits on CRLF, dropping empty pieces so
        // the final line break adds no line.
        QFile f(path);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                   : QStringList();
    };

    // Nothing marked: every row.
    prompts.answerFile(work.file(QStringLiteral("all")), 1);
    trigger("ASaveTableAS");
    ASSERT_EQ(prompts.fileRequests().size(), 1);
    EXPECT_EQ(prompts.fileRequests().first().filters.at(1), QStringLiteral("Comma separated values (*.csv)"));
    const QStringList all = csvLines(work.file(QStringLiteral("all.csv")));
    // One line per database record plus the header line.
    ASSERT_EQ(all.size(), dm->ADOTip.recordCount() + 1);
    EXPECT_TRUE(all.first().startsWith(QStringLiteral("Тип"))
                || all.first().contains(QStringLiteral("Класс точности")));

    // Two marked rows: those two.
    clickRow(types, 2, Qt::NoModifier);
    clickRow(types, 5, Qt::ControlModifier);
    prompts.answerFile(work.file(QStringLiteral("two.csv")), 1);
    trigger("ASaveTableAS");
    const QStringList two = csvLines(work.file(QStringLiteral("two.csv")));
    // The header plus the two marked rows, 2 and 5, in that order, so two[2] is row 5.
    ASSERT_EQ(two.size(), 3);
    const QString name5 = dm->ADOTip.value(5, dm->ADOTip.fieldIndex(u"PTipCH")).toString();
    EXPECT_TRUE(two[2].startsWith(name5)) << two[2].toStdString();

    // Select-all: every row again.
    ASSERT_TRUE(types->selectAllRows());
    prompts.answerFile(work.file(QStringLiteral("every.csv")), 1);
    trigger("ASaveTableAS");
    EXPECT_EQ(csvLines(work.file(QStringLiteral("every.csv"))).size(), all.size());
    // None of the three saves showed a message.
    EXPECT_TRUE(prompts.shown().isEmpty());
}

TEST_F(GridPrintingTest, ANameChangedByTheRuleAsksBeforeReplacingAndAFailureIsShown)
{
    enter("DBGridTtip");
    QFile old(work.file(QStringLiteral("types.xls")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // With filter 4 the bare name becomes types.xls, which already exists, so a Yes/No question
    // comes first; the scripted No keeps the old file.
    prompts.answerFile(work.file(QStringLiteral("types")), 4);
    prompts.answer(PromptButton::No);
    trigger("ASaveTableAS");
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().buttons, PromptButtons(PromptButton::Yes | PromptButton::No));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    // A read-only file: the write fails with a message and the file stays.
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    prompts.clear();
    // Given with its extension, the name is not changed and no replace question is asked, so the
    // one message shown is the write error.
    prompts.answerFile(work.file(QStringLiteral("types.xls")), 4);
    trigger("ASaveTableAS");
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(prompts.shown().first().icon, PromptIcon::Error);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST_F(GridPrintingTest, AnExcelFileOfAGridHasItsNumbersAsNumbersAndItsCodesAsTexts)
{
    TDBGrid *types = grid("DBGridTtip");
    enter("DBGridTtip");
    prompts.answerFile(work.file(QStringLiteral("types.xls")), 4);
    trigger("ASaveTableAS");
    XlsReadBack xls(work.file(QStringLiteral("types.xls")));
    ASSERT_TRUE(xls.isOpen());
    GridRowSource rows(*types);
    QList<TableCell> cells;
    rows.readRow(0, cells);
    for (int c = 0; c < rows.columnCount(); ++c) {
        // Sheet 0, row 1 is the first data row; row 0 holds the column titles.
        const QVariant read = xls.cell(0, 1, c);
        if (cells[c].number) {
            // cell returns numbers as doubles, so the grid's number compares with it directly.
            EXPECT_EQ(read, *cells[c].number) << c;
        } else if (!cells[c].text.isEmpty()) {
            EXPECT_EQ(read, cells[c].text) << c;
        }
        EXPECT_EQ(xls.cell(0, 0, c), rows.title(c));
    }
    const int phaseMode = rows.columnCount() - 2;  // "Сх. включения", through its code list
    EXPECT_EQ(rows.title(phaseMode), QStringLiteral("Сх. включения"));
    // That column's value goes through its code list and is written as text, not as its number.
    EXPECT_EQ(xls.cell(0, 1, phaseMode).typeId(), QMetaType::QString);
    // Column 3 checks the other way round: a number column is written as a number.
    EXPECT_TRUE(cells[3].number) << "the meter constant is a number";
}

TEST_F(GridPrintingTest, UnderEnglishThePageHeaderAndTheDateAreEnglish)
{
    Messages::switchToEnglish();
    enter("DBGridTSinhroResult");
    const QString pdf = work.file(QStringLiteral("english.pdf"));
    setPrintDialog([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    trigger("APrint");
    ASSERT_EQ(pdfPageCount(pdf), 1);
    const QString text = pdfText(pdf);
    // The English header writes the page as Page 1. and the date as dd/MM/yyyy, and no Russian
    // page word is left.
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1."))) << text.toStdString();
    EXPECT_TRUE(text.contains(today(true))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Страница")));
}
