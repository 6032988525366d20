#include "player/videodisplaythread.h"

#include "filters/imagefilter.h"
#include "player/avframequeue.h"
#include "player/conditionwait.h"
#include "player/logging.h"
#include "player/pacingmath.h"
#include "player/playbackmath.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QScopeGuard>

#include <exception>
#include <new>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

namespace displaythread {

QString pixelFormatName(int format)
{
    const char* name = av_get_pix_fmt_name(AVPixelFormat(format));
    return name ? QString::fromLatin1(name) : QString::number(format);
}

} // namespace displaythread

// The engine runs filters through their interface only and links below the filter library;
// the sanitizer's dynamic-type check would need the filters' type information, so the
// functions that call into filters are left out of that one check.
#if defined(__clang__) || defined(__GNUC__)
#define HOLVIK_FILTER_CALLS __attribute__((no_sanitize("vptr")))
#else
#define HOLVIK_FILTER_CALLS
#endif

// What the run loop keeps between its passes (display thread only).
struct VideoDisplayThread::LoopState {
    AVFramePtr current;          // the frame last taken from the queue
    int currentSamePtsCount = 0;
    PictureDataPtr working;      // current frame with its number, timestamp and duration
    PictureDataPtr prefiltered;  // current frame after the pre-filters
    Filters filters;             // own copy of the snapshot
    uint64_t filterRevision = 0; // parameter changes already shown
    int lastFormat = AV_PIX_FMT_NONE;
    bool discontinuity = false;
    QSet<QString> warned;        // failure kinds already reported
    std::optional<int64_t> audioWaitStart; // when pictures started waiting for the sound clock
    bool audioClockAbandoned = false;
    // The timestamp of the last new picture shown, and when it was shown: a picture whose
    // timestamp jumps wildly from it is paced from that moment (forgotten at a flush).
    std::optional<int64_t> previousPtsUs;
    int64_t previousShownAt = 0;
};

VideoDisplayThread::Timing VideoDisplayThread::Timing::system()
{
    return {[] { return static_cast<int64_t>(av_gettime_relative()); },
            [](int64_t us) {
                if (us > 0)
                    QThread::usleep(static_cast<unsigned long>(us));
            }};
}

VideoDisplayThread::VideoDisplayThread(Environment environment, std::shared_ptr<AVFrameQueue> frames, Timing timing)
    : m_env(std::move(environment))
    , m_name(QStringLiteral("Video display"))
    , m_frames(std::move(frames))
    , m_timing(std::move(timing))
    , m_clock(m_timing.now)
{
    setObjectName(m_name);
}

VideoDisplayThread::~VideoDisplayThread()
{
    // Pairs with the end of run(), for the sanitizer (see DecoderThread's destructor).
    QMutexLocker joined(&m_threadMutex);
}

int64_t VideoDisplayThread::frameDurationUs(AVRational rate)
{
    if (rate.num == 0 || rate.den == 0)
        return 0;
    return static_cast<int64_t>(static_cast<double>(rate.den) * 1'000'000.0 / static_cast<double>(rate.num));
}

bool VideoDisplayThread::open(AVStream* stream)
{
    Q_ASSERT_X(!isRunning(), Q_FUNC_INFO, "before the thread starts");
    if (!stream || !stream->codecpar)
        std::abort(); // contract: a stream with codec parameters
    if (!avcodec_find_decoder(stream->codecpar->codec_id)) {
        qCWarning(lcDisplay) << "Error: Video codec not found";
        return false;
    }
    m_timeBase = stream->time_base;
    m_frameDuration = frameDurationUs(stream->avg_frame_rate);
    return true;
}

void VideoDisplayThread::setPaused(bool paused)
{
    m_paused = paused;
    QMutexLocker locker(&m_threadMutex);
    m_wake.wakeAll();
}

