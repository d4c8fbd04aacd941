/*
 * Shows one meter's stored verification history in a table, a chart and a line of figures, and
 * prints the same content onto pages. showHistory keeps a copy of the history and render rebuilds
 * every part from it: the heading and tooltips, the info line, the table's model and shown
 * columns, and the chart through renderChart. showEvent reloads the texts for the language in
 * force and calls render only when they changed. For printing, pageSource hands out layOut and
 * paintPage; layOut stores its measures in layout_, and paintPage draws from whatever layout_ the
 * last layOut left, putting the chart on page 0 through paintChart.
 */
#include "views/ui/UHistory.h"

#include "common/Prompts.h"
#include "lang/LangFile.h"
#include "lang/Messages.h"
#include "store/DisplayFormat.h"
#include "widgets/Icons.h"
#include "widgets/PlainText.h"
#include "workspace/SavePath.h"

#include <QAbstractTableModel>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The locale's decimal separator as a single character, with '.' when the locale gives an empty
// string; DisplayFormat::cell gets it for every table cell.
QChar decimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

// Fixed decimals without group separators, so 1234.5 with 3 decimals comes out as "1234.500" and
// not "1,234.500".
QString number(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// Up to 15 significant digits in 'g' form, so 0.5 reads "0.5" and 1 reads "1", without the
// trailing zeros that the fixed form would add.
QString plainNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

const QString kDateOnly = QStringLiteral("dd.mm.yyyy");

// The chart as printed: laid out this many pixels wide and scaled onto its frame.
constexpr int kPrintedChartWidth = 1100;

}  // namespace

// The table over the window's history: cells are made when shown, so a meter of a
// thousand results opens at once.
class HistoryTableModel : public QAbstractTableModel {
public:
    // The model is a child of the window, so Qt deletes it with the window; owner_ is the window
    // whose history and texts it reads on every call.
    explicit HistoryTableModel(TFHistory *owner) : QAbstractTableModel(owner), owner_(owner) {}

    // The model keeps no cells of its own: an empty reset makes the view ask again for counts,
    // cells and titles, which then come from the owner's current history.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // A flat table: any valid parent has no children, and before the first history there are no
    // rows.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !owner_->history() ? 0 : int(owner_->history()->rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // No columns before the first history: the hidden window has no titles to show.
        return parent.isValid() || !owner_->history() ? 0 : int(historyColumns().size());
    }
    // Only two roles are answered: text for every cell, and a green or red pen for the verdict
    // column according to the row's verdict; a row with no verdict keeps the default colour.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return owner_->cellText(index.row(), index.column());
        if (role == Qt::ForegroundRole
            && QLatin1String(historyColumns()[index.column()].field) == QLatin1String(kHistoryVerdictField)) {
            switch (owner_->verdictAt(index.row())) {
                case Verdict::Pass: return QColor(0, 128, 0);
                case Verdict::Fail: return QColor(200, 0, 0);
                case Verdict::None: break;
            }
        }
        return {};
    }
    // Horizontal titles come from the owner's current texts, so a language change shows after the
    // next reset; all other headers fall back to the base class.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return owner_->columnTitle(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    TFHistory *owner_;
};

