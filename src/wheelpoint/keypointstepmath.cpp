#include "wheelpoint/keypointstepmath.h"

#include <algorithm>

namespace keypointstepmath {

int target(int keyCount, std::optional<KeyPointIndex> at, int steps)
{
    if (keyCount <= 0)
        return -1;
    const int last = keyCount - 1;
    if (!at) {
        // Before the first key point. A single key point is reached too: a step up from
        // before it would otherwise do nothing although the box offers it.
        if (steps > 0)
            return std::clamp(steps - 1, 0, last);
        return -1;
    }
    if (at->exact)
        return std::clamp(at->index + steps, 0, last);
    if (steps < 0)
        return std::max(at->index + steps + 1, 0);
    return std::min(at->index + steps, last);
}

int enabledDirections(int keyCount, std::optional<KeyPointIndex> at)
{
    if (keyCount <= 0)
        return None;
    if (!at || at->index == 0)
        return Up;
    if (at->index == keyCount - 1)
        return Down;
    return Up | Down;
}

} // namespace keypointstepmath
