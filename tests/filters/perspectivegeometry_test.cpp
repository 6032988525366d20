/*
 * Tests the perspective geometry helpers. buildHomography takes a picture width and height, a turn
 * in degrees, and vertical and horizontal keystone shifts, and returns a 3×3 matrix that mapPoint
 * applies to points. inverse and isUsable refuse matrices built from non-finite or overflowing
 * inputs, and singular ones. isHorizontal sorts a segment by its angle, guideEdges turns a
 * four-point guide into four edges tagged that way, and fitCost scores those edges under the
 * homography the parameters build by how far they lie from their axes. turnedRectangle builds
 * guides turned by a known angle for the cost cases.
 */
#include "filters/perspectivegeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace perspectivegeometry;

// The corners of a w × h rectangle centred in the picture and turned by `degrees` clockwise on
// the screen (y grows downwards), in the order top-left, top-right, bottom-right, bottom-left.
QPolygonF turnedRectangle(QSizeF picture, QSizeF rectangle, double degrees)
{
    // Converts degrees to radians.
    const double a = degrees * 3.141592653589793 / 180.0;
    const QPointF centre(picture.width() / 2, picture.height() / 2);
    QPolygonF corners;
    for (QPointF c : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
        const double x = c.x() * rectangle.width() / 2;
        const double y = c.y() * rectangle.height() / 2;
        // The standard rotation (x cos − y sin, x sin + y cos); with y pointing down, a positive
        // angle turns clockwise on screen.
        corners << centre + QPointF(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
    }
    return corners;
}

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

TEST(PerspectiveGeometry, ZeroParametersGiveTheIdentity)
{
    // Zero turn and zero shifts give the identity: in the row-major 3×3 matrix, indices 0, 4 and 8
    // are the diagonal, which i % 4 == 0 selects.
    const cv::Matx33d h = buildHomography(1920, 1080, 0, 0, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(h.val[i], (i % 4 == 0) ? 1.0 : 0.0) << i;
    expectNear(mapPoint(h, {123.5, 77.25}), {123.5, 77.25});
}

TEST(PerspectiveGeometry, QuarterTurnIsCounterClockwiseAboutTheCentre)
{
    // The centre of the pixel grid stays: pixel centres land on pixel centres.
    const cv::Matx33d h = buildHomography(1920, 1080, 90, 0, 0);
    // 959.5 is (1920 − 1) / 2 and 539.5 is (1080 − 1) / 2, so the turn is about the middle of the
    // pixel centres, not about (960, 540).
    expectNear(mapPoint(h, {959.5, 539.5}), {959.5, 539.5}, 1e-9);
    // The right end of the centre line goes up, the bottom end goes right.
    expectNear(mapPoint(h, {1919, 539.5}), {959.5, -420}, 1e-9);
    // Offset (0, 539.5) from the centre turns to (539.5, 0), giving x 1499. Likewise (959.5, 0)
    // turns to (0, −959.5), giving y −420.
    expectNear(mapPoint(h, {959.5, 1079}), {1499, 539.5}, 1e-9);
    // A half turn maps the first pixel onto the last.
    expectNear(mapPoint(buildHomography(1920, 1080, 180, 0, 0), {0, 0}), {1919, 1079}, 1e-9);
}

TEST(PerspectiveGeometry, VerticalKeystoneTradesTopWidthAgainstBottomWidth)
{
    const double w = 1920;
    const double h = 1080;
    struct Case {
        double shiftV;
        double top;    // width of the top edge, as a share of w
        double bottom; // of the bottom edge
    };
    // shiftV of ln 2 makes the top edge twice the bottom: 2560 against 1280 pixels at width 1920,
    // both centred on x 960. The negative shift swaps them.
    for (const Case& c : {Case{std::log(2.0), 4.0 / 3, 2.0 / 3}, Case{-std::log(2.0), 2.0 / 3, 4.0 / 3}}) {
        SCOPED_TRACE(c.shiftV);
        const cv::Matx33d m = buildHomography(w, h, 0, c.shiftV, 0);
        const QPointF tl = mapPoint(m, {0, 0});
        const QPointF tr = mapPoint(m, {w, 0});
        const QPointF bl = mapPoint(m, {0, h});
        const QPointF br = mapPoint(m, {w, h});
        EXPECT_NEAR(tr.x() - tl.x(), c.top * w, 1e-9);
        EXPECT_NEAR(br.x() - bl.x(), c.bottom * w, 1e-9);
        EXPECT_NEAR((tl.x() + tr.x()) / 2, w / 2, 1e-9);
        EXPECT_NEAR((bl.x() + br.x()) / 2, w / 2, 1e-9);
        // The top and bottom lines stay in place.
        EXPECT_NEAR(tl.y(), 0, 1e-9);
        EXPECT_NEAR(tr.y(), 0, 1e-9);
        EXPECT_NEAR(bl.y(), h, 1e-9);
        EXPECT_NEAR(br.y(), h, 1e-9);
    }
}

TEST(PerspectiveGeometry, HorizontalKeystoneTradesLeftHeightAgainstRightHeight)
{
    const double w = 1920;
    const double h = 1080;
    // The left edge grows to 4/3 × 1080 = 1440 and the right shrinks to 720, while the left and
    // right columns keep their x.
    const cv::Matx33d m = buildHomography(w, h, 0, 0, std::log(2.0));
    const QPointF tl = mapPoint(m, {0, 0});
    const QPointF bl = mapPoint(m, {0, h});
    const QPointF tr = mapPoint(m, {w, 0});
    const QPointF br = mapPoint(m, {w, h});
    EXPECT_NEAR(bl.y() - tl.y(), 4.0 / 3 * h, 1e-9);
    EXPECT_NEAR(br.y() - tr.y(), 2.0 / 3 * h, 1e-9);
    EXPECT_NEAR(tl.x(), 0, 1e-9);
    EXPECT_NEAR(br.x(), w, 1e-9);
    // keystoneMatrix itself is that horizontal keystone.
    EXPECT_EQ(keystoneMatrix(std::log(2.0), h, w), buildHomography(w, h, 0, 0, std::log(2.0)));
}

TEST(PerspectiveGeometry, InverseUndoesAndRefusesWhatCannotBeUndone)
{
    const cv::Matx33d m = buildHomography(1920, 1080, 33, 0.3, -0.2);
    const std::optional<cv::Matx33d> back = inverse(m);
    ASSERT_TRUE(back);
    // A turn combined with both shifts must round-trip a point through the inverse.
    expectNear(mapPoint(*back, mapPoint(m, {100, 900})), {100, 900}, 1e-9);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        cv::Matx33d m;
    };
    // Both checks must refuse NaN or infinite angles, a huge or infinite shift, and a matrix whose
    // second row is twice its first.
    for (const Case& c : {Case{"NaN angle", buildHomography(1920, 1080, nan, 0, 0)},
                          Case{"infinite angle", buildHomography(1920, 1080, inf, 0, 0)},
                          Case{"shiftV 1000", buildHomography(1920, 1080, 0, 1000, 0)},
                          Case{"shiftH -inf", buildHomography(1920, 1080, 0, 0, -inf)},
                          Case{"singular", cv::Matx33d(1, 2, 3, 2, 4, 6, 0, 0, 1)}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(isUsable(c.m));
        EXPECT_FALSE(inverse(c.m));
    }
    // Shifts of ±1.9 are still accepted.
    EXPECT_TRUE(isUsable(buildHomography(1920, 1080, 0, 1.9, -1.9)));
}

TEST(PerspectiveGeometry, EdgesAreHorizontalAboveAboutFortyFiveDegrees)
{
    struct Case {
        double degrees;
        bool horizontal;
    };
    // The segments have length 100 and start at (10, 20). The boundary lies between 45.5 and 46
    // degrees, and 135 and 180 count as horizontal again, so direction along the line does not
    // matter.
    for (const Case& c : {Case{0, true}, Case{30, true}, Case{45, true}, Case{45.5, true}, Case{46, false},
                          Case{90, false}, Case{135, true}, Case{180, true}}) {
        SCOPED_TRACE(c.degrees);
        const double a = c.degrees * 3.141592653589793 / 180.0;
        EXPECT_EQ(isHorizontal({10, 20}, {10 + 100 * std::cos(a), 20 + 100 * std::sin(a)}), c.horizontal);
    }
    EXPECT_FALSE(isHorizontal({5, 5}, {5, 5})); // no length: vertical
}

TEST(PerspectiveGeometry, GuideEdgesRunRoundTheFourPoints)
{
    const QPolygonF guide{QPointF(0, 0), QPointF(100, 0), QPointF(100, 50), QPointF(0, 50)};
    // Edges go round in point order, alternating horizontal and vertical for this rectangle.
    const std::vector<GuideEdge> edges = guideEdges(guide);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_TRUE(edges[0].horizontal);
    EXPECT_FALSE(edges[1].horizontal);
    EXPECT_TRUE(edges[2].horizontal);
    EXPECT_FALSE(edges[3].horizontal);
    // Each stored as (end, start).
    EXPECT_EQ(edges[0].start, cv::Vec3d(0, 0, 1));
    EXPECT_EQ(edges[0].end, cv::Vec3d(100, 0, 1));
    EXPECT_EQ(edges[3].end, cv::Vec3d(0, 0, 1));
    // Three points, or five, give no edges.
    EXPECT_TRUE(guideEdges(QPolygonF(guide.mid(0, 3))).empty());
    EXPECT_TRUE(guideEdges(QPolygonF(guide) << QPointF(1, 1)).empty());
}

TEST(PerspectiveGeometry, FitCostTable)
{
    const QSizeF picture(1920, 1080);
    const QPolygonF axisAligned = turnedRectangle(picture, {800, 500}, 0);
    const QPolygonF turned = turnedRectangle(picture, {800, 500}, 10);
    // Every edge off its axis by sin 10°, on both kinds: 1e6 · √(1 − (1 − sin²10°)²), about
    // 243 717.
    const double s = std::sin(10 * 3.141592653589793 / 180.0);
    const double offByTen = 1e6 * std::sqrt(1 - (1 - s * s) * (1 - s * s));
    struct Case {
        const char* what;
        QPolygonF guide;
        double angle;
        double shiftV;
        double shiftH;
        double cost;
        double tolerance;
    };
    // A guide turned 10 degrees costs nothing once angle 10 turns it back. Turning an aligned
    // guide by −10 costs as much as leaving the turned one alone, so the sign of the angle
    // matters. Four coincident points give zero-length edges and zero cost.
    const Case cases[] = {
        {"axis-aligned at zero", axisAligned, 0, 0, 0, 0, 1e-6},
        {"turned 10 degrees, undone", turned, 10, 0, 0, 0, 1e-3},
        {"turned 10 degrees, not undone", turned, 0, 0, 0, offByTen, 1e-3},
        {"axis-aligned, turned by the filter", axisAligned, -10, 0, 0, offByTen, 1e-3},
        {"four equal points", QPolygonF{QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)}, 3, 0.1, 0, 0,
         0},
    };
    EXPECT_NEAR(offByTen, 243717, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // fitCost takes the edges, the picture size and the three parameters in buildHomography's
        // order. A shift that overflows the mapping yields the largest double rather than a usable
        // score.
        EXPECT_NEAR(fitCost(guideEdges(c.guide), 1920, 1080, c.angle, c.shiftV, c.shiftH), c.cost, c.tolerance);
    }
    // Parameters that overflow the mapping never look like a minimum.
    EXPECT_EQ(fitCost(guideEdges(turned), 1920, 1080, 0, 1000, 0), std::numeric_limits<double>::max());
}

} // namespace
