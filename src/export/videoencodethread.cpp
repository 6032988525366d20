/*
 * Runs an encoder on a thread of its own. Callers submit frames into a bounded queue, and the
 * thread sends each frame to the encoder and writes every packet it receives to stream 0 of the
 * output. finish() marks the end, waits while the thread drains the queue and flushes the encoder,
 * and returns the first failure. Destroying the object without finish() drops the queued frames.
 * One mutex guards the queue, the flags and the failure, and one condition variable wakes both
 * sides.
 */
#include "export/videoencodethread.h"

#include "export/exportlog.h"
#include "utils/ffmpegholders.h"

#include <QCoreApplication>

// Capacity is clamped to at least one, e.g. 0 becomes 1, so submit can ever proceed. The thread
// starts running as soon as it is constructed.
VideoEncodeThread::VideoEncodeThread(AVCodecContext* encoder, AVFormatContext* output, int64_t packetDuration,
                                     int capacity)
    : m_encoder(encoder)
    , m_output(output)
    , m_packetDuration(packetDuration)
    , m_capacity(size_t(std::max(1, capacity)))
    , m_thread([this] { run(); })
{
}

VideoEncodeThread::~VideoEncodeThread()
{
    // m_dropping makes run() return without flushing the encoder, so no more packets are written.
    if (!m_finished) {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
            m_dropping = true;
            m_queue.clear();
        }
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool VideoEncodeThread::submit(AVFramePtr frame)
{
    std::unique_lock lock(m_mutex);
    // Blocks while the queue is full, and wakes on room, failure or end.
    m_changed.wait(lock, [this] { return m_queue.size() < m_capacity || m_failure || m_ending; });
    if (m_failure || m_ending)
        return false;
    m_queue.push_back(std::move(frame));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

std::optional<QString> VideoEncodeThread::finish()
{
    {
        std::lock_guard lock(m_mutex);
        // m_ending without m_dropping lets run() encode what is queued and then flush.
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Tells the destructor the thread has already ended normally.
    m_finished = true;
    std::lock_guard lock(m_mutex);
    return m_failure;
}

bool VideoEncodeThread::hasFailed() const
{
    std::lock_guard lock(m_mutex);
    return m_failure.has_value();
}

int64_t VideoEncodeThread::packetsWritten() const
{
    return m_packets;
}

// Only the first message is kept. Clearing the queue and notifying releases a submit waiting for
// room, which then returns false.
void VideoEncodeThread::recordFailure(const QString& message)
{
    qCWarning(lcExport).noquote() << message;
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = message;
        m_queue.clear();
    }
    m_changed.notify_all();
}

void VideoEncodeThread::run()
{
    for (;;) {
        AVFramePtr frame;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending; });
            // Checked before taking a frame, so a drop or failure abandons the queued frames at
            // once.
            if (m_dropping || m_failure)
                return;
            if (m_queue.empty())
                break; // ending, everything queued is encoded
            frame = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Wakes a submit waiting for the room just freed.
        m_changed.notify_all();
        if (!sendFrame(frame.get()))
            return;
    }
    // The end: the encoder gives up the pictures it held back (B-frames, look-ahead).
    sendFrame(nullptr);
}

bool VideoEncodeThread::sendFrame(AVFrame* frame)
{
    if (frame)
        qCDebug(lcExport) << "send frame to encoder" << frame->pts;
    const int sent = avcodec_send_frame(m_encoder, frame);
    if (sent < 0) {
        recordFailure(QCoreApplication::translate("VideoExporter", "avcodec_send_frame failed: %1").arg(avErrorText(sent)));
        return false;
    }
    return receivePackets();
}

bool VideoEncodeThread::receivePackets()
{
    AVPacketPtr packet(av_packet_alloc());
    if (!packet) {
        recordFailure(QStringLiteral("ENOMEM"));
        return false;
    }
    AVStream* stream = m_output->streams[0];
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder, packet.get());
        // EAGAIN means the encoder wants more input, and EOF means the flush is complete; neither
        // is a failure.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0) {
            recordFailure(QCoreApplication::translate("VideoExporter", "avcodec_receive_packet failed: %1")
                              .arg(avErrorText(received)));
            return false;
        }
        packet->stream_index = 0;
        // Uses the given per-packet duration when the encoder reports none.
        if (packet->duration <= 0)
            packet->duration = m_packetDuration;
        // Timestamps move from the encoder's time base to the stream's before muxing.
        av_packet_rescale_ts(packet.get(), m_encoder->time_base, stream->time_base);
        const int written = av_interleaved_write_frame(m_output, packet.get()); // takes the packet's data
        const int ioError = m_output->pb ? m_output->pb->error : 0;
        if (written < 0 || ioError < 0) {
            recordFailure(QCoreApplication::translate("VideoExporter", "writing the video failed: %1")
                              .arg(avErrorText(written < 0 ? written : ioError)));
            return false;
        }
        ++m_packets;
    }
}
