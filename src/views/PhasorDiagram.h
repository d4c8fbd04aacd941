#pragma once
// The vector diagram of one verification result as plain drawing primitives: what the
// diagram window and the report pictures paint, computed without a window so the
// geometry can be checked by numbers.
//
//   const std::optional<DiagramRow> row = DiagramRow::fromMap(resultRow);   // column name -> value
//   const DiagramScene scene = diagramScene(*row, realLengthVectors, QSize(600, 600));
//   for (const PhasorArrow &a : scene.arrows) ...   // shaft from -> to, two wings
//
// Angles are laid off clockwise from U1, which points up. An angle of 999 means the
// device has no value for it: nothing that depends on it gets an arrow, its cell reads "-".
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

// 0xRRGGBB.
using DiagramColor = unsigned;

struct DiagramRow {
    enum Scheme { FourWire = 0, ThreeWire = 1 };
    Scheme scheme = FourWire;
    // Magnitudes (V, A) and angles (degrees); empty when the row holds no number.
    std::optional<double> u1, u2, u3, i1, i2, i3, u12, u23, u31;
    std::optional<double> u1u2, u2u3, u3u1, u1i1, u2i2, u3i3;

    // A row with a diagram: PConType 0 (four-wire) or 1 (three-wire). Keys are the
    // result tables' column names, letter case ignored. Empty for a null PConType,
    // a single-phase row or any other scheme.
    static std::optional<DiagramRow> fromMap(const QVariantMap &row);
};

struct PhasorArrow {
    QString name;         // "U1", "I3", "U12" ... (also the label, when `labelled`)
    QPoint from, to;      // the shaft
    QPoint wing1, wing2;  // the arrowhead's two strokes start at `to`
    DiagramColor color = 0;
    int penWidth = 2;
    bool labelled = true;
    QRect labelBox;  // the label is centred in it
};

struct DiagramLine {
    QPoint from, to;
    DiagramColor color = 0;
    int penWidth = 1;
};

struct DiagramText {
    QString text;
    QRect box;  // written at its top-left corner
    DiagramColor color = 0;
    int pointSize = 9;
    bool bold = false;
};

struct DiagramScene {
    QSize size;
    bool blank = true;  // nothing but white: no scheme, or no room
    QRect circle;       // the reference circle's box (grey outline, white inside)
    QPoint origin;
    double radius = 0;
    std::vector<DiagramLine> axes;
    std::vector<DiagramText> texts;                       // the zero mark
    std::vector<PhasorArrow> arrows;                      // in drawing order
    const PhasorArrow *arrow(const QString &name) const;  // null when not drawn
};

namespace DiagramColors {
constexpr DiagramColor grey = 0x808080, phase1 = 0xEDE316, phase2 = 0x008000, phase3 = 0xFF0000;
constexpr DiagramColor u12 = 0x0000FF, u23 = 0x800000, u31 = 0xFFA500, black = 0x000000;
}  // namespace DiagramColors

// Label point size of the arrows (the zero mark is 12 points).
constexpr int kPhasorLabelPointSize = 9;

// One arrow of `length` pixels from `from` in direction `degrees` (0 right, 90 up,
// counter-clockwise), with 10-pixel wings at 30 degrees; the label is centred just
// beyond the tip.
PhasorArrow makePhasor(const QString &name, QPoint from, int length, double degrees, DiagramColor color);
// Round half to even, as every coordinate of the drawing is rounded.
int roundEven(double value);

// The whole picture for a row: the frame (circle, axes, zero mark) and the arrows.
// A picture wider than tall is drawn on the smaller side, centred.
DiagramScene diagramScene(const DiagramRow &row, bool realLengthVectors, QSize size);

// The tables beside the picture, rows of cells (row 0 and column 0 are titles).
struct DiagramTables {
    QList<QStringList> upper;  // VS: 4 x 4
    QList<QStringList> lower;  // VS2: 4 x 2 (four-wire) or 4 x 3 (three-wire)
    // Colours of the column titles of each table, columns 1 to 3 (the drawing's colours).
    QList<DiagramColor> upperTitleColors, lowerTitleColors;
};
DiagramTables diagramTables(const DiagramRow &row);
// Empty tables of the window's shape, for a row without a diagram.
DiagramTables emptyDiagramTables();
// A number as the tables write it ("-" for none or 999).
QString diagramNumber(const std::optional<double> &value);