// Qt::Window makes this a top-level window even when it has a parent. It starts with the Russian
// texts, and the closing render shows the caption with an empty table and chart until a history
// arrives.
TFHistory::TFHistory(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FHistory"));
    texts_ = russianTexts();
    setWindowTitle(texts_.caption);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    // The slot number ties together each button's object name, its place in toolButtons_ and its
    // tooltip in render, always in the order print, preview, PDF.
    const auto button = [&](int slot, ToolIcon icon, void (TFHistory::*command)()) {
        static const char *const names[] = {"BPrint", "BPreview", "BPdf"};
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(names[slot]));
        toolButtons_[slot] = b;
        b->setIcon(toolIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, command);
        barLayout->addWidget(b);
    };
    button(0, ToolIcon::Print, &TFHistory::print);
    button(1, ToolIcon::Preview, &TFHistory::preview);
    button(2, ToolIcon::SaveAs, &TFHistory::saveAsPdf);
    heading_ = new QLabel(bar);
    heading_->setObjectName(QStringLiteral("LHeading"));
    heading_->setTextFormat(Qt::PlainText);
    QFont headingFont = heading_->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading_->setFont(headingFont);
    barLayout->addSpacing(12);
    barLayout->addWidget(heading_, 1);

    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("LInfo"));
    info_->setTextFormat(Qt::PlainText);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("LNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setAlignment(Qt::AlignCenter);
    QFont noteFont = note_->font();
    noteFont.setBold(true);
    note_->setFont(noteFont);
    note_->hide();

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("GHistory"));
    model_ = new HistoryTableModel(this);
    table_->setModel(model_);
    // Column widths are measured from a sample of 200 rows, not every row, so a long history still
    // opens quickly.
    table_->horizontalHeader()->setResizeContentsPrecision(200);  // widths from a sample of rows
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    // Fixed row height from the font, so the view does not have to measure each row.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);

    chart_ = new QChart;
    chart_->setBackgroundBrush(Qt::white);
    chart_->legend()->setAlignment(Qt::AlignTop);
    axisX_ = new QDateTimeAxis(chart_);
    axisX_->setFormat(QStringLiteral("dd.MM.yyyy"));
    axisY_ = new QValueAxis(chart_);
    axisY_->setLabelFormat(QStringLiteral("%g"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // The two boundary lines are children of the chart but are never added as series; the area
    // series draws the band between them.
    bandHigh_ = new QLineSeries(chart_);
    bandLow_ = new QLineSeries(chart_);
    band_ = new QAreaSeries(bandHigh_, bandLow_);
    band_->setObjectName(QStringLiteral("SeriesBand"));
    band_->setColor(QColor(0, 160, 0, 50));
    band_->setBorderColor(QColor(0, 128, 0));
    errors_ = new QLineSeries;
    errors_->setObjectName(QStringLiteral("SeriesError"));
    errors_->setPointsVisible(true);
    errors_->setPen(QPen(QColor(0, 0, 200), 2));
    chart_->addSeries(band_);
    chart_->addSeries(errors_);
    // Runs after both series are added, so the band and the error line share the same date and
    // value axes.
    for (QAbstractSeries *s : chart_->series()) {
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
    }
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing, true);
    view_->setMinimumHeight(220);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(table_);
    split->addWidget(view_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({380, 320});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(bar);
    layout->addWidget(info_);
    layout->addWidget(note_);
    layout->addWidget(split, 1);
    resize(1000, 720);
    // Fills titles, tooltips and the empty chart before any history exists.
    render();
}

TFHistory::~TFHistory()
{
    // The table asks its model, and the model this window, for titles while the
    // widgets go: it goes first, while the window is whole.
    delete table_;
}

// Column titles are taken from historyColumns() in its order, so texts_.columns[i] is the title of
// table column i.
TFHistory::Texts TFHistory::russianTexts()
{
    Texts t;
    t.caption = QStringLiteral("История поверок");
    t.title = QStringLiteral("История поверок: %1, № %2");
    t.print = QStringLiteral("Печать");
    t.preview = QStringLiteral("Предварительный просмотр");
    t.pdf = QStringLiteral("Сохранить как PDF");
    t.lastDate = QStringLiteral("Последняя поверка: %1");
    t.trend = QStringLiteral("Тренд погрешности: %1 % в год");
    t.noResults = QStringLiteral("У этого счетчика нет результатов поверки.");
    t.accuracyClass = QStringLiteral("Класс точности: %1");
    t.noClass = QStringLiteral("Класс точности не задан");
    t.pass = QStringLiteral("Годен");
    t.fail = QStringLiteral("Не годен");
    t.axisDate = QStringLiteral("Дата");
    t.axisError = QStringLiteral("Погрешность, %");
    t.seriesError = QStringLiteral("Погрешность");
    t.seriesBand = QStringLiteral("Класс точности ±%1");
    for (const HistoryColumn &c : historyColumns())
        t.columns << QString::fromUtf16(c.title);
    return t;
}

// Each text is read from the language file's FHistory section by its key, falling back to the
// English default when the key is absent; column titles use each column's langKey the same way.
TFHistory::Texts TFHistory::englishTexts()
{
    LangSection sec(QStringLiteral("FHistory"));
    const auto text = [&](const char *key, const char *english) {
        return sec.text(QLatin1String(key), QString::fromUtf8(english));
    };
    Texts t;
    t.caption = text("Form_Caption", "Verification history");
    t.title = text("Title", "Verification history: %1, No. %2");
    t.print = text("Print", "Print");
    t.preview = text("Prew", "Print preview");
    t.pdf = text("Pdf", "Save as PDF");
    t.lastDate = text("LastDate", "Last verification: %1");
    t.trend = text("Trend", "Error trend: %1 % per year");
    t.noResults = text("NoResults", "This meter has no verification results.");
    t.accuracyClass = text("Class", "Accuracy class: %1");
    t.noClass = text("NoClass", "No accuracy class");
    t.pass = text("Pass", "Pass");
    t.fail = text("Fail", "Fail");
    t.axisDate = text("AxisDate", "Date");
    t.axisError = text("AxisError", "Error, %");
    t.seriesError = text("SeriesError", "Error");
    t.seriesBand = text("SeriesBand", "Accuracy class ±%1");
    for (const HistoryColumn &c : historyColumns())
        t.columns << sec.text(QLatin1String(c.langKey), QString::fromUtf16(c.english));
    return t;
}

// Static, so a caller can report a failed read without having a window; the language is checked at
// each call.
QString TFHistory::failureText(const QString &error)
{
    if (!englishChosen())
        return QStringLiteral("Не удалось прочитать историю поверок: %1").arg(error);
    LangSection sec(QStringLiteral("FHistory"));
    return sec.text(QStringLiteral("ReadFailed"), QStringLiteral("Could not read the verification history: %1"))
        .arg(error);
}

void TFHistory::showEvent(QShowEvent *event)
{
    // The language in force at each showing.
    Texts texts = englishChosen() ? englishTexts() : russianTexts();
    // Texts are compared field by field through the defaulted ==; rendering only on a change
    // avoids resetting the model and the column widths at every show.
    if (!(texts == texts_)) {
        texts_ = std::move(texts);
        render();
    }
    QWidget::showEvent(event);
}

// The history is copied, so the caller's object may go right after this call.
void TFHistory::showHistory(const MeterHistory &history)
{
    history_ = history;
    render();
}

// Before the first history only the plain caption is shown, as the title needs a type and a
// number.
QString TFHistory::title() const
{
    if (!history_)
        return texts_.caption;
    return texts_.title.arg(history_->type, history_->number);
}

QString TFHistory::verdictText(Verdict v) const
{
    switch (v) {
        case Verdict::Pass: return texts_.pass;
        case Verdict::Fail: return texts_.fail;
        case Verdict::None: break;
    }
    return {};
}

// Any row or column outside the current history gives an empty string, which also covers layOut
// and paintPage asking for cells after the history has changed.
QString TFHistory::cellText(int row, int column) const
{
    if (!history_ || row < 0 || row >= int(history_->rows.size()) || column < 0
        || column >= int(historyColumns().size()))
        return {};
    const HistoryColumn &c = historyColumns()[column];
    const HistoryRow &r = history_->rows[std::size_t(row)];
    if (QLatin1String(c.field) == QLatin1String(kHistoryVerdictField))
        return verdictText(r.verdict);
    // A field missing from the row's values yields a null QVariant, which is what cell formatting
    // receives for it.
    return DisplayFormat::cell(r.values.value(QLatin1String(c.field)), QLatin1String(c.format), decimalPoint());
}

Verdict TFHistory::verdictAt(int row) const
{
    if (!history_ || row < 0 || row >= int(history_->rows.size()))
        return Verdict::None;
    return history_->rows[std::size_t(row)].verdict;
}

// The class line shows the band's upper bound, so a ±0.5 band reads "Класс точности: 0.5".
QStringList TFHistory::infoLines() const
{
    QStringList lines;
    if (!history_)
        return lines;
    if (const std::optional<ClassBand> band = history_->band())
        lines << texts_.accuracyClass.arg(plainNumber(band->high));
    else
        lines << texts_.noClass;
    if (const QDateTime last = history_->lastVerification(); last.isValid())
        lines << texts_.lastDate.arg(DisplayFormat::dateTime(last, kDateOnly));
    if (const std::optional<double> trend = history_->trendPerYear()) {
        // A slope that rounds to nothing is written without a sign.
        const QString zero = number(0.0, 3);
        QString figure = number(*trend, 3);
        // A slope like -0.0004 formats as "-0.000"; it ends with "0.000" and is at most one
        // character longer, so it is written as "0.000". A positive slope such as 0.0123 becomes
        // "+0.012".
        if (figure.endsWith(zero) && figure.size() <= zero.size() + 1)
            figure = zero;
        else if (*trend > 0)
            figure.prepend(QLatin1Char('+'));
        lines << texts_.trend.arg(figure);
    }
    return lines;
}

void TFHistory::render()
{
    setWindowTitle(title());
    heading_->setText(title());
    // Tooltips are listed in the order of toolButtons_.
    const QString hints[] = {texts_.print, texts_.preview, texts_.pdf};
    for (std::size_t i = 0; i < toolButtons_.size(); ++i)
        toolButtons_[i]->setToolTip(plainToolTip(hints[i]));
    info_->setText(infoLines().join(QStringLiteral("    ")));

    const int columns = int(historyColumns().size());
    const int rows = history_ ? int(history_->rows.size()) : 0;
    // Reset first, so the table already has the history's column count when columns are hidden
    // below.
    model_->reset();
    // Phases and readings a meter never had would only widen the table.
    std::vector<bool> used(std::size_t(columns), rows == 0);
    for (int r = 0; r < rows; ++r) {
        const HistoryRow &row = history_->rows[std::size_t(r)];
        for (int c = 0; c < columns; ++c) {
            const HistoryColumn &col = historyColumns()[c];
            if (!used[std::size_t(c)])
                used[std::size_t(c)] = QLatin1String(col.field) == QLatin1String(kHistoryVerdictField)
                                           ? row.verdict != Verdict::None
                                           : !row.values.value(QLatin1String(col.field)).isNull();
        }
    }
    // shown_ is rebuilt in column order, and printing uses it for which columns to draw and
    // measure.
    shown_.clear();
    for (int c = 0; c < columns; ++c) {
        table_->setColumnHidden(c, !used[std::size_t(c)]);
        if (used[std::size_t(c)])
            shown_ << c;
    }
    table_->resizeColumnsToContents();

    note_->setText(texts_.noResults);
    // The note appears only when a history exists with no rows; before any history it stays
    // hidden.
    note_->setVisible(history_.has_value() && rows == 0);
    renderChart();
}

// X values are milliseconds since the epoch, the form the date-time axis ranges are set in below.
void TFHistory::renderChart()
{
    axisX_->setTitleText(texts_.axisDate);
    axisY_->setTitleText(texts_.axisError);
    errors_->setName(texts_.seriesError);
    QList<QPointF> points;
    if (history_)
        for (const TrendPoint &p : history_->trendPoints())
            points.append(QPointF(double(p.date.toMSecsSinceEpoch()), p.error));
    errors_->replace(points);

    qint64 first = 0, last = 0;
    double low = 0, high = 0;
    // One pass over the points finds the date span and the lowest and highest error.
    if (!points.isEmpty()) {
        first = qint64(points.front().x());
        last = first;
        low = high = points.front().y();
        for (const QPointF &p : points) {
            first = std::min(first, qint64(p.x()));
            last = std::max(last, qint64(p.x()));
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    } else {
        // With no points the axis covers the past 365 days up to now.
        last = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
        first = last - qint64(365) * 86400000;
    }
    // A margin on either side, and a day at least, so one result is not on the frame.
    const qint64 margin = std::max<qint64>((last - first) / 20, 86400000);
    // For results 200 days apart the margin is 10 days; for one result, or all on the same date,
    // it is one day on each side.
    first -= margin;
    last += margin;

    const std::optional<ClassBand> band = history_ ? history_->band() : std::nullopt;
    // The band spans the padded date range at its high and low values, and the value range grows
    // to take it in.
    if (band) {
        bandHigh_->replace({QPointF(double(first), band->high), QPointF(double(last), band->high)});
        bandLow_->replace({QPointF(double(first), band->low), QPointF(double(last), band->low)});
        band_->setName(texts_.seriesBand.arg(plainNumber(band->high)));
        low = std::min(low, band->low);
        high = std::max(high, band->high);
    } else {
        bandHigh_->clear();
        bandLow_->clear();
    }
    band_->setVisible(bool(band));
    // A flat range, such as a single result of 0.2 with no band, is opened to -0.8 .. 1.2 so the
    // axis has a height.
    if (high - low <= 0) {
        low -= 1;
        high += 1;
    }
    // Ten percent of headroom on each side: -1 .. 1 becomes -1.2 .. 1.2, which applyNiceNumbers
    // may then round outward.
    const double pad = (high - low) * 0.1;
    axisX_->setRange(QDateTime::fromMSecsSinceEpoch(first, Qt::UTC), QDateTime::fromMSecsSinceEpoch(last, Qt::UTC));
    axisY_->setRange(low - pad, high + pad);
    axisY_->applyNiceNumbers();
}

// ---------------------------------------------------------------- printing

void TFHistory::preparePrinter(QPrinter &printer)
{
    // Print, preview and PDF all set the page up here, so they lay out identical pages.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

// Both lambdas capture this, so the source is only usable while the window lives.
PageSource TFHistory::pageSource()
{
    PageSource source;
    source.layout = [this](QPrinter &printer) { return layOut(printer); };
    source.paintPage = [this](QPainter &painter, int page) { paintPage(painter, page); };
    return source;
}

namespace {

// A fixed family and point size, so printed measures do not follow the screen font.
QFont printFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace

// Metrics are made on the printer, so every height and width here is in printer pixels at its
// resolution.
int TFHistory::layOut(QPrinter &printer)
{
    PageLayout l;
    l.resolution = printer.resolution();
    l.page = printer.pageLayout().paintRectPixels(l.resolution).size();
    const QFontMetricsF body(printFont(8), &printer);
    const QFontMetricsF heading(printFont(12, true), &printer);
    l.rowHeight = body.height() * 1.35;
    l.headerHeight = body.height() * 2.4;  // titles in up to two lines
    l.titleHeight = heading.height() * 1.4 + body.height() * 1.6;
    // The chart's frame takes 42% of the first page's height.
    l.chartHeight = l.page.height() * 0.42;

    // Columns as wide as their widest cell; shrunk together when the page is narrower.
    const int rows = history_ ? int(history_->rows.size()) : 0;
    double total = 0;
    // Each column is at least seven digits wide, as wide as the longest word of its title (titles
    // wrap at spaces), and as wide as its widest cell, plus two average characters of padding.
    for (int c : shown_) {
        double w = body.horizontalAdvance(QStringLiteral("0000000"));
        for (const QString &word : texts_.columns.value(c).split(QLatin1Char(' ')))
            w = std::max(w, body.horizontalAdvance(word));
        for (int r = 0; r < rows; ++r)
            w = std::max(w, body.horizontalAdvance(cellText(r, c)));
        w += body.averageCharWidth() * 2;
        l.widths << w;
        total += w;
    }
    // When the columns overflow, all of them shrink by the same ratio: 1.5 times the page width
    // gives each two thirds of its width, and cells are elided when drawn.
    if (total > l.page.width())
        for (double &w : l.widths)
            w *= l.page.width() / total;

    const double footer = l.rowHeight;
    const double firstSpace = l.page.height() - l.titleHeight - l.chartHeight - l.headerHeight - footer;
    const double otherSpace = l.page.height() - l.titleHeight - l.headerHeight - footer;
    // The first page may hold no rows when title and chart fill it; later pages hold at least one,
    // which keeps the division below away from zero.
    l.firstRows = std::max(0, int(firstSpace / l.rowHeight));
    l.otherRows = std::max(1, int(otherSpace / l.rowHeight));
    l.pages = 1;
    // For example 100 rows with 20 on the first page and 40 on each later one: 1 + (80 + 39) / 40
    // = 3 pages.
    if (rows > l.firstRows)
        l.pages += (rows - l.firstRows + l.otherRows - 1) / l.otherRows;
    layout_ = l;
    return l.pages;
}

// Draws nothing for a page outside the stored layout or when no layout has been made.
void TFHistory::paintPage(QPainter &painter, int page)
{
    const PageLayout &l = layout_;
    if (l.pages == 0 || page < 0 || page >= l.pages)
        return;
    painter.save();
    const double width = l.page.width();
    double y = 0;

    // The title and the figures on every page, so a loose page still tells whose it is.
    painter.setPen(Qt::black);
    painter.setFont(printFont(12, true));
    const QFontMetricsF heading(painter.font(), painter.device());
    painter.drawText(QRectF(0, y, width, heading.height() * 1.4), Qt::AlignLeft | Qt::AlignVCenter, title());
    y += heading.height() * 1.4;
    painter.setFont(printFont(8));
    const QFontMetricsF body(painter.font(), painter.device());
    painter.drawText(QRectF(0, y, width, body.height() * 1.6), Qt::AlignLeft | Qt::AlignVCenter,
                     infoLines().join(QStringLiteral("    ")));
    // The table starts at the laid-out title height, whatever the drawn texts measured.
    y = l.titleHeight;

    const int rows = history_ ? int(history_->rows.size()) : 0;
    int from = 0, count = l.firstRows;
    if (page == 0) {
        // The chart laid out at a fixed size and scaled onto its frame: lines and
        // texts stay vectors on paper and in a PDF.
        const QRectF frame(0, y, width, l.chartHeight * 0.95);
        painter.save();
        painter.translate(frame.topLeft());
        // As wide as the frame, at the frame's proportions.
        const QSize size(kPrintedChartWidth, int(kPrintedChartWidth * frame.height() / frame.width()));
        const double scale = frame.width() / size.width();
        painter.scale(scale, scale);
        paintChart(painter, size);
        painter.restore();
        y += l.chartHeight;
        // With no rows page 0 carries the message only, without column titles or page number; the
        // restore matches the save at the top.
        if (rows == 0) {
            painter.drawText(QRectF(0, y, width, l.rowHeight), Qt::AlignLeft | Qt::AlignVCenter, texts_.noResults);
            painter.restore();
            return;
        }
    } else {
        // Page 1 starts right after the first page's rows, each later page after the one before
        // it.
        from = l.firstRows + (page - 1) * l.otherRows;
        count = l.otherRows;
    }
    // Clamped so the last page stops at the last row.
    const int to = std::min(rows, from + count);

    const double pad = body.averageCharWidth();
    // Grid lines are at least one pixel wide and thicken with resolution, four pixels at 1200 dpi.
    const QPen grid(QColor(120, 120, 120), std::max(1.0, l.resolution / 300.0));
    // The column titles.
    double x = 0;
    painter.fillRect(QRectF(0, y, std::accumulate(l.widths.begin(), l.widths.end(), 0.0), l.headerHeight),
                     QColor(232, 232, 232));
    // widths[i] belongs to shown_[i], as layOut measured them from the same list.
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        const QRectF cell(x, y, l.widths[i], l.headerHeight);
        painter.setPen(grid);
        painter.drawRect(cell);
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(pad / 2, 0, -pad / 2, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         texts_.columns.value(shown_[i]));
        x += l.widths[i];
    }
    y += l.headerHeight;
    for (int r = from; r < to; ++r) {
        x = 0;
        for (qsizetype i = 0; i < shown_.size(); ++i) {
            const QRectF cell(x, y, l.widths[i], l.rowHeight);
            painter.setPen(grid);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            const QString text = cellText(r, shown_[i]);
            painter.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             body.elidedText(text, Qt::ElideRight, cell.width() - 2 * pad));
            x += l.widths[i];
        }
        y += l.rowHeight;
    }
    // The footer reads "2 / 3" on the second of three pages.
    painter.drawText(QRectF(0, l.page.height() - l.rowHeight, width, l.rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 / %2").arg(page + 1).arg(l.pages));
    painter.restore();
}

// The chart is resized in its scene for the drawing and given back its on-screen size, so the
// window's chart looks the same afterwards.
void TFHistory::paintChart(QPainter &painter, const QSize &size) const
{
    // Laid out at the asked size for the drawing and given back its own size afterwards.
    const QSizeF shown = chart_->size();
    chart_->resize(size);
    chart_->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(chart_->pos(), QSizeF(size)));
    chart_->resize(shown);
}

void TFHistory::print()
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    // Nothing is printed when the printer choice is cancelled.
    if (!choosePrinter(printer, this))
        return;
    printDocument(printer, pageSource(), this);
}

void TFHistory::preview()
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    PrintPreview preview(printer, pageSource(), this);
    preview.resize(1000, 760);
    preview.exec();
}

void TFHistory::saveAsPdf()
{
    const std::optional<FileDialogAnswer> answer =
        prompts().saveFile({.caption = texts_.pdf, .filters = {QStringLiteral("PDF (*.pdf)")}});
    // A cancelled dialog or an empty path writes nothing.
    if (!answer || answer->path.isEmpty())
        return;
    // The PDF is written only when confirmSavePath gives back a path.
    if (const std::optional<QString> path = confirmSavePath(answer->path, QStringLiteral("pdf")))
        savePdf(*path);
}

bool TFHistory::savePdf(const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // True only when printDocument reports the pages as printed.
    return printDocument(printer, pageSource(), this) == PrintOutcome::Printed;
}