void VideoDisplayThread::setPlaybackMode(Player::PlaybackMode mode)
{
    QMutexLocker locker(&m_threadMutex);
    m_playbackMode = mode;
}

void VideoDisplayThread::setClockSpeed(float speed)
{
    m_clock.setSpeed(speed);
}

void VideoDisplayThread::flush()
{
    Q_ASSERT_X(QThread::currentThread() != this, Q_FUNC_INFO, "not on the display thread, which answers it");
    QMutexLocker locker(&m_threadMutex);
    qCDebug(lcDisplay) << "start flushing display" << m_name;
    m_frames->cancel();
    m_flushing = true;
    m_wake.wakeAll();
    // A loop that has ended (or never started) cannot answer; the flush is then done here.
    while (m_flushing && isRunning() && !m_stopRequested)
        waitOnCondition(m_flushDone, m_threadMutex, QDeadlineTimer(50));
    if (m_flushing) {
        m_flushing = false;
        m_frames->clear();
    }
    qCDebug(lcDisplay) << "done flushing display" << m_name;
}

void VideoDisplayThread::stop()
{
    m_frames->cancel();
    m_stopRequested = true;
    QMutexLocker locker(&m_threadMutex);
    m_flushing = true; // pacing abandons at once
    m_wake.wakeAll();
    m_flushDone.wakeAll();
}

PictureDataPtr VideoDisplayThread::currentPicture() const
{
    QMutexLocker locker(&m_pictureMutex);
    return m_frontPicture;
}

bool VideoDisplayThread::takeLatestPicture()
{
    Q_ASSERT_X(QThread::currentThread() != this, Q_FUNC_INFO, "not on the display thread, which publishes");
    PictureDataPtr previous; // released after the lock
    QMutexLocker locker(&m_pictureMutex);
    if (!m_newPictureReady)
        return false;
    // A published picture is never written again: the slot gets the next new picture rather
    // than the one a reader may still hold.
    previous = std::exchange(m_frontPicture, std::exchange(m_readyPicture, nullptr));
    m_newPictureReady = false;
    return true;
}

int64_t VideoDisplayThread::toMicroseconds(int64_t timestamp) const
{
    return playbackmath::toMicroseconds(timestamp, m_timeBase);
}

void VideoDisplayThread::run()
{
    {
        LoopState loop;
        while (!m_stopRequested)
            pass(loop);
    }
    QMutexLocker finished(&m_threadMutex);
}

// What one pass knows of the picture it shows (display thread only).
struct VideoDisplayThread::Picture {
    bool newFrame = false;     // taken from the queue in this pass
    bool prefilterDue = false; // the pre-filters run again
    int64_t ptsUs = 0;
    int64_t filtersStart = 0;  // when the picture began its filters
};

void VideoDisplayThread::pass(LoopState& loop)
{
    const bool paused = takeFlush(loop);
    // A frame taken in this pass is published in it or given up (flush, stop, failure).
    const auto givenUp = qScopeGuard([this] { m_holdsUnpublished.store(false); });
    const std::optional<bool> newFrame = take(loop, paused);
    if (!newFrame || !loop.current)
        return;
    std::optional<Picture> picture = prepare(loop, *newFrame);
    if (!picture)
        return;
    PictureDataPtr filtered = filter(loop, *picture);
    if (!filtered || !paceNewPicture(loop, *picture))
        return;
    publishPicture(loop, std::move(filtered), *picture);
}

bool VideoDisplayThread::takeFlush(LoopState& loop)
{
    QMutexLocker locker(&m_threadMutex);
    if (m_flushing && !m_stopRequested) {
        qCDebug(lcDisplay) << "flush picture queue";
        m_clock.reset();
        loop.discontinuity = true;
        m_flushing = false;
        m_frames->clear();
        m_flushDone.wakeAll();
        loop.current.reset();
        loop.working.reset();
        loop.prefiltered.reset();
        loop.audioWaitStart.reset();
        loop.audioClockAbandoned = false;
        loop.previousPtsUs.reset();
    }
    return m_paused;
}

