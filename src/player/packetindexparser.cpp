/*
 * Indexes one video track on a pool task: when open succeeds on the track, run decodes it, and the
 * overridden callbacks size the progress range, record one PacketIndexResult per usable decoded
 * frame, and hand back all frames, or a failure, as one PacketIndexParse through the promise. The
 * timestamp and keyframe state in the members carries from one frame to the next, so frames must
 * arrive in decoding order.
 */
#include "player/packetindexparser.h"

#include "utils/avframeptr.h"

#include <QDebug>

#include <algorithm>
#include <limits>

PacketIndexParser::PacketIndexParser(QPromise<PacketIndexParse>& promise)
    : m_promise(promise)
{
}

void PacketIndexParser::parseTrack(QPromise<PacketIndexParse>& promise, const QString& url, int track)
{
    PacketIndexParser parser(promise);
    if (parser.open(url, unsigned(track), false))
        parser.run(1);
}

int expectedFrameCount(const AVStream* stream, const AVFormatContext* format)
{
    // The container's own frame count wins, clamped to int because the promise's progress range
    // takes ints.
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    if (stream->nb_frames > 0)
        return int(std::min(stream->nb_frames, kMax));
    // The average rate is preferred; the base rate is the fallback only when the average has no
    // positive numerator.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    double seconds = 0;
    if (stream->duration > 0 && stream->time_base.den > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (format && format->duration > 0)
        seconds = double(format->duration) / AV_TIME_BASE;
    const double frames = seconds * av_q2d(rate);
    // Rounded to nearest, e.g. 9.984 s at 25/1 gives 249.6, so 250; below one frame the count is
    // unknown (0).
    return frames >= 1 ? int(std::min<double>(frames + 0.5, double(kMax))) : 0;
}

size_t numberFrames(std::vector<PacketIndexResult>& frames)
{
    // AV_NOPTS_VALUE is the smallest int64_t, so untimestamped frames sort to the front.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const PacketIndexResult& a, const PacketIndexResult& b) { return a.pts < b.pts; });
    size_t untimestamped = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        PacketIndexResult& entry = frames[i];
        entry.frameNumber = int64_t(i);
        // Timestamps 0, 40, 40, 40 get counts 0, 0, 1, 2.
        entry.samePtsCount = i > 0 && frames[i - 1].pts == entry.pts ? frames[i - 1].samePtsCount + 1 : 0;
        if (entry.pts == AV_NOPTS_VALUE)
            ++untimestamped;
    }
    return untimestamped;
}

int PacketIndexParser::onStreamOpened(AVStream* stream)
{
    m_progressMax = expectedFrameCount(stream, formatContext.get());
    m_promise.setProgressRange(0, m_progressMax);
    return 0;
}

int PacketIndexParser::onPacket(AVPacket*, AVCodecParameters*)
{
    return 0;
}

int PacketIndexParser::onFrame(AVStream*, AVCodecParameters*, AVFrame** framePointer, AVFormatContext*)
{
    const AVFrame* frame = *framePointer;
    // Followed through skipped frames too, as the player's decoder does.
    const int64_t t = continuedTimestamp(frameTimestamp(frame), m_lastTimestamp, m_lastDuration);
    if (t != AV_NOPTS_VALUE) {
        m_lastTimestamp = t;
        m_lastDuration = frame->pkt_duration;
    }
    // Corrupt or discarded frames are not recorded, but they still moved the timestamp
    // continuation above.
    if (frame->flags & (AV_FRAME_FLAG_CORRUPT | AV_FRAME_FLAG_DISCARD))
        return 0;
    if (m_noTimestampYet && t != AV_NOPTS_VALUE) {
        // Frames before the first keyframe belong to the first timestamped frame.
        m_keyframePts = t;
        m_previousKeyframePts = t;
        m_noTimestampYet = false;
    }
    const bool keyframe = frame->key_frame != 0;
    int64_t governing = m_keyframePts;
    // A frame shown before the keyframe decoded last leads an open group and may refer to the
    // group before it, so decoding from its own keyframe would not reconstruct it.
    if (!keyframe && t != AV_NOPTS_VALUE && m_keyframePts != AV_NOPTS_VALUE && t < m_keyframePts)
        governing = m_previousKeyframePts;
    // Once cancelled, decoding goes on but nothing more is kept.
    if (!m_promise.isCanceled())
        m_frames.push_back(PacketIndexResult{0, 0, keyframe, t, governing});
    // After recording: a keyframe's own record names the keyframe before it.
    if (keyframe && t != AV_NOPTS_VALUE) {
        m_previousKeyframePts = m_keyframePts;
        m_keyframePts = t;
    }
    // Capped at the range's end when the estimate was too low; with no estimate the raw count is
    // reported.
    m_promise.setProgressValue(m_progressMax > 0 ? std::min(m_frameCounter, m_progressMax) : m_frameCounter);
    ++m_frameCounter;
    return 0;
}

void PacketIndexParser::onFinished()
{
    // Anything short of Finished reports no frames, with a generic message when the prober gave
    // none.
    if (state() == Finished)
        m_promise.addResult(PacketIndexParse{std::move(m_frames), {}});
    else
        m_promise.addResult(PacketIndexParse{{}, failureMessage().isEmpty() ? QStringLiteral("indexing failed") : failureMessage()});
}

bool PacketIndexParser::isCanceled()
{
    return m_promise.isCanceled();
}
