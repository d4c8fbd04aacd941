/*
 * Shows one result row as a vector picture beside two colour tables of its numbers. showRow parses
 * the row into row_, fills both tables from it and asks the picture area to repaint; clearDiagram
 * empties row_ and the tables the same way. The area never stores a picture: each paint asks the
 * window for scene(), built from row_, the real-length option and the area's current size.
 * picture() paints that same scene into an image, so a saved picture matches the screen.
 */
#include "views/ui/UDiagram.h"

#include "lang/LangFile.h"
#include "views/ui/DiagramPicture.h"
#include "views/ui/LumColorStringGrid.h"
#include "widgets/Icons.h"
#include "widgets/PlainText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The picture area: paints the diagram of the window's row at whatever size it has,
// so a resize never shows a stretched or cut picture.
class DiagramArea : public QWidget {
public:
    explicit DiagramArea(TFDiagram *owner) : QWidget(owner), owner_(owner)
    {
        setObjectName(QStringLiteral("Image1"));
        setMinimumSize(200, 200);
    }

protected:
    // The scene is rebuilt on every paint, so a resize or a changed option needs only an update,
    // not a new call to showRow.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintDiagramScene(painter, owner_->scene());
    }

private:
    TFDiagram *owner_;
};

namespace {

// The row count given here is provisional, because fillTable resets the grid size to the rows it
// receives. Column widths and row height stay as set.
LumColorStringGrid *makeTable(const QString &name, int rows, QWidget *parent)
{
    auto *grid = new LumColorStringGrid(4, rows, parent);
    grid->setObjectName(name);
    QFont f = grid->font();
    f.setPointSize(12);
    f.setBold(true);
    grid->setFont(f);
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, 80);
    grid->verticalHeader()->setDefaultSectionSize(32);
    return grid;
}

// A light tint of a drawing colour, so a column can be matched with its arrow.
QColor tint(DiagramColor c)
{
    // The alpha byte is forced to opaque, so only the low 24 bits of the drawing colour count.
    const QColor base = QColor::fromRgb(QRgb(0xFF000000u | c));
    // Each channel moves three quarters of the way to white. For example, pure red (255, 0, 0)
    // becomes (255, 191, 191), since (0 + 765) / 4 truncates to 191.
    return QColor((base.red() + 3 * 255) / 4, (base.green() + 3 * 255) / 4, (base.blue() + 3 * 255) / 4);
}

void fillTable(LumColorStringGrid *grid, const QList<QStringList> &rows, const QList<DiagramColor> &titleColors)
{
    grid->setGridSize(4, int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c) {
            // value() gives an empty string for a row shorter than four cells, so short rows leave
            // blank cells.
            grid->setCellText(c, r, rows.at(r).value(c));
            // Row 0 and column 0 keep their own colour. Data column c takes the tint of title
            // colour c - 1, or white when there are fewer title colours than columns.
            if (r > 0 && c > 0)
                grid->CellProps(c, r).Color =
                    c - 1 < titleColors.size() ? tint(titleColors.at(c - 1)) : QColor(Qt::white);
        }
    grid->viewport()->update();
}

}  // namespace

void TFDiagram::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Under any other language the texts set in the constructor stay as they are.
    if (!englishChosen())
        return;  // the Russian texts come with the window
    LangSection sec(QStringLiteral("FDiagram"));
    setWindowTitle(sec.text(QStringLiteral("Form_Caption")));
    prior_->setToolTip(plainToolTip(sec.text(QStringLiteral("Prew"))));
    next_->setToolTip(plainToolTip(sec.text(QStringLiteral("Next"))));
    close_->setText(sec.text(QStringLiteral("Close")));
}

TFDiagram::TFDiagram(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FDiagram"));
    setWindowTitle(QStringLiteral("Векторная диаграмма"));
    area_ = new DiagramArea(this);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedWidth(350);
    vs_ = makeTable(QStringLiteral("VS"), 4, panel);
    vs_->setFixedHeight(169);
    vs2_ = makeTable(QStringLiteral("VS2"), 2, panel);

    auto *bar = new QWidget(panel);
    bar->setFixedHeight(53);
    prior_ = new QToolButton(bar);
    prior_->setToolTip(QStringLiteral("Предыдущая запись"));
    prior_->setIcon(toolIcon(ToolIcon::Prior));
    prior_->setIconSize(QSize(24, 24));
    next_ = new QToolButton(bar);
    next_->setToolTip(QStringLiteral("Следующая запись"));
    next_->setIcon(toolIcon(ToolIcon::Next));
    next_->setIconSize(QSize(24, 24));
    close_ = new QPushButton(QStringLiteral("Закрыть"), bar);
    connect(prior_, &QToolButton::clicked, this, &TFDiagram::priorRequested);
    connect(next_, &QToolButton::clicked, this, &TFDiagram::nextRequested);
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->addWidget(prior_);
    barLayout->addWidget(next_);
    barLayout->addStretch(1);
    barLayout->addWidget(close_);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(vs_);
    panelLayout->addWidget(vs2_, 1);
    panelLayout->addWidget(bar);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(area_, 1);
    layout->addWidget(panel);
    // The tables get their empty layout and row_ starts empty before the first showing.
    clearDiagram();
}

bool TFDiagram::showRow(const QVariantMap &map)
{
    // fromMap gives no value for a row without a diagram. In that case the window is cleared and
    // the caller learns that nothing was drawn.
    row_ = DiagramRow::fromMap(map);
    if (!row_) {
        clearDiagram();
        return false;
    }
    fillTables(diagramTables(*row_));
    area_->update();
    return true;
}

void TFDiagram::clearDiagram()
{
    row_.reset();
    fillTables(emptyDiagramTables());
    area_->update();
}

void TFDiagram::redraw()
{
    area_->update();
}

void TFDiagram::fillTables(const DiagramTables &tables)
{
    fillTable(vs_, tables.upper, tables.upperTitleColors);
    fillTable(vs2_, tables.lower, tables.lowerTitleColors);
}

DiagramScene TFDiagram::scene() const
{
    if (!row_) {
        DiagramScene blank;
        blank.size = area_->size();
        return blank;
    }
    // realLengthVectors() is read here on each call, which is why redraw() needs nothing more than
    // an update.
    return diagramScene(*row_, realLengthVectors(), area_->size());
}

QImage TFDiagram::picture() const
{
    // The image uses the area's current size and the same painting function as the screen.
    QImage image(area_->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    paintDiagramScene(painter, scene());
    return image;
}
