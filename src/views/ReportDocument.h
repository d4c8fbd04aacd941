#pragma once
// A rendered report as a text document, its diagram pictures drawn when a page needs
// them (never stored), and its pages painted with their numbers.
//
//   ReportDocument doc(html, content.pictureRows, diagramPicture, realLength);
//   QPrinter printer(QPrinter::HighResolution);
//   paintReport(doc, printer);          // preview, print and PDF paint the same way
#include <QImage>
#include <QSize>
#include <QTextDocument>
#include <QVariant>
#include <functional>
#include <vector>

class QPrinter;

// Draws the vector diagram of one result row (keys: result column names); a null
// image when the row cannot be drawn.
using ReportPictureFunction = std::function<QImage(const QVariantMap &row, bool realLengthVectors, const QSize &size)>;

class ReportDocument : public QTextDocument {
    Q_OBJECT
public:
    static QSize pictureSize() { return {600, 620}; }

    ReportDocument(const QString &html, std::vector<QVariantMap> pictureRows, ReportPictureFunction picture,
                   bool realLengthVectors, QObject *parent = nullptr);

    int picturesDrawn() const { return picturesDrawn_; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    std::vector<QVariantMap> pictureRows_;
    ReportPictureFunction picture_;
    bool realLengthVectors_;
    int picturesDrawn_ = 0;
};

// Lays the document out on the printer's pages and paints every page (or the printer's
// chosen range) with its number at the bottom right. `progress` (page, pages) may stop
// the painting by returning false. False when the printer could not be started.
bool paintReport(QTextDocument &document, QPrinter &printer,
                 const std::function<bool(int page, int pages)> &progress = {});
