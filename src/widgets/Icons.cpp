/*
 * Draws each ToolIcon with plain QPainter calls on a 24 by 24 unit grid. render scales the painter
 * to the requested pixel size on a transparent pixmap and paints at 35% opacity for the disabled
 * state. toolIcon packs normal and disabled pixmaps at four sizes into one QIcon, so Qt picks the
 * nearest size for each use. programIcon instead loads bundled PNG resources at six sizes once and
 * returns the same icon on every call.
 */
#include "widgets/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Shared colours: outlines, and the blue, green and red fills and strokes used by several
// pictures.
const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 180);
const QColor kGreen(30, 140, 60);
const QColor kRed(190, 30, 30);

// A page outline filled with text lines every 3 units, starting 4 below the top, stopping before 2
// above the bottom and inset 3 at each side. For the Preview sheet (3,2,13,18) the lines fall at y
// 6, 9, 12 and 15, since 18 is not below 18.
void drawSheet(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// A table outline with a coloured header 4 units tall, inset 0.6 so it stays inside the 1.2 pen.
// Row lines run every 4 units from 8 below the top, and a centre divider runs from below the
// header.
void drawGrid(QPainter &p, const QRectF &r, const QColor &head)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.left() + 0.6, r.top() + 0.6, r.width() - 1.2, 4), head);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    for (double y = r.top() + 8; y < r.bottom(); y += 4)
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    p.drawLine(QPointF(r.center().x(), r.top() + 4), QPointF(r.center().x(), r.bottom()));
}

// u is the unit vector along the shaft and n its perpendicular. The head's tip lies 2 beyond to,
// and its base 5 back with a half-width of 4. For (7,15) to (15,11), d is (8,-4) and len is about
// 8.94.
void drawArrow(QPainter &p, QPointF from, QPointF to, const QColor &color)
{
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF{to + u * 2, to - u * 5 + n * 4, to - u * 5 - n * 4});
}

// The triangle spans x to x+8 and y 6 to 18, with its point at y 12 on the left or right edge.
void drawTriangle(QPainter &p, double x, bool pointsLeft, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (pointsLeft)
        p.drawPolygon(QPolygonF{{x, 12}, {x + 8, 6}, {x + 8, 18}});
    else
        p.drawPolygon(QPolygonF{{x + 8, 12}, {x, 6}, {x, 18}});
}

