/*
 * Turns one result row into a painted phasor diagram. The row map is parsed into a DiagramRow,
 * diagramScene builds the primitives for the asked size, and paintDiagramScene draws them onto any
 * QPainter. diagramPicture paints into an RGB32 image, while paintDiagramPicture paints straight
 * onto the caller's device, such as a printer. A row that cannot be parsed gives only a white box.
 */
#include "views/ui/DiagramPicture.h"

#include "views/PhasorDiagram.h"

#include <QPainter>

namespace {

QColor colorOf(DiagramColor c)
{
    // ORs in a full alpha byte, so the colour is always opaque whatever the top byte of c holds.
    return QColor::fromRgb(QRgb(0xFF000000u | c));
}

// The scene's boxes are in pixels of a 96 dpi picture: the text keeps that size on
// any device (a printer resolves points at its own resolution).
QFont fontOf(const QPainter &painter, int pointSize, bool bold)
{
    QFont f = painter.font();
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // Example: a 1200 dpi printer and pointSize 10 give 0.8 pt, about 13.3 printer pixels, the
    // same height as 10 pt on a 96 dpi screen. A zero or negative dpi falls back to 96.
    f.setPointSizeF(pointSize * 96.0 / (dpi > 0 ? dpi : 96));
    f.setBold(bold);
    return f;
}

void paintArrow(QPainter &painter, const PhasorArrow &a)
{
    painter.setPen(QPen(colorOf(a.color), a.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(a.from, a.to);
    painter.drawLine(a.to, a.wing1);
    painter.drawLine(a.to, a.wing2);
    if (!a.labelled)
        return;
    painter.setPen(Qt::black);
    painter.setFont(fontOf(painter, kPhasorLabelPointSize, true));
    painter.drawText(a.labelBox, Qt::AlignCenter | Qt::TextDontClip, a.name);
}

}  // namespace

void paintDiagramScene(QPainter &painter, const DiagramScene &scene)
{
    // The background is filled before the blank check, so a blank scene still yields a white box
    // of scene.size.
    painter.fillRect(QRect(QPoint(0, 0), scene.size), Qt::white);
    if (scene.blank)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colorOf(DiagramColors::grey), 1));
    painter.setBrush(Qt::white);
    // The drawing order sets the stacking: the circle first, then the axes, the texts and the
    // arrows on top. The brush is cleared after the circle so no later shape is filled.
    painter.drawEllipse(scene.circle);
    painter.setBrush(Qt::NoBrush);
    for (const DiagramLine &line : scene.axes) {
        painter.setPen(QPen(colorOf(line.color), line.penWidth));
        painter.drawLine(line.from, line.to);
    }
    for (const DiagramText &text : scene.texts) {
        painter.setPen(colorOf(text.color));
        painter.setFont(fontOf(painter, text.pointSize, text.bold));
        painter.drawText(text.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text.text);
    }
    for (const PhasorArrow &arrow : scene.arrows)
        paintArrow(painter, arrow);
}

void paintDiagramPicture(QPainter &painter, const QVariantMap &resultRow, bool realLengthVectors, const QSize &size)
{
    const std::optional<DiagramRow> row = DiagramRow::fromMap(resultRow);
    if (!row) {
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        return;
    }
    paintDiagramScene(painter, diagramScene(*row, realLengthVectors, size));
}

QImage diagramPicture(const QVariantMap &resultRow, bool realLengthVectors, const QSize &size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintDiagramPicture(painter, resultRow, realLengthVectors, size);
    return image;
}
