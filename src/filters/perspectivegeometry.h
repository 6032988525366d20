#pragma once

#include <QPointF>
#include <QPolygonF>

#include <opencv2/core/matx.hpp>

#include <optional>
#include <vector>

// Pure geometry of the rotation-and-perspective filter and of its fit: the homography built
// from an angle and two keystone shifts, point mapping, and the cost that says how far the
// edges of a guide are from horizontal and vertical. Matrices act on column vectors
// (x, y, 1) in picture pixels, y growing downwards.
namespace perspectivegeometry {

// The keystone across one axis: with k = e^shift, the edge at `along` = 0 is scaled by
// 2k / (k + 1) and the edge at `along` = extent by 2 / (k + 1), both about the middle of
// `across`; the two edges and the middle line across stay in place. As given it keystones
// horizontally (x along, y across); the vertical keystone is the same with x and y exchanged.
cv::Matx33d keystoneMatrix(double shift, double across, double along);

// R · V · K: the horizontal keystone (shiftH, ratio of left to right edge height as a natural
// logarithm), then the vertical one (shiftV, top to bottom edge width), then the rotation by
// `angle` degrees about the centre of the pixel grid, ((width - 1) / 2, (height - 1) / 2), so
// that a half turn is an exact permutation of the pixels; a positive angle turns the picture
// counter-clockwise on the screen. Maps input pixels to output pixels.
cv::Matx33d buildHomography(double width, double height, double angle, double shiftV, double shiftH);

// The point through m, divided by its third coordinate.
QPointF mapPoint(const cv::Matx33d& m, QPointF point);
QPolygonF mapPolygon(const cv::Matx33d& m, const QPolygonF& polygon);

// Whether a picture can be warped by m: finite entries and an inverse with finite entries.
bool isUsable(const cv::Matx33d& m);
// Adjugate over determinant; empty when m is not usable.
std::optional<cv::Matx33d> inverse(const cv::Matx33d& m);

// One edge of a guide, from start to end, in input-picture pixels.
struct GuideEdge {
    bool horizontal = false; // the edge runs mostly across the picture
    cv::Vec3d end;
    cv::Vec3d start;
};

// An edge from a to b is horizontal when |ax - bx| / |a - b| > 0.7 (about 45.6°); a
// zero-length edge counts as vertical.
bool isHorizontal(QPointF a, QPointF b);
// The edges p1 -> p2, p2 -> p3, p3 -> p4, p4 -> p1 of a guide of exactly four points; empty
// for any other count.
std::vector<GuideEdge> guideEdges(const QPolygonF& guide);

// How far the edges mapped through buildHomography(width, height, angle, shiftV, shiftH) are
// from straight: 0 when every horizontal edge is horizontal and every vertical edge
// vertical. Each edge's deviation g is the sine of its angle to its axis; with the sums of
// g² over each kind weighted by that kind's share of the edges (EH, EV), the cost is
// 1e6 · √(1 − (1 − EV)(1 − EH)). Mappings that overflow cost the largest double.
double fitCost(const std::vector<GuideEdge>& edges, double width, double height, double angle, double shiftV,
               double shiftH);

} // namespace perspectivegeometry
