/*
 * Prints pages from a PageSource through a QPrinter and shows them in a preview window.
 * printDocument lays the source out, narrows to the page range the print dialog asked for, asks
 * before very long jobs and paints page after page under a cancelable progress dialog. A PDF goes
 * first to a FileReplacement temporary that is committed only on success. choosePrinter skips the
 * dialog when a native default printer is already named, and setPrintDialog can replace that
 * dialog. PrintPreview renders one page at a time into an image scaled by zoom and by the
 * screen-to-printer resolution ratio, and lays out again after printing or saving, since either
 * may change the printer.
 */
#include "widgets/PrintPreview.h"

#include "common/Prompts.h"
#include "external/FileReplacement.h"
#include "lang/Messages.h"
#include "widgets/Icons.h"
#include "workspace/SavePath.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kAskAbovePages = 200;

// A function-local static holding the replacement dialog; while it is empty, choosePrinter uses
// the real QPrintDialog.
std::function<bool(QPrinter &)> &printDialogOverride()
{
    static std::function<bool(QPrinter &)> dialog;
    return dialog;
}

QString printingCaption()
{
    return ruEn(QStringLiteral("Печать"), QStringLiteral("Printing"));
}

void showPrintFailure()
{
    showMessage(ruEn(QStringLiteral("Печать не выполнена: принтер не готов или не принял задание."),
                     QStringLiteral("Printing failed: the printer is not ready or refused the job.")),
                msg(Msg::ErrorCaption), PromptIcon::Error);
}

void showFileFailure(const QString &path, const QString &why)
{
    showMessage(ruEn(QStringLiteral("Не удалось записать файл \"%1\".\n%2"),
                     QStringLiteral("The file \"%1\" could not be written.\n%2"))
                    .arg(QDir::toNativeSeparators(path), why),
                msg(Msg::ErrorCaption), PromptIcon::Error);
}

// Restores what a print into a file changed on the printer.
class OutputFileGuard {
public:
    // The name is captured at construction, and the destructor puts it back on every return path,
    // including failures after the temporary path was set.
    explicit OutputFileGuard(QPrinter &printer) : printer_(printer), name_(printer.outputFileName()) {}
    ~OutputFileGuard() { printer_.setOutputFileName(name_); }

private:
    QPrinter &printer_;
    QString name_;
};

// Returns false when the painter cannot begin, when newPage fails, or when the printer ends in its
// Error state. A cancel sets *cancelled, aborts the job and still returns true, so the caller
// tells cancel from failure. The progress value counts pages done: with first 4, page 6 sets 3.
bool paintAll(QPrinter &printer, const PageSource &source, int first, int last, QProgressDialog &progress,
              bool *cancelled)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool ok = true;
    for (int page = first; page <= last && ok; ++page) {
        if (page > first)
            ok = printer.newPage();
        if (ok)
            source.paintPage(painter, page);
        progress.setValue(page - first + 1);
        if (progress.wasCanceled()) {
            *cancelled = true;
            printer.abort();
            break;
        }
    }
    painter.end();
    return ok && (*cancelled || printer.printerState() != QPrinter::Error);
}

}  // namespace

