#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

// Waits on a condition with its mutex held, as QWaitCondition::wait does. The wait releases
// and retakes the mutex inside Qt's library, where ThreadSanitizer cannot see it; telling the
// sanitizer here keeps its view of the mutex right (otherwise it reports double locks and
// races on everything the mutex guards). Without the sanitizer this is a plain wait.
inline bool waitOnCondition(QWaitCondition& condition, QMutex& mutex,
                            QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
{
    QtTsan::mutexPreUnlock(&mutex, 0u);
    QtTsan::mutexPostUnlock(&mutex, 0u);
    const bool woken = condition.wait(&mutex, deadline);
    QtTsan::mutexPreLock(&mutex, 0u);
    QtTsan::mutexPostLock(&mutex, 0u, 0);
    return woken;
}
