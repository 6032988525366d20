#include "base/pooltask.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// A pool of one thread, held busy by a first task until release(): whatever is started next
// stays queued until the test lets it run.
class HeldPool
{
public:
    HeldPool()
    {
        m_pool.setMaxThreadCount(1);
        m_blocker = startPoolTask<void>(m_pool, [this](QPromise<void>&) {
            m_running.release();
            m_gate.acquire();
        });
        m_running.acquire();
    }
    ~HeldPool()
    {
        release();
        m_pool.waitForDone();
    }
    void release()
    {
        if (!m_released.exchange(true))
            m_gate.release();
    }
    QThreadPool& pool() { return m_pool; }

private:
    QThreadPool m_pool;
    QSemaphore m_running;
    QSemaphore m_gate;
    std::atomic<bool> m_released{false};
    QFuture<void> m_blocker;
};

} // namespace

TEST(PoolTask, DeliversResultsAndProgressThroughItsFuture)
{
    QThreadPool pool;
    QFuture<int> future = startPoolTask<int>(pool, [](QPromise<int>& promise) {
        promise.setProgressRange(0, 3);
        for (int i = 1; i <= 3; ++i) {
            promise.addResult(i * 10);
            promise.setProgressValue(i);
        }
    });
    EXPECT_TRUE(future.isStarted());
    future.waitForFinished();
    EXPECT_TRUE(future.isFinished());
    EXPECT_FALSE(future.isCanceled());
    EXPECT_EQ(future.results(), QList<int>({10, 20, 30}));
    EXPECT_EQ(future.progressValue(), 3);
}

TEST(PoolTask, CancelledWhileQueuedNeverRunsAndStillFinishes)
{
    HeldPool held;
    std::atomic<bool> ran{false};
    QFuture<int> future = startPoolTask<int>(held.pool(), [&ran](QPromise<int>& promise) {
        ran = true;
        promise.addResult(1);
    });
    future.cancel();
    held.release();
    held.pool().waitForDone();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(future.isCanceled());
    EXPECT_TRUE(future.isFinished());
    EXPECT_EQ(future.resultCount(), 0);
}

TEST(PoolTask, AnEscapedExceptionReachesTheWaiter)
{
    QThreadPool pool;
    QFuture<int> future = startPoolTask<int>(pool, [](QPromise<int>&) { throw std::runtime_error("disk gone"); });
    EXPECT_THROW(future.waitForFinished(), std::runtime_error);
    EXPECT_TRUE(future.isFinished());
}

// A thread that waits for a task still queued runs it itself, so a waiter never depends on a
// pool whose threads are all busy.
TEST(PoolTask, AWaiterRunsTheQueuedTaskItself)
{
    HeldPool held;
    std::atomic<QThread*> ranOn{nullptr};
    QFuture<int> future = startPoolTask<int>(held.pool(), [&ranOn](QPromise<int>& promise) {
        ranOn = QThread::currentThread();
        promise.addResult(7);
    });
    future.waitForFinished();
    EXPECT_EQ(ranOn.load(), QThread::currentThread());
    EXPECT_EQ(future.result(), 7);
}
