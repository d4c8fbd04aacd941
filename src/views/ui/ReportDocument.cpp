/*
 * Lays out and paints an HTML report for printing. ReportPages keeps one ReportDocument per
 * page-break piece and lays them all out on the printer's page. It records each piece's first page
 * so that a global page number maps back to a piece. Image tags go through ReportImageHandler,
 * which sizes them from the tag alone and, during painting, has the document draw a diagram row
 * with the shared picture function. Other images come from the document's resources. layout must
 * run before paintPage.
 */
#include "views/ui/ReportDocument.h"

#include "views/ReportData.h"
#include "views/ReportSections.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QTextObjectInterface>
#include <QUrl>

#include <algorithm>

namespace {

QImage imageOf(const QVariant &resource)
{
    // A resource may be stored as an image, a pixmap or encoded bytes. Any other type gives a null
    // image, which drawObject then skips.
    switch (resource.typeId()) {
        case QMetaType::QImage: return resource.value<QImage>();
        case QMetaType::QPixmap: return resource.value<QPixmap>().toImage();
        case QMetaType::QByteArray: return QImage::fromData(resource.toByteArray());
        default: return {};
    }
}

// Images of the report: sized from the tag's width and height, so laying out never
// draws a picture; a diagram is painted only when its page is painted.
class ReportImageHandler final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *document, int, const QTextFormat &format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        QSizeF size(image.width(), image.height());
        if (!image.hasProperty(QTextFormat::ImageWidth) || !image.hasProperty(QTextFormat::ImageHeight)) {
            const QSizeF natural = naturalSize(document, image.name());
            // When a side is missing and there is no natural size to derive it from, the object
            // takes no space.
            if (natural.isEmpty())
                return {};
            if (!image.hasProperty(QTextFormat::ImageWidth) && !image.hasProperty(QTextFormat::ImageHeight))
                size = natural;
            else if (!image.hasProperty(QTextFormat::ImageWidth))
                size.setWidth(natural.width() * size.height() / natural.height());
            else
                size.setHeight(natural.height() * size.width() / natural.width());
        }
        if (const QPaintDevice *device = document->documentLayout()->paintDevice())
            size *= device->logicalDpiY() / 96.0;
        return size;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                    const QTextFormat &format) override
    {
        const QString name = format.toImageFormat().name();
        // Diagram names go to the report first. A true result ends drawing even when nothing was
        // painted, so a diagram never falls back to a resource lookup.
        if (auto *report = qobject_cast<ReportDocument *>(document);
            report && report->paintPicture(*painter, rect, name))
            return;
        const QImage image = imageOf(document->resource(QTextDocument::ImageResource, QUrl(name)));
        if (!image.isNull())
            painter->drawImage(rect, image);
    }

private:
    static QSizeF naturalSize(QTextDocument *document, const QString &name)
    {
        if (reportPictureNumber(name))
            return ReportDocument::pictureSize();
        return imageOf(document->resource(QTextDocument::ImageResource, QUrl(name))).size();
    }
};

}  // namespace

ReportDocument::ReportDocument(const QString &html, ReportPictureRows pictureRows, ReportPictureFunction picture,
                               bool realLengthVectors, QObject *parent)
    : QTextDocument(parent), pictureRows_(std::move(pictureRows)), picture_(std::move(picture)),
      realLengthVectors_(realLengthVectors)
{
    // The handler is registered before setHtml so the first layout already sizes images through
    // it; the document, as its parent, deletes it.
    documentLayout()->registerHandler(QTextFormat::ImageObject, new ReportImageHandler(this));
    setHtml(html);
}

bool ReportDocument::paintPicture(QPainter &painter, const QRectF &box, const QString &name)
{
    const std::optional<int> number = reportPictureNumber(name);
    if (!number)
        return false;
    if (!picture_ || !pictureRows_ || *number >= int(pictureRows_->size()))
        return true;  // the row keeps an empty place in the page
    // Counted on every call to the picture function, even one that throws.
    ++picturesDrawn_;
    const QSize size = pictureSize();
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.translate(box.topLeft());
    // Maps the 600 x 620 picture box onto the laid-out rect. For example, a 2875 x 2971 box scales
    // by about 4.79 on both axes.
    painter.scale(box.width() / size.width(), box.height() / size.height());
    try {
        picture_(painter, (*pictureRows_)[*number], realLengthVectors_, size);
    } catch (...) {
        // a row that cannot be drawn keeps an empty picture; the report goes on
    }
    // Restored after the catch, so a throwing row never leaves its transform or clip on the page
    // painter.
    painter.restore();
    return true;
}

