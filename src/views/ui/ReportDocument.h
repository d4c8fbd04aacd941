#pragma once
// A rendered report as pages: the HTML cut where it starts a new page anyway, each
// piece a text document of its own, its diagrams painted straight onto the page when
// the page is painted (never stored, never kept as images), and every page numbered.
//
//   ReportPages pages(html, content.pictureRows, paintDiagramPicture, realLength);
//   PrintPreview preview(printer, pages.source(), parent);   // paints only the page in view
//   printDocument(printer, pages.source(), parent);          // paper and PDF alike
#include "widgets/PrintPreview.h"

#include <QSize>
#include <QStringList>
#include <QTextDocument>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

// Paints the vector diagram of one result row (keys: result column names) in a box of
// `size` at (0,0). May throw, or paint nothing, when the row cannot be drawn.
using ReportPictureFunction =
    std::function<void(QPainter &painter, const QVariantMap &row, bool realLengthVectors, const QSize &size)>;

using ReportPictureRows = std::shared_ptr<const std::vector<QVariantMap>>;

// One text document of a report; <img src="diagram:n"> paints picture row n.
class ReportDocument : public QTextDocument {
    Q_OBJECT
public:
    // The box a picture is painted in, scaled to the size its tag gives.
    static QSize pictureSize() { return {600, 620}; }

    ReportDocument(const QString &html, ReportPictureRows pictureRows, ReportPictureFunction picture,
                   bool realLengthVectors, QObject *parent = nullptr);

    // False when `name` names no picture of this report.
    bool paintPicture(QPainter &painter, const QRectF &box, const QString &name);
    int picturesDrawn() const { return picturesDrawn_; }

private:
    ReportPictureRows pictureRows_;
    ReportPictureFunction picture_;
    bool realLengthVectors_;
    int picturesDrawn_ = 0;
};

class ReportPages {
public:
    ReportPages(const QString &html, std::vector<QVariantMap> pictureRows, ReportPictureFunction picture,
                bool realLengthVectors);
    ~ReportPages();

    // Lays every piece out on the printer's pages (again only when the printer or its
    // page changed); the number of pages.
    int layout(QPrinter &printer);
    // Page `page` (from 0) of the last layout, its number at the bottom right; the
    // painter works in printer pixels from the top left of the printable area.
    void paintPage(QPainter &painter, int page);
    PageSource source();

    int pageCount() const { return pages_; }
    int pieceCount() const { return int(pieces_.size()); }
    int picturesDrawn() const;

private:
    struct LaidOut {
        const QPrinter *printer = nullptr;
        int resolution = 0;
        QSizeF page;
        bool operator==(const LaidOut &) const = default;
    };

    QStringList html_;  // of each piece until it is first laid out
    std::vector<std::unique_ptr<ReportDocument>> pieces_;
    std::vector<int> firstPage_;  // of each piece
    int pages_ = 0;
    qreal footer_ = 0;
    LaidOut laidOut_;
};
