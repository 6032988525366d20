/*
 * Plays decoded sound on the system's default output through a push-mode QAudioSink. open()
 * describes the decoder's sound and the device's offer to audioformat::choose, builds and starts a
 * sink in the chosen format, and reports the format the sink actually uses. Calls from threads
 * other than the creating one only store atomic requests. The owner thread applies them in
 * serviceRequests(), which write, isFull, processedUSecs and waitDrained run first. The remembered
 * volume and pause state are reapplied to every sink that restartSink() creates.
 */
#include "player/qtaudiodevice.h"

#include "player/audioformatchoice.h"
#include "player/logging.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <limits>

// The constructing thread becomes the owner. Only calls made on it touch the sink directly.
QtAudioDevice::QtAudioDevice()
    : m_owner(QThread::currentThread())
{
}

QtAudioDevice::~QtAudioDevice() = default;

bool QtAudioDevice::onOwnerThread() const { return QThread::currentThread() == m_owner; }

std::shared_ptr<QAudioSink> QtAudioDevice::makeSink(const QAudioDevice& device, const QAudioFormat& format)
{
    auto sink = std::make_shared<QAudioSink>(device, format);
    QAudioSink* raw = sink.get();
    // The handler runs on the thread that emits the signal. It logs only when the sink settles in
    // suspended, stopped or idle state with an error set; other states are ignored.
    connect(raw, &QAudioSink::stateChanged, raw, [raw](QAudio::State state) {
        if (state != QAudio::SuspendedState && state != QAudio::StoppedState && state != QAudio::IdleState)
            return;
        if (raw->error() != QAudio::NoError)
            qCDebug(lcAudio) << "audio error" << raw->error();
    }, Qt::DirectConnection);
    return sink;
}

std::optional<AudioOutputFormat> QtAudioDevice::open(const AVCodecContext* decoder)
{
    if (!hasAudioOutput())
        return std::nullopt;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();

    audioformat::DecoderSound sound;
    sound.sampleRate = decoder->sample_rate;
    sound.channels = decoder->ch_layout.nb_channels;
    sound.sampleFormat = decoder->sample_fmt;
    sound.nativeOrder = decoder->ch_layout.order == AV_CHANNEL_ORDER_NATIVE;
    sound.mask = sound.nativeOrder ? decoder->ch_layout.u.mask : 0;
    audioformat::DeviceOffer offer;
    offer.isFormatSupported = [&device](const QAudioFormat& format) { return device.isFormatSupported(format); };
    offer.preferred = device.preferredFormat();
    offer.minimumSampleRate = device.minimumSampleRate();
    offer.maximumSampleRate = device.maximumSampleRate();
    offer.supportedSampleFormats = device.supportedSampleFormats();
    const std::optional<audioformat::Choice> choice = audioformat::choose(sound, offer);
    if (!choice)
        return std::nullopt;

    // The input belongs to the current sink, so it is cleared before replacing that sink releases
    // the old one.
    m_input = nullptr;
    m_device = device;
    m_audioSink = makeSink(device, choice->format);

    const QAudioFormat used = m_audioSink->format();
    m_input = m_audioSink->start();
    if (!m_input) {
        qCDebug(lcAudio) << "start failed, not audio fifo" << m_audioSink->error();
        return std::nullopt;
    }
    // The result reports the sink's actual format. The layout is the default for its channel
    // count, so a native mask from the decoder is not carried over.
    AudioOutputFormat result;
    result.needsResample = choice->needsResample;
    result.sampleRate = used.sampleRate();
    result.sampleFormat = audioformat::fromQtSampleFormat(used.sampleFormat());
    av_channel_layout_default(&result.layout, used.channelCount());
    return result;
}

bool QtAudioDevice::start()
{
    // Off the owner thread the restart is only recorded. The true return does not mean the sink
    // restarted.
    if (!onOwnerThread()) {
        m_restartRequested = true;
        return true;
    }
    m_restartRequested = false;
    return restartSink();
}

