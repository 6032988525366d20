#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QPromise>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// A callable that reports through a QPromise, run once on a thread pool. It keeps what
// QtConcurrent::run gives such a callable (the future started before the pool has the task,
// nothing run once it is cancelled, an escaped exception delivered through the future, a
// waiter that steals the task while it is still queued) and adds one thing: the hand-over of
// the task (the callable, what it captured, the promise) from the thread that made it to the
// thread that runs it is stated where the thread sanitizer sees it: a release on the task
// before the pool has it, an acquire before anything of it is read. The pool hands the task
// over under its own lock, but inside the uninstrumented Qt library. No continuation is run:
// these futures are watched, never chained.
//
// Threads: made and started on the caller's thread; run() on a pool thread, or on a thread
// waiting for the future while the task is still queued; deleted by the pool after run().
template <typename T, typename Callable>
class PoolTask final : public QRunnable
{
public:
    PoolTask(QThreadPool& pool, Callable callable)
        : m_callable(std::move(callable))
        , m_promise(startedState(pool, this))
    {
    }

    QFuture<T> future() const { return m_promise.future(); }

    // Caller's thread, last thing before the pool has the task: orders everything the caller
    // did before (the task, what it captured, the objects it reads) before the task's reads.
    void handOver() { m_handedOver.store(true, std::memory_order_release); }

    void run() override
    {
        (void)m_handedOver.load(std::memory_order_acquire);
        if (!m_promise.isCanceled()) {
            try {
                std::invoke(m_callable, m_promise);
            } catch (...) {
                m_promise.setException(std::current_exception());
            }
        }
        m_promise.finish();
    }

private:
    static QFutureInterface<T> startedState(QThreadPool& pool, QRunnable* runnable)
    {
        QFutureInterface<T> state;
        state.setThreadPool(&pool);
        state.setRunnable(runnable);
        state.reportStarted();
        return state;
    }

    // Written on the caller's thread before the hand-over, then used only by the running thread.
    Callable m_callable;
    QPromise<T> m_promise;
    // Stored by the caller in handOver(), loaded by the running thread first thing in run().
    std::atomic<bool> m_handedOver{false};
};

// Starts `callable(QPromise<T>&)` on `pool` and returns its future.
template <typename T, typename Callable>
QFuture<T> startPoolTask(QThreadPool& pool, Callable&& callable)
{
    auto* task = new PoolTask<T, std::decay_t<Callable>>(pool, std::forward<Callable>(callable));
    QFuture<T> future = task->future();
    task->handOver();
    pool.start(task);
    return future;
}
