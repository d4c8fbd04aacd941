#pragma once
// TFGraph: the load-profile chart window ("Профиль"). Draws one profile day as energy
// over the slices of the day: bars of one quantity or lines of several, a window of so
// many slices with a scroll bar, the value under the pointer, colours kept between
// runs, printing, preview and saving as BMP.
//
//   TFGraph graph;                                  // once; hidden
//   if (graph.LoadProfileChart(slices, dayStart, interval))   // false: nothing to draw,
//       graph.showMaximized();                                 // the earlier chart stays
//
// The arithmetic (labels, marks, points, window) is ProfileChartData's; this window
// only draws what it returns.
#include "views/ProfileChart.h"

#include <QWidget>
#include <array>
#include <optional>

class QAbstractButton;
class QAreaSeries;
class QChart;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineSeries;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QValueAxis;
class ProfileChartView;

class TFGraph : public QWidget {
    Q_OBJECT
public:
    explicit TFGraph(QWidget *parent = nullptr);
    ~TFGraph() override;

    // Replaces the chart by the day's slices; the whole day is in view. False, with
    // the chart unchanged, when there is nothing to draw (see ProfileChartData::make).
    bool LoadProfileChart(const ProfileSlices &slices, const QDateTime &dayStart, int interval);

    // ---- what the window shows (for its commands and for tests) ----
    const std::optional<ProfileChartData> &data() const { return data_; }
    const ChartWindow &chartWindow() const { return window_; }
    QChart *chart() const { return chart_; }
    QAreaSeries *areaSeries(ProfileQuantity q) const { return areas_[int(q)]; }
    QLineSeries *lineSeries(ProfileQuantity q) const { return lines_[int(q)]; }
    QValueAxis *axisX() const { return axisX_; }
    QValueAxis *axisY() const { return axisY_; }
    QTabWidget *pageLine() const { return pageLine_; }
    QRadioButton *radioButton(ProfileQuantity q) const { return radios_[int(q)]; }
    QCheckBox *checkBox(ProfileQuantity q) const { return checks_[int(q)]; }
    QPushButton *swatch(ProfileQuantity q, int page) const { return swatches_[page][int(q)]; }
    QCheckBox *legendBox() const { return legendBox_; }
    QSpinBox *widthField() const { return widthField_; }
    QScrollBar *scrollBar() const { return scrollBar_; }
    QColor color(ProfileQuantity q) const;

    // The value read-out at a point of the chart view: the first shown area series
    // with a slice under the point; empty when none (lines are not looked at).
    QString readOutAt(const QPointF &viewPoint) const;
    // Lets the user pick a colour for the quantity (its swatch's click).
    void chooseColor(ProfileQuantity q);
    // The chart as a picture of its on-screen size on white (what "Сохранить" writes),
    // or `resolution` times as many pixels.
    QImage picture(double resolution = 1.0) const;
    // Draws the chart laid out at `size` pixels with the painter, as lines, fills and
    // texts (what the printed page scales onto its frame).
    void paintChart(QPainter &painter, const QSize &size) const;
    // Draws the chart report's one page (Letter landscape) on the printer.
    void printPage(QPrinter &printer) const;
    // The three toolbar commands.
    void print();
    void preview();
    // Asks for a file and writes the picture as BMP; a failure is shown.
    void saveAs();
    // Writes the picture as BMP through a temporary file; false when it could not.
    bool savePicture(const QString &path) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildControls();
    QWidget *buildToolBar();
    QWidget *quantityRow(QAbstractButton *button, ProfileQuantity q, int page);
    void applyStyle();   // which series are shown, by the page and the boxes
    void applyWindow();  // the axis and the series' points for the window
    void applyValueRange();
    void applyColors();
    void onWidthChanged(int width);
    void onScrolled(int position);
    void restoreColors();
    void saveColors() const;
    void applyLanguage();  // the English texts of the language file, at each showing

    ProfileChartView *view_ = nullptr;
    QChart *chart_ = nullptr;
    QValueAxis *axisX_ = nullptr;
    QValueAxis *axisY_ = nullptr;
    std::array<QAreaSeries *, kProfileQuantities> areas_{};
    std::array<QLineSeries *, kProfileQuantities> areaEdges_{};
    std::array<QLineSeries *, kProfileQuantities> lines_{};
    std::array<QRadioButton *, kProfileQuantities> radios_{};
    std::array<QCheckBox *, kProfileQuantities> checks_{};
    std::array<std::array<QPushButton *, kProfileQuantities>, 2> swatches_{};
    std::array<QColor, kProfileQuantities> colors_;
    QTabWidget *pageLine_ = nullptr;
    QGroupBox *styleGroup_ = nullptr;
    QGroupBox *paramsGroup_ = nullptr;
    QLabel *widthLabel_ = nullptr;
    std::array<QToolButton *, 3> toolButtons_{};  // print, preview, save
    QCheckBox *legendBox_ = nullptr;
    QSpinBox *widthField_ = nullptr;
    QScrollBar *scrollBar_ = nullptr;

    std::optional<ProfileChartData> data_;
    ChartWindow window_;
    bool updatingWindow_ = false;

    friend class ProfileChartView;
};
