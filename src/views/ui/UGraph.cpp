#include "views/ui/UGraph.h"

#include "common/AppSettings.h"
#include "common/Prompts.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "widgets/Icons.h"
#include "widgets/PlainText.h"
#include "workspace/SavePath.h"

#include <QAreaSeries>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {

struct QuantityInfo {
    const char *series;  // the area series' name; the line series adds "Line"
    const char *title;
    QRgb defaultColor;
};

const QuantityInfo kQuantities[kProfileQuantities] = {
    {"SeriesActiveOut", "Активная отпущенная", qRgb(255, 0, 0)},
    {"SeriesActiveIn", "Активная принятая", qRgb(0, 128, 0)},
    {"SeriesReactiveOut", "Реактивная отпущенная", qRgb(255, 255, 0)},
    {"SeriesReactiveIn", "Реактивная принятая", qRgb(0, 0, 255)},
};

QString colorKey(int q)
{
    return QStringLiteral("FGraph.Color%1.<P>.Color").arg(q + 1);
}

ProfileQuantity quantity(int q)
{
    return ProfileQuantity(q);
}

void paintSwatch(QPushButton *swatch, const QColor &color)
{
    swatch->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid #606060; }").arg(color.name()));
}

// A thin date label with a pointer line, drawn over the plot at a day mark.
void drawDayMark(QPainter &p, double x, const QRectF &plot, const QString &text, bool withLabel)
{
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    if (!withLabel)
        return;
    const QFontMetrics fm = p.fontMetrics();
    const QRectF box(x - fm.horizontalAdvance(text) / 2.0 - 3, plot.top() + 4, fm.horizontalAdvance(text) + 6,
                     fm.height() + 2);
    p.fillRect(box, QColor(255, 255, 225));
    p.drawRect(box);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// The chart view: time labels under the visible slices, day marks over the plot, and
// the value under the pointer.
class ProfileChartView : public QChartView {
public:
    ProfileChartView(QChart *chart, TFGraph *owner) : QChartView(chart), owner_(owner)
    {
        setRenderHint(QPainter::Antialiasing, false);
        setMouseTracking(true);
    }

    // What the view draws over the chart's scene, in the chart's coordinates; labels
    // that would pass `right` are left out.
    void paintOver(QPainter &painter, double right) const
    {
        if (!owner_->data_ || owner_->window_.width <= 0)
            return;
        painter.save();
        // 8 points as this view shows them, whatever the resolution painted on: a
        // printer's painter works in the view's pixels scaled onto the paper.
        QFont f = font();
        f.setPointSizeF(8.0 * logicalDpiY() / painter.device()->logicalDpiY());
        painter.setFont(f);
        const QRectF plot = chart()->plotArea();
        drawBars(painter, plot);
        drawTimeLabels(painter, plot, right);
        drawDayMarks(painter, plot);
        painter.restore();
    }

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override
    {
        QChartView::drawForeground(painter, rect);
        paintOver(*painter, viewport()->width());
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        QChartView::mouseMoveEvent(event);
        const QString text = owner_->readOutAt(event->position());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), text, this);
    }

