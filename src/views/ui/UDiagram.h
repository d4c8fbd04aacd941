#pragma once
// TFDiagram: the vector diagram window ("Векторная диаграмма"). The picture of one
// result row on the left, its numbers in two colour tables on the right, and buttons
// to step to the previous or next result and to close.
//
//   TFDiagram diagram;                                   // once; hidden
//   diagram.setRealLengthOption([&] { return action->isChecked(); });
//   diagram.showRow(rowAsMap);      // draws it, or clears the window for a row without a diagram
//   connect(&diagram, &TFDiagram::nextRequested, ...);   // the owner moves its view
#include "views/PhasorDiagram.h"

#include <QWidget>
#include <functional>
#include <optional>

class LumColorStringGrid;
class QToolButton;
class QPushButton;
class DiagramArea;

class TFDiagram : public QWidget {
    Q_OBJECT
public:
    explicit TFDiagram(QWidget *parent = nullptr);

    // Where "Длина векторов в масштабе" is read at each drawing (default: on).
    void setRealLengthOption(std::function<bool()> option) { realLength_ = std::move(option); }
    bool realLengthVectors() const { return realLength_ ? realLength_() : true; }

    // Draws the row and fills the tables; a row without a diagram (no scheme, single
    // phase) clears the picture and the tables instead. True when drawn.
    bool showRow(const QVariantMap &row);
    void clearDiagram();
    // Draws again with the option as it is now.
    void redraw();

    const std::optional<DiagramRow> &row() const { return row_; }
    // What the picture area shows now, at its size.
    DiagramScene scene() const;
    QImage picture() const;
    LumColorStringGrid *VS() const { return vs_; }
    LumColorStringGrid *VS2() const { return vs2_; }
    QToolButton *priorButton() const { return prior_; }
    QToolButton *nextButton() const { return next_; }
    QPushButton *closeButton() const { return close_; }

signals:
    void priorRequested();
    void nextRequested();

protected:
    // Under English the window takes its texts from the language file at each showing.
    void showEvent(QShowEvent *event) override;

private:
    void fillTables(const DiagramTables &tables);

    std::function<bool()> realLength_;
    std::optional<DiagramRow> row_;
    DiagramArea *area_ = nullptr;
    LumColorStringGrid *vs_ = nullptr;
    LumColorStringGrid *vs2_ = nullptr;
    QToolButton *prior_ = nullptr;
    QToolButton *next_ = nullptr;
    QPushButton *close_ = nullptr;
};
