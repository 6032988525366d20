#pragma once

#include "utils/avframeptr.h"
#include "player/decoderthread.h"

#include <QMutex>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/rational.h>
}

class AVFrameQueue;

// The "Video Decode" thread: decodes the video track (on a hardware device when allowed and
// one can be opened, in software otherwise), drops the frames before a precise-seek target
// while keeping the last two as history, and pushes the rest into the frame queue that the
// display thread empties.
//
// Threads: open() runs on the demuxer thread before the thread starts; decoding on this
// thread; flushDeviceLocked() on the thread requesting a flush (with the state mutex held),
// where it flushes the display through the injected function; the range setters on the
// demuxer thread; the property getters anywhere. It knows nothing of the player: the frame
// queue and the display's flush are all it is given.
// Locks: the property mutex guards the three properties and the range limits and is taken
// alone; the state mutex (base) guards the seek target and is held while the frame queue's
// mutex is taken (pushing), never the reverse.
class VideoDecoderThread : public DecoderThread
{
    Q_OBJECT
    Q_PROPERTY(AVRational avgFrameRate READ avgFrameRate NOTIFY avgFrameRateChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(bool interlaced READ interlaced NOTIFY interlacedChanged)

public:
    // flushDisplay: returns once the consumer of the frame queue (the display thread) has
    // emptied it and forgotten its pictures; empty when nothing consumes the queue.
    VideoDecoderThread(std::shared_ptr<AVFrameQueue> frames, std::function<void()> flushDisplay,
                       bool hardwareAccelerationAllowed);
    ~VideoDecoderThread() override;

    bool open(AVStream* stream);
    AVPixelFormat pixelFormat() const;
    // True when frames come from a hardware device.
    bool isHardwareDecoding() const { return m_hardwarePixelFormat != AV_PIX_FMT_NONE; }
    // Motion vectors exported by frame threads differ from run to run: while a filter shows
    // them the software decoder runs slice threads only and exports the motion vectors and
    // encoding parameters; otherwise it runs frame threads as well and exports neither.
    // Set before open(), or later from the demuxer thread: the decoder is then opened again
    // on this thread by the next flush.
    void setExactMotionVectors(bool exact) { m_exactMotionVectors = exact; }
    // Any thread: the decoder runs frame threads now; it was opened for exact motion vectors.
    bool frameThreaded() const { return m_frameThreaded; }
    bool openedForExactMotionVectors() const { return m_openedExact; }

    // Any thread: the last decoding step ended at the frame range's end (not the file's).
    bool stoppedAtRangeEnd() const { return m_stoppedAtRangeEnd; }

    // Where the last seek target was met: the picture sent for display in answer to it. A
    // target the decoder cannot produce (its frame is damaged or missing) is answered with
    // the nearest picture it can make, the earlier one when it is closer, otherwise the
    // later one. Read once hasSeekTarget() is false.
    struct SeekLanding {
        int64_t targetTimestamp = -1; // the target answered (-1: none yet)
        int targetSkip = 0;
        int64_t timestamp = 0;        // the picture sent, with its rank among equal timestamps
        int samePtsCount = 0;
        bool shown = false;           // a picture was sent (none when nothing could be decoded)
        bool exact() const { return shown && timestamp == targetTimestamp && samePtsCount == targetSkip; }
    };
    SeekLanding seekLanding() const;

    AVRational avgFrameRate() const;
    QSize videoSize() const;
    bool interlaced() const;

    void setRangeStart(std::optional<int64_t> timestamp);
    void setRangeEnd(std::optional<int64_t> timestamp);
    void clearRange();

    static AVPixelFormat getFormat(AVCodecContext* context, const AVPixelFormat* formats);

signals:
    void avgFrameRateChanged(AVRational avgFrameRate);
    void videoSizeChanged(const QSize& videoSize);
    void interlacedChanged(bool interlaced);

protected:
    DecodeResult decode(AVPacket* packet) override;
    void flushDeviceLocked() override;
    void afterFlush() override;

private:
    std::atomic<bool> m_stoppedAtRangeEnd{false};
    std::atomic<bool> m_exactMotionVectors{true};
    std::atomic<bool> m_frameThreaded{false};
    std::atomic<bool> m_openedExact{true}; // how the current software context was opened
    // Written by open() before the thread starts; read by this thread when it opens the
    // decoder again (afterFlush). The stream lives as long as the input.
    AVStream* m_stream = nullptr;
    bool openSoftwareContext(const AVCodec* codec);
    enum class Hardware { Software, Device };
    Hardware setupHardware(const AVCodec* codec);
    void releaseHardware();
    // A hardware frame copied into system memory; others as a new reference. Empty on failure.
    AVFramePtr transferToCpu(const AVFramePtr& frame) const;
    // What follows a cancelled push at the end of the stream: the rest is received and dropped.
    DecodeResult discardRemaining(bool draining);
    // Failed frames in a row while draining after which the decoder counts as ended: each
    // error is one damaged frame, but a decoder that only fails must not be asked for ever.
    static constexpr int kMaxDrainErrors = 64;
    // At the end of the stream or range with a seek target still set: clears it and queues
    // the last frames decoded before it.
    void showHeldFrameAtEnd();
    // The first decoded picture gives the picture size when the opening could not.
    void learnPictureSize(const AVFrame* frame);

    struct BufferUnref {
        void operator()(AVBufferRef* ref) const { av_buffer_unref(&ref); }
    };
    // Written by open() before the thread starts and released by the destructor after it
    // ended; read in between by this thread, by FFmpeg's decoding threads (getFormat) and by
    // any thread (isHardwareDecoding).
    std::unique_ptr<AVBufferRef, BufferUnref> m_hardwareDevice;
    AVPixelFormat m_hardwarePixelFormat = AV_PIX_FMT_NONE;
    AVRational m_streamTimeBase{0, 1}; // written by open() before the thread starts
    const std::shared_ptr<AVFrameQueue> m_frames;
    const std::function<void()> m_flushDisplay; // called on the thread that flushes

    mutable QMutex m_propertyMutex; // guards the three properties and both range limits
    AVRational m_avgFrameRate{0, 1};
    QSize m_videoSize{-1, -1};
    bool m_interlaced = false;
    std::optional<int64_t> m_rangeStart;
    std::optional<int64_t> m_rangeEnd;

    const bool m_hardwareAllowed;
    // Decoder thread only.
    AVFramePtr m_previous;
    int m_previousCount = 0;
    AVFramePtr m_beforePrevious;
    int m_beforePreviousCount = 0;
    SeekLanding m_landing; // guarded by the state mutex
    int64_t m_lastTimestamp = AV_NOPTS_VALUE; // continued (continuedTimestamp)
    int64_t m_lastDuration = 0;
    int m_samePtsCount = 0;
};

// The picture size a decoder context knows: its display size, else its coded size, else 0 x 0.
QSize pictureSize(const AVCodecContext* context);
