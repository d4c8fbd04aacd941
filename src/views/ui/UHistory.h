#pragma once
// TFHistory: a meter's verification history ("История поверок"). Every result of the
// meter by measurement date with its verdict, the error over the years against the
// +-class band, the trend of the error and the date of the last verification; printed,
// previewed and saved as PDF on the same pages.
//
//   TFHistory history;                               // once; hidden
//   history.showHistory(*MeterHistory::load(...));   // then show it
//
// The figures are MeterHistory's; this window only shows them.
#include "views/MeterHistory.h"
#include "widgets/PrintPreview.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPainter;
class QPrinter;
class QTableView;
class HistoryTableModel;
class QToolButton;
class QValueAxis;

class TFHistory : public QWidget {
    Q_OBJECT
public:
    explicit TFHistory(QWidget *parent = nullptr);
    ~TFHistory() override;

    void showHistory(const MeterHistory &history);
    const std::optional<MeterHistory> &history() const { return history_; }

    // ---- what the window shows (for its commands and for tests) ----
    QString title() const;  // the window's title: type and number
    QTableView *table() const { return table_; }
    QLabel *noteLabel() const { return note_; }
    QChart *chart() const { return chart_; }
    QLineSeries *errorSeries() const { return errors_; }
    QAreaSeries *bandSeries() const { return band_; }
    QValueAxis *axisY() const { return axisY_; }
    // The table's columns that hold a value in some row (all when there are no rows).
    QList<int> shownColumns() const { return shown_; }
    // A cell as shown and printed.
    QString cellText(int row, int column) const;
    Verdict verdictAt(int row) const;
    QString columnTitle(int column) const { return texts_.columns.value(column); }

    // The printed pages (A4 landscape), for the preview, the printer and the PDF.
    PageSource pageSource();
    void print();
    void preview();
    // Asks for a file and writes the pages as PDF.
    void saveAsPdf();
    // Writes the pages as PDF; false (with a message shown) when it could not.
    bool savePdf(const QString &path);
    // What is said when the store cannot give a history, in the language in force.
    static QString failureText(const QString &error);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Texts {
        QString caption, title, print, preview, pdf, lastDate, trend, noResults, accuracyClass, noClass, pass, fail,
            axisDate, axisError, seriesError, seriesBand;
        QStringList columns;
        bool operator==(const Texts &) const = default;
    };
    struct PageLayout {
        int resolution = 0;
        QSizeF page;
        double rowHeight = 0, headerHeight = 0, chartHeight = 0, titleHeight = 0;
        int firstRows = 0, otherRows = 0, pages = 0;
        QList<double> widths;  // of the shown columns
    };

    static Texts russianTexts();
    static Texts englishTexts();
    void render();
    void renderChart();
    QStringList infoLines() const;
    QString verdictText(Verdict v) const;
    int layOut(QPrinter &printer);
    void paintPage(QPainter &painter, int page);
    void paintChart(QPainter &painter, const QSize &size) const;
    static void preparePrinter(QPrinter &printer);

    Texts texts_;
    std::optional<MeterHistory> history_;
    QList<int> shown_;
    PageLayout layout_;

    QLabel *heading_ = nullptr;
    QLabel *info_ = nullptr;
    QLabel *note_ = nullptr;
    QTableView *table_ = nullptr;
    HistoryTableModel *model_ = nullptr;
    QChartView *view_ = nullptr;
    QChart *chart_ = nullptr;
    QDateTimeAxis *axisX_ = nullptr;
    QValueAxis *axisY_ = nullptr;
    QLineSeries *errors_ = nullptr;
    QLineSeries *bandHigh_ = nullptr;
    QLineSeries *bandLow_ = nullptr;
    QAreaSeries *band_ = nullptr;
    std::array<QToolButton *, 3> toolButtons_{};  // print, preview, PDF
};
