/*
 * Decides, in the terms of the model's formulas, whether a leg's distance or speed, or a point's
 * acceleration, can give a number, and returns the first reason it cannot. legSpeed builds on
 * legDistance, and acceleration runs legSpeed on both legs around the point. offLine and
 * standsOffLine measure how far a leg's marks stray from the single line the cross ratio assumes.
 */
#include "wheelpoint/speedcellmath.h"

#include <algorithm>
#include <cmath>

namespace speedcellmath {

namespace {

struct Vec {
    double x;
    double y;
};

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}

double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}

double cross(Vec a, Vec b)
{
    return a.x * b.y - a.y * b.x;
}

Vec rear(const KeyPoint& p)
{
    return {p.rearX, p.rearY};
}

Vec front(const KeyPoint& p)
{
    return {p.frontX, p.frontY};
}

} // namespace

Missing legDistance(const KeyPoint& a, const KeyPoint& b, double wheelBase)
{
    if (!std::isfinite(wheelBase) || wheelBase <= 0.0)
        return Missing::NoWheelBase;
    // The model's cross ratio: a's rear mark at 0, a's front at f, b's rear at g and b's
    // front at e along the line from a's rear mark to b's front mark.
    const Vec line = front(b) - rear(a);
    const double e = std::sqrt(dot(line, line));
    // Written as !(e > 0) so a NaN length from a non-finite coordinate is caught too.
    if (!(e > 0.0))
        return Missing::SamePlace;
    const double f = dot(front(a) - rear(a), line) / e;
    const double g = dot(rear(b) - rear(a), line) / e;
    // Example: f = 1, g = 3, e = 4 gives (3·3)/(1·1) = 9. With f = 0 or g = e the ratio divides by
    // zero and gives infinity or NaN.
    const double ratio = ((e - f) * g) / ((e - g) * f);
    if (std::isnan(ratio) || std::isinf(ratio))
        return Missing::SamePlace;
    // Example: g = 5 beyond e = 4 with f = 1 gives (3·5)/(-1·1) = -15.
    if (ratio < 0.0)
        return Missing::WrongOrder;
    return Missing::None;
}

Missing legSpeed(const KeyPoint& a, const KeyPoint& b, double wheelBase)
{
    const Missing distance = legDistance(a, b, wheelBase);
    if (distance != Missing::None)
        return distance;
    return a.time == b.time ? Missing::SameTime : Missing::None;
}

Missing acceleration(const KeyPoint& before, const KeyPoint& at, const KeyPoint& after, double wheelBase)
{
    // The legs are checked in order, so a fault in the first leg is reported even when the second
    // has one too. After that, a 1 ms span between the neighbours halves to 0 and counts as
    // SameTime.
    for (const Missing leg : {legSpeed(before, at, wheelBase), legSpeed(at, after, wheelBase)})
        if (leg != Missing::None)
            return leg;
    // The model's half span: whole milliseconds, truncated toward zero.
    return (after.time - before.time).count() / 2 == 0 ? Missing::SameTime : Missing::None;
}

double offLine(const KeyPoint& a, const KeyPoint& b)
{
    const Vec line = front(b) - rear(a);
    const double e = std::sqrt(dot(line, line));
    if (!(e > 0.0))
        return 0.0;
    // Each cross product divided by the line's length is that mark's perpendicular distance from
    // the line.
    return std::max(std::abs(cross(front(a) - rear(a), line)), std::abs(cross(rear(b) - rear(a), line))) / e;
}

bool standsOffLine(const KeyPoint& a, const KeyPoint& b)
{
    const Vec line = front(b) - rear(a);
    const double e = std::sqrt(dot(line, line));
    // Example: a 500 px leg is allowed max(2, 5) = 5 px before it is flagged.
    return offLine(a, b) > std::max(kOffLinePixels, kOffLineShare * e);
}

} // namespace speedcellmath
