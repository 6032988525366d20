#pragma once

#include "export/exportchain.h"
#include "export/exportrange.h"
#include "filters/filterstack.h"
#include "utils/picturedata.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

class PacketIndex;

// What every export does with a decoded frame before it writes it somewhere: give it its
// timestamp and frame number, tell whether the range has ended, and run it through a private
// copy of the chain that delivers BGRA. A worker decoding from the keyframe before the range
// calls, per frame: locate, then stop at pastRange, else filter, then write only what
// isWritten says (frames between the keyframe and the first frame go through the chain, so
// filters that keep state across frames see them, but are not written).
//
// Threads: made, used and destroyed on one export task's thread; the packet index is only
// looked up (its lookups are safe from any thread).
class ExportPipeline
{
public:
    struct Position {
        int64_t pts = AV_NOPTS_VALUE;
        std::optional<int64_t> frameNumber; // none when the index has no number for it
    };

    ExportPipeline(const PacketIndex* index, ExportChain chain, const ExportRange& range);
    ExportPipeline(const ExportPipeline&) = delete;
    ExportPipeline& operator=(const ExportPipeline&) = delete;

    // The time base of the decoded stream, before the first frame.
    void setTimeBase(AVRational timeBase) { m_timeBase = timeBase; }
    const ExportRange& range() const { return m_range; }

    // The frame's timestamp (numbered as the packet index numbers frames) and its number;
    // consecutive frames with one timestamp get consecutive entries. Once per decoded frame,
    // in decoding order. Throws when the index has since been rebuilt for another file or
    // track (the user opened one): its numbers no longer name this file's frames.
    Position locate(const AVFrame* frame);
    // The frame lies after the range: the run ends.
    bool pastRange(const Position& position) const;
    // The frame is one of the range.
    bool isWritten(const Position& position) const;
    // The frame run through the private chain (rebuilt when the pixel format changes), with
    // the overlay the filters drew. Filter failures propagate as exceptions.
    PictureData filter(AVFrame* frame, const Position& position);

    // The pixel format the private chain was last built for (-1 before the first frame).
    int pixelFormat() const { return m_pixelFormat; }
    const FilterStack& stack() const { return m_stack; }

private:
    const PacketIndex* m_index;
    QString m_indexUrl; // what the index described when the export started
    int m_indexTrack = -1;
    const ExportChain m_chain;
    const ExportRange m_range;
    AVRational m_timeBase{0, 1};
    int64_t m_lastTimestamp = AV_NOPTS_VALUE; // continued, as the index numbers frames
    int64_t m_lastDuration = 0;
    int m_sameTimestampCount = 0;
    int m_pixelFormat = -1;
    std::shared_ptr<PictureData> m_picture; // template refreshed for every frame
    FilterStack m_stack;
    FilterStack::Filters m_filters; // the stack's snapshot, taken when it is built
};
