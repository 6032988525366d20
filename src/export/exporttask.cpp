#include "export/exporttask.h"

#include "base/asyncmodel.h"
#include "base/taskhandoff.h"

#include <exception>

ExportTask::ExportTask(gsl::not_null<AsyncModel*> model, FallbackText fallback)
    : m_fallback(fallback)
{
    model->setHasProgress(true);
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, model, [this, model] { finished(*model); });
    model->connectWatcher(&m_watcher);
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

void ExportTask::finished(AsyncModel& model)
{
    const QFuture<ExportResult> future = m_watcher.future();
    if (future.isCanceled())
        return; // the watcher's canceled has already failed the job with "canceled"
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
        model.fail(result.reason);
}

void ExportTask::run(QPromise<ExportResult>& promise, FallbackText fallback, const std::function<void()>& body)
{
    acquireFromPoolCaller();
    try {
        body();
    } catch (const std::exception& error) {
        promise.addResult(ExportResult::failure(QString::fromUtf8(error.what())));
    } catch (...) {
        promise.addResult(ExportResult::failure(fallback()));
    }
}
