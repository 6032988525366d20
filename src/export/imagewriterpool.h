#pragma once

#include <QImage>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Encodes and writes images on a few threads of its own while the caller decodes the next
// frames. At most `capacity` images wait or are being written at a time: submit blocks until
// one of them is done, which bounds the memory whatever the speeds. Each file is written
// through a temporary file renamed into place, so a failed write never leaves a truncated
// image under the final name.
//
// Threads: submit, discardPending, finish and the error getters are called from one thread
// (the export task); the writer threads ("image writer") only take jobs from the queue and
// write them. Everything shared is guarded by m_mutex.
class ImageWriterPool
{
public:
    // threads >= 1; capacity >= threads.
    ImageWriterPool(int threads, int capacity);
    // Drops the pending images, waits for the writes already started and ends the threads.
    ~ImageWriterPool();
    ImageWriterPool(const ImageWriterPool&) = delete;
    ImageWriterPool& operator=(const ImageWriterPool&) = delete;

    // Queues one image, of the frame numbered `frame` (-1: none known); blocks while the pool
    // is full. False (nothing queued) once a write has failed or after discardPending.
    bool submit(QImage image, const QString& path, const char* format, int quality, int64_t frame = -1);
    // Images not yet being written are dropped (a cancelled export).
    void discardPending();
    // Blocks until every queued image is written or dropped.
    void finish();

    bool hasFailed() const;
    // The first failure, naming its file.
    std::optional<QString> firstError() const;
    // The numbers of the frames whose files were written, ascending (-1 for any without a
    // number); complete once finish() has returned.
    std::vector<int64_t> writtenFrames() const;

    // Writes one image through a temporary file; the error text names the file and the
    // system's reason.
    static std::optional<QString> writeImage(const QImage& image, const QString& path, const char* format, int quality);

    // Writer threads for this machine: image encoding costs more than decoding (a PNG of a
    // 1080p frame several times more), so every core may write; at most 8.
    static int defaultThreadCount();
    // How many images may wait or be written at once for a number of writers: each writer
    // busy and two images ready, so the decoder never waits for a free slot needlessly.
    static int capacityFor(int threads) { return threads + 2; }

private:
    struct Job {
        QImage image;
        QString path;
        const char* format;
        int quality;
        int64_t frame;
    };
    void writerLoop();

    const int m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // any change of the fields below
    std::deque<Job> m_queue;           // guarded by m_mutex
    int m_writing = 0;                 // guarded by m_mutex
    bool m_discard = false;            // guarded by m_mutex
    bool m_stopping = false;           // guarded by m_mutex
    std::optional<QString> m_error;    // guarded by m_mutex
    std::vector<int64_t> m_written;    // guarded by m_mutex
    std::vector<std::thread> m_threads;
};
