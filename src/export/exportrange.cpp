/*
 * Looks up an export range's frame numbers in the packet index and turns them into timestamps plus
 * the keyframe to seek to.
 */
#include "export/exportrange.h"

#include "player/packetindex.h"

#include <QCoreApplication>

Expected<ExportRange> ExportRange::lookup(const PacketIndex& index, int64_t firstFrame, int64_t lastFrame)
{
    ExportRange range;
    range.firstFrame = firstFrame;
    range.lastFrame = lastFrame;
    const std::optional<int64_t> first = index.ptsForFrame(firstFrame);
    if (!first)
        return failure(QCoreApplication::translate("ExportRange", "frame %1 is not in the index").arg(firstFrame));
    const std::optional<int64_t> last = index.ptsForFrame(lastFrame);
    if (!last)
        return failure(QCoreApplication::translate("ExportRange", "frame %1 is not in the index").arg(lastFrame));
    // The order is checked only after both lookups succeed, so a frame missing from the index is
    // reported even when the range is also inverted.
    if (lastFrame < firstFrame)
        return failure(QCoreApplication::translate("ExportRange", "the last frame %1 comes before the first frame %2")
                           .arg(lastFrame)
                           .arg(firstFrame));
    range.firstPts = *first;
    range.lastPts = *last;
    range.seekPts = index.keyframePtsForPts(*first);
    return range;
}