private:
    double xOf(double slice) const { return chart()->mapToPosition(QPointF(slice, owner_->axisY_->min())).x(); }

    // The chart's value point on the view.
    QPointF pixelOf(const QPointF &value, const QRectF &plot) const
    {
        const QValueAxis *x = owner_->axisX_, *y = owner_->axisY_;
        return {plot.left() + (value.x() - x->min()) / (x->max() - x->min()) * plot.width(),
                plot.bottom() - (value.y() - y->min()) / (y->max() - y->min()) * plot.height()};
    }

    // The bars of the quantity chosen on the bars page: a rectangle down to zero for
    // every flat step of its points. Painted here rather than by QAreaSeries, whose fill
    // of a jagged outline takes seconds for a day of minutes; the area series keeps the
    // legend entry and the colour.
    void drawBars(QPainter &p, const QRectF &plot) const
    {
        const ProfileChartData &data = *owner_->data_;
        const ChartWindow &w = owner_->window_;
        for (int q = 0; q < kProfileQuantities; ++q) {
            if (!owner_->areas_[q]->isVisible())
                continue;
            const QList<QPointF> points =
                data.drawingPoints(ProfileQuantity(q), w.position, w.end(), int(plot.width()));
            const QColor color = owner_->colors_[q];
            for (qsizetype i = 0; i + 1 < points.size(); ++i) {
                const QPointF &a = points.at(i), &b = points.at(i + 1);
                if (a.y() != b.y() || b.x() <= a.x())
                    continue;
                p.fillRect(QRectF(pixelOf(a, plot), pixelOf(QPointF(b.x(), 0), plot)).normalized(), color);
            }
        }
    }

    void drawTimeLabels(QPainter &p, const QRectF &plot, double right) const
    {
        const ProfileChartData &data = *owner_->data_;
        const QFontMetrics fm = p.fontMetrics();
        const int labelWidth = fm.horizontalAdvance(QStringLiteral("00:00:00"));
        p.setPen(Qt::black);
        for (int k : axisLabelSlices(owner_->window_, plot.width(), labelWidth + 10)) {
            const double x = xOf(k);
            if (x + labelWidth / 2.0 > right)
                break;  // a label the view would cut
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 5));
            p.drawText(QRectF(x - labelWidth, plot.bottom() + 6, 2 * labelWidth, fm.height()),
                       Qt::AlignHCenter | Qt::AlignTop, data.label(k));
        }
    }

    void drawDayMarks(QPainter &p, const QRectF &plot) const
    {
        const std::vector<DayMark> &marks = owner_->data_->dayMarks();
        const ChartWindow &w = owner_->window_;
        const QFontMetrics fm = p.fontMetrics();
        const double labelWidth = fm.horizontalAdvance(QStringLiteral("00:00:0000")) + 12;
        auto it = std::lower_bound(marks.begin(), marks.end(), w.position,
                                   [](const DayMark &m, int slice) { return m.slice < slice; });
        double lastLine = -1e9, lastLabel = -1e9;
        for (; it != marks.end() && it->slice <= w.end(); ++it) {
            const double x = xOf(it->slice);
            if (x - lastLine < 4)
                continue;  // marks closer than that would blacken the plot
            const bool label = x - lastLabel >= labelWidth;
            drawDayMark(p, x, plot, it->label, label);
            lastLine = x;
            if (label)
                lastLabel = x;
        }
    }

    TFGraph *owner_;
};

TFGraph::TFGraph(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FGraph"));
    setWindowTitle(QStringLiteral("Профиль"));

    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundBrush(Qt::white);
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setMargins(QMargins(12, 8, 12, 26));  // room for the time labels below
    chart_->legend()->setAlignment(Qt::AlignTop);
    chart_->legend()->setReverseMarkers(true);
    chart_->legend()->setVisible(false);
    axisX_ = new QValueAxis(chart_);
    axisX_->setLabelsVisible(false);  // the time labels are drawn by the view
    axisX_->setGridLineVisible(false);
    axisX_->setMinorTickCount(0);
    axisX_->setTickCount(2);
    axisY_ = new QValueAxis(chart_);
    axisY_->setLabelFormat(QStringLiteral("%g"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);

    for (int q = 0; q < kProfileQuantities; ++q) {
        colors_[q] = QColor(kQuantities[q].defaultColor);
        areaEdges_[q] = new QLineSeries(chart_);
        areas_[q] = new QAreaSeries(areaEdges_[q]);
        areas_[q]->setObjectName(QLatin1String(kQuantities[q].series));
        areas_[q]->setName(QString::fromUtf8(kQuantities[q].title));
        lines_[q] = new QLineSeries;
        lines_[q]->setObjectName(QLatin1String(kQuantities[q].series) + QStringLiteral("Line"));
        lines_[q]->setName(QString::fromUtf8(kQuantities[q].title));
    }
    // Chart order: the four areas, then the four lines (the day marks are drawn over them).
    for (QAreaSeries *a : areas_)
        chart_->addSeries(a);
    for (QLineSeries *l : lines_)
        chart_->addSeries(l);
    for (QAbstractSeries *s : chart_->series()) {
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
        s->setVisible(false);
    }
    view_ = new ProfileChartView(chart_, this);
    connect(chart_, &QChart::plotAreaChanged, this, &TFGraph::applyWindow);

    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName(QStringLiteral("ScrollBar1"));
    scrollBar_->setRange(0, 0);
    connect(scrollBar_, &QScrollBar::valueChanged, this, &TFGraph::onScrolled);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildControls());
    layout->addWidget(view_, 1);
    layout->addWidget(scrollBar_);

    restoreColors();
    applyColors();
}

