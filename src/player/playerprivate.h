#pragma once

#include "base/asyncmodel.h"
#include "base/expected.h"
#include "player/audiodecoderthread.h"
#include "player/pixelformathandover.h"
#include "player/player.h"
#include "player/playerevent.h"
#include "player/videodisplaythread.h"
#include "utils/ffmpegholders.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWaitCondition>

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

// State of the Player and its "demuxer" thread.
//
// Threads:
// - GUI thread: the Player's public operations, the getters, the packet-index slots, the
//   publication of pictures (onPictureShown).
// - Demuxer thread (demuxLoop): every command handler; it writes the properties under the
//   property mutex and emits their signals from this thread. It is the only thread that
//   creates, pauses, flushes or deletes the worker threads: GUI-thread requests that concern
//   them (the decoders' pause reports) are handed over as a flag and carried out here.
// - Worker threads (decoders, display): read the filter snapshot under the filter mutex,
//   the speed atomically, and write videoTimeBase under the property mutex.
//
// - GUI thread, publication: reads the display thread under the display mutex; the demuxer
//   thread clears that pointer under the same mutex only after the thread has ended.
//
// Lock order: the property mutex is the outer lock (a handler holding it may call a worker's
// setter, which takes that worker's own lock, or ask the packet index). The state mutex and
// the event mutex are each taken alone, never while the property mutex is held; the state
// mutex is released before the event condition is woken. The filter mutex is taken alone.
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

    // Called with the property mutex held: the pts of frame 0, cached.
    int64_t startPts();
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
    std::atomic<bool> hardwareAccelerationEnabled{false}; // mirrored from the context's setting
    std::atomic<bool> running{true}; // cleared only by the destructor
    std::unique_ptr<QThread> demuxerThread;

    // Demuxer thread only (and the destructor after the thread has ended).
    // Its stream table grows while reading when a stream appears mid-file (a new transport
    // stream PID), which reallocates the array: read it afresh after every read, never cache it.
    AVFormatInputPtr formatContext;
    // Worker threads: created, started, stopped and deleted on the demuxer thread. The frame
    // queue is shared by the video decoder (producer) and the display thread (consumer).
    std::shared_ptr<AVFrameQueue> frameQueue;
    std::unique_ptr<VideoDecoderThread> videoDecoder;
    std::unique_ptr<VideoDisplayThread> displayThread; // pointer also guarded by displayMutex
    std::unique_ptr<AudioDecoderThread> audioDecoder;  // pointer also guarded by displayMutex
    // Guards the displayThread and audioDecoder pointers for the GUI thread and the clocks
    // (the display and audio threads read each other's clock through it).
    mutable QMutex displayMutex;

    // Written by the GUI setters and by open/close on the demuxer thread; atomic so that
    // any thread may read them.
    std::atomic<int> videoStreamIndex{-1};
    std::atomic<int> audioStreamIndex{-1};

    QMutex stateMutex; // guards the writes of state and loadingState (compare, store, emit order)
    std::atomic<Player::PlayingState> state{Player::STOPPED};
    std::atomic<Player::LoadingState> loadingState{Player::UNLOADED};

    QMutex eventMutex;            // guards events; the demuxer thread sleeps on eventCondition
    QWaitCondition eventCondition;
    QList<PlayerEvent> events;
    std::atomic<bool> pauseStatusPending{false}; // a decoder reported a pause change
    std::atomic<bool> motionVectorsWanted{false}; // a filter of the chain shows motion vectors
    std::atomic<bool> threadingCheckDue{false};   // that changed: the decoder's threading follows
    bool pauseRecheckDue = false; // demuxer thread only: the end-of-stream pause waits for the display
    // Demuxer thread only: since when playing has stood at the end of the input with nothing
    // left to decode or show (empty while it has not).
    std::optional<int64_t> endIdleSinceMs;
    static constexpr int64_t kEndIdleMs = 250; // how long that must last before playing ends
    bool videoEndPending = false; // demuxer thread only: the end marker still waits for room
    bool audioEndPending = false;
    // Demuxer thread only: the frame the last paused precise seek is heading to, which steps
    // count from until its picture arrives. Set by seekPrecise; cleared by other seeks and
    // whenever the state leaves PAUSED.
    std::optional<uint64_t> frameSought;
    // Demuxer thread only: frames the user has been told could not be decoded (once each per
    // loaded file).
    std::set<uint64_t> undecodableReported;
    static constexpr int kPauseRecheckMs = 5; // how often that pause looks at the frame queue

    // What the demuxer thread did, counted for tracing and tests (written there, read anywhere).
    struct DemuxCounters {
        std::atomic<uint64_t> reads{0};         // packet reads of the playing loop
        std::atomic<uint64_t> endsSent{0};      // null packets sent at the end of the input
        std::atomic<uint64_t> pauseRechecks{0}; // looks at the frame queue before the end pause
    };
    DemuxCounters counters;

    mutable QMutex propertyMutex; // guards the property values below unless marked otherwise
    Player::PlaybackMode playbackMode = Player::PTS;
    bool muted = false;
    float volume = 0.5f;
    float zoom = 1.0f;  // GUI thread only, not guarded
    QPointF pan;        // GUI thread only, not guarded
    int64_t position = 0;
    std::optional<int64_t> startPtsCache;
    std::chrono::milliseconds time{0};
    std::chrono::milliseconds totalTime{0};
    AVRational videoTimeBase{0, 0};
    uint64_t frameNumber = 0;
    char frameType = ' ';
    int64_t duration = 0;
    std::atomic<float> speed{1.0f}; // read without the mutex by handlers and workers
    bool eofSent = false;           // demuxer thread only
    bool readNextPacket = true;     // demuxer thread only
    AVPacketPtr pendingPacket;      // demuxer thread only
    int readErrors = 0;             // demuxer thread only: consecutive failed reads
    uint64_t firstFrameMin = 0;
    uint64_t lastFrameMax = 0;
    uint64_t firstFrame = 0;
    uint64_t lastFrame = 0;
    std::optional<int64_t> firstFramePts;
    std::optional<int64_t> lastFramePts;
    QSize videoSize{0, 0};
    uint64_t fileSize = 0;
    QDateTime fileCreationDate;
    AVRational avgFrameRate{0, 1};
    QString url; // GUI thread only, not guarded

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
    // Demuxer thread.
    void demuxLoop();
    void drainEvents(QMutexLocker<QMutex>& locker);
    bool isIdle() const;
    void dispatchEvent(const PlayerEvent& event);
    void checkPauseStatus();

    // Loading and closing.
    Expected<void> open(const QString& path, int videoTrack, int audioTrack);
    void close();
    void onPacketIndexState(AsyncModel::State indexState);
    // Where neither the stream nor the container gives the length: the end of the last
    // indexed frame.
    void useIndexedDurationIfUnknown();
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
    void clampToRange(int64_t& pts, int& skip) const;
    void flushDecoders();
    SeekFeeder seekFeeder();
    // The sound decoder as the decoder base the seeks drive; null without one.
    DecoderThread* audioDecoderThread() const;
    void setFirstFrame(uint64_t frame);
    void setLastFrame(uint64_t frame);
    void resetFrameRange();

    // Speed, volume and playback mode.
    void applySpeed(float newSpeed);
    void storeSpeed(float newSpeed);
    void setVolume(float newVolume);
    void incrementVolume(int steps);
    // With the property mutex held; true when the change unmuted.
    bool applyVolume(float newVolume);
    void setMuted(bool mute);
    void setPlaybackMode(Player::PlaybackMode mode);

    // Packet-index lookups (any thread).
    std::optional<int64_t> indexPtsForFrame(int64_t frame) const;
    std::optional<int64_t> indexFramePtsAtOrBefore(int64_t pts) const;
    int indexSamePtsCountForFrame(int64_t frame) const;

    // Worker hooks: what the decoder and display threads do here arrives with them.
    bool hasVideoDecoder() const;
    bool hasAudioDecoder() const;
    bool hasDisplayThread() const;
    bool decodersSaturated() const;
    // One read and hand-over; false when nothing could be read (end of file, failing reads).
    bool readAndRoutePacket();
    // Something for the demuxer thread besides reading: commands or reports (event mutex held).
    bool workPending() const { return !events.isEmpty() || pauseStatusPending || threadingCheckDue; }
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
    void pauseWorkers(bool pause);
    void stopWorkers();
    void applyClockSpeedToWorkers(float newSpeed);
    void applyVolumeToAudio(float deviceVolume);
    void flushWorkers();
    void applyPlaybackModeToDisplay(Player::PlaybackMode mode);
    void applyRangeStartToDecoder(std::optional<int64_t> pts);
    void applyRangeEndToDecoder(std::optional<int64_t> pts);
    void clearDecoderRange();
    void requestAudioRestart();
    void flushAudioDecoder();
    // Pause reports of the existing decoders; false when there is none.
    bool decoderPauseStates(bool& allPaused, bool& allRunning) const;

    friend struct PlayerEventHandler;
};
