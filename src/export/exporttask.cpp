/*
 * Turns an export task's future into its model's state on the GUI thread, and on the task's thread
 * keeps exceptions inside the task body. The constructor wires the watcher both to finished and to
 * the model's progress. watch and newNote are called once per task, and cancel blocks until the
 * task ends. finished appends the text of the last note handed out to any failure or cancel
 * reason.
 */
#include "export/exporttask.h"

#include "base/asyncmodel.h"

#include <exception>

ExportTask::ExportTask(gsl::not_null<AsyncModel*> model, FallbackText fallback)
    : m_fallback(fallback)
{
    model->setHasProgress(true);
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, model, [this, model] { finished(*model); });
    // A cancel is reported when the task has ended, with what it left on disk.
    model->connectWatcher(&m_watcher, false);
}

ExportTask::~ExportTask()
{
    if (m_watcher.isRunning())
        cancel();
}

void ExportTask::cancel()
{
    m_watcher.cancel();
    m_watcher.waitForFinished();
}

std::shared_ptr<ExportNote> ExportTask::newNote()
{
    m_note = std::make_shared<ExportNote>();
    return m_note;
}

void ExportTask::finished(AsyncModel& model)
{
    const QFuture<ExportResult> future = m_watcher.future();
    const QString note = m_note ? m_note->text() : QString();
    const auto withNote = [&note](const QString& reason) {
        return note.isEmpty() ? reason : QStringLiteral("%1; %2").arg(reason, note);
    };
    if (future.isCanceled()) {
        model.fail(withNote(AsyncModel::tr("canceled")));
        return;
    }
    // A future that ended with no result, or whose result threw something other than a
    // std::exception, fails with the model's fallback text.
    ExportResult result = ExportResult::failure(m_fallback());
    try {
        if (future.resultCount() > 0)
            result = future.result();
    } catch (const std::exception& error) {
        result = ExportResult::failure(QString::fromUtf8(error.what()));
    } catch (...) {
    }
    if (result.ok)
        model.setState(AsyncModel::DONE);
    else
        model.fail(withNote(result.reason));
}

void ExportTask::run(QPromise<ExportResult>& promise, FallbackText fallback, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        promise.addResult(ExportResult::failure(QString::fromUtf8(error.what())));
    } catch (...) {
        promise.addResult(ExportResult::failure(fallback()));
    }
}
