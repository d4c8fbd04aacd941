#pragma once
// The vector diagram of one result row as a picture: the diagram window shows it and
// the report builder stores one per result row.
//
//   const QImage picture = diagramPicture(row, realLengthVectors, QSize(480, 480));
//
// `resultRow` maps the result tables' column names (PUMeasureA ... PConType) to their
// values, from the buffer or the archive alike. A row without a diagram (single-phase,
// a null scheme) gives a blank white picture of the size asked for.
#include <QImage>
#include <QSize>
#include <QVariantMap>

struct DiagramScene;
class QPainter;

QImage diagramPicture(const QVariantMap &resultRow, bool realLengthVectors, const QSize &size);
// The same picture painted with `painter` in a box of `size` at (0,0): vectors stay
// vectors on paper and in a PDF.
void paintDiagramPicture(QPainter &painter, const QVariantMap &resultRow, bool realLengthVectors, const QSize &size);

// Paints the primitives of a scene (white background included) with `painter`.
void paintDiagramScene(QPainter &painter, const DiagramScene &scene);
