#include "player/decoderthread.h"

#include "player/conditionwait.h"
#include "player/logging.h"

#include <QDebug>
#include <QScopeGuard>

#include <cstdlib>

DecoderThread::DecoderThread(const QString& name)
    : m_name(name)
{
    setObjectName(name);
}

DecoderThread::~DecoderThread()
{
    // The thread has been stopped and waited for. Its last act was to release the state
    // mutex; taking it here orders everything it did before the teardown (QThread::wait
    // does too, but out of the sanitizer's sight).
    {
        QMutexLocker joined(&m_stateMutex);
    }
    m_packets.clear();
}

bool DecoderThread::paused() const
{
    QMutexLocker locker(&m_stateMutex);
    return m_paused;
}

void DecoderThread::setPaused(bool paused)
{
    {
        QMutexLocker locker(&m_stateMutex);
        if (m_paused == paused)
            return;
        m_paused = paused;
        m_wake.wakeAll();
    }
    emit pausedChanged(paused);
}

void DecoderThread::setSeekTarget(int64_t timestamp, int skipCount)
{
    QMutexLocker locker(&m_stateMutex);
    m_seekTarget = timestamp == -1 ? SeekTarget{} : SeekTarget{timestamp, skipCount};
    m_wake.wakeAll();
}

bool DecoderThread::hasSeekTarget() const
{
    QMutexLocker locker(&m_stateMutex);
    return m_seekTarget.timestamp != -1;
}

void DecoderThread::setClockSpeed(float speed)
{
    m_clock.setSpeed(speed);
}

void DecoderThread::flush()
{
    Q_ASSERT_X(QThread::currentThread() != this, Q_FUNC_INFO, "not on the decoder thread, which answers it");
    qCDebug(lcDecode) << "start flushing" << m_name;
    QMutexLocker locker(&m_stateMutex);
    m_flushing = true;
    m_packets.cancel();
    flushDeviceLocked();
    m_wake.wakeAll();
    // A thread that already ended (or never started) cannot acknowledge; nothing is left to
    // flush in it then.
    while (m_flushing && isRunning() && !m_quit)
        waitOnCondition(m_flushDone, m_stateMutex, QDeadlineTimer(50));
    if (!isRunning() || m_quit) {
        m_packets.clear();
        m_flushing = false;
    }
}

void DecoderThread::stop()
{
    QMutexLocker locker(&m_stateMutex);
    m_packets.cancel();
    m_quit = true;
    m_wake.wakeAll();
}

bool DecoderThread::isPacketQueueFull() const { return m_packets.isFull(); }
QueueResult<void> DecoderThread::pushPacket(const AVPacket* packet) { return m_packets.push(packet); }

QueueResult<void> DecoderThread::pushPacketWithTimeout(const AVPacket* packet, int64_t timeoutMs)
{
    return m_packets.pushWithTimeout(packet, timeoutMs);
}

void DecoderThread::run()
{
    if (!m_codecContext)
        std::abort(); // contract: opened before it is started
    for (;;) {
        {
            QMutexLocker locker(&m_stateMutex);
            while (!m_quit && !m_flushing && m_seekTarget.timestamp == -1 && m_paused) {
                if (m_idleServiceMs <= 0) {
                    waitOnCondition(m_wake, m_stateMutex);
                    continue;
                }
                waitOnCondition(m_wake, m_stateMutex, QDeadlineTimer(m_idleServiceMs));
                locker.unlock();
                serviceWhileIdle();
                locker.relock();
            }
            if (m_quit) {
                m_flushing = false;
                m_flushDone.wakeAll();
                return;
            }
            if (m_flushing) {
                qCDebug(lcDecode) << "flush" << m_name << "thread";
                m_packets.clear();
                avcodec_flush_buffers(m_codecContext.get());
                m_flushing = false;
                m_clock.reset();
                afterFlush();
                m_flushDone.wakeAll();
                qCDebug(lcDecode) << "flush" << m_name << "thread done";
                continue;
            }
        }
        QueueResult<AVPacketPtr> packet = m_packets.pop();
        if (!packet)
            continue; // cancelled: a flush or a stop is on its way
        m_busy = true;
        const auto idleAgain = qScopeGuard([this] { m_busy = false; });
        const bool endMarker = !packet->get();
        const DecodeResult result = decode(packet->get());
        // After the end marker nothing more arrives to decode: whatever the decoding step
        // answered (a damaged last frame fails), the stream has ended here, or the player
        // would wait for this thread's pause for ever.
        if (result == DecodeResult::End || endMarker) {
            ++m_endsOfStream;
            qCDebug(lcDecode) << "decoder thread DECODE EOF -> pause" << m_name;
            {
                // Nothing after the end can reach a target; a seek waiting for it goes on.
                QMutexLocker locker(&m_stateMutex);
                m_seekTarget = SeekTarget{};
            }
            setPaused(true);
        } else if (result == DecodeResult::Error) {
            qCWarning(lcDecode) << "decoder thread DECODE ERROR" << m_name;
        }
    }
}
