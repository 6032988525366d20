#pragma once

#include <QObject>
#include <QString>

class QFutureWatcherBase;

// Base of every model that runs one background job. Lives on the GUI thread; the job runs
// on the global thread pool and reports only through its future, relayed by the watcher.
class AsyncModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress WRITE setHasProgress NOTIFY hasProgressChanged)
    Q_PROPERTY(int progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int progressMax READ progressMax WRITE setProgressMax NOTIFY progressMaxChanged)
    Q_PROPERTY(int progressMin READ progressMin WRITE setProgressMin NOTIFY progressMinChanged)
    Q_PROPERTY(QString failedReason READ failedReason WRITE setFailedReason NOTIFY failedReasonChanged)

public:
    enum State { UNINITIALIZED = 0, FAILED = 1, PROCESSING = 2, DONE = 3 };
    Q_ENUM(State)

    explicit AsyncModel(QObject* parent = nullptr);
    ~AsyncModel() override;

    State state() const { return m_state; }
    bool hasProgress() const { return m_hasProgress; }
    int progress() const { return m_progress; }
    int progressMax() const { return m_progressMax; }
    int progressMin() const { return m_progressMin; }
    QString failedReason() const { return m_failedReason; }

    void setState(State state);
    void setHasProgress(bool hasProgress);
    void setProgress(int progress);
    void setProgressMax(int progressMax);
    void setProgressMin(int progressMin);
    void setFailedReason(const QString& reason);

    void fail(const QString& reason);
    void reset();
    // Follows a job's watcher: its start, progress and, unless the owner reports it itself
    // once the job has ended, its cancel (as FAILED "canceled").
    void connectWatcher(QFutureWatcherBase* watcher, bool reportCancel = true);

    virtual void cancel();

signals:
    void stateChanged(AsyncModel::State state);
    void hasProgressChanged(bool hasProgress);
    void progressChanged(int progress);
    void progressMaxChanged(int progressMax);
    void progressMinChanged(int progressMin);
    void failedReasonChanged(const QString& failedReason);

private:
    State m_state = UNINITIALIZED;
    bool m_hasProgress = false;
    int m_progress = 0;
    int m_progressMax = 0;
    int m_progressMin = 0;
    QString m_failedReason;
};