TFGraph::~TFGraph()
{
    saveColors();
}

QWidget *TFGraph::buildToolBar()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    int placed = 0;
    const auto button = [&](const QString &hint, ToolIcon icon, void (TFGraph::*slot)()) {
        auto *b = new QToolButton(bar);
        toolButtons_[placed++] = b;
        b->setToolTip(hint);
        b->setIcon(toolIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        layout->addWidget(b);
    };
    button(QStringLiteral("Печать"), ToolIcon::Print, &TFGraph::print);
    button(QStringLiteral("Предварительный просмотр"), ToolIcon::Preview, &TFGraph::preview);
    button(QStringLiteral("Сохранить"), ToolIcon::SaveAs, &TFGraph::saveAs);
    return bar;
}

QWidget *TFGraph::quantityRow(QAbstractButton *button, ProfileQuantity q, int page)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *swatch = new QPushButton(row);
    swatch->setFixedSize(18, 14);
    swatch->setObjectName(QStringLiteral("PColor%1_%2").arg(page).arg(int(q) + 1));
    connect(swatch, &QPushButton::clicked, this, [this, q] { chooseColor(q); });
    swatches_[page][int(q)] = swatch;
    layout->addWidget(swatch);
    layout->addWidget(button, 1);
    return row;
}

QWidget *TFGraph::buildControls()
{
    auto *controls = new QWidget(this);
    auto *layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *style = styleGroup_ = new QGroupBox(QStringLiteral("Вид графика"), controls);
    style->setObjectName(QStringLiteral("GroupBox1"));
    pageLine_ = new QTabWidget(style);
    pageLine_->setObjectName(QStringLiteral("PageLine"));
    auto *bars = new QWidget;
    auto *barsLayout = new QGridLayout(bars);
    auto *lines = new QWidget;
    auto *linesLayout = new QGridLayout(lines);
    auto *barChoice = new QButtonGroup(bars);  // the radios sit in rows of their own
    for (int q = 0; q < kProfileQuantities; ++q) {
        const QString title = QString::fromUtf8(kQuantities[q].title);
        radios_[q] = new QRadioButton(title);
        radios_[q]->setObjectName(QStringLiteral("RadioButton%1").arg(q + 1));
        barChoice->addButton(radios_[q]);
        connect(radios_[q], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyStyle();
        });
        checks_[q] = new QCheckBox(title);
        checks_[q]->setObjectName(QStringLiteral("CheckBox%1").arg(q + 1));
        connect(checks_[q], &QCheckBox::toggled, this, &TFGraph::applyStyle);
        // Two columns of two, so the group stays low above the chart.
        barsLayout->addWidget(quantityRow(radios_[q], quantity(q), 0), q % 2, q / 2);
        linesLayout->addWidget(quantityRow(checks_[q], quantity(q), 1), q % 2, q / 2);
    }
    radios_[0]->setChecked(true);
    pageLine_->addTab(bars, QStringLiteral("Столбики"));
    pageLine_->addTab(lines, QStringLiteral("Линии"));
    // The first showing starts on the bars, where a quantity is already chosen.
    pageLine_->setCurrentIndex(0);
    connect(pageLine_, &QTabWidget::currentChanged, this, &TFGraph::applyStyle);
    auto *styleLayout = new QVBoxLayout(style);
    styleLayout->setContentsMargins(6, 2, 6, 4);
    styleLayout->addWidget(pageLine_);

    auto *params = paramsGroup_ = new QGroupBox(QStringLiteral("Параметры"), controls);
    params->setObjectName(QStringLiteral("GroupBox2"));
    legendBox_ = new QCheckBox(QStringLiteral("Легенда"), params);
    legendBox_->setObjectName(QStringLiteral("CheckBox5"));
    connect(legendBox_, &QCheckBox::toggled, this, [this](bool on) { chart_->legend()->setVisible(on); });
    widthField_ = new QSpinBox(params);
    widthField_->setObjectName(QStringLiteral("EWidthWin"));
    widthField_->setRange(1, 1);
    widthField_->setKeyboardTracking(false);  // typed digits apply on Enter, the arrows at once
    widthField_->setMinimumWidth(90);
    connect(widthField_, &QSpinBox::valueChanged, this, &TFGraph::onWidthChanged);
    auto *widthLabel = widthLabel_ = new QLabel(QStringLiteral("Ширина окна просмотра"), params);
    widthLabel->setObjectName(QStringLiteral("Label1"));
    widthLabel->setTextFormat(Qt::PlainText);
    auto *paramsLayout = new QGridLayout(params);
    paramsLayout->addWidget(legendBox_, 0, 0, 1, 2);
    paramsLayout->addWidget(widthLabel, 1, 0);
    paramsLayout->addWidget(widthField_, 1, 1);

    layout->addWidget(style, 3);
    layout->addWidget(params, 1);
    layout->addWidget(buildToolBar(), 0, Qt::AlignTop);
    layout->addStretch(1);
    return controls;
}