std::optional<bool> VideoDisplayThread::take(LoopState& loop, bool paused)
{
    bool newFrame = false;
    bool heldBack = false;
    {
        AVFrameQueue::Locker locker = m_frames->lock();
        QueueResult<QueuedFrame*> peeked = m_frames->peek(locker, 10);
        if (!peeked && peeked.error() == QueueError::Canceled) {
            locker.unlock();
            if (!m_stopRequested)
                qCDebug(lcDisplay) << "empty picture queue canceled";
            m_clock.reset();
            loop.current.reset();
            loop.working.reset();
            loop.prefiltered.reset();
            loop.previousPtsUs.reset();
            if (!m_stopRequested) {
                // Wait for the flush that follows the cancellation rather than spinning.
                QMutexLocker wait(&m_threadMutex);
                if (!m_flushing && !m_stopRequested)
                    waitOnCondition(m_wake, m_threadMutex, QDeadlineTimer(10));
            }
            return std::nullopt;
        }
        if (peeked) {
            QueuedFrame* head = *peeked;
            if (!paused || head->seekTarget == 1) {
                QueueResult<QueuedFrame> taken = m_frames->pop(locker, 0);
                if (taken) {
                    m_holdsUnpublished.store(true);
                    loop.current = std::move(taken->frame);
                    loop.currentSamePtsCount = taken->samePtsCount;
                    loop.working.reset();
                    loop.prefiltered.reset();
                    newFrame = true;
                    // A flush already marked stays marked: state kept across it is stale too.
                    if (taken->seekTarget == 1)
                        loop.discontinuity = true;
                }
            } else {
                heldBack = true;
            }
        }
    }
    if (heldBack) {
        // Paused with frames waiting: sleep until resumed, flushed or stopped, or a bound.
        QMutexLocker wait(&m_threadMutex);
        if (m_paused && !m_flushing && !m_stopRequested)
            waitOnCondition(m_wake, m_threadMutex, QDeadlineTimer(10));
    }
    return newFrame;
}

HOLVIK_FILTER_CALLS std::optional<VideoDisplayThread::Picture> VideoDisplayThread::prepare(LoopState& loop, bool newFrame)
{
    const AVFrame* frame = loop.current.get();
    if (frame->format != loop.lastFormat) {
        changePixelFormat(frame);
        loop.lastFormat = frame->format;
        loop.discontinuity = true;
    }

    const int64_t timestamp = frameTimestamp(frame);
    Picture picture;
    picture.newFrame = newFrame;
    picture.ptsUs = toMicroseconds(timestamp);

    picture.prefilterDue = newFrame || !loop.prefiltered || !loop.working;
    if (newFrame || !loop.working) {
        loop.current->time_base = m_timeBase;
        PictureDataPtr working = std::make_shared<PictureData>();
        working->pts = timestamp;
        working->source = loop.current;
        working->frame = loop.current;
        working->duration = toMicroseconds(frame->pkt_duration);
        std::optional<int64_t> number;
        if (m_env.frameNumber)
            number = m_env.frameNumber(timestamp, loop.currentSamePtsCount);
        working->frameNumber = number.value_or(-1);
        loop.working = std::move(working);
    }

    if (m_env.takeChangedFilters) {
        if (std::optional<Filters> changed = m_env.takeChangedFilters()) {
            loop.filters = std::move(*changed);
            picture.prefilterDue = true;
        }
    }
    bool publishDue = picture.prefilterDue;
    if (m_env.filterRevision) {
        const uint64_t revision = m_env.filterRevision();
        if (revision != loop.filterRevision) {
            loop.filterRevision = revision;
            publishDue = true;
        }
    }
    if (!picture.prefilterDue) {
        for (const auto& filter : loop.filters)
            if (filter->stage() == ImageFilter::PRE_FILTERING && filter->needsPreroll())
                picture.prefilterDue = true;
    }
    // Nothing new to show: a picture on screen is not published again.
    if (!picture.prefilterDue && !publishDue)
        return std::nullopt;
    return picture;
}