PrintOutcome printDocument(QPrinter &printer, const PageSource &source, QWidget *parent)
{
    // Layout runs before the range is read, because the page count depends on the printer's paper.
    // Zero or fewer pages means nothing to print, and that is reported as Printed.
    const int all = source.layout(printer);
    if (all <= 0)
        return PrintOutcome::Printed;
    // The pages the print dialog asked for, else all (counted from 0).
    int first = 0, last = all - 1;
    // fromPage and toPage are 1-based, with 0 meaning none given. With 10 pages and 3 to 5, first
    // is 2 and last 4, so 3 pages print. With 15 to 20, first becomes 9 and last 9: only the final
    // page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min(printer.fromPage(), all) - 1;
        last = std::clamp(printer.toPage(), first + 1, all) - 1;
    }
    const int pages = last - first + 1;
    // The question comes only above 200 pages, and declining returns Cancelled with the printer
    // unchanged.
    if (pages > kAskAbovePages
        && !askYesNo(ruEn(QStringLiteral("Будет напечатано страниц: %1. Продолжить?"),
                          QStringLiteral("%1 pages will be printed. Continue?"))
                         .arg(pages),
                     printingCaption()))
        return PrintOutcome::Cancelled;

    // A PDF goes to a temporary file first, so an existing file is never left half-written.
    OutputFileGuard restoreName(printer);
    std::optional<FileReplacement> pdf;
    const QString target = printer.outputFileName();
    // Only a PDF with a named file takes this route; native printing writes straight to the
    // printer.
    if (printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty()) {
        pdf.emplace(target);
        // When the temporary cannot be prepared, the job fails before a single page is painted.
        if (!pdf->isReady()) {
            showFileFailure(target, pdf->errorString());
            return PrintOutcome::Failed;
        }
        printer.setOutputFileName(pdf->temporaryPath());
    }

    QProgressDialog progress(ruEn(QStringLiteral("Печать страниц..."), QStringLiteral("Printing pages...")),
                             ruEn(QStringLiteral("Отмена"), QStringLiteral("Cancel")), 0, pages, parent);
    progress.setWindowTitle(printingCaption());
    progress.setWindowModality(Qt::WindowModal);  // the data stay as they are while pages go out
    progress.setMinimumDuration(500);
    bool cancelled = false;
    // The failure message depends on whether a PDF file or a printer was the target.
    if (!paintAll(printer, source, first, last, progress, &cancelled)) {
        if (pdf)
            showFileFailure(target, QString());
        else
            showPrintFailure();
        return PrintOutcome::Failed;
    }
    // A cancel returns before commit, so the target file is not replaced.
    if (cancelled)
        return PrintOutcome::Cancelled;
    if (pdf && !pdf->commit()) {
        showFileFailure(target, pdf->errorString());
        return PrintOutcome::Failed;
    }
    return PrintOutcome::Printed;
}

