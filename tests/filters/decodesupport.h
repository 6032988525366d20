#pragma once

#include "utils/avframeptr.h"

#include <QString>

#include <vector>

namespace filtertest {

// Decodes the first video stream of a file on one thread, in presentation order, with the
// decoder's motion vectors and encoding parameters attached to each frame, and the stream's
// time base set on each. At most maxFrames frames (all when negative); empty on failure.
std::vector<AVFramePtr> decodeWithSideData(const QString& path, int maxFrames = -1);

} // namespace filtertest
