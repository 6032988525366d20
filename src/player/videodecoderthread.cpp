/*
 * Decodes the video track and hands its pictures to the display's frame queue. open() builds the
 * codec context: it tries each hardware device configuration in turn and falls back to a fresh
 * software context when the device cannot be opened. decode() sends one packet, or none to drain,
 * and receives every frame it yields. Each frame is copied out of device memory, stamped with the
 * stream time base and a continued timestamp, and checked against the range end and any
 * precise-seek target before it is pushed. The property mutex guards what the getters return. The
 * state mutex guards the seek target and its landing. afterFlush() clears the held history and may
 * reopen the software decoder.
 */
#include "player/videodecoderthread.h"

#include "player/avframequeue.h"
#include "player/ffprober.h"
#include "player/logging.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

VideoDecoderThread::VideoDecoderThread(std::shared_ptr<AVFrameQueue> frames, std::function<void()> flushDisplay,
                                       bool hardwareAccelerationAllowed)
    : DecoderThread(QStringLiteral("Video Decode"))
    , m_frames(std::move(frames))
    , m_flushDisplay(std::move(flushDisplay))
    , m_hardwareAllowed(hardwareAccelerationAllowed)
{
}

VideoDecoderThread::~VideoDecoderThread()
{
    // The thread's last act was to release the state mutex: taking it orders everything the
    // decoding step did before the codec goes (see DecoderThread's destructor).
    {
        QMutexLocker joined(&m_stateMutex);
    }
    // The context holds its own reference to the device, taken in setupHardware(), so the device
    // buffer is freed only once both the context and m_hardwareDevice have let go.
    m_codecContext.reset();
    releaseHardware();
}

// With the pixel format back at AV_PIX_FMT_NONE, isHardwareDecoding() answers false, getFormat()
// defers to FFProber and transferToCpu() passes every frame through.
void VideoDecoderThread::releaseHardware()
{
    m_hardwareDevice.reset();
    m_hardwarePixelFormat = AV_PIX_FMT_NONE;
}

// Example: width 0 with a coded size of 720x576 gives 720x576; neither known gives 0x0, which
// learnPictureSize() later treats as unknown and replaces with the first picture's size.
QSize pictureSize(const AVCodecContext* context)
{
    // Some decoders (MPEG-2) leave the coded size unset until they have seen a picture.
    if (context->width > 0 && context->height > 0)
        return {context->width, context->height};
    if (context->coded_width > 0 && context->coded_height > 0)
        return {context->coded_width, context->coded_height};
    return {0, 0};
}

// Frames with no size are ignored; the signal is emitted after the mutex is released, with a copy
// of the size.
void VideoDecoderThread::learnPictureSize(const AVFrame* frame)
{
    if (frame->width <= 0 || frame->height <= 0)
        return;
    const QSize size(frame->width, frame->height);
    {
        QMutexLocker locker(&m_propertyMutex);
        if (m_videoSize.width() > 0 && m_videoSize.height() > 0)
            return; // the opening knew it: a picture of another size does not change it
        m_videoSize = size;
    }
    emit videoSizeChanged(size);
}

namespace {

// Motion vectors exported by frame threads differ from run to run; slice threads keep them
// exact for a filter that shows them.
void setSoftwareThreads(AVCodecContext* context, bool exactMotionVectors)
{
    context->thread_count = proberThreadCount(context->codec_id, QThread::idealThreadCount());
    // Without exact motion vectors both frame and slice threading are allowed; the codec picks
    // which it uses, read back from active_thread_type after opening.
    context->thread_type = exactMotionVectors ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
}

// Motion vectors and the encoding parameters cost the decoder time and memory on every
// picture, and only a filter that shows them reads them: asked for only while one does.
void setSideDataExport(AVCodecContext* context, bool motionVectorsWanted)
{
    constexpr int exported = AV_CODEC_EXPORT_DATA_MVS | AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
    if (motionVectorsWanted)
        context->export_side_data |= exported;
    else
        context->export_side_data &= ~exported;
}

} // namespace

