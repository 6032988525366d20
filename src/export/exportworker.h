#pragma once

#include "export/exportchain.h"
#include "export/exportmath.h"
#include "export/exportpipeline.h"
#include "export/exportrange.h"
#include "export/exportresult.h"
#include "player/ffprober.h"

#include <QPromise>
#include <QString>

#include <gsl/pointers>

#include <optional>

class PacketIndex;

// What every export worker shares: the task's promise, the pipeline and progress scale of the
// range, the run from the keyframe the first frame depends on, and the one result it adds.
// Lives on the task's stack; every call runs on the task's thread.
class ExportWorker : public FFProber
{
public:
    ExportWorker(const PacketIndex* index, const ExportChain& chain, const ExportRange& range,
                 gsl::not_null<QPromise<ExportResult>*> promise);
    ~ExportWorker() override;

    int progressMaximum() const { return m_progress.maximum(); }
    // Whether the worker has added the task's result (onFinished ran).
    bool resultAdded() const { return m_resultAdded; }
    // Why the stream was refused when open() returned false without a result.
    const QString& rejection() const { return m_rejection; }

    // Sets the task's progress range, opens the track, seeks back to the keyframe the first
    // frame depends on (or earlier, where the container lands past it) and decodes until the
    // range is past. When the track could not be
    // opened and no result was added, the reason that the task must fail with: the
    // rejection, else undecodable.
    std::optional<QString> exportRange(const QString& url, int track, const QString& undecodable);

protected:
    // Accepts a video stream (its time base goes to the pipeline); refuses any other with
    // notVideo, given the stream index as %1.
    bool acceptVideoStream(AVStream* stream, const QString& notVideo);
    int onPacket(AVPacket* packet, AVCodecParameters* parameters) override;
    // The task's one result.
    void addResult(const ExportResult& result);

    gsl::not_null<QPromise<ExportResult>*> m_promise;
    ExportPipeline m_pipeline;
    exportmath::ProgressScale m_progress;

private:
    // Seeks to the keyframe the range's first frame depends on, so that its packet is read;
    // why not when no place before the range can be reached.
    std::optional<QString> seekToRange();
    // After a seek: the track's next packet is a keyframe at or before keyframePts. Reads
    // packets (the caller seeks again).
    bool landsOnKeyframe(int64_t keyframePts);

    const PacketIndex* m_index;
    QString m_rejection; // why onStreamOpened refused the stream
    bool m_resultAdded = false;
};
