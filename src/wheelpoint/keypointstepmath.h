#pragma once

#include "filters/wheelpointspeedmodel.h"

#include <optional>

// Stepping from key point to key point: where the position box of the wheel-point toolbox
// goes for a number of steps, and which directions it offers, given the number of key points
// n and where the frame on screen lies among them (the last key point at or before it, if any).
namespace keypointstepmath {

enum Direction { None = 0, Up = 1, Down = 2 };

// The index of the key point a step of `steps` selects, or -1 for none.
// - Before every key point: a step up of k selects key point k-1 (held to the list); a step
//   down selects none.
// - On key point i: i + steps, held to the list.
// - Between key point i and the next: down by k selects i-k+1 (at least 0), up by k selects
//   i+k (at most n-1).
int target(int keyCount, std::optional<KeyPointIndex> at, int steps);

// Up only before the first key point and on or after the first; down only on or after the
// last; both in between; nothing without key points.
int enabledDirections(int keyCount, std::optional<KeyPointIndex> at);

} // namespace keypointstepmath