// Each failure logs and returns false. A null stream or missing codec parameters abort the process
// instead. The signals are emitted only after a successful open.
bool VideoDecoderThread::open(AVStream* stream)
{
    Q_ASSERT_X(!isRunning(), Q_FUNC_INFO, "before the thread starts");
    if (!stream || !stream->codecpar)
        std::abort(); // contract: a stream with codec parameters
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        qCWarning(lcDecode) << "Error: Video codec not found";
        return false;
    }
    // A device and pixel format left from an earlier open must not leak into this codec's
    // getFormat() or transferToCpu().
    releaseHardware();
    m_codecContext.reset(avcodec_alloc_context3(codec));
    if (!m_codecContext) {
        qCWarning(lcDecode) << "Error: Could not allocate video codec context";
        return false;
    }
    AVCodecContext* context = m_codecContext.get();
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        qCWarning(lcDecode) << "Error: Could not copy video codec parameters";
        return false;
    }
    // opaque is how the static getFormat() finds this object and its hardware pixel format.
    context->opaque = this;
    context->get_format = &VideoDecoderThread::getFormat;
    context->pkt_timebase = stream->time_base;
    m_streamTimeBase = stream->time_base;

    const Hardware hardware = setupHardware(codec);
    m_stream = stream;
    // The atomic is read once so the side data, the threading and m_openedExact all agree, even if
    // the setter runs meanwhile.
    const bool exact = m_exactMotionVectors;
    setSideDataExport(context, exact);
    // A hardware context gets no software thread settings; the fallback below sets them once the
    // device is dropped.
    if (hardware == Hardware::Software)
        setSoftwareThreads(context, exact);
    m_openedExact = exact;

    int result = avcodec_open2(context, codec, nullptr);
    // Only a failed hardware open is retried; a software failure falls straight through to the
    // error below.
    if (result < 0 && hardware == Hardware::Device) {
        qCWarning(lcDecode) << "Hardware decoder open failed, falling back to software" << avErrorText(result);
        // The failed open may have left state behind: start again from a fresh context.
        m_codecContext.reset(avcodec_alloc_context3(codec));
        context = m_codecContext.get();
        // The device goes before the retry, so getFormat() on the new context no longer offers its
        // pixel format.
        releaseHardware();
        if (!context || avcodec_parameters_to_context(context, stream->codecpar) < 0) {
            qCWarning(lcDecode) << "Error: Could not copy video codec parameters";
            return false;
        }
        context->opaque = this;
        context->pkt_timebase = stream->time_base;
        setSideDataExport(context, exact);
        setSoftwareThreads(context, exact);
        result = avcodec_open2(context, codec, nullptr);
    }
    if (result < 0) {
        qCWarning(lcDecode) << "Error: Could not open video codec" << avErrorText(result);
        return false;
    }
    context->get_format = &VideoDecoderThread::getFormat;
    // True only when the codec actually chose frame threading; slice threading or a single thread
    // leave it false.
    m_frameThreaded = context->active_thread_type == FF_THREAD_FRAME;

    bool interlacedNow = false;
    AVRational rate{0, 1};
    QSize size;
    {
        QMutexLocker locker(&m_propertyMutex);
        // Anything but progressive counts as interlaced, AV_FIELD_UNKNOWN included.
        m_interlaced = context->field_order != AV_FIELD_PROGRESSIVE;
        // A zero numerator or denominator in the stream's average rate falls back to the codec's
        // frame rate.
        m_avgFrameRate = (stream->avg_frame_rate.num != 0 && stream->avg_frame_rate.den != 0) ? stream->avg_frame_rate
                                                                                              : context->framerate;
        m_videoSize = pictureSize(context);
        interlacedNow = m_interlaced;
        rate = m_avgFrameRate;
        size = m_videoSize;
    }
    // Values were copied under the lock so the signals go out without holding it.
    emit interlacedChanged(interlacedNow);
    emit avgFrameRateChanged(rate);
    emit videoSizeChanged(size);
    return true;
}

