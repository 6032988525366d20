#pragma once

#include "base/asyncmodel.h"
#include "base/expected.h"
#include "player/audiodecoderthread.h"
#include "player/pixelformathandover.h"
#include "player/player.h"
#include "player/playercommands.h"
#include "player/playerevent.h"
#include "player/playerproperties.h"
#include "player/playerworkers.h"
#include "player/videodisplaythread.h"
#include "utils/ffmpegholders.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class AVFrameQueue;
class DecoderThread;
class SeekFeeder;
class Clock;
class ImageFilter;
class VideoDecoderThread;
class PacketIndex;
class QThread;
struct PictureData;

// State of the Player and its "demuxer" thread, in parts: the property block
// (PlayerProperties), the worker set (PlayerWorkers), the command queue (PlayerCommands) with
// the handlers of its commands (PlayerEventHandler), and the demuxer thread's own state below.
//
// Threads:
// - GUI thread: the Player's public operations, the getters, the packet-index slots, the
//   publication of pictures (publishPicture, onPictureShown).
// - Demuxer thread (demuxLoop): every command handler; it writes the properties under the
//   property mutex and emits their signals from this thread. It is the only thread that
//   creates, pauses, flushes or deletes the worker threads: GUI-thread requests that concern
//   them (the decoders' pause reports) are handed over as a report and carried out here.
// - Worker threads (decoders, display): reach the player only through the environments
//   made here (displayEnvironment, audioEnvironment), which read the filter snapshot under
//   the filter mutex, the properties under theirs and the speed atomically.
//
// Lock order: the property mutex is the outer lock (a handler holding it may call a worker's
// setter, which takes that worker's own lock, or ask the packet index). The state mutex and
// the command mutex are each taken alone, never while the property mutex is held; the state
// mutex is released before the demuxer thread is woken. The filter mutex is taken alone.
class PlayerPrivate
{
public:
    PlayerPrivate(Player* owner, PacketIndex* index);
    ~PlayerPrivate();
    PlayerPrivate(const PlayerPrivate&) = delete;
    PlayerPrivate& operator=(const PlayerPrivate&) = delete;

    // Command queue (any thread).
    void postEvent(PlayerEvent event);

    // Playing-state machine (demuxer thread, and the destructor once the demuxer has ended).
    void setPaused(bool pause);
    void setState(Player::PlayingState newState);
    void setLoadingState(Player::LoadingState newState);
    // Slot of the decoders' pause reports (GUI thread): asks the demuxer thread to compare
    // the decoders' pause states with the player's.
    void updatePauseStatus();

    // Packet-index slots (GUI thread).
    void onIndexFirstFrame(int64_t frame);
    void onIndexFramesCount(int64_t count);

    // The pts of frame 0, cached (the property mutex held).
    int64_t startPtsLocked();
    // Whether sound follows the picture (any thread; takes the property mutex).
    bool audioActive() const;
    // The clock pictures are paced against (display thread); null while no worker clock exists.
    Clock* masterClock() const;
    // The display clock's value; empty without a display thread or while the clock is unset
    // (audio thread, lining sound up with the picture).
    std::optional<int64_t> displayClockValue() const;

    // GUI thread: a published picture became the one on screen.
    void onPictureShown(const std::shared_ptr<PictureData>& picture);
    // GUI thread: the display thread published; takes the newest picture and announces it.
    void publishPicture();
    // The workers' narrow views of the player. Their functions capture this object, which
    // outlives every worker it creates.
    VideoDisplayThread::Environment displayEnvironment();
    AudioDecoderThread::Environment audioEnvironment();
    // GUI thread: follows the parameter changes of the filters of a new snapshot.
    void watchFilterParameters(const std::vector<std::shared_ptr<ImageFilter>>& filters);
    // Display thread: the filter chain when it changed since the last call.
    std::optional<std::vector<std::shared_ptr<ImageFilter>>> takeChangedFilters();
    std::shared_ptr<PictureData> currentPicture() const;

    static PlayerPrivate* get(Player* player) { return player->d.get(); }

    Player* const q;
    // Created and started by the constructor, joined by the destructor (which alone clears
    // running, after which the thread ends).
    std::unique_ptr<QThread> demuxerThread;
    std::atomic<bool> running{true};
    std::atomic<bool> hardwareAccelerationEnabled{false}; // mirrored from the context's setting

