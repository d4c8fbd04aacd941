// The print preview over a simple paged document: navigation, painting at the
// printer's scale, save as PDF (read back by poppler), the question before a long
// print and a failed write.
#include "PdfText.h"
#include "ScriptedPrompts.h"
#include "widgets/PrintPreview.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A document of numbered pages whose count ignores the printer; painted counts paint calls, so a
// test can see how many pages were drawn. Each page shows its 1-based number and a black square
// from (0,1000) to (1000,2000) in printer pixels.
struct NumberedPages {
    int pages = 3;
    int painted = 0;
    PageSource source()
    {
        return {[this](QPrinter &) { return pages; },
                [this](QPainter &painter, int page) {
                    ++painted;
                    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
                    painter.drawText(QPointF(0, painter.fontMetrics().ascent()),
                                     QStringLiteral("Страница номер %1").arg(page + 1));
                    painter.fillRect(QRectF(0, 1000, 1000, 1000), Qt::black);  // a square of printer pixels
                }};
    }
};

class PrintPreviewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
    // Answers the file dialogs and questions the preview raises and keeps what was shown.
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(PrintPreviewTest, ShowsOnePageAtATimeAtThePrintersScale)
{
    NumberedPages doc;
    doc.pages = 5000;
    PrintPreview preview(printer, doc.source());
    EXPECT_EQ(preview.pageCount(), 5000);
    // Building the preview paints only the first page, even with 5000 pages.
    EXPECT_EQ(doc.painted, 1) << "only the page in view is painted";
    preview.showPage(7);
    EXPECT_EQ(preview.currentPage(), 7);
    // Out-of-range pages clamp: 99999 gives the last page, 4999, and -3 the first.
    preview.showPage(99999);
    EXPECT_EQ(preview.currentPage(), 4999);
    preview.showPage(-3);
    EXPECT_EQ(preview.currentPage(), 0);

    preview.setZoom(1.0);
    const QImage page = preview.pageImage();
    // 1000 printer pixels at 1.0 zoom: the screen's dots per printer dot.
    const double scale = double(preview.logicalDpiX()) / printer.resolution();
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel), paper = printer.paperRect(QPrinter::DevicePixel);
    // The image covers the whole paper while painting starts at the printable area's corner, so
    // the margin is added; (500,1500) lies inside the square, and (1500,1500) lies to its right,
    // outside it.
    const QPointF inside = (printable.topLeft() - paper.topLeft() + QPointF(500, 1500)) * scale;
    EXPECT_EQ(page.pixelColor(inside.toPoint()), QColor(Qt::black));
    EXPECT_EQ(page.pixelColor(((printable.topLeft() - paper.topLeft() + QPointF(1500, 1500)) * scale).toPoint()),
              QColor(Qt::white));
}

TEST_F(PrintPreviewTest, SavesEveryPageAsPdf)
{
    NumberedPages doc;
    PrintPreview preview(printer, doc.source());
    const QString path = dir.filePath(QStringLiteral("pages"));  // ".pdf" is added
    prompts.answerFile(path);
    ASSERT_EQ(preview.saveAsPdf(), PrintOutcome::Printed);
    EXPECT_EQ(pdfPageCount(path + QStringLiteral(".pdf")), 3);
    const QString text = pdfText(path + QStringLiteral(".pdf"), 3, 3);
    EXPECT_TRUE(text.contains(QStringLiteral("Страница номер 3"))) << text.toStdString();
    // After saving, the printer's output file name is empty again, as it was before the save.
    EXPECT_EQ(printer.outputFileName(), QString()) << "the printer goes back to where it printed";
}

TEST_F(PrintPreviewTest, AsksBeforeMoreThan200Pages)
{
    NumberedPages doc;
    doc.pages = 201;
    PrintPreview preview(printer, doc.source());
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    prompts.answerFile(path);
    // No to the long-print question cancels before any file is written, and the question names the
    // page count, 201.
    prompts.answer(PromptButton::No);
    EXPECT_EQ(preview.saveAsPdf(), PrintOutcome::Cancelled);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_TRUE(prompts.shown().first().text.contains(QStringLiteral("201")));
    EXPECT_FALSE(QFile::exists(path));

    // 200 pages need no question, so only more than 200 pages ask first.
    doc.pages = 200;
    prompts.clear();
    prompts.answerFile(path);
    EXPECT_EQ(preview.saveAsPdf(), PrintOutcome::Printed);
    EXPECT_TRUE(prompts.shown().isEmpty());
    EXPECT_EQ(pdfPageCount(path), 200);
}

TEST_F(PrintPreviewTest, AFailedPdfIsReportedAndTheOldFileStays)
{
    NumberedPages doc;
    PrintPreview preview(printer, doc.source());
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // inside.pdf would go under a regular file, so the write fails: the result is Failed, one
    // error message is shown and the blocking file keeps its content.
    prompts.answerFile(blocker + QStringLiteral("/inside.pdf"));  // a folder that is a file
    EXPECT_EQ(preview.saveAsPdf(), PrintOutcome::Failed);
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(prompts.shown().first().icon, PromptIcon::Error);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}
