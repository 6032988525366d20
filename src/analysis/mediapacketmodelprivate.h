#pragma once

#include "analysis/mediapacketmodel.h"
#include "analysis/parseresult.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <vector>

// The state of a MediaPacketModel. Threading: GUI thread only, like the model; the parse
// task gets copies of what it needs and answers through the watcher's future.
class MediaPacketModelPrivate
{
public:
    explicit MediaPacketModelPrivate(MediaPacketModel* model);
    ~MediaPacketModelPrivate();

    // The analysis task, on a pool thread: opens the track and reads or decodes it.
    static void task(QPromise<ParseResult>& promise, const QString& url, int track, bool frames, bool motionVectors);

    void ffparse();
    // Cancels the parse and waits for its task, empties the table, zeroes the progress.
    void reset();
    void onResultsReadyAt(int begin, int end);
    void onFinished();
    void setStatus(MediaPacketModel::ParseStatus status);

    // The record of a row (null out of range).
    const PacketInfo* row(int index) const;

    MediaPacketModel* const q;

    QString url;
    int track = 0;
    MediaPacketModel::ParseMode parseMode = MediaPacketModel::Frame;
    bool extractMotionVectors = false;
    MediaPacketModel::ParseStatus status = MediaPacketModel::Uninitialized;
    int progress = 0;
    int progressMax = 0;
    QString failedReason;
    StreamInfo streamInfo;

    // The rows, in the blocks the task reported them in (shared with the future's results);
    // blockEnds[i] is the number of rows in blocks 0..i.
    std::vector<PacketInfoBlock> blocks;
    std::vector<int> blockEnds;
    std::vector<MediaPacketModel::Key> columns;

    // A pool of the model's own: a suspended task holds its thread, which must not be one
    // that other work waits for.
    QThreadPool pool;
    std::unique_ptr<QFutureWatcher<ParseResult>> watcher;
};