// Opens a new software context with the threading and the side data that the motion vectors
// ask for; the old one stays when that fails.
bool VideoDecoderThread::openSoftwareContext(const AVCodec* codec)
{
    // The new context replaces the old only after avcodec_open2 succeeds. On failure m_openedExact
    // keeps its old value, so the mismatch remains and the next flush tries again.
    const bool exact = m_exactMotionVectors;
    AVCodecContextPtr fresh(avcodec_alloc_context3(codec));
    if (!fresh || avcodec_parameters_to_context(fresh.get(), m_stream->codecpar) < 0) {
        qCWarning(lcDecode) << "Error: Could not copy video codec parameters";
        return false;
    }
    AVCodecContext* context = fresh.get();
    context->opaque = this;
    context->get_format = &VideoDecoderThread::getFormat;
    context->pkt_timebase = m_stream->time_base;
    setSideDataExport(context, exact);
    setSoftwareThreads(context, exact);
    const int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        qCWarning(lcDecode) << "Error: Could not open video codec" << avErrorText(result);
        return false;
    }
    m_codecContext = std::move(fresh);
    m_openedExact = exact;
    m_frameThreaded = context->active_thread_type == FF_THREAD_FRAME;
    qCDebug(lcDecode) << "video decoder reopened with" << (exact ? "slice threads" : "frame threads");
    return true;
}

// Expects m_codecContext to be allocated. The first loop only logs the configurations. The second
// takes the first device-context configuration whose device can be created, and returns Device
// only then.
VideoDecoderThread::Hardware VideoDecoderThread::setupHardware(const AVCodec* codec)
{
    if (!m_hardwareAllowed)
        return Hardware::Software;
    qCInfo(lcDecode) << "available decoder";
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config)
            break;
        qCInfo(lcDecode) << "config " << av_hwdevice_get_type_name(config->device_type) << "flags" << config->methods
                << "pix fmt" << av_get_pix_fmt_name(config->pix_fmt);
    }
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(codec, i);
        if (!config)
            break;
        // Every device-context configuration counts, also those that allow ad-hoc set-up.
        if (!(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            continue;
        AVBufferRef* device = nullptr;
        const int created = av_hwdevice_ctx_create(&device, config->device_type, nullptr, nullptr, 0);
        if (created < 0) {
            qCInfo(lcDecode) << "Skipping hardware decoder device" << av_hwdevice_get_type_name(config->device_type)
                    << avErrorText(created);
            continue;
        }
        m_hardwareDevice.reset(device);
        m_hardwarePixelFormat = config->pix_fmt;
        // The context takes its own reference; m_hardwareDevice keeps ours, so releasing one
        // leaves the device alive for the other.
        m_codecContext->hw_device_ctx = av_buffer_ref(device);
        if (!m_codecContext->hw_device_ctx) {
            qCWarning(lcDecode) << "Failed to reference hardware decoder device context";
            releaseHardware();
            return Hardware::Software;
        }
        qCInfo(lcDecode) << "Using hardware video decoding with" << av_hwdevice_get_type_name(config->device_type)
                << "output format" << av_get_pix_fmt_name(config->pix_fmt);
        return Hardware::Device;
    }
    qCInfo(lcDecode) << "No suitable hardware decoder found";
    return Hardware::Software;
}

// Called by FFmpeg during decoding. When the device's format is not offered, the software format
// FFProber picks is used; those frames then pass through transferToCpu() unchanged.
AVPixelFormat VideoDecoderThread::getFormat(AVCodecContext* context, const AVPixelFormat* formats)
{
    const auto* self = static_cast<const VideoDecoderThread*>(context->opaque);
    if (self && self->m_hardwarePixelFormat != AV_PIX_FMT_NONE) {
        for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f)
            if (*f == self->m_hardwarePixelFormat)
                return *f;
    }
    return FFProber::getFormat(context, formats);
}

// Read without a lock. While a device decodes, this can be the device's surface format rather than
// that of the frames pushed.
AVPixelFormat VideoDecoderThread::pixelFormat() const
{
    return m_codecContext ? m_codecContext->pix_fmt : AV_PIX_FMT_NONE;
}

