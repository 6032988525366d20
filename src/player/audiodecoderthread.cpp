#include "player/audiodecoderthread.h"

#include "player/logging.h"
#include "utils/avframeptr.h"
#include "player/playbackmath.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace {

constexpr int64_t kMaxEarlyUs = 10'000'000; // sound further ahead than this is played at once
constexpr int kFullWaitMs = 5;              // a full device is asked again after this
constexpr int kDrainStepMs = 10;
// The output holds well under this much sound; one that never reports itself drained (a
// stalled sound server) must not keep playing from ending.
constexpr int kMaxDrainMs = 3000;
constexpr int kIdleServiceMs = 10;          // a pause reaches the output within this
constexpr int64_t kMaxHoleUnfilledUs = 20'000;     // timestamp jitter, not a hole
constexpr int64_t kMaxHoleFilledUs = 5'000'000;    // beyond this the track itself jumps

} // namespace

AudioDecoderThread::AudioDecoderThread(Environment environment)
    : DecoderThread(QStringLiteral("audio"))
    , m_env(std::move(environment))
{
    setIdleServiceInterval(kIdleServiceMs);
    // Runs on the thread that changes the pause state; the device applies it on this thread.
    connect(this, &DecoderThread::pausedChanged, this, [this](bool paused) {
        m_clockResync = true; // the played time stood still, or starts moving again
        QMutexLocker locker(&m_deviceMutex);
        if (m_device)
            m_device->setPaused(paused);
    }, Qt::DirectConnection);
}

AudioDecoderThread::~AudioDecoderThread()
{
    // The thread has been stopped and waited for; its last act was to release the device
    // mutex. Taking it here orders everything the thread did (the output's teardown included)
    // before this one, also in the sanitizer's sight, which does not see QThread::wait.
    {
        QMutexLocker joined(&m_deviceMutex);
    }
    av_channel_layout_uninit(&m_outputLayout);
}

bool AudioDecoderThread::open(AVStream* stream)
{
    Q_ASSERT_X(!isRunning(), Q_FUNC_INFO, "before the thread starts");
    m_lacksOutput = false;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        qCWarning(lcAudio) << "Error: Audio codec not found";
        return false;
    }
    m_codecContext.reset(avcodec_alloc_context3(codec));
    if (!m_codecContext) {
        qCWarning(lcAudio) << "Error: Could not allocate audio codec context";
        return false;
    }
    if (avcodec_parameters_to_context(m_codecContext.get(), stream->codecpar) < 0) {
        qCWarning(lcAudio) << "Error: Could not copy audio codec parameters";
        m_codecContext.reset();
        return false;
    }
    if (avcodec_open2(m_codecContext.get(), codec, nullptr) < 0) {
        qCWarning(lcAudio) << "Error: Could not open audio codec";
        m_codecContext.reset();
        return false;
    }
    if (!m_env.hasOutput || !m_env.hasOutput()) {
        qCWarning(lcAudio) << "No audio output device available";
        m_lacksOutput = true;
        return false;
    }
    m_timeBase = stream->time_base;
    m_startProcessedUs = Clock::kNotSet;
    m_startPtsUs = Clock::kNotSet;
    return true;
}

void AudioDecoderThread::setVolume(float volume)
{
    QMutexLocker locker(&m_deviceMutex);
    m_volume = volume;
    if (m_device)
        m_device->setVolume(volume);
}

void AudioDecoderThread::requestRestart() { m_restarting = true; }

void AudioDecoderThread::run()
{
    std::unique_ptr<IAudioDevice> device = m_env.createDevice ? m_env.createDevice() : nullptr;
    std::optional<AudioOutputFormat> output;
    if (device)
        output = device->open(m_codecContext.get());
    bool ready = output.has_value();
    if (!ready) {
        qCWarning(lcAudio) << "audio device failed to initialize";
    } else {
        av_channel_layout_uninit(&m_outputLayout);
        m_outputLayout = output->layout;
        m_outputSampleRate = output->sampleRate;
        m_outputSampleFormat = output->sampleFormat;
        // The output takes interleaved samples only: planar sound always goes through the
        // resampler, whatever the output answered.
        if (output->needsResample || av_sample_fmt_is_planar(m_codecContext->sample_fmt)) {
            qCDebug(lcAudio) << "initialize resampler";
            if (!initResampler(m_outputLayout, m_outputSampleFormat, m_outputSampleRate)) {
                qCWarning(lcAudio) << "resampler failed to initialize";
                ready = false;
            }
        }
    }
    if (ready) {
        {
            QMutexLocker locker(&m_deviceMutex);
            m_device = std::move(device);
            m_device->setVolume(m_volume);
        }
        // Read outside the device mutex (the state mutex is the outer lock); a pause report
        // from now on reaches the device through the connection.
        if (paused())
            m_device->setPaused(true);
    } else {
        device.reset();
        qCWarning(lcAudio) << "playing without sound";
        m_noOutput = true;
    }

    DecoderThread::run();

    // The output belongs to this thread: it goes with it, under the device mutex, whose
    // release is this thread's last act (see the destructor).
    QMutexLocker locker(&m_deviceMutex);
    m_device.reset();
}

