#pragma once

#include "utils/avframeptr.h"
#include "player/clock.h"
#include "utils/picturedata.h"
#include "player/player.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

class AVFrameQueue;
class ImageFilter;

// The "Video display" thread: takes decoded frames from the frame queue, numbers them from
// the packet index, runs the player's filter snapshot on them, paces them against the master
// clock and publishes them to the GUI thread through three slots (back, ready, front).
//
// Threads: run() on this thread. The demuxer thread calls open(), setPaused(),
// setPlaybackMode(), setClockSpeed(), stop() and flush() (the last through the video
// decoder's flush). The GUI thread calls currentPicture() and takeLatestPicture(). This
// thread reaches the player only through its Environment: the index lookup, the filter
// snapshot and revision, the master clock, the publication notice and the blocking
// pixel-format hand-over, which is abandoned when the thread is stopped, so nobody waits on
// a GUI thread that waits for them.
// Locks, each taken alone except: the thread mutex may be held while the display clock's or
// the frame queue's mutex is taken (never the reverse). The picture mutex guards only the
// slots. The environment's calls are made without any of this thread's locks held.
class VideoDisplayThread : public QThread
{
    Q_OBJECT

public:
    using Filters = std::vector<std::shared_ptr<ImageFilter>>;

    // What the thread asks of the player. Each member may be left empty (isolated use): the
    // frames are then unnumbered and unfiltered, paced by the display clock, and a new pixel
    // format or picture is announced to nobody. All are called on this thread.
    struct Environment {
        // The number of the frame at a timestamp and its rank among equal timestamps.
        std::function<std::optional<int64_t>(int64_t timestamp, int samePtsCount)> frameNumber;
        std::function<std::optional<Filters>()> takeChangedFilters; // the chain, when it changed
        std::function<uint64_t()> filterRevision; // bumped on every parameter change of the chain
        std::function<Clock*()> masterClock;      // null: this thread's own clock
        std::function<bool()> audioActive;        // sound follows the picture now
        std::function<void()> published;          // a picture waits for takeLatestPicture()
        // Blocking: the GUI side takes the new format; returns early once abandoned() holds.
        std::function<void(int format, const std::function<bool()>& abandoned)> changePixelFormat;
    };

    // Monotonic time and the sleeps of pacing. The display clock reads the same time from any
    // thread, under its own mutex, so `now` must be thread-safe and lock nothing. Tests supply
    // their own so that pacing can be checked without sleeping.
    struct Timing {
        std::function<int64_t()> now;       // microseconds
        std::function<void(int64_t)> sleep; // microseconds, on this thread
        static Timing system();
    };

    VideoDisplayThread(Environment environment, std::shared_ptr<AVFrameQueue> frames, Timing timing = Timing::system());
    ~VideoDisplayThread() override;

    bool open(AVStream* stream);
    virtual void setPaused(bool paused);
    void setPlaybackMode(Player::PlaybackMode mode);
    void setClockSpeed(float speed);
    Clock& clock() { return m_clock; }

    // Returns once the run loop has emptied the frame queue and forgotten its pictures.
    void flush();
    // Ends the run loop; the caller then waits for the thread.
    void stop();

    // Any thread: a frame has left the queue but is not published yet. Read after the queue's
    // size under its lock, the two together tell whether pictures are still on their way.
    bool holdsUnpublishedFrame() const { return m_holdsUnpublished.load(); }

    // GUI thread: the picture last taken, and taking the newest publication.
    PictureDataPtr currentPicture() const;
    bool takeLatestPicture();

    // Average frame duration in microseconds from a frame rate (0 without one).
    static int64_t frameDurationUs(AVRational avgFrameRate);

protected:
    void run() override;

private:
    struct LoopState;
    struct Picture;
    enum class Pace { Show, Abandon };

    // One pass of the run loop, in its steps: take a frame from the queue, prepare its working
    // picture, filter it, pace it against the master clock and publish it. A step that finds
    // nothing to do ends the pass.
    void pass(LoopState& loop);
    // Carries out a flush asked for since the last pass; answers whether the thread is paused.
    bool takeFlush(LoopState& loop);
    // Takes the next frame into loop.current unless paused (a seek's target is taken even
    // then). Empty when the pass ends here (the queue was cancelled); otherwise whether a new
    // frame was taken.
    std::optional<bool> take(LoopState& loop, bool paused);
    // Numbers the current frame and looks for changes of the filters; empty when nothing new
    // is to be shown.
    std::optional<Picture> prepare(LoopState& loop, bool newFrame);
    // Runs the pre-filters when due and the other filters on a picture of its own; null when
    // that picture could not be made.
    PictureDataPtr filter(LoopState& loop, Picture& picture);
    // Paces a new picture while playing; false when the picture is to be abandoned.
    bool paceNewPicture(LoopState& loop, const Picture& picture);
    void publishPicture(LoopState& loop, PictureDataPtr filtered, const Picture& picture);
    void changePixelFormat(const AVFrame* frame);
    void preFilter(LoopState& loop, const PictureDataPtr& working);
    // Runs one filter on a picture; a failure leaves the picture as it was, with one warning
    // per kind of failure.
    void runFilter(LoopState& loop, ImageFilter& filter, PictureData& picture, bool checked);
    void warnOnce(LoopState& loop, const QString& message);
    // start: when the picture began its filters (AVERAGE mode counts the frame duration from
    // there). wildJump: the picture's timestamp jumped wildly from the one shown before it.
    Pace pace(LoopState& loop, int64_t ptsUs, Player::PlaybackMode mode, int64_t start, bool wildJump);
    // setClock: the picture is a new one, so the display clock moves to its time.
    void publish(PictureDataPtr picture, int64_t ptsUs, bool setClock);
    int64_t toMicroseconds(int64_t timestamp) const;

    const Environment m_env;
    const QString m_name;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_holdsUnpublished{false}; // set under the queue's lock when a frame is taken

    mutable QMutex m_threadMutex; // guards m_flushing, m_playbackMode and the waits below
    QWaitCondition m_flushDone;   // flush() waits here
    QWaitCondition m_wake;        // a paused pass with frames waiting sleeps here
    bool m_flushing = false;
    Player::PlaybackMode m_playbackMode = Player::PTS;

    // Written by open() before the thread starts, then read by this thread only.
    AVRational m_timeBase{0, 0};
    int64_t m_frameDuration = 0; // microseconds; 0 without a frame rate
    const std::shared_ptr<AVFrameQueue> m_frames;
    const Timing m_timing;
    Clock m_clock;

    mutable QMutex m_pictureMutex; // guards the publication slots below
    PictureDataPtr m_frontPicture; // on screen; read by the GUI thread
    PictureDataPtr m_readyPicture; // the newest publication not yet taken
    bool m_newPictureReady = false;
};
