#pragma once

#include "player/ffprober.h"
#include "player/packetindexresult.h"

#include <QPromise>

// Decodes a whole video track once and records every frame's timestamp, keyframe flag and
// governing keyframe, in decoding order. Runs on one pool task; touches only itself and the
// promise, whose cancellation it answers.
class PacketIndexParser : public FFProber
{
public:
    explicit PacketIndexParser(QPromise<PacketIndexParse>& promise);

    // The parse task: opens the track and decodes it, reporting one PacketIndexParse.
    static void parseTrack(QPromise<PacketIndexParse>& promise, const QString& url, int track);

protected:
    int onStreamOpened(AVStream* stream) override;
    int onPacket(AVPacket* packet, AVCodecParameters* parameters) override;
    int onFrame(AVStream* stream, AVCodecParameters* parameters, AVFrame** frame, AVFormatContext* format) override;
    void onFinished() override;
    bool isCanceled() override;

private:
    int m_frameCounter = 0;
    int64_t m_keyframePts = AV_NOPTS_VALUE;
    // The keyframe decoded before m_keyframePts: where decoding must start for the frames of
    // an open group that are shown before their own keyframe.
    int64_t m_previousKeyframePts = AV_NOPTS_VALUE;
    bool m_noTimestampYet = true;
    int64_t m_lastTimestamp = AV_NOPTS_VALUE; // of the frame output last (continued)
    int64_t m_lastDuration = 0;
    int m_progressMax = 0;
    QPromise<PacketIndexParse>& m_promise;
    std::vector<PacketIndexResult> m_frames;
};

// Frames expected in a stream, for progress: the container's count, else an estimate from
// the duration and frame rate, else 0 (unknown).
int expectedFrameCount(const AVStream* stream, const AVFormatContext* format);