    // The property block, the worker set and the command queue.
    PlayerProperties props;
    PlayerWorkers workers;
    PlayerCommands commands;

    // The playing and loading states: written under the state mutex (compare, store, emit
    // order) by the demuxer thread; atomic so that any thread may read them.
    QMutex stateMutex;
    std::atomic<Player::PlayingState> state{Player::STOPPED};
    std::atomic<Player::LoadingState> loadingState{Player::UNLOADED};

    // Written by the GUI setters and by open/close on the demuxer thread; atomic so that
    // any thread may read them.
    std::atomic<int> videoStreamIndex{-1};
    std::atomic<int> audioStreamIndex{-1};
    // Written by the GUI thread (setFilters): a filter of the chain shows motion vectors.
    std::atomic<bool> motionVectorsWanted{false};
    // The packet-index request of the media loaded now (0: none). Written on the demuxer
    // thread by open and close; the GUI thread reads it to tell whose index reports it hears.
    std::atomic<quint64> indexRequest{0};

    // GUI thread only, not guarded.
    float zoom = 1.0f;
    QPointF pan;
    QString url;

    // Demuxer thread only (and the destructor after the thread has ended).
    // The input's stream table grows while reading when a stream appears mid-file (a new
    // transport stream PID), which reallocates the array: read it afresh after every read,
    // never cache it.
    AVFormatInputPtr formatContext;
    AVPacketPtr pendingPacket;     // the packet read and not yet handed over
    bool readNextPacket = true;    // false: pendingPacket is offered again before reading on
    bool eofSent = false;          // the end of the input has been sent to the decoders
    int readErrors = 0;            // consecutive failed reads
    bool videoEndPending = false;  // the end marker still waits for room
    bool audioEndPending = false;
    bool pauseRecheckDue = false;  // the end-of-stream pause waits for the display
    static constexpr int kPauseRecheckMs = 5; // how often that pause looks at the frame queue
    // Since when playing has stood at the end of the input with nothing left to decode or
    // show (empty while it has not).
    std::optional<int64_t> endIdleSinceMs;
    static constexpr int64_t kEndIdleMs = 250; // how long that must last before playing ends
    // The frame the last paused precise seek is heading to, which steps count from until its
    // picture arrives. Set by seekPrecise; cleared by other seeks and whenever the state
    // leaves PAUSED.
    std::optional<uint64_t> frameSought;
    // Frames the user has been told could not be decoded (once each per loaded file).
    std::set<uint64_t> undecodableReported;
    // The open file and its size at open, to tell a file cut short while open from one that
    // merely ends (once per loaded file).
    QString openedPath;
    int64_t openedSize = 0;
    bool cutShortReported = false;

    // What the demuxer thread did, counted for tracing and tests (written there, read anywhere).
    struct DemuxCounters {
        std::atomic<uint64_t> reads{0};         // packet reads of the playing loop
        std::atomic<uint64_t> endsSent{0};      // null packets sent at the end of the input
        std::atomic<uint64_t> pauseRechecks{0}; // looks at the frame queue before the end pause
        // Posted commands carried out. It catches up with commands.posted whenever the queue
        // has been emptied (a merged command is carried out with the one it joined), so once it
        // reaches a value read from commands.posted, everything posted before is done.
        std::atomic<uint64_t> commandsHandled{0};
        // Commands carried out, by kind (the index of their alternative in PlayerEvent).
        std::array<std::atomic<uint64_t>, std::variant_size_v<PlayerEvent>> handledByKind{};
        std::atomic<int64_t> lastSeekFrame{-1}; // the frame of the last seek-to-frame command
        std::atomic<uint64_t> seeks{0};          // seeks begun in the open input, fast or precise
        std::atomic<int64_t> lastStepTarget{-1}; // the frame the last step that moved aimed for
    };
    DemuxCounters counters;

    // The display thread's blocking call into the GUI thread on a new pixel format.
    PixelFormatHandover pixelFormatHandover;

