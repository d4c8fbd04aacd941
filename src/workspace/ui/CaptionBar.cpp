/*
 * Builds the caption strips shown over grids: a bold text on a filled, slightly darker background,
 * optionally followed by a bold tail label and, after a stretch, a plain right-hand label. The
 * tail and right labels are handed back through the out-parameters so callers can set their texts
 * later. withCaption stacks a caption over its body.
 */
#include "workspace/ui/CaptionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *captionText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

// A caption bar over a grid: the text at the left and an optional label at the right.
QWidget *captionBar(const QString &text, QWidget *parent, QLabel **right, QLabel **tail)
{
    auto *bar = new QWidget(parent);
    // Without auto-fill the darkened Window colour of the palette would not be painted.
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Window).darker(108));
    bar->setPalette(pal);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(captionText(text, bar));
    if (tail) {
        *tail = captionText(QString(), bar);
        layout->addWidget(*tail);
    }
    // The stretch pushes the right label to the far edge while the tail stays beside the text.
    layout->addStretch(1);
    if (right) {
        *right = new QLabel(bar);
        layout->addWidget(*right);
    }
    return bar;
}

QWidget *withCaption(QWidget *caption, QWidget *body, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption);
    // Stretch factor 1 gives the body all extra height; the caption keeps its hint.
    layout->addWidget(body, 1);
    return box;
}
