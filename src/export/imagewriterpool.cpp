/*
 * Implements the bounded write queue. submit waits on m_changed until the queued jobs plus the
 * jobs being written fit under m_capacity, then pushes a Job. Each writer thread pops a job,
 * writes it with the mutex released, and records either the first error or the job's frame number.
 * All waits share one condition variable, so every change of the queue, the busy count or the
 * flags ends in notify_all. discardPending and the destructor clear the queue and set m_discard,
 * so blocked submits return false; finish waits until the queue is empty and m_writing is zero.
 */
#include "export/imagewriterpool.h"

#include "base/writefailure.h"
#include "export/exportlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <exception>

#include <pthread.h>

// The capacity is raised to at least the thread count and to at least 1. For example, 4 threads
// with capacity 2 give capacity 4, so no writer idles for want of a slot. A zero or negative
// thread count still starts one thread.
ImageWriterPool::ImageWriterPool(int threads, int capacity)
    : m_capacity(std::max(capacity, std::max(threads, 1)))
{
    const int count = std::max(threads, 1);
    m_threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] { writerLoop(); });
}

// m_discard is set along with m_stopping so that a submit still waiting returns false. Each writer
// finishes its current image, finds the queue empty and returns; join then waits for all of them.
ImageWriterPool::~ImageWriterPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_discard = true;
        m_queue.clear();
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

// idealThreadCount limited to 2..8: one core gives 2, sixteen cores give 8.
int ImageWriterPool::defaultThreadCount()
{
    return std::clamp(QThread::idealThreadCount(), 2, 8);
}

bool ImageWriterPool::submit(QImage image, const QString& path, const char* format, int quality, int64_t frame)
{
    std::unique_lock lock(m_mutex);
    // Waits while queued plus in-progress jobs fill the capacity. An error or a discard also ends
    // the wait, so the caller never blocks on a pool that will take nothing.
    m_changed.wait(lock, [this] {
        return m_error || m_discard || int(m_queue.size()) + m_writing < m_capacity;
    });
    if (m_error || m_discard)
        return false;
    m_queue.push_back(Job{std::move(image), path, format, quality, frame});
    // The lock is released before notifying, so a woken writer can take it at once. notify_all is
    // used because submitters, writers and finish all wait on the same variable.
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void ImageWriterPool::discardPending()
{
    {
        std::lock_guard lock(m_mutex);
        m_discard = true;
        m_queue.clear();
    }
    m_changed.notify_all();
}

// Only waits: it never sets m_stopping, and the threads stay alive until the destructor. After
// discardPending the queue is already empty, so it just waits for the writes in progress.
void ImageWriterPool::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && m_writing == 0; });
}

bool ImageWriterPool::hasFailed() const
{
    std::lock_guard lock(m_mutex);
    return m_error.has_value();
}

std::optional<QString> ImageWriterPool::firstError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Sorted here because writers complete in any order. A copy is returned so the caller holds no
// lock while using it.
std::vector<int64_t> ImageWriterPool::writtenFrames() const
{
    std::lock_guard lock(m_mutex);
    std::vector<int64_t> written = m_written;
    std::sort(written.begin(), written.end());
    return written;
}

// Each writer holds the lock except while writing one image; the wait releases it while the queue
// is empty.
void ImageWriterPool::writerLoop()
{
    // Names the thread so that it shows as "image writer" in the system's thread listings.
    pthread_setname_np(pthread_self(), "image writer");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        // Jobs taken after the first failure are dropped unwritten. The notify lets finish see the
        // queue shrink.
        if (m_error) {
            m_changed.notify_all();
            continue; // after a failure nothing more is written
        }
        // m_writing counts this job against the capacity and keeps finish waiting while the lock
        // is released for the write.
        ++m_writing;
        lock.unlock();
        std::optional<QString> error;
        try {
            error = writeImage(job.image, job.path, job.format, job.quality);
        } catch (const std::exception& failure) {
            error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(job.path), QString::fromUtf8(failure.what()));
        } catch (...) {
            error = QStringLiteral("%1: write failed").arg(QDir::toNativeSeparators(job.path));
        }
        if (error)
            qCWarning(lcExport).noquote() << "image write failed:" << *error;
        const int64_t frame = job.frame;
        // The frame number is kept in a local because the job is cleared before the lock is taken
        // again.
        job = Job{}; // the image (and the frame it holds) goes before the slot is given back
        lock.lock();
        --m_writing;
        // Only the first error is kept for firstError; later failures are only logged.
        if (error && !m_error)
            m_error = error;
        // Only successfully written frames are listed, so the note never names a frame whose file
        // failed.
        if (!error)
            m_written.push_back(frame);
        m_changed.notify_all();
    }
}

// Checks the target, opens a QSaveFile, encodes into it and commits. Every failure returns "cannot
// write <path>: <reason>" with the path in native separators; success returns nullopt.
std::optional<QString> ImageWriterPool::writeImage(const QImage& image, const QString& path, const char* format,
                                                   int quality)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto failure = [&shown](const QString& reason) {
        return QCoreApplication::translate("ImageWriterPool", "cannot write %1: %2").arg(shown, reason);
    };
    if (const QString problem = writefailure::targetProblem(path); !problem.isEmpty())
        return failure(problem);
    QSaveFile file(path);
    // errno is cleared before each system call, so a value left over from earlier calls is not
    // reported as this failure's reason.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failure(writefailure::deviceReason(file, errno));
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    // Packed 24-bit rows spare the PNG encoder stripping the filler byte of every pixel.
    const bool packed = image.format() == QImage::Format_RGB32 && qstrcmp(format, "PNG") == 0;
    errno = 0;
    if (!writer.write(packed ? image.convertToFormat(QImage::Format_RGB888) : image)) {
        // errno is saved at once, before errorString or the file's error checks can run calls that
        // overwrite it.
        const int writeErrno = errno;
        // The encoder only knows that its device refused the bytes: the file, or the failed
        // call, knows why (a short write leaves the file without an error of its own).
        QString reason = writer.errorString();
        // The file's own error comes first; otherwise a nonzero errno from the write; otherwise
        // the encoder's text.
        if (file.error() != QFileDevice::NoError)
            reason = writefailure::deviceReason(file, writeErrno);
        else if (writeErrno != 0)
            reason = writefailure::systemReason(writeErrno);
        // cancelWriting keeps QSaveFile from committing, so the failed image never takes the final
        // name.
        file.cancelWriting();
        return failure(reason);
    }
    if (const QString reason = writefailure::commitWhole(file); !reason.isEmpty())
        return failure(reason);
    return std::nullopt;
}
