#pragma once

#include "utils/avframeptr.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Encodes the converted pictures of a video export and writes their packets into the output,
// on a thread of its own, so that decoding, filtering and converting the next pictures
// overlap with encoding. Pictures wait in a bounded queue: a fast decoder blocks instead of
// piling up frames.
//
// Threads: constructed, fed with submit() and ended with finish() (or the destructor) on the
// export task's thread. Between construction and the end of finish() the encoder and the
// output belong to the encoding thread alone; the task touches them again only afterwards.
class VideoEncodeThread
{
public:
    // The encoder writes into the output's stream 0; each packet lasts packetDuration encoder
    // ticks (the encoder leaves it unset, and the last one sets the clip's length).
    VideoEncodeThread(AVCodecContext* encoder, AVFormatContext* output, int64_t packetDuration, int capacity = 8);
    // Without finish(), drops the queued pictures without encoding them and joins the thread.
    ~VideoEncodeThread();
    VideoEncodeThread(const VideoEncodeThread&) = delete;
    VideoEncodeThread& operator=(const VideoEncodeThread&) = delete;

    // Queues a picture, waiting while the queue is full. False once encoding has failed (the
    // picture is dropped).
    bool submit(AVFramePtr frame);
    // Encodes what is queued, drains the encoder and stops the thread. The first failure of
    // the whole run, if any. Once.
    std::optional<QString> finish();
    // Encoding or writing has failed: the export stops.
    bool hasFailed() const;
    // Pictures encoded and packets written so far (read after finish()).
    int64_t packetsWritten() const;

private:
    void run();
    // The encoding thread's steps: one picture (null: the end) into the encoder, then every
    // packet the encoder has ready into the file. False on a failure, recorded.
    bool sendFrame(AVFrame* frame);
    bool receivePackets();
    void recordFailure(const QString& message);

    AVCodecContext* const m_encoder; // encoding thread between construction and finish()
    AVFormatContext* const m_output; // encoding thread between construction and finish()
    const int64_t m_packetDuration;
    const size_t m_capacity;
    int64_t m_packets = 0; // encoding thread; read by the task after the join

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AVFramePtr> m_queue;   // guarded by m_mutex
    bool m_ending = false;            // guarded by m_mutex: no more pictures come
    bool m_dropping = false;          // guarded by m_mutex: the queue is dropped, no drain
    std::optional<QString> m_failure; // guarded by m_mutex: the first failure
    bool m_finished = false;          // task thread

    std::thread m_thread; // last: starts once everything above is ready
};
