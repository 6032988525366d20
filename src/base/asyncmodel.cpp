/*
 * Holds the observable state of one background job (state, progress range and value, failure
 * reason) as Qt properties. Each setter emits its change signal only when the value changes.
 * connectWatcher routes a future watcher's start, progress and optional cancel signals into these
 * setters. fail stores the reason before switching to FAILED, and reset returns the fields to
 * their initial values.
 */
#include "base/asyncmodel.h"

#include "base/logging.h"

#include <QDebug>
#include <QFutureWatcherBase>

AsyncModel::AsyncModel(QObject* parent)
    : QObject(parent)
{
}

AsyncModel::~AsyncModel() = default;

void AsyncModel::setState(State state)
{
    // Returning early on an equal value means repeated reports from a watcher emit no redundant
    // signals.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(m_state);
}

void AsyncModel::setHasProgress(bool hasProgress)
{
    if (m_hasProgress == hasProgress)
        return;
    m_hasProgress = hasProgress;
    emit hasProgressChanged(m_hasProgress);
}

void AsyncModel::setProgress(int progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged(m_progress);
}

void AsyncModel::setProgressMax(int progressMax)
{
    if (m_progressMax == progressMax)
        return;
    m_progressMax = progressMax;
    emit progressMaxChanged(m_progressMax);
}

void AsyncModel::setProgressMin(int progressMin)
{
    if (m_progressMin == progressMin)
        return;
    m_progressMin = progressMin;
    emit progressMinChanged(m_progressMin);
}

void AsyncModel::setFailedReason(const QString& reason)
{
    if (m_failedReason == reason)
        return;
    m_failedReason = reason;
    emit failedReasonChanged(m_failedReason);
}

void AsyncModel::fail(const QString& reason)
{
    qCWarning(lcBase) << "failed" << reason;
    // The reason goes first, so a stateChanged(FAILED) handler already reads it.
    setFailedReason(reason);
    setState(FAILED);
}

void AsyncModel::reset()
{
    // Fields are assigned directly instead of through the setters, so each signal below fires even
    // when the value was already zero or empty.
    m_state = UNINITIALIZED;
    m_progress = 0;
    m_progressMax = 0;
    m_progressMin = 0;
    m_failedReason.clear();
    emit stateChanged(m_state);
    emit progressChanged(0);
    emit progressMaxChanged(0);
    emit failedReasonChanged(QString());
}

void AsyncModel::connectWatcher(QFutureWatcherBase* watcher, bool reportCancel)
{
    // Each lambda uses this as its context object, so the connections end when the model is
    // destroyed.
    connect(watcher, &QFutureWatcherBase::started, this, [this] { setState(PROCESSING); });
    if (reportCancel)
        connect(watcher, &QFutureWatcherBase::canceled, this, [this] { fail(tr("canceled")); });
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, this, [this](int minimum, int maximum) {
        setProgressMin(minimum);
        setProgressMax(maximum);
    });
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this](int value) { setProgress(value); });
}

void AsyncModel::cancel()
{
}