// ---------------------------------------------------------------- pages

ReportPages::ReportPages(const QString &html, std::vector<QVariantMap> pictureRows, ReportPictureFunction picture,
                         bool realLengthVectors)
    : html_(splitAtPageBreaks(html))
{
    // All pieces share one copy of the rows. Each piece starts empty and gets its HTML at its
    // first layout.
    const auto rows = std::make_shared<const std::vector<QVariantMap>>(std::move(pictureRows));
    for (qsizetype i = 0; i < html_.size(); ++i)
        pieces_.push_back(std::make_unique<ReportDocument>(QString(), rows, picture, realLengthVectors));
}

ReportPages::~ReportPages() = default;

int ReportPages::layout(QPrinter &printer)
{
    const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
    // 0.35 inch in printer pixels, for example 420 at 1200 dpi, taken off the bottom of every
    // page.
    footer_ = printer.resolution() * 0.35;  // a line for the page number
    const LaidOut wanted{&printer, printer.resolution(), QSizeF(paper.width(), paper.height() - footer_)};
    // With the same printer object, resolution and page size as last time, the earlier layout and
    // page count are reused.
    if (wanted == laidOut_)
        return pages_;
    laidOut_ = wanted;
    firstPage_.clear();
    pages_ = 0;
    for (size_t i = 0; i < pieces_.size(); ++i) {
        ReportDocument &piece = *pieces_[i];
        piece.documentLayout()->setPaintDevice(&printer);
        piece.setPageSize(wanted.page);
        // Read only now, on the printer's measures: what Qt lays out while it reads
        // is then not laid out again.
        if (!html_[qsizetype(i)].isNull()) {
            piece.setHtml(html_[qsizetype(i)]);
            html_[qsizetype(i)] = QString();
        }
        // firstPage_ holds running totals: pieces of 3 and 2 pages give {0, 3} and 5 pages in all.
        firstPage_.push_back(pages_);
        pages_ += piece.pageCount();
    }
    return pages_;
}

void ReportPages::paintPage(QPainter &painter, int page)
{
    if (page < 0 || page >= pages_)
        return;
    const auto next = std::upper_bound(firstPage_.begin(), firstPage_.end(), page);
    // upper_bound finds the first piece that starts after `page`, and the piece before it holds
    // the page. Example: with firstPage_ {0, 3}, page 4 gives end, so piece 1 and its local page 4
    // - 3 = 1.
    const size_t piece = size_t(next - firstPage_.begin()) - 1;
    ReportDocument &document = *pieces_[piece];
    const QSizeF size = laidOut_.page;
    const QRectF view(QPointF(0, (page - firstPage_[piece]) * size.height()), size);

    painter.save();
    // A piece is one tall strip of pages. Shifting up by the view's top, then clipping to the view
    // in document coordinates, shows only this page.
    painter.translate(0, -view.top());
    painter.setClipRect(view, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();

    painter.save();
    QFont numberFont = document.defaultFont();
    numberFont.setPointSizeF(8);
    painter.setFont(numberFont);
    painter.setPen(Qt::black);
    // The number is drawn in the footer strip below the page area.
    painter.drawText(QRectF(0, size.height(), size.width(), footer_), Qt::AlignRight | Qt::AlignBottom,
                     QString::number(page + 1));
    painter.restore();
}

PageSource ReportPages::source()
{
    // Both lambdas capture this, so the ReportPages must outlive the PageSource it returns.
    return {[this](QPrinter &printer) { return layout(printer); },
            [this](QPainter &painter, int page) { paintPage(painter, page); }};
}

int ReportPages::picturesDrawn() const
{
    int drawn = 0;
    for (const auto &piece : pieces_)
        drawn += piece->picturesDrawn();
    return drawn;
}

#include "ReportDocument.moc"