bool choosePrinter(QPrinter &printer, QWidget *parent)
{
    // The dialog is skipped only when all three hold: native output, a system default printer, and
    // a printer name already set.
    if (printer.outputFormat() == QPrinter::NativeFormat && !QPrinterInfo::defaultPrinter().isNull()
        && !printer.printerName().isEmpty())
        return true;
    // The replacement's result stands for the dialog's acceptance.
    if (printDialogOverride())
        return printDialogOverride()(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void setPrintDialog(std::function<bool(QPrinter &printer)> dialog)
{
    printDialogOverride() = std::move(dialog);
}

// ---------------------------------------------------------------- the window

PrintPreview::PrintPreview(QPrinter &printer, PageSource source, QWidget *parent)
    : QDialog(parent), printer_(printer), source_(std::move(source))
{
    setWindowTitle(ruEn(QStringLiteral("Предварительный просмотр"), QStringLiteral("Print preview")));
    setWindowIcon(programIcon());  // a report's preview has no parent to take it from
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar(layout);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new QLabel;
    view_->setAlignment(Qt::AlignCenter);
    view_->setFrameShape(QFrame::Box);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);

    resize(900, 1000);
    relayout();
}

PrintPreview::~PrintPreview()
{
    // The page box loses the focus while the tool bar goes, and its editingFinished
    // would then call into this half-destroyed window.
    if (pageBox_)
        pageBox_->disconnect(this);
}

void PrintPreview::buildToolBar(QVBoxLayout *layout)
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The lambda returns the action so each caller can add its tooltip.
    auto add = [&](ToolIcon icon, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = bar->addAction(toolIcon(icon), text, this, slot);
        a->setShortcut(key);
        return a;
    };
    add(ToolIcon::First, QString(), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] {
        showPage(0);
    })->setToolTip(ruEn(QStringLiteral("Первая страница"), QStringLiteral("First page")));
    add(ToolIcon::Prior, QString(), QKeySequence(Qt::Key_PageUp), [this] {
        showPage(page_ - 1);
    })->setToolTip(ruEn(QStringLiteral("Предыдущая страница"), QStringLiteral("Previous page")));
    // The box counts from 1; editingFinished converts to the 0-based page, and showPage clamps it.
    pageBox_ = new QSpinBox(bar);
    pageBox_->setMinimum(1);
    connect(pageBox_, &QSpinBox::editingFinished, this, [this] { showPage(pageBox_->value() - 1); });
    bar->addWidget(pageBox_);
    pageTotal_ = new QLabel(bar);
    bar->addWidget(pageTotal_);
    add(ToolIcon::Next, QString(), QKeySequence(Qt::Key_PageDown), [this] {
        showPage(page_ + 1);
    })->setToolTip(ruEn(QStringLiteral("Следующая страница"), QStringLiteral("Next page")));
    add(ToolIcon::Last, QString(), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        showPage(pages_ - 1);
    })->setToolTip(ruEn(QStringLiteral("Последняя страница"), QStringLiteral("Last page")));
    bar->addSeparator();

    // Each step divides or multiplies by 1.25; setZoom clamps the result to 0.1 through 8 and
    // leaves fit-width mode.
    bar->addAction(QStringLiteral("−"), this, [this] { setZoom(zoom_ / 1.25); })->setShortcut(QKeySequence::ZoomOut);
    zoomBox_ = new QComboBox(bar);
    // Item data 0.0 marks fit width; the other items carry their factor, so 125% is 1.25.
    zoomBox_->addItem(ruEn(QStringLiteral("По ширине"), QStringLiteral("Fit width")), 0.0);
    for (int percent : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // activated fires only on a user's pick, so updateControls setting the index does not call
    // back into here.
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        const double factor = zoomBox_->itemData(index).toDouble();
        if (factor > 0)
            setZoom(factor);
        else
            fitWidth();
    });
    bar->addWidget(zoomBox_);
    bar->addAction(QStringLiteral("+"), this, [this] { setZoom(zoom_ * 1.25); })->setShortcut(QKeySequence::ZoomIn);
    bar->addSeparator();

    add(ToolIcon::Print, ruEn(QStringLiteral("Печать"), QStringLiteral("Print")), QKeySequence::Print,
        [this] { print(); });
    add(ToolIcon::SaveAs, ruEn(QStringLiteral("Сохранить как PDF"), QStringLiteral("Save as PDF")), QKeySequence(),
        [this] { saveAsPdf(); });
    bar->addSeparator();
    bar->addAction(ruEn(QStringLiteral("Закрыть"), QStringLiteral("Close")), this, &QDialog::reject);
    layout->addWidget(bar);
}

void PrintPreview::relayout()
{
    // A negative layout result counts as zero pages, and the current page is pulled back inside
    // the new count.
    pages_ = std::max(0, source_.layout(printer_));
    page_ = std::clamp(page_, 0, std::max(0, pages_ - 1));
    render();
}

void PrintPreview::showPage(int page)
{
    // Asking for the page already shown, as PageDown on the last page does, only refreshes the
    // controls without rendering again.
    const int wanted = std::clamp(page, 0, std::max(0, pages_ - 1));
    if (wanted == page_ && !image_.isNull()) {
        updateControls();
        return;
    }
    page_ = wanted;
    render();
    // A newly shown page starts at its top.
    scroll_->verticalScrollBar()->setValue(0);
}

void PrintPreview::setZoom(double factor)
{
    fitWidth_ = false;
    zoom_ = std::clamp(factor, 0.1, 8.0);
    render();
}

void PrintPreview::fitWidth()
{
    fitWidth_ = true;
    render();
}

double PrintPreview::scaleToScreen() const
{
    // Screen pixels per printer pixel: 96 dpi over a 600 dpi printer gives 0.16.
    return double(logicalDpiX()) / printer_.resolution();
}

double PrintPreview::fitWidthZoom() const
{
    // At 600 dpi an A4 paper is about 4961 device pixels, which at 0.16 is about 794 screen
    // pixels. A viewport 918 wide leaves 894 of room and a zoom of about 1.13. The 24 pixels leave
    // margin for the frame and scroll bar, zoom never falls below 0.1, and a zero paper width
    // gives 1.
    const double paperWidth = printer_.paperRect(QPrinter::DevicePixel).width() * scaleToScreen();
    const int room = scroll_->viewport()->width() - 24;
    return paperWidth > 0 ? std::max(0.1, room / paperWidth) : 1.0;
}

