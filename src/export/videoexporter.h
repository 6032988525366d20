#pragma once

#include "base/asyncmodel.h"
#include "export/exportchain.h"
#include "export/exportnote.h"
#include "export/exportresult.h"

#include <QPromise>
#include <QString>

#include <gsl/pointers>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class MainCtx;
class PacketIndex;
class VideoExporterPrivate;

// Encodes a frame range of the open video, with the filter chain applied and the overlay its
// filters draw burnt in, as H.264 in an MP4 file, as one job on the global thread pool. The
// track is decoded a second time, independently of the player, from the keyframe the first
// frame depends on; the clip holds exactly the frames of the range at the source's timing.
//
// The file is written beside the target under a temporary name and renamed into place at the
// end, so a failed export leaves an earlier file at the path unchanged; a cancelled one keeps
// the frames encoded so far (closed, playable) and still ends FAILED "canceled", its reason
// saying which frames the file holds. The open media file is never an output.
//
// Threads: lives on the GUI thread, where exportVideo takes the chain's copy and cancel
// waits. The task touches only its own copies and the packet index's thread-safe lookups.
class VideoExporter : public AsyncModel
{
    Q_OBJECT

public:
    enum ExportCodec { H264 = 0 };
    Q_ENUM(ExportCodec)
    enum QualityProfile { Low = 0, Medium = 1, High = 2 };
    Q_ENUM(QualityProfile)

    explicit VideoExporter(gsl::not_null<MainCtx*> mainCtx);
    // Cancels a running export and waits for it: the task reads the context's packet index.
    ~VideoExporter() override;

    // Starts an export and returns at once; the outcome arrives through state. track is the
    // stream index of the video track in the file. H.264 in MP4 is the only codec.
    void exportVideo(const QString& path, const QString& url, int track, qint64 firstFrame, qint64 lastFrame,
                     ExportCodec codec, QualityProfile quality);
    // Cancels the task and blocks until it has ended.
    void cancel() override;

    static QString codecLabel(ExportCodec codec);
    static QString codecExtension(ExportCodec codec);
    static QString qualityLabel(QualityProfile quality);

    // The encoders tried in order: a hardware one first when hardware encoding is on.
    static std::vector<const char*> encoderNames(bool hardwareEncoding);
    // The private options an encoder gets for a quality profile.
    static std::vector<std::pair<const char*, const char*>> encoderOptions(const char* encoderName,
                                                                          QualityProfile quality);
    // The bit rate an encoder gets: libx264 takes the profile's rate, the others the medium
    // one (they select their quality by their options).
    static int64_t encoderBitRate(const char* encoderName, int64_t qualityBitRate, int64_t mediumBitRate);

private:
    std::unique_ptr<VideoExporterPrivate> d;
};

// One video export as the task receives it: copied on the GUI thread.
struct VideoExportRequest {
    QString path;
    QString url;
    int track = -1;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    VideoExporter::QualityProfile quality = VideoExporter::Medium;
    bool hardwareEncoding = false;
    const PacketIndex* packetIndex = nullptr;
    ExportChain chain;
    std::shared_ptr<ExportNote> note; // what a cancelled export left on disk; may be null
};

// The task body: checks the request, decodes, filters, encodes and adds one result.
// Exceptions never leave it. The promise comes first, as the thread pool's runner hands it.
void runVideoExport(QPromise<ExportResult>& promise, const VideoExportRequest& request);
