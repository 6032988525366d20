#pragma once

#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QVariant>

#include <memory>
#include <type_traits>

// Records a signal's arguments as QSignalSpy does, on the thread that emits it and at once,
// but behind a lock: a player emits from its own threads while the test reads the record,
// which a QSignalSpy's unguarded list turns into a data race.
class SignalLog
{
public:
    template <typename Sender, typename... Args>
    SignalLog(const Sender* sender, void (Sender::*signal)(Args...))
    {
        m_connection = QObject::connect(sender, signal, [record = m_record](Args... args) {
            QMutexLocker lock(&record->mutex);
            record->entries.append(QList<QVariant>{QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }
    ~SignalLog() { QObject::disconnect(m_connection); }
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;

    qsizetype count() const
    {
        QMutexLocker lock(&m_record->mutex);
        return m_record->entries.size();
    }
    QList<QVariant> at(qsizetype i) const
    {
        QMutexLocker lock(&m_record->mutex);
        return m_record->entries.at(i);
    }
    QList<QList<QVariant>> entries() const
    {
        QMutexLocker lock(&m_record->mutex);
        return m_record->entries;
    }

private:
    // Shared with the connection, so that an emission still running on another thread while
    // the log goes away writes into a record that is still there.
    struct Record {
        QMutex mutex;
        QList<QList<QVariant>> entries; // guarded by mutex
    };
    std::shared_ptr<Record> m_record = std::make_shared<Record>();
    QMetaObject::Connection m_connection;
};