void PrintPreview::render()
{
    // Fit width is recomputed at every render, so the zoom follows resizes and paper changes.
    if (fitWidth_)
        zoom_ = fitWidthZoom();
    updateControls();
    if (pages_ == 0) {
        image_ = QImage();
        view_->setPixmap(QPixmap());
        view_->setText(ruEn(QStringLiteral("Нет страниц"), QStringLiteral("No pages")));
        view_->adjustSize();
        return;
    }
    const QRectF paper = printer_.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer_.pageRect(QPrinter::DevicePixel);
    const double scale = zoom_ * scaleToScreen();
    // The image has the paper's size times the scale, and the painter is scaled by the same
    // factor, so the source paints in printer device pixels.
    QImage image((paper.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The page pretends to be the printer: point sizes resolve at the printer's resolution.
    const int dotsPerMeter = qRound(printer_.resolution() / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        // Painting starts at the printable area's corner within the paper and is clipped to its
        // size, as on the printer, where the painter's origin is the printable area.
        painter.translate(printable.topLeft() - paper.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), printable.size()));
        source_.paintPage(painter, page_);
    }
    image_ = image;
    view_->setText(QString());
    view_->setPixmap(QPixmap::fromImage(image));
    view_->adjustSize();
}

void PrintPreview::updateControls()
{
    pageBox_->setMaximum(std::max(1, pages_));
    pageBox_->setValue(page_ + 1);
    pageTotal_->setText(ruEn(QStringLiteral(" из %1 "), QStringLiteral(" of %1 ")).arg(pages_));
    // The zoom is rounded to two decimals so that list factors match by findData. Two zoom-ins
    // from 1.0 give 1.5625, rounded 1.56, which is not listed, so the text 156% is passed to
    // setCurrentText.
    const int index = fitWidth_ ? 0 : zoomBox_->findData(std::round(zoom_ * 100) / 100.0);
    if (index >= 0)
        zoomBox_->setCurrentIndex(index);
    else
        zoomBox_->setCurrentText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
}

void PrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The render is deferred to the next turn of the event loop, so the viewport has its new width
    // when fitWidthZoom reads it.
    if (fitWidth_)
        QTimer::singleShot(0, this, [this] { render(); });
}

PrintOutcome PrintPreview::print()
{
    // Cancelling the printer choice prints nothing and leaves the layout as it was.
    if (!choosePrinter(printer_, this))
        return PrintOutcome::Cancelled;
    const PrintOutcome outcome = printDocument(printer_, source_, this);
    relayout();  // the dialog may have changed the paper
    return outcome;
}

PrintOutcome PrintPreview::saveAsPdf()
{
    // Cancelling the file dialog or confirmSavePath returns before the printer is touched.
    const std::optional<FileDialogAnswer> answer =
        prompts().saveFile({.caption = ruEn(QStringLiteral("Сохранить как PDF"), QStringLiteral("Save as PDF")),
                            .filters = {QStringLiteral("PDF (*.pdf)")}});
    if (!answer)
        return PrintOutcome::Cancelled;
    const std::optional<QString> path = confirmSavePath(answer->path, QStringLiteral("pdf"));
    if (!path)
        return PrintOutcome::Cancelled;

    // The same printer writes the PDF, so the file holds the pages as shown; then it
    // goes back to where it printed before.
    const QPrinter::OutputFormat format = printer_.outputFormat();
    const QString printerName = printer_.printerName();
    const QString fileName = printer_.outputFileName();
    const QPrinter::PrintRange range = printer_.printRange();
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(*path);
    printer_.setPrintRange(QPrinter::AllPages);  // a PDF holds the whole document
    const PrintOutcome outcome = printDocument(printer_, source_, this);
    printer_.setPrintRange(range);
    printer_.setOutputFileName(fileName);  // (an empty name also switches to native printing)
    printer_.setOutputFormat(format);
    // The printer name goes back only when native printing is restored.
    if (format == QPrinter::NativeFormat)
        printer_.setPrinterName(printerName);
    // Switching the output format and back may change the page metrics, so the pages are laid out
    // again.
    relayout();
    return outcome;
}