AVRational VideoDecoderThread::avgFrameRate() const
{
    QMutexLocker locker(&m_propertyMutex);
    return m_avgFrameRate;
}

QSize VideoDecoderThread::videoSize() const
{
    QMutexLocker locker(&m_propertyMutex);
    return m_videoSize;
}

bool VideoDecoderThread::interlaced() const
{
    QMutexLocker locker(&m_propertyMutex);
    return m_interlaced;
}

// The range end is read for every frame in decode(), so a change applies to the next frame
// received.
void VideoDecoderThread::setRangeStart(std::optional<int64_t> timestamp)
{
    QMutexLocker locker(&m_propertyMutex);
    m_rangeStart = timestamp;
}

void VideoDecoderThread::setRangeEnd(std::optional<int64_t> timestamp)
{
    QMutexLocker locker(&m_propertyMutex);
    m_rangeEnd = timestamp;
}

void VideoDecoderThread::clearRange()
{
    QMutexLocker locker(&m_propertyMutex);
    m_rangeStart.reset();
    m_rangeEnd.reset();
}

// av_hwframe_transfer_data moves only the picture data; the properties are copied after it so
// timestamps and durations survive the transfer.
AVFramePtr VideoDecoderThread::transferToCpu(const AVFramePtr& frame) const
{
    if (m_hardwarePixelFormat == AV_PIX_FMT_NONE || frame->format != m_hardwarePixelFormat)
        return frame;
    AVFramePtr copy;
    copy.allocate();
    int result = av_hwframe_transfer_data(copy.get(), frame.get(), 0);
    if (result < 0) {
        qCWarning(lcDecode) << "Could not transfer hardware frame to CPU" << avErrorText(result);
        return {};
    }
    result = av_frame_copy_props(copy.get(), frame.get());
    if (result < 0) {
        qCWarning(lcDecode) << "Could not copy frame properties after hardware transfer" << avErrorText(result);
        return {};
    }
    return copy;
}

// Called when the queue refused a push. Outside draining the step just ends with Ok. While
// draining, frames are received and dropped until the decoder needs input or ends. The 65th error
// in one call counts as its end, and the buffers are flushed so it accepts packets again.
DecoderThread::DecodeResult VideoDecoderThread::discardRemaining(bool draining)
{
    if (!draining)
        return DecodeResult::Ok;
    AVFramePtr frame;
    frame.allocate();
    int errors = 0;
    for (;;) {
        const int result = avcodec_receive_frame(m_codecContext.get(), frame.get());
        if (result == AVERROR(EAGAIN))
            return DecodeResult::Ok;
        if (result == AVERROR_EOF || (result < 0 && ++errors > kMaxDrainErrors)) {
            qCDebug(lcDecode) << "avcodec_flush_buffers";
            avcodec_flush_buffers(m_codecContext.get());
            return DecodeResult::End;
        }
        if (result < 0) {
            // One damaged frame among those held: the rest still come out.
            qCWarning(lcDecode) << "Error during video decoding" << avErrorText(result);
            continue;
        }
        av_frame_unref(frame.get());
    }
}

