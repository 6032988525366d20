#pragma once

#include "analysis/mediapacketmodel.h"
#include "analysis/parseresult.h"
#include "player/ffprober.h"

#include <QElapsedTimer>
#include <QPromise>

#include <cstdint>
#include <set>

class PacketInfo;

// Turns every decoded frame (mode 1) or every packet of the stream (mode 0) into a
// PacketInfo and reports them to the analysis task's promise in blocks of about a second,
// after the stream's StreamInfo. A run that fails ends with a ParseFailure carrying the
// prober's message. Suspension is honoured at block boundaries, cancellation before every
// packet and decoding step.
//
// Threading: one prober per parse, created, run and destroyed on the task's pool thread; it
// touches only itself and the promise (which locks its own mutex).
class DetailedFFProber : public FFProber
{
public:
    explicit DetailedFFProber(QPromise<ParseResult>& promise);
    ~DetailedFFProber() override;

    // Fills the frame's fields into the record, in the order their columns first appear.
    void readFrameFields(PacketInfo& record, const AVFrame* frame, const AVStream* stream, AVFormatContext* format);
    // The keys of the packet's side-data entries, in order.
    void readPacketSideData(PacketInfo& record, const AVCodecParameters* parameters, const AVPacketSideData* sideData,
                            int count);
    // Adds the record to the block; hands the block over once a second has passed.
    void report(std::shared_ptr<PacketInfo> record);

    // A new record bound to this prober's keys.
    std::shared_ptr<PacketInfo> makeRecord();

protected:
    int onStreamOpened(AVStream* stream) override;
    int onPacket(AVPacket* packet, AVCodecParameters* parameters) override;
    int onFrame(AVStream* stream, AVCodecParameters* parameters, AVFrame** frame, AVFormatContext* format) override;
    void onFinished() override;
    bool isCanceled() override;

private:
    void readFrameSideData(PacketInfo& record, const AVFrame* frame, const AVStream* stream);
    void flush();

    std::set<MediaPacketModel::Key> m_seenKeys;
    PacketInfoBlock m_batch;
    QPromise<ParseResult>& m_promise;
    int64_t m_frameCounter = 0;
    int64_t m_packetCounter = 0;
    int m_progressMax = 0;
    QElapsedTimer m_reportTimer;
    int64_t m_previousBestEffort = AV_NOPTS_VALUE;
    int64_t m_firstBestEffort = AV_NOPTS_VALUE;
};
