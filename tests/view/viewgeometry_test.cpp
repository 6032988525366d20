/*
 * Checks the view's pure geometry. fitImageRect letterboxes the picture into the widget,
 * viewTransform pans and then zooms about the widget centre, and widgetToImageTransform maps the
 * fitted rectangle onto picture pixels. quadVertices gives device and texture coordinates for
 * drawing. Each test runs a table of sizes against worked numbers within a small tolerance.
 */
#include "view/viewgeometry.h"

#include <gtest/gtest.h>

namespace {

// Default tolerance, since the transforms work in floating point.
constexpr double kEps = 1e-3;

void expectPoint(const QPointF& actual, const QPointF& expected, double eps = kEps)
{
    EXPECT_NEAR(actual.x(), expected.x(), eps);
    EXPECT_NEAR(actual.y(), expected.y(), eps);
}

struct FitCase {
    QSize widget;
    QSize image;
    QRectF expected; // null: no picture rectangle
};

TEST(ViewGeometry, FitImageRectLetterboxes)
{
    // First row: 1920x1080 scaled to width 1000 is 1000*1080/1920 = 562.5 high, centred with
    // (1000-562.5)/2 = 218.75 above. A zero widget or picture size gives a null rectangle.
    const FitCase cases[] = {
        {{1000, 1000}, {1920, 1080}, {0, 218.75, 1000, 562.5}},  // wider: bars above and below
        {{1000, 500}, {500, 500}, {250, 0, 500, 500}},           // taller: bars left and right
        {{1920, 1080}, {1280, 720}, {0, 0, 1920, 1080}},         // same ratio: height branch, x 0
        {{640, 480}, {320, 240}, {0, 0, 640, 480}},
        {{0, 480}, {320, 240}, {}},
        {{640, 480}, {0, 0}, {}},
        {{640, 0}, {320, 240}, {}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widget.width() << "x" << c.widget.height() << " / " << c.image.width()
                                        << "x" << c.image.height());
        const QRectF r = fitImageRect(QRectF(QPointF(), QSizeF(c.widget)), c.image);
        // An expected null rectangle is checked with isNull rather than by coordinates.
        if (c.expected.isNull()) {
            EXPECT_TRUE(r.isNull());
            continue;
        }
        EXPECT_NEAR(r.x(), c.expected.x(), kEps);
        EXPECT_NEAR(r.y(), c.expected.y(), kEps);
        EXPECT_NEAR(r.width(), c.expected.width(), kEps);
        EXPECT_NEAR(r.height(), c.expected.height(), kEps);
    }
}

TEST(ViewGeometry, EqualRatioTakesTheHeightBranchWithinSinglePrecision)
{
    // 1366x768 and 683x384 have the same ratio; in single precision the tie must not flip the
    // picture into the width branch with a non-zero y.
    const QRectF r = fitImageRect(QRectF(0, 0, 1366, 768), QSize(683, 384));
    // Only x may carry rounding; in the height branch y and height must come out exact.
    EXPECT_NEAR(r.x(), 0.0, 0.01);
    EXPECT_DOUBLE_EQ(r.y(), 0.0);
    EXPECT_DOUBLE_EQ(r.height(), 768.0);
}

struct TransformCase {
    float zoom;
    QPointF pan;
    QPointF in;
    QPointF out;
};

TEST(ViewGeometry, ViewTransformZoomsAboutTheCentreAfterPanning)
{
    const QRectF w(0, 0, 1000, 1000);
    // The rows follow out = centre + zoom*(in + pan - centre). For the last row, x is 500 +
    // 0.5*(100-100-500) = 250 and y is 500 + 0.5*(100+40-500) = 320.
    const TransformCase cases[] = {
        {1.0f, {0, 0}, {123, 456}, {123, 456}},
        {2.0f, {0, 0}, {500, 500}, {500, 500}},   // the centre stays
        {2.0f, {0, 0}, {0, 0}, {-500, -500}},
        {2.0f, {10, 0}, {490, 500}, {500, 500}},  // the pan is in un-zoomed units
        {0.5f, {-100, 40}, {100, 100}, {250, 320}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " pan " << c.pan.x() << "," << c.pan.y());
        const QTransform t = viewTransform(w, c.zoom, c.pan);
        expectPoint(t.map(c.in), c.out);
        // The inverse must map back, so every listed zoom must leave the transform invertible.
        expectPoint(t.inverted().map(c.out), c.in);
    }
}

TEST(ViewGeometry, WidgetToImageMapsTheFitRectOntoThePicture)
{
    const struct {
        QSize widget;
        QSize image;
    } cases[] = {{{1000, 1000}, {1920, 1080}}, {{1000, 500}, {500, 500}}, {{640, 480}, {320, 240}}, {{333, 777}, {17, 9}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widget.width() << "x" << c.widget.height());
        const QRectF w(QPointF(), QSizeF(c.widget));
        const QRectF fit = fitImageRect(w, c.image);
        const QTransform t = widgetToImageTransform(w, c.image);
        // The looser tolerance absorbs scaling to picture pixels, such as 1920/1000 per widget
        // pixel.
        expectPoint(t.map(fit.topLeft()), {0, 0}, 0.01);
        expectPoint(t.map(fit.bottomRight()), {double(c.image.width()), double(c.image.height())}, 0.01);
    }
    // The worked example: (0, 218.75) -> (0, 0) and (1000, 781.25) -> (1920, 1080).
    const QTransform t = widgetToImageTransform(QRectF(0, 0, 1000, 1000), QSize(1920, 1080));
    expectPoint(t.map(QPointF(0, 218.75)), {0, 0});
    expectPoint(t.map(QPointF(1000, 781.25)), {1920, 1080}, 0.01);
    // A degenerate widget or picture size gives the identity transform.
    EXPECT_TRUE(widgetToImageTransform(QRectF(0, 0, 0, 10), QSize(4, 4)).isIdentity());
    EXPECT_TRUE(widgetToImageTransform(QRectF(0, 0, 10, 10), QSize()).isIdentity());
}

struct VertexCase {
    QSize widget;
    QSize image;
    float zoom;
    QPointF pan;
    std::array<float, 8> xy; // top-left, bottom-left, top-right, bottom-right
};

TEST(ViewGeometry, QuadVerticesInDeviceCoordinates)
{
    // Device coordinates run from -1 to 1 with y up. The letterbox edges 218.75 and 781.25 become
    // 1 - 2*218.75/1000 = 0.5625 and -0.5625. A 200-unit pan over a half width of 400 shifts x by
    // 0.5.
    const VertexCase cases[] = {
        // Same ratio, zoom 1: the whole viewport.
        {{800, 600}, {400, 300}, 1.0f, {0, 0}, {-1, 1, -1, -1, 1, 1, 1, -1}},
        // Letterboxed: 1920x1080 in 1000x1000 covers y 218.75 ... 781.25.
        {{1000, 1000}, {1920, 1080}, 1.0f, {0, 0}, {-1, 0.5625f, -1, -0.5625f, 1, 0.5625f, 1, -0.5625f}},
        // Zoom 2 about the centre doubles the quad.
        {{800, 600}, {400, 300}, 2.0f, {0, 0}, {-2, 2, -2, -2, 2, 2, 2, -2}},
        // A pan of 200 un-zoomed units to the right moves it by half the viewport.
        {{800, 600}, {400, 300}, 1.0f, {200, 0}, {-0.5f, 1, -0.5f, -1, 1.5f, 1, 1.5f, -1}},
    };
    for (const VertexCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widget.width() << "x" << c.widget.height() << " zoom " << c.zoom);
        const QuadVertices v = quadVertices(QSizeF(c.widget), c.image, c.zoom, c.pan);
        // Texture coordinates in the same corner order, from (0,0) at top left to (1,1) at bottom
        // right, whatever the zoom or pan.
        const float uv[8] = {0, 0, 0, 1, 1, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            // Each vertex takes four floats: x, y, u, v.
            EXPECT_NEAR(v[i * 4 + 0], c.xy[i * 2 + 0], 1e-5);
            EXPECT_NEAR(v[i * 4 + 1], c.xy[i * 2 + 1], 1e-5);
            EXPECT_EQ(v[i * 4 + 2], uv[i * 2 + 0]);
            EXPECT_EQ(v[i * 4 + 3], uv[i * 2 + 1]);
        }
    }
    // A zero-size widget must give all-zero vertices.
    const QuadVertices empty = quadVertices(QSizeF(0, 0), QSize(4, 4), 1.0f, {});
    for (float f : empty)
        EXPECT_EQ(f, 0.0f); // degenerate, never NaN
}

} // namespace