    QMutex filterMutex; // guards filterSnapshot and filtersChanged
    std::vector<std::shared_ptr<ImageFilter>> filterSnapshot;
    bool filtersChanged = false;
    // Bumped on every parameter change of the snapshot's filters (any thread reads it), so a
    // paused display thread republishes only when something changed.
    std::atomic<uint64_t> filterRevision{0};
    std::unique_ptr<QObject> filterWatcher; // GUI thread: owns the parameter connections

    PacketIndex* const packetIndex; // borrowed; lives in the context

private:
    // Demuxer thread. The functions below run there unless marked otherwise (and in the
    // destructor once that thread has ended).
    void demuxLoop();
    // Debug builds: asserts that the caller is the demuxer thread, or that it has ended.
    void assertDemuxerThread() const;
    void drainEvents(QMutexLocker<QMutex>& locker);
    bool isIdle() const;
    void dispatchEvent(const PlayerEvent& event);
    void checkPauseStatus();

    // Loading and closing.
    Expected<void> open(const QString& path, int videoTrack, int audioTrack);
    void close();
    // Follows the index only for the request of the media loaded now: a report of a parse
    // asked for by media unloaded since (or by nobody here) changes nothing.
    void onPacketIndexState(AsyncModel::State indexState, quint64 request);
    // Where neither the stream nor the container gives the length: the end of the last
    // indexed frame.
    void useIndexedDurationIfUnknown();
    // The picture decoder stops past the last frame of the index (demuxer thread).
    void endPicturesAtLastIndexedFrame();
    // Leaves PAUSED for PLAYING, or ends at once, PAUSED, on the last frame of the range.
    void resumePlaying();

    // Seeking and stepping.
    void stepFrames(int count);
    // False when the index has no timestamp for the frame (nothing is sought then).
    bool seekToFrame(uint64_t frame);
    // A precise seek to the picture shown (or being sought); false as seekToFrame.
    bool seekToShownFrame();
    void seekPrecise(int64_t pts, bool toKeyframe, int skip);
    void seekFast(int64_t pts);
    // After a precise seek to the picture at (pts, skip): when the decoder answered with
    // another picture (the asked one is damaged or missing), tells the user once.
    void reportUndecodableTarget(int64_t pts, int skip);
    // At an end of the input: when the file is now shorter than when it was opened, tells the
    // user once that it ended early.
    void reportIfCutShort();
    // The frame a finished precise seek to (pts, skip) put on screen: the asked one, or the
    // one the decoder showed instead; none when that picture has no number.
    std::optional<uint64_t> frameLandedOn(int64_t pts, int skip) const;
    void clampToRange(int64_t& pts, int& skip) const;
    void flushDecoders();
    SeekFeeder seekFeeder();
    void setFirstFrame(uint64_t frame);
    void setLastFrame(uint64_t frame);
    void resetFrameRange();

    // Speed, volume and playback mode.
    void applySpeed(float newSpeed);
    // The property mutex held: stores the speed and hands it to the workers' clocks.
    void storeSpeedLocked(float newSpeed);
    void setVolume(float newVolume);
    void incrementVolume(int steps);
    // The property mutex held: stores the volume and hands it to the sound; true when the
    // change unmuted.
    bool applyVolumeLocked(float newVolume);
    void setMuted(bool mute);
    void setPlaybackMode(Player::PlaybackMode mode);

    // Packet-index lookups (any thread).
    std::optional<int64_t> indexPtsForFrame(int64_t frame) const;
    std::optional<int64_t> indexFramePtsAtOrBefore(int64_t pts) const;
    int indexSamePtsCountForFrame(int64_t frame) const;

    // One read and hand-over; false when nothing could be read (end of file, failing reads).
    bool readAndRoutePacket();
    // Demuxer thread: gives the video decoder the threading the chain's motion vectors need,
    // decoding the shown picture again when it changes.
    void applyDecoderThreading();
    // Offers each decoder its pending end marker once, briefly; true when none is left.
    bool deliverPendingEnds();
    // At the end of the input while playing: true once nothing has been left to decode or
    // show for kEndIdleMs, although a decoder runs on (it took its end marker and was started
    // again, say). Playing then ends, whatever the decoders withheld.
    bool playingStandsAtTheEnd();
    void tracePacket(const char* where, const AVPacket* packet) const;
    // False when the decoder cannot be made; without an output the file plays without sound.
    bool openAudio(AVStream* stream);

    friend struct PlayerEventHandler;
};
