/*
 * A bold caption drawn rotated so it reads upward, one line high plus 8 wide, and as tall as the
 * text plus 8 at each end.
 */
#include "widgets/VerticalCaption.h"

#include <QPainter>

VerticalCaption::VerticalCaption(const QString &text, QWidget *parent) : QWidget(parent)
{
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setFixedWidth(fontMetrics().height() + 8);
    setText(text);
}

void VerticalCaption::setText(const QString &text)
{
    text_ = text;
    setMinimumHeight(fontMetrics().horizontalAdvance(text_) + 16);
    update();
}

void VerticalCaption::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark).darker(130));
    // Rotated -90 about this point, the text ends 8 pixels below the top.
    p.translate(width() / 2.0 + fontMetrics().ascent() / 2.0 - 1, 8 + fontMetrics().horizontalAdvance(text_));
    p.rotate(-90);
    p.drawText(0, 0, text_);
}
