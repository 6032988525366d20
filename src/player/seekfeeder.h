#pragma once

#include "player/seekmath.h"
#include "utils/ffmpegholders.h"

#include <cstdint>
#include <functional>

struct AVFormatContext;
struct AVPacket;
class DecoderThread;

// Carries out the container side of the player's seeks: positions the input and, for a
// precise seek, feeds the decoders synchronously until the video decoder has reached the
// requested picture, so that the next picture shown is exactly that one.
//
// A container without an index (MPEG transport and program streams) seeks by decoding
// timestamp and lands past the keyframe asked for; the packets read right after the seek are
// therefore checked, and the seek is repeated further back until decoding can start at a
// keyframe no later than the one the packet index records. Packets before that keyframe are
// never decoded.
//
// Threads: everything runs on the calling (demuxer) thread. The decoders are reached only
// through their thread-safe setters and packet queues; no lock is held here.
class SeekFeeder
{
public:
    struct Streams {
        AVFormatContext* input = nullptr;
        int videoStream = -1;
        int audioStream = -1;
        DecoderThread* video = nullptr; // may be null (no video track)
        DecoderThread* audio = nullptr; // may be null (no sound)
    };
    enum class Result {
        Done,       // the target picture has been decoded (or the stream ended before it)
        NoKeyframe, // the index names no keyframe to start from
        SeekFailed, // the container refused the seek; nothing was flushed
        ReadError,  // reading failed during the feed; the video target was dropped
        Canceled,   // a decoder queue was cancelled during the feed
    };

    // keepGoing answers false once the caller is shutting down; every wait checks it.
    SeekFeeder(Streams streams, seekmath::KeyframeLookup keyframeFor, std::function<bool()> keepGoing);

    // Decodes from the keyframe recorded for pts up to the picture at pts (skipping `skip`
    // earlier pictures with the same timestamp), or up to that keyframe with toKeyframe.
    // flush runs once the read position is right, before the decoders get their targets.
    Result seekPrecise(int64_t pts, bool toKeyframe, int skip, bool interlaced, const std::function<void()>& flush);
    // Container seek to the keyframe at or before pts; nothing is decoded here.
    Result seekFast(int64_t pts, const std::function<void()>& flush);

    // The packet read during the last precise seek but not handed over because the target
    // was reached while it waited for room: it follows the target, so playback must route it
    // next. Empty when there is none.
    AVPacketPtr takeLeftover();

private:
    enum class Probe { Start, Overshot, EndOfFile, ReadError };

    int seekStream() const;
    bool seekContainer(int64_t timestamp);
    // Reads up to the first video packet to decode; on Start it is left in `first`.
    // startPastKeyframe: a packet past the keyframe starts decoding rather than overshooting
    // (nothing earlier can be read).
    Probe probe(int64_t startKeyframe, AVPacket* first, bool startPastKeyframe);
    Result feed(AVPacket* first);
    enum class Push { Queued, Canceled, NotNeeded };
    // NotNeeded: the target was reached (or the caller stopped) before there was room.
    Push pushVideo(const AVPacket* packet);
    void drainVideoToTarget();

    Streams m_streams;
    seekmath::KeyframeLookup m_keyframeFor;
    std::function<bool()> m_keepGoing;
    AVPacketPtr m_leftover;
};