bool AudioDecoderThread::initResampler(const AVChannelLayout& layout, AVSampleFormat format, int sampleRate)
{
    AVCodecContext* decoder = m_codecContext.get();
    qCInfo(lcAudio) << "resample from " << decoder->ch_layout.nb_channels << "channels"
            << av_get_sample_fmt_name(decoder->sample_fmt) << "format" << decoder->sample_rate << "samplerate";
    qCInfo(lcAudio) << "to" << layout.nb_channels << "channels" << av_get_sample_fmt_name(format) << "format" << sampleRate
            << "samplerate";
    SwrContext* raw = nullptr;
    AVChannelLayout outLayout{};
    if (av_channel_layout_copy(&outLayout, &layout) < 0)
        return false;
    const int allocated = swr_alloc_set_opts2(&raw, &outLayout, format, sampleRate, &decoder->ch_layout,
                                              decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    SwrContextPtr context(raw);
    if (allocated < 0 || !context) {
        qCWarning(lcAudio) << "Error: Could not allocate SWR context";
        return false;
    }
    m_resampler = std::move(context);
    if (swr_init(m_resampler.get()) < 0) {
        qCWarning(lcAudio) << "Error: Could not initialize SWR context";
        m_resampler.reset();
        return false;
    }
    const int bufferSize = av_samples_get_buffer_size(nullptr, layout.nb_channels, sampleRate, format, 1);
    m_bufferPool.reset(bufferSize > 0 ? av_buffer_pool_init(static_cast<size_t>(bufferSize), av_buffer_alloc) : nullptr);
    m_poolSamples = sampleRate;
    return true;
}

int64_t AudioDecoderThread::toMicroseconds(int64_t ts) const { return playbackmath::toMicroseconds(ts, m_timeBase); }

DecoderThread::DecodeResult AudioDecoderThread::decode(AVPacket* packet)
{
    if (m_noOutput) {
        // Without an output nothing waits for this sound; the end still pauses the thread so
        // that the player sees every decoder done.
        QMutexLocker locker(&m_stateMutex);
        m_seekTarget = SeekTarget{};
        return packet ? DecodeResult::Ok : DecodeResult::End;
    }
    if (!m_env.audioActive || !m_env.audioActive()) {
        // Silenced (another speed or mode): nothing to play; at the end there is nothing to
        // drain, and the thread pauses like the picture's decoder does.
        return packet ? DecodeResult::Ok : DecodeResult::End;
    }
    if (!packet) {
        // Wait until the device has played everything, unless a flush, a stop or a seek
        // comes first (a paused output would never drain), within a bound.
        const QDeadlineTimer bound(kMaxDrainMs);
        while (updateClock(std::nullopt) && !isFlushing() && !isQuitting() && !hasSeekTarget() && !bound.hasExpired()) {
            qCDebug(lcAudio) << "drain audio";
            if (m_device->waitDrained(kDrainStepMs))
                break;
        }
        return DecodeResult::End;
    }
    AVCodecContext* context = m_codecContext.get();
    const int sent = avcodec_send_packet(context, packet);
    if (sent == AVERROR_EOF) {
        qCDebug(lcAudio) << "audio send failed, EOF";
        return DecodeResult::Ok;
    }
    if (sent < 0) {
        qCWarning(lcAudio) << "Error sending audio packet to decoder";
        return DecodeResult::Error;
    }
    AVFramePtr frame;
    if (!frame.allocate())
        throw std::bad_alloc();
    for (;;) {
        const int received = avcodec_receive_frame(context, frame.get());
        if (received == AVERROR(EAGAIN))
            return DecodeResult::Ok;
        if (received == AVERROR_EOF) {
            qCDebug(lcAudio) << "AVERROR_EOF";
            if (m_startProcessedUs != Clock::kNotSet) {
                clock().set(m_startPtsUs + m_device->processedUSecs() - m_startProcessedUs);
                qCDebug(lcAudio) << "EOF continue";
                return DecodeResult::Ok;
            }
            return DecodeResult::End;
        }
        if (received < 0) {
            qCWarning(lcAudio) << "Error during audio decoding";
            return DecodeResult::Error;
        }
        const std::optional<DecodeResult> result = processFrame(frame.get());
        av_frame_unref(frame.get());
        if (result)
            return *result;
    }
}

// Empty to go on with the next frame of the packet, otherwise the packet's result.
std::optional<DecoderThread::DecodeResult> AudioDecoderThread::processFrame(AVFrame* frame)
{
    int64_t ts = frameTimestamp(frame);
    if (!cutAtSeekTarget(frame, ts))
        return DecodeResult::Ok;
    if (m_restarting) {
        const Alignment aligned = alignToPicture(frame, ts);
        if (aligned == Alignment::Drop)
            return std::nullopt;
        if (aligned == Alignment::Error)
            return DecodeResult::Error;
    }
    const int64_t ptsUs = toMicroseconds(ts);
    // A hole in the sound (packets dropped to keep a seek quick, or lost to damage) is filled
    // with silence: the clock counts played time from one start, so skipping the hole would
    // leave it behind the media time by the hole's length and hold the pictures back.
    if (m_nextPtsUs != Clock::kNotSet) {
        const int64_t hole = ptsUs - m_nextPtsUs;
        if (hole > kMaxHoleUnfilledUs && hole <= kMaxHoleFilledUs && !writeSilence(hole))
            return DecodeResult::Error;
    }
    return writeFrame(frame, ptsUs);
}

// False when the frame lies wholly before the seek target (dropped, the target kept).
bool AudioDecoderThread::cutAtSeekTarget(AVFrame* frame, int64_t& ts)
{
    QMutexLocker locker(&m_stateMutex);
    if (m_seekTarget.timestamp == -1)
        return true;
    const int64_t target = m_seekTarget.timestamp;
    const int64_t span = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, m_timeBase);
    if (ts == AV_NOPTS_VALUE || ts + span <= target) {
        qCDebug(lcAudio) << "drop audio packet";
        return false;
    }
    if (target > ts) {
        const int64_t skip = std::clamp<int64_t>(av_rescale_q(target - ts, m_timeBase, AVRational{1, frame->sample_rate}), 0,
                                                 frame->nb_samples);
        if (skip > 0)
            skipAudioSamples(frame, static_cast<int>(skip));
        ts = target;
    }
    m_seekTarget = SeekTarget{};
    return true;
}