bool QtAudioDevice::restartSink()
{
    if (!m_audioSink)
        return false;
    qCDebug(lcAudio) << "m_audioSink state" << m_audioSink->state();
    // The new stream connects before the old one goes: a sound server left without a stream
    // for a moment may fall back to a long latency and make the new stream wait it out.
    std::shared_ptr<QAudioSink> old = std::move(m_audioSink);
    m_input = nullptr;
    // The new sink keeps the old sink's device and format. The volume and pause state are restored
    // from the remembered values.
    m_audioSink = makeSink(m_device, old->format());
    m_input = m_audioSink->start();
    m_audioSink->setVolume(static_cast<double>(m_volume));
    if (old->state() != QAudio::StoppedState)
        old->stop();
    old.reset();
    if (!m_input) {
        qCWarning(lcAudio) << "failed to get audio fifo";
        return false;
    }
    if (paused)
        m_audioSink->suspend();
    return true;
}

void QtAudioDevice::serviceRequests()
{
    if (!onOwnerThread())
        return;
    // The restart first: a pause requested with it must hold for the restarted output.
    if (m_restartRequested.exchange(false))
        restartSink();
    // Exchanging with -1 consumes the request. Several setPaused calls between two services
    // collapse into the last one.
    const int pause = m_pauseRequest.exchange(-1);
    if (pause != -1)
        applyPaused(pause == 1);
    // The flag is read first and the value is stored before the flag is set, so a seen flag comes
    // with its volume.
    if (m_volumeRequested.exchange(false))
        applyVolume(m_volumeRequest.load());
}

bool QtAudioDevice::waitDrained(int64_t ms)
{
    serviceRequests();
    if (!m_audioSink)
        return true;
    // The maximum int64 value waits without a deadline. Any other value becomes a precise timer of
    // that many milliseconds.
    const QDeadlineTimer deadline = ms == std::numeric_limits<int64_t>::max()
        ? QDeadlineTimer(QDeadlineTimer::Forever)
        : QDeadlineTimer(ms, Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        // A free space equal to the whole buffer means nothing remains to be played.
        if (m_audioSink->bytesFree() >= m_audioSink->bufferSize())
            return true;
        // Each sleep lasts at most 10 ms, for example 3 ms per round when ms is 3. Requests are
        // serviced between polls.
        QThread::msleep(static_cast<unsigned long>(std::min<int64_t>(ms, 10)));
        serviceRequests();
    }
    return false;
}

void QtAudioDevice::setPaused(bool p)
{
    if (!onOwnerThread()) {
        m_pauseRequest = p ? 1 : 0;
        return;
    }
    applyPaused(p);
}

void QtAudioDevice::applyPaused(bool p)
{
    if (!m_audioSink)
        return;
    if (p)
        m_audioSink->suspend();
    else
        m_audioSink->resume();
    // The flag is recorded only when a sink exists. restartSink reads it to suspend the
    // replacement sink.
    paused = p;
}

void QtAudioDevice::setVolume(float volume)
{
    if (!onOwnerThread()) {
        m_volumeRequest = volume;
        m_volumeRequested = true;
        return;
    }
    applyVolume(volume);
}

void QtAudioDevice::applyVolume(float volume)
{
    m_volume = volume;
    if (m_audioSink)
        m_audioSink->setVolume(static_cast<double>(volume));
}

void QtAudioDevice::mute() { setVolume(0.0f); }

bool QtAudioDevice::isFull()
{
    serviceRequests();
    // Returns false when there is no sink, and true only when the sink reports zero free bytes.
    return m_audioSink && m_audioSink->bytesFree() == 0;
}

int64_t QtAudioDevice::write(const uint8_t* bytes, int64_t size)
{
    serviceRequests();
    // Returns -1 before a sink has been started. Otherwise it returns the result of the sink
    // input's write, which may accept fewer bytes than offered.
    if (!m_input)
        return -1;
    return m_input->write(reinterpret_cast<const char*>(bytes), size);
}

int64_t QtAudioDevice::processedUSecs()
{
    serviceRequests();
    // Reports 0 when there is no sink.
    return m_audioSink ? m_audioSink->processedUSecs() : 0;
}

std::unique_ptr<IAudioDevice> createAudioDevice() { return std::make_unique<QtAudioDevice>(); }

bool hasAudioOutput() { return !QMediaDevices::audioOutputs().isEmpty(); }
