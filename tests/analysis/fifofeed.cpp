#include "fifofeed.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

FifoFeed::FifoFeed(QByteArray content)
    : m_content(std::move(content))
{
    const QString path = m_dir.filePath(QStringLiteral("feed"));
    if (!m_dir.isValid() || ::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return;
    m_path = path;
    m_writer = std::thread([this] { write(); });
}

FifoFeed::~FifoFeed()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (!m_writer.joinable())
        return;
    // A writer still waiting for a reader to open the pipe is let through by opening it here.
    const int unblock = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_writer.join();
    if (unblock >= 0)
        ::close(unblock);
}

QString FifoFeed::path() const
{
    return m_path;
}

void FifoFeed::release(qint64 upTo)
{
    {
        std::lock_guard lock(m_mutex);
        m_released = std::max(m_released, std::min(upTo, qint64(m_content.size())));
    }
    m_changed.notify_all();
}

qint64 FifoFeed::millisecondsSinceOpened() const
{
    std::lock_guard lock(m_mutex);
    return m_sinceOpened.isValid() ? m_sinceOpened.elapsed() : -1;
}

bool FifoFeed::openedAnywhere() const
{
    const QByteArray target = QFile::encodeName(QFileInfo(m_path).canonicalFilePath());
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return true; // cannot tell: taken as still open
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        char link[4096];
        const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, link, sizeof link);
        if (length > 0 && QByteArray(link, int(length)) == target)
            found = true;
    }
    ::closedir(fds);
    return found;
}

bool FifoFeed::waitUntilReaderClosed(std::chrono::milliseconds limit) const
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool done = false;
        {
            std::lock_guard lock(m_mutex);
            done = m_done;
        }
        if (done && !openedAnywhere())
            return true;
        if (timer.elapsed() > limit.count())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void FifoFeed::write()
{
    // A reader that goes away must not take the test with it: the write then fails with EPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    // Blocks until a reader opens the pipe (or the destructor does, to let it go).
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC);
    {
        std::lock_guard lock(m_mutex);
        m_sinceOpened.start();
    }
    if (fd >= 0) {
        // Never blocked in a write: a full pipe is waited on in short polls that see the stop.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        qint64 written = 0;
        while (written < m_content.size()) {
            qint64 allowed = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_released > written; });
                if (m_stop)
                    break;
                allowed = m_released;
            }
            const ssize_t n = ::write(fd, m_content.constData() + written, size_t(allowed - written));
            if (n > 0) {
                written += n;
            } else if (n < 0 && errno == EAGAIN) {
                pollfd room{fd, POLLOUT, 0};
                ::poll(&room, 1, 20);
            } else if (n < 0 && errno != EINTR) {
                break; // the reader has gone
            }
        }
        ::close(fd);
    }
    std::lock_guard lock(m_mutex);
    m_done = true;
}
