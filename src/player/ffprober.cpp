#include "player/ffprober.h"

#include "player/logging.h"
#include "utils/avframeptr.h"

#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

extern "C" {
#include <libavutil/pixdesc.h>
}

FFProber::~FFProber() = default;

namespace {
// Errors in a row after which a draining decoder is taken to have nothing more to give.
constexpr int kMaxDrainErrors = 1000;
} // namespace

bool endsDecoding(int decoderError)
{
    // Only a lack of memory makes the next packet as hopeless as this one; any other error
    // belongs to the packet (damaged data, a decoder's own refusal) and is skipped.
    return decoderError == AVERROR(ENOMEM);
}

int proberThreadCount(AVCodecID codec, int idealThreadCount)
{
    return std::clamp(idealThreadCount, 1, codec == AV_CODEC_ID_HEVC ? 10 : 6);
}

bool FFProber::fail(const QString& message)
{
    if (!message.isEmpty())
        qCWarning(lcProbe).noquote() << message;
    m_failureMessage = message;
    m_state = Failed;
    onFinished();
    return false;
}

bool FFProber::cancel()
{
    // The user's own choice: nothing to act on.
    m_failureMessage = QStringLiteral("canceled, aborting");
    qCDebug(lcProbe).noquote() << m_failureMessage;
    m_state = Failed;
    onFinished();
    return false;
}

bool FFProber::open(QStringView url, unsigned index, bool exportMotionVectors)
{
    if (m_state != Idle)
        std::abort(); // contract: a prober opens once
    streamIndex = index;

    AVFormatContext* raw = nullptr;
    const QByteArray name = url.toUtf8();
    // Read-only: the file under examination is never written.
    if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0)
        return fail(QStringLiteral("unable to open %1").arg(url));
    formatContext.reset(raw);
    if (streamIndex < formatContext->nb_streams)
        m_headerIndexEntries = avformat_index_get_entries_count(formatContext->streams[streamIndex]);
    if (avformat_find_stream_info(formatContext.get(), nullptr) < 0)
        return fail(QStringLiteral("no stream info"));
    if (streamIndex >= formatContext->nb_streams)
        return fail(QStringLiteral("track not found"));

    AVStream* stream = formatContext->streams[streamIndex];
    codecParameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(codecParameters->codec_id);
    if (!codec)
        return fail(QStringLiteral("Unsupported codec"));
    codecContext.reset(avcodec_alloc_context3(codec));
    if (!codecContext)
        return fail(QStringLiteral("Failed to allocate codec context"));
    codecContext->thread_count = proberThreadCount(codec->id, QThread::idealThreadCount());
    if (avcodec_parameters_to_context(codecContext.get(), codecParameters) < 0)
        return fail(QStringLiteral("Failed to copy codec parameters"));
    // Lets the decoder check and fill timestamps in the stream's own time base.
    codecContext->pkt_timebase = stream->time_base;
    if (exportMotionVectors)
        codecContext->export_side_data |= AV_CODEC_EXPORT_DATA_MVS;
    codecContext->opaque = this;
    codecContext->get_format = &FFProber::getFormat;
    if (avcodec_open2(codecContext.get(), codec, nullptr) < 0)
        return fail(QStringLiteral("Failed to open codec"));

    const int accepted = onStreamOpened(stream);
    m_state = Opened;
    return accepted == 0;
}

int FFProber::seek(int64_t timestamp)
{
    if (!formatContext)
        return AVERROR(EINVAL);
    m_seeked = true;
    return av_seek_frame(formatContext.get(), int(streamIndex), timestamp, AVSEEK_FLAG_BACKWARD);
}

bool FFProber::run(int mode)
{
    if (m_state != Opened)
        std::abort(); // contract: run once, after a successful open
    AVPacketPtr packet(av_packet_alloc());
    if (!packet)
        return fail(QStringLiteral("ENOMEM"));
    try {
        return runLoop(mode, packet.get());
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("out of memory"));
    } catch (const std::exception& error) {
        // A callback's failure ends the run, never as a success, and still reports once.
        return fail(QString::fromUtf8(error.what()));
    }
}

