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
class PlayerPrivate;

// The "Video display" thread: takes decoded frames from the frame queue, numbers them from
// the packet index, runs the player's filter snapshot on them, paces them against the master
// clock and publishes them to the GUI thread through three slots (back, ready, front).
//
// Threads: run() on this thread. The demuxer thread calls open(), setPaused(),
// setPlaybackMode(), setClockSpeed(), stop() and flush() (the last through the video
// decoder's flush). The GUI thread calls currentPicture() and takeLatestPicture(), and runs
// the pixel-format restore that this thread asks for (Player::newPixelFormat); that call is
// abandoned when the thread is stopped or the player goes, so nobody waits on a GUI thread
// that waits for them.
// Locks, each taken alone except: the thread mutex may be held while the display clock's or
// the frame queue's mutex is taken (never the reverse). The picture mutex guards only the
// slots. The player's filter and property mutexes are taken alone.
class VideoDisplayThread : public QThread
{
    Q_OBJECT

public:
    // Monotonic time and the sleeps of pacing. The display clock reads the same time from any
    // thread, under its own mutex, so `now` must be thread-safe and lock nothing. Tests supply
    // their own so that pacing can be checked without sleeping.
    struct Timing {
        std::function<int64_t()> now;       // microseconds
        std::function<void(int64_t)> sleep; // microseconds, on this thread
        static Timing system();
    };

    VideoDisplayThread(PlayerPrivate* player, std::shared_ptr<AVFrameQueue> frames, Timing timing = Timing::system());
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
    using Filters = std::vector<std::shared_ptr<ImageFilter>>;
    struct LoopState;
    enum class Pace { Show, Abandon };

    void pass(LoopState& loop);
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

    PlayerPrivate* const m_playerPrivate; // borrowed; may be null in isolated use
    Player* const m_player;
    const QString m_name;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_holdsUnpublished{false}; // set under the queue's lock when a frame is taken

    mutable QMutex m_threadMutex; // guards m_flushing, m_playbackMode and the waits below
    QWaitCondition m_flushDone;   // flush() waits here
    QWaitCondition m_wake;        // a paused pass with frames waiting sleeps here
    bool m_flushing = false;
    Player::PlaybackMode m_playbackMode = Player::PTS;

    AVRational m_timeBase{0, 0}; // written by open() before the thread starts
    int64_t m_frameDuration = 0;
    const std::shared_ptr<AVFrameQueue> m_frames;
    const Timing m_timing;
    Clock m_clock;

    mutable QMutex m_pictureMutex; // guards the publication slots below
    PictureDataPtr m_frontPicture; // on screen; read by the GUI thread
    PictureDataPtr m_readyPicture; // the newest publication not yet taken
    bool m_newPictureReady = false;
};