std::optional<DecoderThread::DecodeResult> AudioDecoderThread::writeFrame(AVFrame* frame, int64_t ptsUs)
{
    if (frame->nb_samples <= 0)
        return std::nullopt;
    bool written = false;
    if (m_resampler) {
        const int outChannels = m_outputLayout.nb_channels;
        const int outSamples = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
        const int needed = outSamples > 0
            ? av_samples_get_buffer_size(nullptr, outChannels, outSamples, m_outputSampleFormat, 1)
            : -1;
        if (needed < 0) {
            qCWarning(lcAudio) << "Error during audio resampling";
            return DecodeResult::Error;
        }
        AVBufferRefPtr buffer(m_bufferPool ? av_buffer_pool_get(m_bufferPool.get()) : nullptr);
        if (!buffer || buffer->size < static_cast<size_t>(needed)) {
            buffer.reset();
            m_poolSamples = outSamples;
            m_bufferPool.reset(av_buffer_pool_init(static_cast<size_t>(needed), av_buffer_alloc));
            if (m_bufferPool)
                buffer.reset(av_buffer_pool_get(m_bufferPool.get()));
        }
        if (!buffer) {
            qCWarning(lcAudio) << "no output buffer for resampling";
            return DecodeResult::Error;
        }
        uint8_t* out[1] = {buffer->data};
        const int converted = swr_convert(m_resampler.get(), out, outSamples,
                                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (converted < 0) {
            qCWarning(lcAudio) << "Error during audio resampling";
            return DecodeResult::Error;
        }
        const int size = av_samples_get_buffer_size(nullptr, outChannels, converted, m_outputSampleFormat, 1);
        written = size <= 0 || writeAudioData(buffer->data, size);
    } else {
        const int size = av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples,
                                                    static_cast<AVSampleFormat>(frame->format), 1);
        written = size <= 0 || writeAudioData(frame->data[0], size);
    }
    if (!written) {
        qCDebug(lcAudio) << "writeAudioData failed";
        return DecodeResult::Error;
    }
    updateClock(ptsUs);
    m_nextPtsUs = ptsUs + int64_t(frame->nb_samples) * 1'000'000 / std::max(1, frame->sample_rate);
    return std::nullopt;
}

