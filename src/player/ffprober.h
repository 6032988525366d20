#pragma once

#include "utils/ffmpegholders.h"

#include <QString>
#include <QStringView>

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Walks one stream of a media file: reads its packets (mode 0) or decodes them (mode 1) and
// hands each packet or frame to the virtual callbacks. Base of every component that reads a
// whole track outside the player (packet index, per-frame analysis, export workers).
//
// Threading: no locks. Construct, open, optionally seek, and run on one thread (usually a
// pool task); every callback runs on that thread. Cancellation reaches a run only through
// isCanceled(), asked after every packet read and before every decoding step.
//
// A frame's packet size and byte position are its pkt_size and pkt_pos (filled by the
// decoder from the packet the frame came from, also with frame threads).
class FFProber
{
public:
    enum State { Idle = 0, Opened = 1, Finished = 2, Failed = 3 };

    FFProber() = default;
    virtual ~FFProber();
    FFProber(const FFProber&) = delete;
    FFProber& operator=(const FFProber&) = delete;

    // Opens the file and prepares the decoder of the stream. True only when everything
    // succeeded and onStreamOpened accepted the stream. Only on an Idle prober.
    bool open(QStringView url, unsigned streamIndex, bool exportMotionVectors);
    // Mode 0 reads packets, mode 1 decodes. True when the run reached the end of the stream
    // or a callback asked to stop; false when it failed or was cancelled. Only once opened.
    bool run(int mode);
    // Seeks the chosen stream back to the keyframe at or before the timestamp (stream time
    // base); FFmpeg's result. Between open and run.
    int seek(int64_t timestamp);

    State state() const { return m_state; }
    // The message of the last failure ("" when none, or when the run was only cancelled
    // by a caller that gave none).
    const QString& failureMessage() const { return m_failureMessage; }
    // Packets (or frames) the decoder could not use and the run skipped.
    int64_t skippedPackets() const { return m_skippedPackets; }

    // The decoder's pixel-format choice: planar YUV 4:2:0 first, then plain software formats,
    // then RGB, then whatever comes first.
    static AVPixelFormat getFormat(AVCodecContext* context, const AVPixelFormat* formats);

protected:
    // 0 accepts the stream; any other value makes open() return false.
    virtual int onStreamOpened(AVStream* stream) = 0;
    // Mode 0, every packet of the stream: 1 stops reading, anything else goes on.
    virtual int onPacket(AVPacket* packet, AVCodecParameters* parameters) = 0;
    // Mode 1, every decoded frame; the frame belongs to the prober (take a reference to keep
    // it): 1 stops reading, anything else goes on.
    virtual int onFrame(AVStream* stream, AVCodecParameters* parameters, AVFrame** frame, AVFormatContext* format) = 0;
    // Exactly once: when a step of open() fails (not when onStreamOpened rejects the stream),
    // and at the end of every run; state() already tells Finished from Failed.
    virtual void onFinished() = 0;
    virtual bool isCanceled() = 0;

    // Logs the message (when not empty) as a warning, sets Failed, calls onFinished, returns false.
    bool fail(const QString& message);

    AVFormatInputPtr formatContext;
    AVCodecParameters* codecParameters = nullptr; // belongs to formatContext
    AVCodecContextPtr codecContext;
    uint32_t streamIndex = 0;

private:
    // Done: this packet is through; Again: call again (a frame came, or the packet waits to be
    // sent); Skipped: a frame could not be decoded; Stop: a callback asked to stop; Fatal: the
    // run ends with m_failureMessage.
    enum class Step { Done, Again, Skipped, Stop, Fatal };
    Step decodeStep(AVPacket* packet, bool& pendingSend);
    bool runLoop(int mode, AVPacket* packet);
    // Ends a cancelled run as Failed, as fail() does, but logs only at debug level.
    bool cancel();

    State m_state = Idle;
    int64_t m_skippedPackets = 0;
    bool m_seeked = false; // a run that starts mid-file cannot check it read the whole track
    // Entries the container's own index lists for the track when its header is read, before
    // any packet is: a count that matches the packets read vouches for a complete track.
    int m_headerIndexEntries = 0;
    QString m_failureMessage;
};

// Whether a decoder error ends a run: only one that no later packet can escape (out of
// memory); the errors of one packet are skipped.
bool endsDecoding(int decoderError);

// Decoder threads for a codec: the ideal thread count limited to 10 for HEVC, to 6 otherwise.
int proberThreadCount(AVCodecID codec, int idealThreadCount);
