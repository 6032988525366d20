#pragma once

#include "base/asyncmodel.h"
#include "player/packetindexresult.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class PacketIndexPrivate;

// The frames of one video track in presentation order: frame number, timestamp, keyframe
// flag and the keyframe decoding must start from. Built by decoding the track once on a pool
// task; the player and the export workers translate frame numbers and timestamps through it.
//
// Threading: the model lives on the GUI thread, where its watcher, the results step and
// cancel() run. parse() and withdraw() may be called from any thread; they reach the model's
// GUI-thread parts through a queued call (parse() empties the table at once). The lookups and
// the property getters may be called from any thread: the table is swapped in under a lock, so
// a lookup never sees a half-built table.
//
// Requests: every parse() and cancel() is numbered, the later the higher. A parse asked for
// from another thread may be started after a cancel() made meanwhile on the GUI thread; its
// asker can withdraw it by its number, and the states the index takes tell whose they are
// (stateRequest()), so that reports of a parse nobody waits for any more can be told apart.
class PacketIndex : public AsyncModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(int track READ track WRITE setTrack NOTIFY trackChanged)
    Q_PROPERTY(size_t firstFrame READ firstFrame WRITE setFirstFrame NOTIFY firstFrameChanged)
    Q_PROPERTY(size_t framesCount READ framesCount WRITE setFramesCount NOTIFY framesCountChanged)

public:
    explicit PacketIndex(QObject* parent = nullptr);
    ~PacketIndex() override;

    // Starts indexing the track; returns at once with the number of this request.
    quint64 parse(const QString& url, int track);
    // Forgets url and track, returns to UNINITIALIZED and abandons the running parse; the
    // table of the last successful parse stays.
    void cancel() override;
    // Cancels as cancel() does, but only while `request` (a number parse() returned) is still
    // the latest request; a later parse or cancel stands. Any thread; the cancel itself runs
    // on the index's thread.
    void withdraw(quint64 request);
    // The request the current state belongs to (0 before any): read it in a handler of
    // stateChanged, on the index's thread.
    quint64 stateRequest() const;

    QString url() const;
    int track() const;
    // Frames without a timestamp at the start of the table: the first number with one.
    size_t firstFrame() const;
    size_t framesCount() const;

    void setUrl(const QString& url);
    void setTrack(int track);
    void setFirstFrame(size_t firstFrame);
    void setFramesCount(size_t framesCount);

    // The nth frame (0 = first) of the run of frames with this timestamp; past the run, its
    // last frame. Answers in every state.
    std::optional<int64_t> frameForPts(int64_t pts, int nth = 0) const;
    // Only once the index is DONE.
    std::optional<int64_t> ptsForFrame(int64_t frame) const;
    // How many frames before this one share its timestamp (0 when unknown); only once DONE.
    int samePtsCountForFrame(int64_t frame) const;
    // The keyframe decoding must start from to reach the frame with this timestamp.
    std::optional<int64_t> keyframePtsForPts(int64_t pts) const;
    // The timestamp of the last frame at or before pts (the first frame's when all are later).
    std::optional<int64_t> framePtsAtOrBefore(int64_t pts) const;

signals:
    void urlChanged(const QString& url);
    void trackChanged(int track);
    void firstFrameChanged(size_t firstFrame);
    void framesCountChanged(size_t framesCount);

private:
    // Starts the parse that parse() queued from another thread.
    void startPendingParse();

    friend class PacketIndexPrivate;
    std::unique_ptr<PacketIndexPrivate> d;
};
