#pragma once

#include "export/exportnote.h"
#include "export/exportresult.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QString>

#include <gsl/pointers>

#include <functional>
#include <memory>

class AsyncModel;

// One export model's task, both sides of it. On the GUI thread: follows the task with a
// watcher that relays its progress and turns its result into the model's state (DONE, or
// FAILED with the reason and what the task left on disk), cancels it and waits for it. On the task's thread: runs the task's
// body so that an exception ends as a failed result there and never reaches the GUI thread
// through QFuture::result().
//
// Threads: made, used and destroyed on the GUI thread with its model, except run, which is
// the task's.
class ExportTask
{
public:
    // The model's own text for a task that ended without a result (asked when it ends).
    using FallbackText = QString (*)();

    ExportTask(gsl::not_null<AsyncModel*> model, FallbackText fallback);
    // Cancels a running task and waits for it: the task reads what its model's context owns.
    ~ExportTask();
    ExportTask(const ExportTask&) = delete;
    ExportTask& operator=(const ExportTask&) = delete;

    bool isRunning() const { return m_watcher.isRunning(); }
    // Follows the task just started (the one before is no longer followed).
    void watch(const QFuture<ExportResult>& future) { m_watcher.setFuture(future); }
    // A fresh note for the task about to start, told with its failure or cancel.
    std::shared_ptr<ExportNote> newNote();
    // Cancels the task and blocks until it has ended.
    void cancel();

    // The task's body with the hand-over from the GUI thread taken first and every exception
    // turned into one failed result.
    static void run(QPromise<ExportResult>& promise, FallbackText fallback, const std::function<void()>& body);

private:
    void finished(AsyncModel& model);

    FallbackText m_fallback;
    std::shared_ptr<ExportNote> m_note; // the followed task's
    QFutureWatcher<ExportResult> m_watcher;
};
