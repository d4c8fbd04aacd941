// The one picture function the diagram window and the reports share.
#include "views/ui/DiagramPicture.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// A row with PConType 0 and the same values on all three phases; the tests make every other row
// from it by changing a single field.
QVariantMap fourWireRow()
{
    return {{"PConType", 0},     {"PUMeasureA", 230.0}, {"PUMeasureB", 230.0}, {"PUMeasureC", 230.0},
            {"PIMeasureA", 5.0}, {"PIMeasureB", 5.0},   {"PIMeasureC", 5.0},   {"PRectUA", 120.0},
            {"PRectUB", 120.0},  {"PRectUC", 120.0},    {"PRectIA", 10.0},     {"PRectIB", 10.0},
            {"PRectIC", 10.0}};
}

// Compares only the red, green and blue bytes (mask 0xFFFFFF), so a pixel's alpha never stops a
// match.
int countColor(const QImage &image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return n;
}

// True only if every one of the width × height pixels is pure white.
bool allWhite(const QImage &image)
{
    return countColor(image, qRgb(255, 255, 255)) == image.width() * image.height();
}

TEST(DiagramPicture, DrawsARowAtTheSizeAsked)
{
    const QImage picture = diagramPicture(fourWireRow(), true, QSize(320, 240));
    EXPECT_EQ(picture.size(), QSize(320, 240));
    EXPECT_GT(countColor(picture, qRgb(0, 128, 0)), 50);  // phase 2 green
    EXPECT_GT(countColor(picture, qRgb(255, 0, 0)), 50);  // phase 3 red
    // Not a pixel of the circle is cut off at the edges.
    for (int x = 0; x < picture.width(); ++x) {
        EXPECT_EQ(picture.pixel(x, 0), qRgb(255, 255, 255));
        EXPECT_EQ(picture.pixel(x, picture.height() - 1), qRgb(255, 255, 255));
    }
}

TEST(DiagramPicture, RowsWithoutADiagramGiveBlankWhite)
{
    QVariantMap single = fourWireRow();
    single["PConType"] = 2;
    QVariantMap noScheme = fourWireRow();
    noScheme["PConType"] = QVariant();
    QVariantMap text = fourWireRow();
    text["PUMeasureA"] = QStringLiteral("abc");  // taken as no value, not as a crash
    // PConType 2, a null PConType and an empty map each give a white picture that still has the
    // size asked for.
    for (const QVariantMap &row : {single, noScheme, QVariantMap()}) {
        const QImage picture = diagramPicture(row, true, QSize(200, 150));
        EXPECT_EQ(picture.size(), QSize(200, 150));
        EXPECT_TRUE(allWhite(picture));
    }
    // A text voltage is read as a missing value, and the row is still drawn.
    EXPECT_FALSE(allWhite(diagramPicture(text, false, QSize(200, 150))));
    // At 40×40 nothing is drawn, while a zero width gives a null image, not a white one.
    EXPECT_TRUE(allWhite(diagramPicture(fourWireRow(), true, QSize(40, 40))));
    EXPECT_TRUE(diagramPicture(fourWireRow(), true, QSize(0, 10)).isNull());
}

}  // namespace