DecoderThread::DecodeResult VideoDecoderThread::decode(AVPacket* packet)
{
    // Cleared at each step, so the flag reports only the step that set it.
    m_stoppedAtRangeEnd = false;
    AVCodecContext* context = m_codecContext.get();
    const bool draining = packet == nullptr;
    if (draining)
        qCDebug(lcDecode) << "start draining video";
    // A null packet starts draining; AVERROR_EOF here means draining had already begun, and the
    // loop still collects what is left.
    const int sent = avcodec_send_packet(context, packet);
    if (sent < 0 && sent != AVERROR_EOF) {
        qCWarning(lcDecode) << "Error sending video packet to decoder:" << avErrorText(sent);
        return DecodeResult::Error;
    }
    int drainErrors = 0;
    for (;;) {
        AVFramePtr decoded;
        decoded.allocate();
        const int received = avcodec_receive_frame(context, decoded.get());
        if (received == AVERROR(EAGAIN))
            return DecodeResult::Ok;
        // Outside draining any receive error ends the step as Error below; while draining only
        // more than kMaxDrainErrors errors end it.
        if (received == AVERROR_EOF || (draining && received < 0 && ++drainErrors > kMaxDrainErrors)) {
            qCDebug(lcDecode) << "Decode EOF";
            if (received != AVERROR_EOF)
                avcodec_flush_buffers(context); // errors without end: give up what it holds
            showHeldFrameAtEnd();
            return DecodeResult::End;
        }
        if (received < 0) {
            qCWarning(lcDecode) << "Error during video decoding" << avErrorText(received);
            // Draining, a damaged frame among those the decoder holds does not end the
            // stream: the frames after it still come out, up to the decoder's end.
            if (draining)
                continue;
            return DecodeResult::Error;
        }
        AVFramePtr frame = transferToCpu(decoded);
        if (!frame) {
            if (draining)
                continue;
            return DecodeResult::Error;
        }
        learnPictureSize(frame.get());
        // Decoders leave the frame's time base unset; everyone downstream reads it.
        frame->time_base = m_streamTimeBase;
        // Numbered as the packet index numbers it (frames drained at the end of an AVI).
        const int64_t timestamp = continuedTimestamp(frameTimestamp(frame.get()), m_lastTimestamp, m_lastDuration);
        frame->best_effort_timestamp = timestamp;
        {
            QMutexLocker locker(&m_propertyMutex);
            // A frame past the range end is dropped, not pushed; a seek target still pending is
            // answered with the held frames instead.
            if (m_rangeEnd && timestamp != AV_NOPTS_VALUE && timestamp > *m_rangeEnd) {
                locker.unlock();
                showHeldFrameAtEnd();
                m_stoppedAtRangeEnd = true;
                return DecodeResult::End;
            }
        }
        // Example: three frames at timestamp 100 get counts 0, 1 and 2; a target of 100 with skip
        // 1 treats the first as before it and the second as exact.
        m_samePtsCount = (timestamp == m_lastTimestamp && timestamp != AV_NOPTS_VALUE) ? m_samePtsCount + 1 : 0;
        m_lastTimestamp = timestamp;
        m_lastDuration = frame->pkt_duration;

        int seekTargetMark = 0;
        bool landOnPrevious = false;
        {
            QMutexLocker locker(&m_stateMutex);
            // A timestamp of -1 means no target is set.
            if (m_seekTarget.timestamp != -1) {
                const bool before = timestamp < m_seekTarget.timestamp
                                    || (timestamp == m_seekTarget.timestamp && m_samePtsCount < m_seekTarget.skipCount);
                // Frames before the target are held, not pushed. Only the last two are kept, and
                // an older one is freed when it is shifted out.
                if (before) {
                    m_beforePrevious = std::move(m_previous);
                    m_beforePreviousCount = m_previousCount;
                    m_previous = std::move(frame);
                    m_previousCount = m_samePtsCount;
                    continue;
                }
                // Past the target without meeting it: the target's picture could not be
                // decoded. The nearer of the pictures around it is shown; a wild timestamp
                // far beyond the target is not "the next picture".
                const int64_t target = m_seekTarget.timestamp;
                const bool exact = timestamp == target && m_samePtsCount == m_seekTarget.skipCount;
                if (!exact && m_previous) {
                    const int64_t previous = frameTimestamp(m_previous.get());
                    // The differences are taken as unsigned 64-bit values so extreme timestamps
                    // cannot overflow. Example: target 100, previous 90, current 130 gives 10 <
                    // 30, so the previous frame answers. A tie goes to the later frame.
                    const auto distance = [](int64_t a, int64_t b) { return a > b ? uint64_t(a) - uint64_t(b) : uint64_t(b) - uint64_t(a); };
                    landOnPrevious = previous != AV_NOPTS_VALUE && distance(target, previous) < distance(timestamp, target);
                }
                m_landing = SeekLanding{target, m_seekTarget.skipCount, landOnPrevious ? frameTimestamp(m_previous.get()) : timestamp,
                                        landOnPrevious ? m_previousCount : m_samePtsCount, true};
                m_seekTarget = SeekTarget{};
                // Mark 1 tags the frame that answers the seek; it stays 0 for frames decoded with
                // no target set.
                seekTargetMark = 1;
            }
        }
        // Read before the flush check: a flush requested after it cancels the frame queue,
        // which then refuses these pushes even once the display has cleared it again.
        const uint64_t cancels = m_frames->cancelCount();
        {
            QMutexLocker locker(&m_stateMutex);
            // Frames held in m_previous and m_beforePrevious stay until afterFlush() clears them.
            if (isFlushing())
                continue; // everything before the flush request is dropped
        }
        // Both held frames exist only in the step that met the target; the older one always goes
        // out as history with mark 0.
        if (m_beforePrevious) {
            m_frames->push(m_beforePrevious, 0, true, m_beforePreviousCount, cancels);
            m_beforePrevious.reset();
        }
        if (m_previous) {
            // The earlier picture answering the seek goes for display; otherwise it is history.
            const bool pushed = static_cast<bool>(m_frames->push(m_previous, landOnPrevious ? 1 : 0, !landOnPrevious, m_previousCount, cancels));
            m_previous.reset();
            // A refused push means the queue was cancelled: the remaining output of this step is
            // discarded.
            if (!pushed)
                return discardRemaining(draining);
        }
        // When the earlier frame took mark 1, this one is pushed unmarked.
        if (!m_frames->push(frame, landOnPrevious ? 0 : seekTargetMark, false, m_samePtsCount, cancels))
            return discardRemaining(draining);
    }
}