bool TFGraph::LoadProfileChart(const ProfileSlices &slices, const QDateTime &dayStart, int interval)
{
    std::optional<ProfileChartData> data = ProfileChartData::make(slices, dayStart, interval);
    if (!data)
        return false;
    data_ = std::move(data);
    window_ = ChartWindow::whole(data_->count());
    updatingWindow_ = true;
    widthField_->setRange(1, window_.count);
    widthField_->setValue(window_.width);
    scrollBar_->setRange(0, window_.scrollMaximum());
    scrollBar_->setValue(0);
    updatingWindow_ = false;
    applyStyle();
    return true;
}

void TFGraph::applyStyle()
{
    const bool bars = pageLine_->currentIndex() == 0;
    for (int q = 0; q < kProfileQuantities; ++q) {
        areas_[q]->setVisible(bars && radios_[q]->isChecked());
        lines_[q]->setVisible(!bars && checks_[q]->isChecked());
    }
    // The legend lists the series shown, and only those.
    for (QLegendMarker *marker : chart_->legend()->markers())
        marker->setVisible(marker->series()->isVisible());
    applyValueRange();
    applyWindow();
}

void TFGraph::applyValueRange()
{
    if (!data_)
        return;
    std::array<bool, kProfileQuantities> shown{};
    for (int q = 0; q < kProfileQuantities; ++q)
        shown[q] = areas_[q]->isVisible() || lines_[q]->isVisible();
    const auto [low, high] = data_->valueRange(shown);
    axisY_->setRange(low, high);
    axisY_->applyNiceNumbers();
}

void TFGraph::applyWindow()
{
    if (!data_)
        return;
    axisX_->setRange(window_.position, window_.end());
    // Only the window's points, at most a few per pixel, go to the lines shown, so a
    // step costs the window's width on screen, not the day. The bars are painted by the view.
    const int columns = std::max(100, int(chart_->plotArea().width()));
    for (int q = 0; q < kProfileQuantities; ++q)
        lines_[q]->replace(lines_[q]->isVisible()
                               ? data_->drawingPoints(quantity(q), window_.position, window_.end(), columns)
                               : QList<QPointF>());
    view_->viewport()->update();
}

