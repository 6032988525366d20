#pragma once

#include "filters/wheelpointspeedmodel.h"

// Whether the derived cells of the speed table can hold a number at all, and why not; and
// whether the four marks of a leg stand on one line, as the cross ratio assumes. Pure
// arithmetic on key points in source-image pixels, in the terms of the model's formulas.
namespace speedcellmath {

// Why a cell holds no number.
enum class Missing {
    None,        // it holds one
    NoWheelBase, // no wheel base was given (or none above zero)
    SameTime,    // the marks the number divides by carry one time
    WrongOrder,  // the marks stand in the wrong order along the line of travel
    SamePlace,   // two marks fall on one place along the line: the ratio divides by zero
};

// Marks further from one line than this many pixels, or than this share of the leg's length
// on the picture when that is more, are flagged: a hand's click is a pixel or two off.
inline constexpr double kOffLinePixels = 2.0;
inline constexpr double kOffLineShare = 0.01;

// The leg from key point a to key point b: its distance, then its speeds (both per second
// and per hour).
Missing legDistance(const KeyPoint& a, const KeyPoint& b, double wheelBase);
Missing legSpeed(const KeyPoint& a, const KeyPoint& b, double wheelBase);
// The acceleration at key point `at`, between its neighbours.
Missing acceleration(const KeyPoint& before, const KeyPoint& at, const KeyPoint& after, double wheelBase);

// The larger distance, in pixels, of a's front mark and b's rear mark from the line through
// a's rear mark and b's front mark; 0 when those two fall on one point.
double offLine(const KeyPoint& a, const KeyPoint& b);
// Whether offLine exceeds the tolerance above.
bool standsOffLine(const KeyPoint& a, const KeyPoint& b);

} // namespace speedcellmath