// Coordinates assume the 24-unit space that render sets up; every case paints within 0 to 24.
void paint(QPainter &p, ToolIcon kind)
{
    switch (kind) {
        case ToolIcon::SaveAs:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(7, 3.5, 10, 7));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(7, 14, 10, 7));
            break;
        case ToolIcon::Preview:
            drawSheet(p, QRectF(3, 2, 13, 18));
            // A magnifier over the sheet: a translucent lens with a handle, drawn in the same
            // thick pen.
            p.setPen(QPen(kInk, 2));
            p.setBrush(QColor(200, 225, 255, 200));
            p.drawEllipse(QRectF(10, 10, 8, 8));
            p.drawLine(QPointF(17, 17), QPointF(21.5, 21.5));
            break;
        case ToolIcon::Print:
            drawSheet(p, QRectF(7, 2, 10, 8));
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(170, 170, 175));
            p.drawRoundedRect(QRectF(2.5, 9, 19, 8), 1.5, 1.5);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6, 14, 12, 7));
            p.setBrush(kGreen);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(17, 10.5, 2.5, 2.5));
            break;
        case ToolIcon::Query:
            drawGrid(p, QRectF(2, 3, 14, 15), QColor(230, 190, 90));
            p.setPen(QPen(kInk, 2.2));
            p.setBrush(QColor(255, 255, 255, 210));
            p.drawEllipse(QRectF(11, 10, 8, 8));
            p.drawLine(QPointF(18, 17), QPointF(22, 21.5));
            break;
        case ToolIcon::Clear:
            drawGrid(p, QRectF(2, 3, 16, 16), QColor(200, 200, 200));
            p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(12, 12), QPointF(21, 21));
            p.drawLine(QPointF(21, 12), QPointF(12, 21));
            break;
        case ToolIcon::CopyToArchive:
            drawGrid(p, QRectF(2, 2, 11, 11), QColor(150, 190, 240));
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(215, 180, 120));
            p.drawRect(QRectF(12, 13, 10, 9));
            p.drawLine(QPointF(12, 16), QPointF(22, 16));
            drawArrow(p, QPointF(7, 15), QPointF(15, 11), kGreen);
            break;
        case ToolIcon::Chart:
            p.setPen(QPen(kInk, 1.2));
            p.drawLine(QPointF(3, 21), QPointF(21, 21));
            p.drawLine(QPointF(3, 21), QPointF(3, 3));
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawRect(QRectF(5, 13, 3.5, 8));
            p.setBrush(kGreen);
            p.drawRect(QRectF(10, 7, 3.5, 14));
            p.setBrush(QColor(220, 140, 30));
            p.drawRect(QRectF(15, 10, 3.5, 11));
            break;
        case ToolIcon::OpenTable:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(240, 200, 90));
            p.drawPath([] {
                QPainterPath path;
                path.moveTo(2, 20);
                path.lineTo(2, 5);
                path.lineTo(8, 5);
                path.lineTo(10, 7);
                path.lineTo(19, 7);
                path.lineTo(19, 20);
                path.closeSubpath();
                return path;
            }());
            drawGrid(p, QRectF(9, 11, 13, 10), QColor(150, 190, 240));
            break;
        case ToolIcon::SaveTable:
            drawGrid(p, QRectF(2, 2, 13, 12), QColor(150, 190, 240));
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(11, 11, 11, 11), 1.5, 1.5);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(13.5, 11.5, 6, 4));
            break;
        case ToolIcon::FieldLayout:
            p.setPen(QPen(kInk, 1.2));
            for (int i = 0; i < 4; ++i) {
                p.setBrush(i % 2 ? QColor(190, 215, 245) : QColor(245, 225, 170));
                p.drawRect(QRectF(2 + i * 5, 6, 5, 12));
            }
            p.setPen(QPen(kBlue, 2));
            p.drawLine(QPointF(2, 3), QPointF(22, 3));
            break;
        case ToolIcon::First:
            // A bar from x 5 to 7.5 stands before a left triangle starting at 8.5; Last mirrors it
            // on the right.
            p.fillRect(QRectF(5, 6, 2.5, 12), kInk);
            drawTriangle(p, 8.5, true, kInk);
            break;
        case ToolIcon::Prior: drawTriangle(p, 7, true, kInk); break;
        case ToolIcon::Next: drawTriangle(p, 9, false, kInk); break;
        case ToolIcon::Last:
            drawTriangle(p, 7.5, false, kInk);
            p.fillRect(QRectF(16.5, 6, 2.5, 12), kInk);
            break;
        case ToolIcon::Delete: p.fillRect(QRectF(5, 10.5, 14, 3), kRed); break;
        case ToolIcon::Insert:
            p.fillRect(QRectF(5, 10.5, 14, 3), kGreen);
            p.fillRect(QRectF(10.5, 5, 3, 14), kGreen);
            break;
        case ToolIcon::Post:
            p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF{{5, 12.5}, {10, 17.5}, {19, 6.5}});
            break;
        case ToolIcon::Cancel:
            p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, 6), QPointF(18, 18));
            p.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
    }
}

QPixmap render(ToolIcon kind, int size, bool disabled)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The factor maps the 24-unit grid onto the pixmap: size 48 gives 2, so a unit is two pixels;
    // size 16 gives about 0.67.
    p.scale(size / 24.0, size / 24.0);
    // Opacity applies to everything painted afterwards, dimming the whole picture for the disabled
    // mode.
    if (disabled)
        p.setOpacity(0.35);
    paint(p, kind);
    return pixmap;
}

}  // namespace

QIcon toolIcon(ToolIcon kind)
{
    QIcon icon;
    // Each size gets both modes, so a disabled button uses the drawn dim version rather than one
    // Qt derives.
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(render(kind, size, false), QIcon::Normal);
        icon.addPixmap(render(kind, size, true), QIcon::Disabled);
    }
    return icon;
}

QIcon programIcon()
{
    // A function-local static, so the files are registered once, on the first call, with the
    // initialisation thread-safe under C++11.
    static const QIcon icon = [] {
        QIcon made;
        for (int size : {16, 32, 48, 64, 128, 256})
            made.addFile(QStringLiteral(":/icons/rt519-%1.png").arg(size), QSize(size, size));
        return made;
    }();
    return icon;
}