bool AudioDecoderThread::updateClock(std::optional<int64_t> ptsUs)
{
    if (!m_device)
        return false;
    const int64_t processed = m_device->processedUSecs();
    if (m_startProcessedUs == Clock::kNotSet) {
        if (!ptsUs)
            return false;
        m_startProcessedUs = processed;
        m_startPtsUs = *ptsUs;
    } else if (processed == m_lastProcessedUs && !m_clockResync.exchange(false) && clock().isSet()) {
        // The output reports its played time in steps, and now and then not at all for a few
        // hundred milliseconds while it plays on: setting the clock back to the same report
        // again and again would hold the pictures still. The clock runs on from its last
        // setting until the report moves (a pause asks for a fresh setting).
        return true;
    }
    m_lastProcessedUs = processed;
    clock().set(m_startPtsUs + processed - m_startProcessedUs);
    return true;
}

bool AudioDecoderThread::writeAudioData(const uint8_t* bytes, int64_t size)
{
    if (size == 0)
        return true;
    while (size > 0) {
        while (m_device->isFull() && !isFlushing() && !isQuitting() && !hasSeekTarget())
            QThread::msleep(kFullWaitMs);
        if (isFlushing() || isQuitting() || hasSeekTarget())
            return false;
        const int64_t written = m_device->write(bytes, size);
        if (written < 0) {
            qCWarning(lcAudio) << "audio data write failed";
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

bool AudioDecoderThread::writeSilence(int64_t durationUs)
{
    const int64_t samples = durationUs * m_outputSampleRate / 1'000'000;
    if (samples <= 0)
        return true;
    const int size = av_samples_get_buffer_size(nullptr, m_outputLayout.nb_channels, static_cast<int>(samples),
                                                m_outputSampleFormat, 1);
    if (size <= 0)
        return false;
    std::vector<uint8_t> silence(static_cast<size_t>(size), 0);
    uint8_t* planes[1] = {silence.data()};
    av_samples_set_silence(planes, 0, static_cast<int>(samples), m_outputLayout.nb_channels, m_outputSampleFormat);
    return writeAudioData(silence.data(), size);
}

AudioDecoderThread::Alignment AudioDecoderThread::alignToPicture(AVFrame* frame, int64_t& ts)
{
    const std::optional<int64_t> picture = m_env.pictureTime ? m_env.pictureTime() : std::nullopt;
    if (m_startProcessedUs != Clock::kNotSet || !picture) {
        m_restarting = false;
        return Alignment::GoOn;
    }
    const int64_t v = *picture;
    const int64_t diff = toMicroseconds(ts) - v;
    if (diff < 0) {
        // Late: drop what was due before the picture.
        const int64_t n = av_rescale_q(-diff, AVRational{1, 1'000'000}, AVRational{1, frame->sample_rate});
        if (n >= frame->nb_samples)
            return Alignment::Drop;
        if (n > 0) {
            skipAudioSamples(frame, static_cast<int>(n));
            ts += av_rescale_q(n, AVRational{1, frame->sample_rate}, m_timeBase);
        }
        m_restarting = false;
        return Alignment::GoOn;
    }
    if (diff > kMaxEarlyUs) {
        m_restarting = false;
        return Alignment::GoOn;
    }
    // Early: the clock starts at the picture's time and silence fills the gap.
    const bool started = updateClock(v);
    m_restarting = false;
    if (!started)
        return Alignment::Error;
    return writeSilence(diff) ? Alignment::GoOn : Alignment::Error;
}

void AudioDecoderThread::flushDeviceLocked()
{
    QMutexLocker locker(&m_deviceMutex);
    if (m_device)
        m_device->start();
}

void AudioDecoderThread::afterFlush()
{
    m_nextPtsUs = Clock::kNotSet;
    m_startProcessedUs = Clock::kNotSet;
    m_startPtsUs = Clock::kNotSet;
    m_restarting = false;
    if (m_noOutput)
        return;
    // From the first flush on, every sound passes through a resampler.
    initResampler(m_outputLayout, m_outputSampleFormat, m_outputSampleRate);
    if (m_device)
        m_device->serviceRequests(); // the restart asked for by flushDeviceLocked, before any write
}

void AudioDecoderThread::serviceWhileIdle()
{
    if (m_device)
        m_device->serviceRequests();
}

void skipAudioSamples(AVFrame* frame, int n)
{
    if (n <= 0)
        return;
    n = std::min(n, frame->nb_samples);
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int channels = frame->ch_layout.nb_channels;
    int64_t bytes = static_cast<int64_t>(av_get_bytes_per_sample(format)) * n;
    if (!planar)
        bytes *= channels;
    const int planes = planar ? channels : 1;
    const bool separateExtended = frame->extended_data != frame->data;
    for (int i = 0; i < planes; ++i) {
        if (i < AV_NUM_DATA_POINTERS)
            frame->data[i] += bytes;
        if (separateExtended)
            frame->extended_data[i] += bytes;
    }
    frame->nb_samples -= n;
}
