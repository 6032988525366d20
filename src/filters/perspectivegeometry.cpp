/*
 * Builds the perspective correction as one homography: a horizontal keystone, then a vertical one,
 * then a rotation about the picture's centre. It also maps points and polygons through a matrix
 * and inverts a matrix, refusing non-finite or singular results. fitCost turns a four-corner guide
 * into edges, maps them through the homography built from candidate parameters, and scores how far
 * the mapped edges are from horizontal or vertical. A cost of 0 means the guide's sides become
 * exactly horizontal or vertical.
 */
#include "filters/perspectivegeometry.h"

#include <cmath>
#include <limits>

namespace perspectivegeometry {

namespace {

constexpr double kPi = 3.141592653589793;

bool allFinite(const cv::Matx33d& m)
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m.val[i]))
            return false;
    return true;
}

cv::Vec3d mapHomogeneous(const cv::Matx33d& m, const cv::Vec3d& p)
{
    // A point that maps to a third coordinate of 0 gives infinite or NaN coordinates; this
    // function does not screen for that.
    const cv::Vec3d q = m * p;
    return {q[0] / q[2], q[1] / q[2], 1.0};
}

} // namespace

cv::Matx33d keystoneMatrix(double shift, double across, double along)
{
    // With shift 0, k is 1, and the matrix is the identity: the middle entry is 2*1/2 = 1 and
    // every off-diagonal term is 0.
    const double k = std::exp(shift);
    return {k,
            0.0,
            0.0,
            (k - 1.0) * across / (2.0 * along),
            2.0 * k / (k + 1.0),
            -(k - 1.0) * across / (2.0 * (k + 1.0)),
            (k - 1.0) / along,
            0.0,
            1.0};
}

cv::Matx33d buildHomography(double width, double height, double angle, double shiftV, double shiftH)
{
    const cv::Matx33d horizontal = keystoneMatrix(shiftH, height, width);
    // The same keystone across the other axis: conjugate by the exchange of x and y.
    const cv::Matx33d swap(0, 1, 0, 1, 0, 0, 0, 0, 1);
    // The vertical keystone takes width and height in swapped roles, matching the exchanged axes.
    const cv::Matx33d vertical = swap * keystoneMatrix(shiftV, width, height) * swap;
    const double a = angle * kPi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // About the centre of the pixel grid: a half turn then puts every pixel onto a pixel.
    const double cx = (width - 1.0) / 2.0;
    const double cy = (height - 1.0) / 2.0;
    // The translation keeps (cx, cy) fixed. For a 1920-pixel-wide picture, cx is 959.5. The angle
    // is in degrees.
    const cv::Matx33d rotation(c, s, cx - c * cx - s * cy, -s, c, cy + s * cx - c * cy, 0, 0, 1);
    // Applied right to left: the horizontal keystone first, then the vertical one, then the
    // rotation.
    return rotation * vertical * horizontal;
}

QPointF mapPoint(const cv::Matx33d& m, QPointF point)
{
    const cv::Vec3d q = mapHomogeneous(m, {point.x(), point.y(), 1.0});
    return {q[0], q[1]};
}

QPolygonF mapPolygon(const cv::Matx33d& m, const QPolygonF& polygon)
{
    QPolygonF mapped;
    mapped.reserve(polygon.size());
    for (const QPointF& p : polygon)
        mapped.append(mapPoint(m, p));
    return mapped;
}

std::optional<cv::Matx33d> inverse(const cv::Matx33d& m)
{
    if (!allFinite(m))
        return std::nullopt;
    const double det = cv::determinant(m);
    if (!std::isfinite(det) || det == 0.0)
        return std::nullopt;
    // Row-major adjugate, divided by the determinant below to give the inverse.
    const cv::Matx33d adjugate(m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1), m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2),
                               m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1), m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2),
                               m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0), m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2),
                               m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0), m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1),
                               m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0));
    const cv::Matx33d result = adjugate * (1.0 / det);
    // A determinant that is finite but very small can still overflow the result, so the result is
    // checked again.
    if (!allFinite(result))
        return std::nullopt;
    return result;
}

bool isUsable(const cv::Matx33d& m)
{
    return inverse(m).has_value();
}

bool isHorizontal(QPointF a, QPointF b)
{
    // For example, a=(0,0) and b=(10,5): |dx|/length = 10/11.18 ≈ 0.89, which is above 0.7, so the
    // side counts as horizontal.
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // A zero length gives NaN, which is not greater: vertical.
    return std::abs(dx) / length > 0.7;
}

std::vector<GuideEdge> guideEdges(const QPolygonF& guide)
{
    // A guide of any size other than four points gives no edges, and fitCost then returns 0.
    if (guide.size() != 4)
        return {};
    std::vector<GuideEdge> edges;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = guide[i];
        const QPointF b = guide[(i + 1) % 4];
        // Each side runs from one corner to the next; the fourth side closes from the last corner
        // back to the first.
        edges.push_back({isHorizontal(a, b), {b.x(), b.y(), 1.0}, {a.x(), a.y(), 1.0}});
    }
    return edges;
}

double fitCost(const std::vector<GuideEdge>& edges, double width, double height, double angle, double shiftV,
               double shiftH)
{
    if (edges.empty())
        return 0.0;
    const cv::Matx33d h = buildHomography(width, height, angle, shiftV, shiftH);
    double sumH = 0.0;
    double sumV = 0.0;
    int countH = 0;
    int countV = 0;
    for (const GuideEdge& edge : edges) {
        // The cross product of the two mapped points gives the line through them, in homogeneous
        // form.
        cv::Vec3d line = mapHomogeneous(h, edge.end).cross(mapHomogeneous(h, edge.start));
        const double n = std::sqrt(line[0] * line[0] + line[1] * line[1]);
        if (n > 0)
            line /= n;
        // The line's unit normal: its x part is 0 for a horizontal line, its y part for a
        // vertical one.
        const double g = edge.horizontal ? line[0] : line[1];
        if (edge.horizontal) {
            sumH += g * g;
            ++countH;
        } else {
            sumV += g * g;
            ++countV;
        }
    }
    const double n = double(edges.size());
    const double eh = countH > 0 ? countH * sumH / n : 0.0;
    const double ev = countV > 0 ? countV * sumV / n : 0.0;
    // For example, eh = 0.01 and ev = 0 give 1e6 × √(1 − 0.99) = 100000.
    const double cost = 1'000'000.0 * std::sqrt(1.0 - (1.0 - ev) * (1.0 - eh));
    // Parameters far enough out to overflow the mapping must not look like a minimum.
    return std::isfinite(cost) ? cost : std::numeric_limits<double>::max();
}

} // namespace perspectivegeometry
