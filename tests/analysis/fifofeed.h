#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named pipe that hands the bytes of a media file to whoever opens it for reading, only as
// far as the test has released them: a parse that reads from it cannot run ahead of the test,
// nor reach the end of its input before the test lets it.
//
// Threading: the bytes are written by a thread of the feed's own; release() and the queries
// may be called from any thread.
class FifoFeed
{
public:
    explicit FifoFeed(QByteArray content);
    // Stops writing, closes the pipe (a reader then sees the end of its input) and joins the
    // writer, also when no reader ever came.
    ~FifoFeed();
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;

    // Empty when the pipe could not be made.
    QString path() const;
    qint64 size() const { return m_content.size(); }

    // Lets the writer go on up to this byte; once all are written it closes the pipe.
    void release(qint64 upTo);
    void releaseAll() { release(size()); }

    // Milliseconds since a reader opened the pipe; -1 before.
    qint64 millisecondsSinceOpened() const;
    // Waits, without running any event loop, until every byte has been written and no file
    // descriptor of this process has the pipe open any more: the reader has closed its input.
    // False at the limit.
    bool waitUntilReaderClosed(std::chrono::milliseconds limit) const;

private:
    void write();
    bool openedAnywhere() const;

    QTemporaryDir m_dir;
    QString m_path;
    const QByteArray m_content;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_released = 0; // guarded by m_mutex
    bool m_stop = false;   // guarded by m_mutex
    bool m_done = false;   // guarded by m_mutex: the writer closed its end
    QElapsedTimer m_sinceOpened; // guarded by m_mutex; valid once started

    std::thread m_writer;
};