bool FFProber::runLoop(int mode, AVPacket* packet)
{
    int64_t packetsRead = 0;
    for (;;) {
        const int read = av_read_frame(formatContext.get(), packet);
        if (read < 0) {
            // Only the end of the file ends a run normally; a read error means the rest of the
            // track is unknown, so the run fails instead of reporting a short track as complete.
            const int ioError = formatContext->pb ? formatContext->pb->error : 0;
            if (read != AVERROR_EOF || ioError < 0)
                return fail(QStringLiteral("failed to read packet: %1").arg(avErrorText(read != AVERROR_EOF ? read : ioError)));
            // A file cut short can read as a clean end: the container's own count tells. That
            // count is only a hint (it may count empty chunks that carry no packet); a header
            // index listing exactly the packets read shows the track whole.
            const int64_t expected = formatContext->streams[streamIndex]->nb_frames;
            const bool indexedWhole = m_headerIndexEntries > 0 && packetsRead == m_headerIndexEntries;
            if (!m_seeked && expected > 0 && packetsRead < expected && !indexedWhole)
                return fail(QStringLiteral("file ends after %1 of %2 packets of the track").arg(packetsRead).arg(expected));
            if (mode == 1) {
                // Drain the frames the decoder still holds, also past a damaged one among them
                // (within a bound, for a decoder that repeats its error); not interrupted by
                // cancellation.
                Step step;
                int drainErrors = 0;
                do {
                    bool pendingSend = true;
                    step = decodeStep(packet, pendingSend);
                } while (step == Step::Again || (step == Step::Skipped && ++drainErrors <= kMaxDrainErrors));
                if (step == Step::Fatal)
                    return fail(m_failureMessage);
            }
            break;
        }
        if (isCanceled()) {
            av_packet_unref(packet);
            return cancel();
        }
        if (packet->stream_index != int(streamIndex)) {
            av_packet_unref(packet);
            continue;
        }
        ++packetsRead;
        bool stop = false;
        if (mode == 0) {
            stop = onPacket(packet, codecParameters) == 1;
        } else {
            bool pendingSend = true;
            for (;;) {
                if (isCanceled()) {
                    av_packet_unref(packet);
                    return cancel();
                }
                const Step step = decodeStep(packet, pendingSend);
                if (step == Step::Again)
                    continue;
                if (step == Step::Fatal) {
                    av_packet_unref(packet);
                    return fail(m_failureMessage);
                }
                stop = step == Step::Stop; // Done and Skipped: the next packet
                break;
            }
        }
        av_packet_unref(packet);
        if (stop)
            break;
    }
    if (m_skippedPackets > 0)
        qCInfo(lcProbe) << "stream" << streamIndex << "read to its end;" << m_skippedPackets << "undecodable packets skipped";
    m_state = Finished;
    onFinished();
    return true;
}

FFProber::Step FFProber::decodeStep(AVPacket* packet, bool& pendingSend)
{
    AVFramePtr frame;
    frame.allocate();
    AVStream* stream = formatContext->streams[streamIndex];
    const AVMediaType type = codecParameters->codec_type;
    if (!codecContext || !avcodec_is_open(codecContext.get()) || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)) {
        pendingSend = false;
        return Step::Done;
    }
    if (pendingSend) {
        const int sent = avcodec_send_packet(codecContext.get(), packet);
        if (sent >= 0 || sent == AVERROR_EOF) {
            pendingSend = false;
        } else if (sent != AVERROR(EAGAIN)) {
            if (endsDecoding(sent)) {
                m_failureMessage = QStringLiteral("failed to send packet to decoder: %1").arg(avErrorText(sent));
                return Step::Fatal;
            }
            // The decoder could not use this packet (or reports an earlier one): one bad packet
            // is not the end of the track. The frames it still holds come with the next one.
            ++m_skippedPackets;
            qCDebug(lcProbe).noquote() << QStringLiteral("skipping undecodable packet at %1: %2").arg(packet->pos).arg(avErrorText(sent));
            pendingSend = false;
            return Step::Done;
        }
    }
    const int received = avcodec_receive_frame(codecContext.get(), frame.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        return pendingSend ? Step::Again : Step::Done;
    if (received < 0) {
        if (endsDecoding(received)) {
            m_failureMessage = QStringLiteral("failed to decode: %1").arg(avErrorText(received));
            return Step::Fatal;
        }
        ++m_skippedPackets;
        qCDebug(lcProbe).noquote() << QStringLiteral("skipping undecodable frame: %1").arg(avErrorText(received));
        // A packet still waiting is sent again; otherwise this packet is done.
        return pendingSend ? Step::Again : Step::Skipped;
    }
    AVFrame* raw = frame.get();
    const int result = onFrame(stream, codecParameters, &raw, formatContext.get());
    if (raw != frame.get()) {
        // The callback took the frame over (or swapped in another one it hands back to us).
        frame.release();
        frame = AVFramePtr::adopt(raw);
    }
    return result == 1 ? Step::Stop : Step::Again;
}

AVPixelFormat FFProber::getFormat(AVCodecContext*, const AVPixelFormat* formats)
{
    constexpr uint64_t kLateFlags = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_BAYER;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P)
            return *f;
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(*f);
        if (desc && !(desc->flags & kLateFlags))
            return *f;
    }
    for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(*f);
        if (desc && (desc->flags & kLateFlags) == AV_PIX_FMT_FLAG_RGB)
            return *f;
    }
    return formats[0];
}