VideoDecoderThread::SeekLanding VideoDecoderThread::seekLanding() const
{
    QMutexLocker locker(&m_stateMutex);
    return m_landing;
}

// Called when decoding ends or the range end is passed. It does nothing unless a target is pending
// and no flush is under way. With no held frame the landing records shown false and timestamp 0.
void VideoDecoderThread::showHeldFrameAtEnd()
{
    const uint64_t cancels = m_frames->cancelCount(); // as in decode()
    {
        QMutexLocker locker(&m_stateMutex);
        if (m_seekTarget.timestamp == -1 || isFlushing())
            return;
        // The stream (or the range) ended before the target: the last picture decoded is
        // shown rather than none, numbered as what it is.
        m_landing = SeekLanding{m_seekTarget.timestamp, m_seekTarget.skipCount,
                                m_previous ? frameTimestamp(m_previous.get()) : 0, m_previous ? m_previousCount : 0,
                                static_cast<bool>(m_previous)};
        m_seekTarget = SeekTarget{};
    }
    qCWarning(lcDecode) << "seek target not reached before the end of the stream";
    if (m_beforePrevious) {
        m_frames->push(m_beforePrevious, 0, true, m_beforePreviousCount, cancels);
        m_beforePrevious.reset();
    }
    if (m_previous) {
        m_frames->push(m_previous, 1, false, m_previousCount, cancels);
        m_previous.reset();
    }
}

// The flush function is optional; an empty one means no consumer of the queue needs flushing.
void VideoDecoderThread::flushDeviceLocked()
{
    qCDebug(lcDecode) << "VideoDecoderThread::flushDevice";
    if (m_flushDisplay)
        m_flushDisplay();
    qCDebug(lcDecode) << "VideoDecoderThread::flushDevice done";
}

// Reopens only a software decoder, and only when the motion-vector mode changed since its last
// open. Resetting the timestamp continuity keeps frames after the flush from counting as equal
// timestamps with frames before it.
void VideoDecoderThread::afterFlush()
{
    m_stoppedAtRangeEnd = false;
    if (!isHardwareDecoding() && m_stream && m_exactMotionVectors != m_openedExact) {
        const AVCodec* codec = avcodec_find_decoder(m_stream->codecpar->codec_id);
        if (codec)
            openSoftwareContext(codec);
    }
    m_previous.reset();
    m_beforePrevious.reset();
    m_previousCount = 0;
    m_beforePreviousCount = 0;
    m_lastTimestamp = AV_NOPTS_VALUE;
    m_lastDuration = 0;
    m_samePtsCount = 0;
}
