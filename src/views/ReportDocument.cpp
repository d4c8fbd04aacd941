/*
 * Turns report HTML into a QTextDocument whose diagram images are drawn from result rows only when
 * a page is painted, and paints such a document page by page on a printer. The constructor
 * registers ReportImageHandler before setHtml, so each image object is sized from its tag and
 * drawn from loadResource, which calls the picture function for the row the image's name points
 * at. paintReport makes the printer the layout's paint device and sets the page size before
 * counting pages, then draws each page through a clip window and adds its number below.
 */
#include "ReportDocument.h"

#include "ReportData.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QTextObjectInterface>
#include <QUrl>

namespace {

// Accepts the three forms a resource may take here; any other type, an invalid variant included,
// gives a null image.
QImage imageOf(const QVariant &resource)
{
    switch (resource.typeId()) {
    case QMetaType::QImage:
        return resource.value<QImage>();
    case QMetaType::QPixmap:
        return resource.value<QPixmap>().toImage();
    case QMetaType::QByteArray:
        return QImage::fromData(resource.toByteArray());
    default:
        return {};
    }
}

// Images of the report: sized from the tag's width and height, so laying out never
// draws a picture; each picture is drawn only when its page is painted.
class ReportImageHandler final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *document, int, const QTextFormat &format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        QSizeF size(image.width(), image.height());
        // With one side given, the other keeps the picture's proportions: a 600×620 picture in a
        // tag of width 300 gets height 620*300/600 = 310. Only then is the resource loaded, which
        // for a report picture means drawing it. A picture that cannot be loaded sizes to nothing.
        if (!image.hasProperty(QTextFormat::ImageWidth) || !image.hasProperty(QTextFormat::ImageHeight)) {
            const QSizeF natural = imageOf(document->resource(QTextDocument::ImageResource, QUrl(image.name()))).size();
            if (natural.isEmpty())
                return {};
            if (!image.hasProperty(QTextFormat::ImageWidth) && !image.hasProperty(QTextFormat::ImageHeight))
                size = natural;
            else if (!image.hasProperty(QTextFormat::ImageWidth))
                size.setWidth(natural.width() * size.height() / natural.height());
            else
                size.setHeight(natural.height() * size.width() / natural.width());
        }
        // Tag sizes count 96 to the inch, so on a device of 1200 dpi a 300-wide tag becomes
        // 300*1200/96 = 3750 device units.
        if (const QPaintDevice *device = document->documentLayout()->paintDevice())
            size *= device->logicalDpiY() / 96.0;
        return size;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                    const QTextFormat &format) override
    {
        const QImage image =
            imageOf(document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name())));
        if (!image.isNull())
            painter->drawImage(rect, image);
    }
};

}  // namespace

ReportDocument::ReportDocument(const QString &html, std::vector<QVariantMap> pictureRows,
                               ReportPictureFunction picture, bool realLengthVectors, QObject *parent)
    : QTextDocument(parent), pictureRows_(std::move(pictureRows)), picture_(std::move(picture)),
      realLengthVectors_(realLengthVectors)
{
    // The handler is registered before setHtml so that the HTML's images are laid out by it.
    documentLayout()->registerHandler(QTextFormat::ImageObject, new ReportImageHandler(this));
    setHtml(html);
}

QVariant ReportDocument::loadResource(int type, const QUrl &name)
{
    // Only image requests whose name reportPictureNumber accepts go to the picture function;
    // anything else goes to the stock loader.
    const std::optional<int> number = reportPictureNumber(name.toString());
    if (type != QTextDocument::ImageResource || !number)
        return QTextDocument::loadResource(type, name);
    // Not cached: a long report would otherwise hold every picture in memory.
    QImage image;
    if (*number < int(pictureRows_.size()) && picture_) {
        try {
            image = picture_(pictureRows_[*number], realLengthVectors_, pictureSize());
        } catch (...) {
            image = QImage();   // a row that cannot be drawn keeps an empty picture
        }
        // Counts every call of the picture function, failed ones included.
        ++picturesDrawn_;
    }
    return image;   // null: the row keeps an empty place in the page
}

bool paintReport(QTextDocument &document, QPrinter &printer, const std::function<bool(int, int)> &progress)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal footer = printer.resolution() * 0.35;   // a line for the page number
    document.documentLayout()->setPaintDevice(&printer);
    document.setPageSize(QSizeF(paper.width(), paper.height() - footer));
    const qreal pageHeight = document.pageSize().height();
    // pageCount lays the document out, so it must come after the paint device and page size are
    // set.
    const int pages = document.pageCount();

    int from = 1, to = pages;
    // A chosen range is clamped to the laid-out pages: asking for pages 2 to 9 of a 5-page
    // document paints 2 to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pages, printer.toPage());
    }
    QFont numberFont = document.defaultFont();
    numberFont.setPointSizeF(8);
    for (int page = from; page <= to; ++page) {
        if (progress && !progress(page - from, to - from + 1))
            break;
        if (page > from)
            printer.newPage();
        painter.save();
        // The document is one long strip of pages. Page 3 of height h is the band from 2h to 3h,
        // moved to the top and clipped so that neighbouring pages do not bleed in.
        const QRectF view(0, (page - 1) * pageHeight, paper.width(), pageHeight);
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        // Restored before the number is drawn, so the number lands in page coordinates rather than
        // in the shifted strip.
        painter.restore();
        painter.setFont(numberFont);
        painter.drawText(QRectF(0, pageHeight, paper.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                         QString::number(page));
    }
    painter.end();
    return true;
}

#include "ReportDocument.moc"
