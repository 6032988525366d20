#include "player/seekfeeder.h"

#include "player/decoderthread.h"
#include "player/logging.h"
#include "utils/ffmpegholders.h"

#include <QDebug>
#include <QThread>

#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr int64_t kSeekPushTimeoutMs = 10;

} // namespace

SeekFeeder::SeekFeeder(Streams streams, seekmath::KeyframeLookup keyframeFor, std::function<bool()> keepGoing)
    : m_streams(streams)
    , m_keyframeFor(std::move(keyframeFor))
    , m_keepGoing(std::move(keepGoing))
{
}

int SeekFeeder::seekStream() const
{
    return m_streams.videoStream >= 0 ? m_streams.videoStream : m_streams.audioStream;
}

bool SeekFeeder::seekContainer(int64_t timestamp)
{
    AVFormatContext* input = m_streams.input;
    const int stream = seekStream();
    avformat_flush(input);
    if (timestamp != seekmath::kStreamStart)
        return av_seek_frame(input, stream, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
    // The beginning. Asked for a time well before the first timestamp, a container that
    // searches by timestamp (transport streams) goes to its first packet, where asking for the
    // first timestamp itself would land past the first keyframe. Then the first timestamp,
    // then the first byte.
    const AVStream* seekable = input->streams[stream];
    const int64_t first = seekable->start_time != AV_NOPTS_VALUE ? seekable->start_time : 0;
    const int64_t margin = av_rescale_q(10 * AV_TIME_BASE, AV_TIME_BASE_Q, seekable->time_base);
    if (av_seek_frame(input, stream, first - margin, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    if (av_seek_frame(input, stream, first, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    if (av_seek_frame(input, stream, first, 0) >= 0)
        return true;
    return av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE) >= 0;
}

SeekFeeder::Probe SeekFeeder::probe(int64_t startKeyframe, AVPacket* first, bool startPastKeyframe)
{
    AVPacketPtr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    for (;;) {
        const int read = av_read_frame(m_streams.input, packet.get());
        if (read == AVERROR_EOF)
            return Probe::EndOfFile;
        if (read < 0) {
            qCWarning(lcSeek) << "read frame error" << avErrorText(read);
            return Probe::ReadError;
        }
        if (packet->stream_index != m_streams.videoStream) {
            av_packet_unref(packet.get()); // sound before the start is not needed
            continue;
        }
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        switch (seekmath::probePacket(key, packet->pts, packet->dts, startKeyframe)) {
        case seekmath::ProbeVerdict::Start:
            av_packet_move_ref(first, packet.get());
            return Probe::Start;
        case seekmath::ProbeVerdict::Skip:
            av_packet_unref(packet.get());
            break;
        case seekmath::ProbeVerdict::Overshot:
            if (startPastKeyframe) {
                qWarning() << "the stream starts past keyframe" << startKeyframe << ": decoding from its first picture";
                av_packet_move_ref(first, packet.get());
                return Probe::Start;
            }
            return Probe::Overshot;
        }
    }
}

SeekFeeder::Result SeekFeeder::seekPrecise(int64_t pts, bool toKeyframe, int skip, bool interlaced,
                                           const std::function<void()>& flush)
{
    DecoderThread* video = m_streams.video;
    DecoderThread* audio = m_streams.audio;
    const bool hasVideo = video && m_streams.videoStream >= 0;

    seekmath::DecodeStart start{pts, pts};
    if (hasVideo) {
        const std::optional<seekmath::DecodeStart> found = seekmath::decodeStart(pts, toKeyframe, interlaced, m_keyframeFor);
        if (!found) {
            qCWarning(lcSeek) << "Seek failed: no keyframe recorded for PTS" << pts;
            return Result::NoKeyframe;
        }
        start = *found;
    }
    if (start.keyframe == seekmath::kStreamStart)
        qCDebug(lcSeek) << "seek to PTS" << pts << "from the start of the stream";
    else
        qCDebug(lcSeek) << "seek to PTS" << pts << "from keyframe" << start.keyframe;

    AVPacketPtr first(av_packet_alloc());
    if (!first)
        throw std::bad_alloc();
    if (hasVideo) {
        bool positioned = false;
        bool anySeek = false;
        for (const int64_t timestamp : seekmath::seekAttempts(start.keyframe, m_keyframeFor)) {
            if (!seekContainer(timestamp))
                continue;
            anySeek = true;
            // From the beginning too, decoding must start no later than the start keyframe;
            // but when even the beginning lies past it (a damaged first keyframe, timestamps
            // out of order), nothing earlier exists: decoding starts there, and the decoder
            // shows the nearest picture it can make.
            const bool fromBeginning = timestamp == seekmath::kStreamStart;
            const Probe probed = probe(start.keyframe, first.get(), fromBeginning);
            if (probed == Probe::Start) {
                positioned = true;
                break;
            }
            if (probed == Probe::ReadError)
                break;
            qCDebug(lcSeek) << "read position past keyframe" << start.keyframe << "after seeking to" << timestamp;
        }
        if (!positioned) {
            qCWarning(lcSeek) << "Seek failed";
            if (anySeek) // the read position moved: what the decoders hold no longer follows it
                flush();
            return Result::SeekFailed;
        }
    } else if (!seekContainer(start.keyframe)) {
        qCWarning(lcSeek) << "Seek failed";
        return Result::SeekFailed;
    }

    flush();
    if (hasVideo)
        video->setSeekTarget(start.shown, toKeyframe ? 0 : skip);
    if (audio && m_streams.audioStream >= 0) {
        const AVRational videoBase = hasVideo ? m_streams.input->streams[m_streams.videoStream]->time_base
                                              : m_streams.input->streams[m_streams.audioStream]->time_base;
        const AVRational audioBase = m_streams.input->streams[m_streams.audioStream]->time_base;
        const int64_t audioTarget = av_rescale_q(toKeyframe ? start.keyframe : pts, videoBase, audioBase);
        qCDebug(lcSeek) << "seek audio to " << audioTarget;
        audio->setSeekTarget(audioTarget, 0);
    }
    const Result fed = hasVideo ? feed(first.get()) : Result::Done;
    // The sound keeps its target until it reaches it: sound still queued when the picture
    // arrives would otherwise play from before the target, and the picture would wait for it.
    // Only a seek that did not get there takes the target back.
    if (audio && m_streams.audioStream >= 0 && fed != Result::Done)
        audio->setSeekTarget(-1, 0);
    return fed;
}

SeekFeeder::Push SeekFeeder::pushVideo(const AVPacket* packet)
{
    DecoderThread* video = m_streams.video;
    while (video->hasSeekTarget() && m_keepGoing()) {
        const QueueResult<void> pushed = video->pushPacketWithTimeout(packet, kSeekPushTimeoutMs);
        if (pushed)
            return Push::Queued;
        if (pushed.error() == QueueError::Canceled) {
            qCDebug(lcSeek) << "video queue canceled";
            return Push::Canceled;
        }
    }
    return Push::NotNeeded; // target reached meanwhile: not needed for the seek
}

AVPacketPtr SeekFeeder::takeLeftover()
{
    return std::move(m_leftover);
}

void SeekFeeder::drainVideoToTarget()
{
    // The target may still sit in the decoder's delay: the end-of-stream marker makes the
    // decoder give out every picture it holds. It clears its target at the end in any case.
    DecoderThread* video = m_streams.video;
    if (pushVideo(nullptr) == Push::Canceled)
        return;
    while (video->hasSeekTarget() && video->isRunning() && m_keepGoing())
        QThread::usleep(500);
}

SeekFeeder::Result SeekFeeder::feed(AVPacket* first)
{
    DecoderThread* video = m_streams.video;
    DecoderThread* audio = m_streams.audio;
    AVFormatContext* input = m_streams.input;
    AVPacketPtr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    av_packet_move_ref(packet.get(), first);
    bool havePacket = true;
    while (video->hasSeekTarget() && m_keepGoing()) {
        if (!havePacket) {
            const int read = av_read_frame(input, packet.get());
            if (read == AVERROR_EOF) {
                drainVideoToTarget();
                return Result::Done;
            }
            if (read < 0) {
                qCWarning(lcSeek) << "read frame error" << avErrorText(read);
                video->setSeekTarget(-1, 0);
                return Result::ReadError;
            }
        }
        havePacket = false;
        const int index = packet->stream_index;
        bool canceled = false;
        if (index == m_streams.videoStream) {
            packet->time_base = input->streams[index]->time_base;
            const Push pushed = pushVideo(packet.get());
            canceled = pushed == Push::Canceled;
            if (pushed == Push::NotNeeded) {
                // It follows the target: dropping it would lose a picture once playing.
                m_leftover.reset(av_packet_alloc());
                if (!m_leftover)
                    throw std::bad_alloc();
                av_packet_move_ref(m_leftover.get(), packet.get());
            }
        } else if (audio && index == m_streams.audioStream) {
            packet->time_base = input->streams[index]->time_base;
            const QueueResult<void> pushed = audio->pushPacketWithTimeout(packet.get(), kSeekPushTimeoutMs);
            if (!pushed && pushed.error() == QueueError::Canceled) {
                qCDebug(lcSeek) << "audio queue canceled";
                canceled = true;
            }
            // A time-out drops the packet: sound must not hold up the picture.
        }
        av_packet_unref(packet.get());
        if (canceled)
            return Result::Canceled;
    }
    return Result::Done;
}

SeekFeeder::Result SeekFeeder::seekFast(int64_t pts, const std::function<void()>& flush)
{
    qCDebug(lcSeek) << "seek to PTS" << pts << "(fast seek)";
    avformat_flush(m_streams.input);
    if (av_seek_frame(m_streams.input, seekStream(), pts, AVSEEK_FLAG_BACKWARD) < 0) {
        qCWarning(lcSeek) << "Seek failed";
        return Result::SeekFailed;
    }
    flush();
    return Result::Done;
}