HOLVIK_FILTER_CALLS PictureDataPtr VideoDisplayThread::filter(LoopState& loop, Picture& picture)
{
    // In AVERAGE mode a picture is due a frame duration after it began its filters, so the
    // time they take is part of that duration rather than added to it.
    picture.filtersStart = m_timing.now();
    if (picture.prefilterDue) {
        // Filters start from a picture of their own; the working picture stays for the next run.
        auto input = std::make_shared<PictureData>();
        input->copyFrameInfo(*loop.working);
        input->frame = loop.working->frame;
        preFilter(loop, input);
    }
    loop.discontinuity = false;

    PictureDataPtr back;
    try {
        back = std::make_shared<PictureData>();
        back->copyFrameInfo(*loop.prefiltered);
        back->overlay = loop.prefiltered->overlay;
        back->frame = loop.prefiltered->frame;
    } catch (const std::exception& error) {
        warnOnce(loop, QStringLiteral("picture copy failed: %1").arg(QString::fromUtf8(error.what())));
        return nullptr;
    }
    for (const auto& filter : loop.filters) {
        if (filter->stage() == ImageFilter::PRE_FILTERING || (filter->flags() & ImageFilter::SkipInPlayback))
            continue;
        runFilter(loop, *filter, *back, true);
    }
    return back;
}

bool VideoDisplayThread::paceNewPicture(LoopState& loop, const Picture& picture)
{
    // A damaged timestamp far from its neighbours' is not waited for: it is due one frame
    // after the picture before it, and the display clock follows it from there.
    const bool wildJump = picture.newFrame && loop.previousPtsUs
                          && pacingmath::isWildJump(*loop.previousPtsUs, picture.ptsUs, m_frameDuration);
    if (wildJump)
        qCInfo(lcDisplay) << "picture timestamp jumps from" << *loop.previousPtsUs << "us to" << picture.ptsUs
                          << "us: paced as one frame";
    // A pass without a new frame shows the same picture again after a filter change: it is
    // not paced (it is already due) and the display clock stays where playback has got to.
    if (m_paused || !picture.newFrame)
        return true;
    Player::PlaybackMode mode = Player::PTS;
    {
        QMutexLocker locker(&m_threadMutex);
        mode = m_playbackMode;
    }
    return pace(loop, picture.ptsUs, mode, picture.filtersStart, wildJump) == Pace::Show;
}

void VideoDisplayThread::publishPicture(LoopState& loop, PictureDataPtr filtered, const Picture& picture)
{
    publish(std::move(filtered), picture.ptsUs, picture.newFrame);
    if (picture.newFrame) {
        loop.previousPtsUs = picture.ptsUs;
        loop.previousShownAt = m_timing.now();
    }
}