void TFGraph::onWidthChanged(int width)
{
    if (updatingWindow_ || !data_)
        return;
    window_ = window_.withWidth(width);
    updatingWindow_ = true;
    scrollBar_->setRange(0, window_.scrollMaximum());
    scrollBar_->setValue(window_.position);
    updatingWindow_ = false;
    applyWindow();
}

void TFGraph::onScrolled(int position)
{
    if (updatingWindow_ || !data_)
        return;
    window_ = window_.scrolledTo(position);
    applyWindow();
}

QString TFGraph::readOutAt(const QPointF &viewPoint) const
{
    if (!data_)
        return {};
    const QPointF inChart = chart_->mapFromScene(view_->mapToScene(viewPoint.toPoint()));
    if (!chart_->plotArea().contains(inChart))
        return {};
    const int slice = data_->sliceAt(chart_->mapToValue(inChart).x());
    if (slice < window_.position || slice >= window_.end())
        return {};
    // A plain number with the regional decimal point and no grouping, as the grids show it.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    for (int q = 0; q < kProfileQuantities; ++q)
        if (areas_[q]->isVisible())
            return locale.toString(data_->value(quantity(q), slice), 'g', 15);
    return {};
}

QColor TFGraph::color(ProfileQuantity q) const
{
    return colors_[int(q)];
}

void TFGraph::chooseColor(ProfileQuantity q)
{
    const std::optional<unsigned> chosen = prompts().chooseColor(colors_[int(q)].rgba());
    if (!chosen)
        return;
    colors_[int(q)] = QColor::fromRgba(*chosen | 0xFF000000u);
    applyColors();
    saveColors();
}

void TFGraph::applyColors()
{
    for (int q = 0; q < kProfileQuantities; ++q) {
        const QColor c = colors_[q];
        areas_[q]->setColor(c);
        areas_[q]->setBorderColor(c);
        lines_[q]->setPen(QPen(c, 2));
        for (int page = 0; page < 2; ++page)
            paintSwatch(swatches_[page][q], c);
    }
}

void TFGraph::restoreColors()
{
    const auto settings = openAppSettings();
    for (int q = 0; q < kProfileQuantities; ++q) {
        const QColor c(settings->value(colorKey(q)).toString());
        if (c.isValid())
            colors_[q] = c;
    }
}

void TFGraph::saveColors() const
{
    const auto settings = openAppSettings();
    for (int q = 0; q < kProfileQuantities; ++q)
        settings->setValue(colorKey(q), colors_[q].name());
}

void TFGraph::showEvent(QShowEvent *event)
{
    if (englishChosen())
        applyLanguage();
    applyColors();
    QWidget::showEvent(event);
}

void TFGraph::applyLanguage()
{
    LangSection sec(QStringLiteral("FGraph"));
    const auto text = [&](const char *key) { return sec.text(QLatin1String(key)); };
    static const char *const quantityKeys[kProfileQuantities] = {"ActOtp", "ActPrin", "ReActOtp", "ReActPrin"};
    setWindowTitle(text("Form_Caption"));
    const char *const hintKeys[] = {"Print", "Prew", "Save"};
    for (size_t i = 0; i < toolButtons_.size(); ++i)
        toolButtons_[i]->setToolTip(plainToolTip(text(hintKeys[i])));
    styleGroup_->setTitle(text("VidGraf"));
    pageLine_->setTabText(0, text("Stolb"));
    pageLine_->setTabText(1, text("Line"));
    for (int q = 0; q < kProfileQuantities; ++q)
        radios_[q]->setText(text(quantityKeys[q]));
    paramsGroup_->setTitle(text("Param"));
    setPlainText(widthLabel_, text("Shirina"));
    legendBox_->setText(text("Legend"));
    // The file also names a data panel that this window does not have; its keys are
    // read all the same, so a template written from scratch holds every key.
    for (const char *unused : {"Data", "Interval", "DateStart", "DateEnd", "SumEn"})
        text(unused);
    for (int q = 0; q < kProfileQuantities; ++q) {
        const QString title = text(quantityKeys[q]);
        checks_[q]->setText(title);
        areas_[q]->setName(title);
        lines_[q]->setName(title);
    }
    text("OtchSutok");  // the day marks: drawn over the plot, with no legend entry
}

