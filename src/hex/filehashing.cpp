/*
 * Runs fileDigest as a pool job for the current url and algorithm, watches its future, and turns
 * the result into hash and state. hashFile cancels any earlier job before starting its own. A
 * change of url or algorithm cancels the job and resets the state to UNINITIALIZED, and complete
 * ignores a canceled future's finish.
 */
#include "hex/filehashing.h"

#include "base/pooltask.h"
#include "hex/filedigest.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <gsl/pointers>

#include <optional>

using DigestResult = std::optional<QByteArray>;

class FileHashingPrivate
{
public:
    explicit FileHashingPrivate(gsl::not_null<FileHashing*> owner)
        : q(owner)
    {
    }

    void complete();
    void invalidate();

    gsl::not_null<FileHashing*> q;
    FileHashing::Algorithm algorithm = FileHashing::SHA256;
    QString url;
    QByteArray hash;
    QFutureWatcher<DigestResult> watcher;
};

void FileHashingPrivate::complete()
{
    const QFuture<DigestResult> future = watcher.future();
    // A canceled job's late finish must not overwrite the state that invalidate or a newer
    // hashFile set.
    if (future.isCanceled())
        return;
    DigestResult result;
    try {
        // A job that returned without adding a result leaves result empty and ends FAILED.
        if (future.resultCount() > 0)
            result = future.result();
    } catch (...) {
        q->setState(AsyncModel::FAILED);
        return;
    }
    if (!result) {
        q->setState(AsyncModel::FAILED);
        return;
    }
    hash = *result;
    emit q->hashChanged(hash);
    q->setState(AsyncModel::DONE);
}

void FileHashingPrivate::invalidate()
{
    watcher.future().cancel();
    // The last hash is kept; only the state marks it as stale.
    q->setState(AsyncModel::UNINITIALIZED);
}

FileHashing::FileHashing(QObject* parent)
    : AsyncModel(parent)
    , d(std::make_unique<FileHashingPrivate>(this))
{
    connect(&d->watcher, &QFutureWatcherBase::finished, this, [this] { d->complete(); });
    // Direct connections reset the state before setUrl or setAlgorithm returns.
    connect(this, &FileHashing::urlChanged, this, [this] { d->invalidate(); }, Qt::DirectConnection);
    connect(this, &FileHashing::algorithmChanged, this, [this] { d->invalidate(); }, Qt::DirectConnection);
}

FileHashing::~FileHashing()
{
    // A job still running stops at its next block; nobody hears of it.
    d->watcher.future().cancel();
}

FileHashing::Algorithm FileHashing::algorithm() const { return d->algorithm; }

QString FileHashing::url() const { return d->url; }

const QByteArray& FileHashing::hash() const { return d->hash; }

void FileHashing::setAlgorithm(Algorithm algorithm)
{
    if (algorithm == d->algorithm)
        return;
    d->algorithm = algorithm;
    emit algorithmChanged(algorithm);
}

void FileHashing::setUrl(const QString& url)
{
    if (url == d->url)
        return;
    d->url = url;
    emit urlChanged(url);
}

void FileHashing::hashFile()
{
    // The job gets copies, so it never reads d from the pool thread.
    const QString path = d->url;
    const int algorithm = d->algorithm;
    // An abandoned job stops reading at its next block; only the watched one reports.
    d->watcher.future().cancel();
    QFuture<DigestResult> future = startPoolTask<DigestResult>(*QThreadPool::globalInstance(),
        [path, algorithm](QPromise<DigestResult>& promise) {
            // Cancel is checked on entry, before every block and before the result is added, so an
            // abandoned job adds nothing.
            if (promise.isCanceled())
                return;
            DigestResult digest = fileDigest(path, algorithm, [&promise] { return promise.isCanceled(); });
            if (!promise.isCanceled())
                promise.addResult(std::move(digest));
        });
    d->watcher.setFuture(future);
    setState(PROCESSING);
}