HOLVIK_FILTER_CALLS void VideoDisplayThread::preFilter(LoopState& loop, const PictureDataPtr& working)
{
    loop.prefiltered = working; // working is this pass's own picture
    int preroll = 0;
    for (const auto& filter : loop.filters) {
        if (filter->stage() != ImageFilter::PRE_FILTERING)
            continue;
        if (loop.discontinuity)
            filter->flush();
        if (!(filter->flags() & ImageFilter::SkipInPlayback))
            preroll = std::max(preroll, filter->prerollCount());
    }
    const auto fromHistory = [&](int n, int offset) {
        PictureDataPtr picture;
        QueueResult<QueuedFrame> earlier = m_frames->previous(n);
        if (!earlier && n == 2)
            earlier = m_frames->previous(1);
        if (earlier && earlier->frame) {
            picture = std::make_shared<PictureData>();
            earlier->frame->time_base = m_timeBase;
            picture->pts = frameTimestamp(earlier->frame.get());
            picture->source = earlier->frame;
            picture->frame = earlier->frame;
            picture->duration = toMicroseconds(earlier->frame->pkt_duration);
        } else {
            picture = std::make_shared<PictureData>(*working);
        }
        picture->frameNumber = working->frameNumber - offset;
        return picture;
    };
    PictureDataPtr preroll2;
    PictureDataPtr preroll1;
    try {
        preroll2 = preroll >= 2 ? fromHistory(2, 2) : nullptr;
        preroll1 = preroll >= 1 ? fromHistory(1, 1) : nullptr;
    } catch (const std::exception& error) {
        // Without its preroll no pre-filter runs on this picture: it goes on unfiltered.
        warnOnce(loop, QStringLiteral("preroll picture failed: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    for (const auto& filter : loop.filters) {
        if (filter->stage() != ImageFilter::PRE_FILTERING || (filter->flags() & ImageFilter::SkipInPlayback))
            continue;
        if (preroll2) {
            qCDebug(lcDisplay) << "preroll 2 pre-filter" << filter->name();
            runFilter(loop, *filter, *preroll2, false);
        }
        if (preroll1) {
            qCDebug(lcDisplay) << "preroll 1 pre-filter" << filter->name();
            runFilter(loop, *filter, *preroll1, false);
        }
        runFilter(loop, *filter, *loop.prefiltered, true);
        filter->prerollDone();
    }
}

void VideoDisplayThread::warnOnce(LoopState& loop, const QString& message)
{
    if (loop.warned.contains(message))
        return;
    loop.warned.insert(message);
    qCWarning(lcDisplay).noquote() << message;
}

HOLVIK_FILTER_CALLS void VideoDisplayThread::runFilter(LoopState& loop, ImageFilter& filter, PictureData& picture, bool checked)
{
    const QString name = filter.name();
    // -1 stands for any format.
    if (checked && picture.frame && filter.inputPixelFormat() != -1 && picture.frame->format != filter.inputPixelFormat()) {
        qCWarning(lcDisplay).noquote() << "filter" << name << "input of filter (" << picture.frame->format
                             << ") mismatch with expectation (" << displaythread::pixelFormatName(filter.inputPixelFormat())
                             << ")";
    }
    PictureData result;
    try {
        result = filter.process(picture);
    } catch (const std::exception& error) {
        warnOnce(loop, QStringLiteral("filter %1 failed: %2").arg(name, QString::fromUtf8(error.what())));
        return;
    } catch (...) {
        warnOnce(loop, QStringLiteral("filter %1 failed").arg(name));
        return;
    }
    // A filter that lost the picture is skipped: the chain goes on with what it had.
    if (!result.source) {
        warnOnce(loop, QStringLiteral("filter %1 is missing original picture").arg(name));
        return;
    }
    if (!result.frame) {
        warnOnce(loop, QStringLiteral("filter %1 didnt' return an image").arg(name));
        return;
    }
    if (checked) {
        if (result.hasOverlay() && result.overlay.size() != QSize(result.frame->width, result.frame->height)) {
            qCWarning(lcDisplay).noquote() << "filter" << name << "filter (" << QSize(result.frame->width, result.frame->height)
                                 << ") and overlay  (" << result.overlay.size() << ") size mismatch";
        }
        if (filter.outputPixelFormat() != -1 && result.frame->format != filter.outputPixelFormat()) {
            qCWarning(lcDisplay).noquote() << "filter" << name << "output of filter (" << result.frame->format
                                 << ") mismatch with expectation ("
                                 << displaythread::pixelFormatName(filter.outputPixelFormat()) << ")";
        }
    }
    picture = std::move(result);
}

VideoDisplayThread::Pace VideoDisplayThread::pace(LoopState& loop, int64_t ptsUs, Player::PlaybackMode mode, int64_t start,
                                                  bool wildJump)
{
    for (;;) {
        {
            QMutexLocker locker(&m_threadMutex);
            if (m_flushing || m_stopRequested)
                return Pace::Abandon;
        }
        pacingmath::Situation situation;
        situation.mode = mode;
        situation.frameDurationUs = m_frameDuration;
        situation.displaySpeed = m_clock.speed();
        const bool average = mode == Player::AVERAGE && m_frameDuration > 0;
        bool audioMaster = false;
        if (average) {
            situation.waitedUs = m_timing.now() - start;
        } else if (wildJump) {
            situation.wildJump = true;
            situation.sincePreviousUs = m_timing.now() - loop.previousShownAt;
        } else {
            Clock* master = m_env.masterClock ? m_env.masterClock() : &m_clock;
            if (!master || loop.audioClockAbandoned)
                master = &m_clock;
            audioMaster = master != &m_clock && m_env.audioActive && m_env.audioActive();
            situation.masterDelayUs = master->delayUntil(ptsUs);
            situation.audioMaster = audioMaster;
            if (audioMaster)
                situation.displayDelayUs = m_clock.delayUntil(ptsUs);
            if (audioMaster && !situation.masterDelayUs) {
                const int64_t now = m_timing.now();
                if (!loop.audioWaitStart)
                    loop.audioWaitStart = now;
                situation.audioWaitedUs = now - *loop.audioWaitStart;
            } else if (situation.masterDelayUs) {
                loop.audioWaitStart.reset();
            }
        }
        const pacingmath::Decision decision = pacingmath::decide(situation);
        if (average || wildJump || situation.masterDelayUs) {
            const int64_t d = (average || wildJump) ? decision.sleepUs : *situation.masterDelayUs;
            qCDebug(lcDisplay).noquote() << "delay" << (audioMaster ? "audio" : "display") << QStringLiteral("%1us").arg(d);
        } else if (!audioMaster) {
            qCDebug(lcDisplay) << "delay unknown video master" << int(situation.masterDelayUs.error());
        }
        switch (decision.step) {
        case pacingmath::Step::Show:
            return Pace::Show;
        case pacingmath::Step::SleepThenShow:
            m_timing.sleep(decision.sleepUs);
            return Pace::Show;
        case pacingmath::Step::SleepThenAsk:
            m_timing.sleep(decision.sleepUs);
            continue;
        case pacingmath::Step::WaitForAudio:
            qCDebug(lcDisplay) << "delay unknown wait for audio";
            m_timing.sleep(decision.sleepUs);
            continue;
        case pacingmath::Step::UseDisplayClock:
            // The sound never started: the pictures pace themselves until the next flush.
            qCWarning(lcDisplay) << "audio clock did not start, pacing by the display clock";
            loop.audioClockAbandoned = true;
            continue;
        case pacingmath::Step::Abandon:
            return Pace::Abandon;
        }
        return Pace::Show;
    }
}

void VideoDisplayThread::publish(PictureDataPtr picture, int64_t ptsUs, bool setClock)
{
    if (setClock)
        m_clock.set(ptsUs);
    PictureDataPtr dropped; // an untaken earlier publication, released after the lock
    {
        QMutexLocker locker(&m_pictureMutex);
        dropped = std::exchange(m_readyPicture, std::move(picture));
        m_newPictureReady = true;
    }
    if (m_env.published)
        m_env.published();
}

void VideoDisplayThread::changePixelFormat(const AVFrame* frame)
{
    {
        QMutexLocker locker(&m_pictureMutex);
        m_frontPicture.reset();
        m_readyPicture.reset();
        m_newPictureReady = false;
    }
    if (!m_env.changePixelFormat)
        return;
    // Blocking call into the GUI thread: the filter stack is rebuilt for the new format. The
    // wait ends early when this thread is stopped, because then the GUI thread may itself be
    // waiting for this one.
    m_env.changePixelFormat(frame->format, [this] { return m_stopRequested.load(); });
}