void TFGraph::closeEvent(QCloseEvent *event)
{
    QToolTip::hideText();
    QWidget::closeEvent(event);  // hides the window; it lives on for the next chart
}

QImage TFGraph::picture(double resolution) const
{
    QImage image(view_->size() * resolution, QImage::Format_RGB32);
    image.setDevicePixelRatio(resolution);
    image.fill(Qt::white);
    QPainter painter(&image);
    view_->render(&painter, QRectF(QPointF(0, 0), QSizeF(view_->size())), view_->rect());
    return image;
}

void TFGraph::paintChart(QPainter &painter, const QSize &size) const
{
    // The chart is laid out at the asked size for the drawing and given back its own
    // size afterwards; nothing is painted on screen in between.
    const QSizeF shown = chart_->size();
    chart_->resize(size);
    painter.save();
    chart_->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(chart_->pos(), QSizeF(size)));
    view_->paintOver(painter, size.width());  // the chart's coordinates are the painter's
    painter.restore();
    chart_->resize(shown);
}

void TFGraph::printPage(QPrinter &printer) const
{
    QPainter painter(&printer);
    if (!painter.isActive())
        return;
    // The picture frame of the chart report: 259 x 197 mm from 1 mm above the margin,
    // 979 x 745 pixels at 96 dots an inch. The chart is laid out at that size and its
    // lines and texts are scaled onto the frame, so the frame is filled and the print
    // stays sharp.
    const double dotsPerMm = printer.resolution() / 25.4;
    const QRectF frame(0, -1 * dotsPerMm, 259 * dotsPerMm, 197 * dotsPerMm);
    const QSize size(979, 745);
    painter.translate(frame.topLeft());
    painter.scale(frame.width() / size.width(), frame.height() / size.height());
    paintChart(painter, size);
}

namespace {

void setUpChartPage(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

}  // namespace

void TFGraph::print()
{
    QPrinter printer(QPrinter::HighResolution);
    setUpChartPage(printer);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printPage(printer);
}

void TFGraph::preview()
{
    QPrinter printer(QPrinter::HighResolution);
    setUpChartPage(printer);
    QPrintPreviewDialog dialog(&printer, this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printPage(*p); });
    dialog.exec();
}

void TFGraph::saveAs()
{
    FileDialogRequest request;
    request.caption = ruEn(QStringLiteral("Сохранить"), QStringLiteral("Save"));
    request.filters = {QStringLiteral("*.bmp")};
    request.defaultSuffix = QStringLiteral("bmp");
    const std::optional<FileDialogAnswer> answer = prompts().saveFile(request);
    if (!answer || answer->path.isEmpty())
        return;
    // A dialog that handed back the bare name asked (if at all) about that name, not
    // about the one written.
    const std::optional<QString> chosen = confirmDefaultSuffix(answer->path, QStringLiteral("bmp"));
    if (!chosen)
        return;
    const QString path = *chosen;
    if (!savePicture(path))
        showMessage(ruEn(QStringLiteral("Не удалось записать рисунок в файл %1").arg(path),
                         QStringLiteral("Could not write the picture to %1").arg(path)),
                    msg(Msg::ErrorCaption), PromptIcon::Error);
}

bool TFGraph::savePicture(const QString &path) const
{
    // Through a temporary file: a failed write leaves an earlier file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!picture().save(&file, "BMP")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
