#pragma once

#include <QMutex>
#include <QThread>

#include <functional>
#include <memory>

// A helper thread for tests: runs its body at once; join() waits a bounded time. A successful
// join also orders everything the thread did before what follows, for ThreadSanitizer, which
// cannot see QThread::wait's own ordering (Qt's library is not built with it).
class TestThread
{
public:
    explicit TestThread(std::function<void()> body)
        : m_thread(QThread::create([this, body = std::move(body)] {
            body();
            QMutexLocker done(&m_done);
        }))
    {
        m_thread->start();
    }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;
    ~TestThread() { join(5000); }

    bool join(int timeoutMs)
    {
        if (!m_thread->wait(timeoutMs))
            return false;
        QMutexLocker done(&m_done);
        return true;
    }

private:
    QMutex m_done; // taken by the thread as it ends and by join after the wait
    std::unique_ptr<QThread> m_thread;
};
