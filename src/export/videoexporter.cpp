/*
 * Starts video exports on the global thread pool and answers the static questions of codec,
 * labels, encoders, their options and bit rates. exportVideo stops any running export, copies what
 * the task needs into a VideoExportRequest on the GUI thread and hands it to ExportTask to watch.
 * runVideoExport runs on the pool: it turns each unusable request into a failure result, in order,
 * before VideoExporterWorker opens anything, and otherwise leaves the decoding, encoding and
 * result to the worker.
 */
#include "export/videoexporter.h"

#include "base/samefile.h"
#include "base/writefailure.h"
#include "context/mainctx.h"
#include "base/pooltask.h"
#include "export/exportlog.h"
#include "export/exportrange.h"
#include "export/exporttask.h"
#include "export/videoexporterworker.h"
#include "player/packetindex.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <cstring>

class VideoExporterPrivate
{
public:
    explicit VideoExporterPrivate(gsl::not_null<VideoExporter*> owner, gsl::not_null<MainCtx*> context)
        : q(owner)
        , mainCtx(context)
        , task(owner, [] { return VideoExporter::tr("export failed"); })
    {
    }

    gsl::not_null<VideoExporter*> q;
    gsl::not_null<MainCtx*> mainCtx;
    // Follows the pool task of the current export; the lambda gives the text of a failure that
    // carries no reason of its own.
    ExportTask task;
};

VideoExporter::VideoExporter(gsl::not_null<MainCtx*> mainCtx)
    : AsyncModel(nullptr)
    , d(std::make_unique<VideoExporterPrivate>(this, mainCtx))
{
}

VideoExporter::~VideoExporter() = default;

void VideoExporter::exportVideo(const QString& path, const QString& url, int track, qint64 firstFrame,
                                qint64 lastFrame, ExportCodec, QualityProfile quality)
{
    // One export at a time: the watcher follows only the last task.
    if (d->task.isRunning())
        cancel();
    // Runs after cancel(), which blocks until the earlier task has ended, so that task can no
    // longer report into the reset model.
    reset();
    VideoExportRequest request;
    request.path = path;
    request.url = url;
    request.track = track;
    request.firstFrame = firstFrame;
    request.lastFrame = lastFrame;
    request.quality = quality;
    request.hardwareEncoding = d->mainCtx->hardwareEncodingEnabled();
    // Only the pointer is taken: the task reads the context's own index, which is why the
    // destructor waits for the task.
    request.packetIndex = d->mainCtx->packetIndex();
    // The chain is copied here, on the GUI thread that owns it, never read by the task.
    request.chain = ExportChain::fromStack(d->mainCtx->filterStack());
    // A fresh note for each export, where a cancelled run records which frames the kept file
    // holds.
    request.note = d->task.newNote();
    qCDebug(lcExport) << "export video" << firstFrame << lastFrame << qualityLabel(quality) << "to" << path;
    // The request is moved into the task, so the task reads only its own copy.
    d->task.watch(startPoolTask<ExportResult>(*QThreadPool::globalInstance(),
        [request = std::move(request)](QPromise<ExportResult>& promise) { runVideoExport(promise, request); }));
}

void VideoExporter::cancel()
{
    d->task.cancel();
}

QString VideoExporter::codecLabel(ExportCodec)
{
    return tr("H.264");
}

QString VideoExporter::codecExtension(ExportCodec)
{
    return QStringLiteral("mp4");
}

// High, and any value outside the enum, falls through to "High".
QString VideoExporter::qualityLabel(QualityProfile quality)
{
    switch (quality) {
    case Low:
        return tr("Low");
    case Medium:
        return tr("Medium");
    case High:
        break;
    }
    return tr("High");
}

// The order is the order openOutput tries them: with hardware encoding on, h264_nvenc first and
// libx264 if it is missing or fails to open.
std::vector<const char*> VideoExporter::encoderNames(bool hardwareEncoding)
{
    if (hardwareEncoding)
        return {"h264_nvenc", "libx264"};
    return {"libx264"};
}

// For example, h264_mf at Medium gets rate_control=quality and quality=55. Any name not matched
// here, libx264 and h264_nvenc included, gets no private options.
std::vector<std::pair<const char*, const char*>> VideoExporter::encoderOptions(const char* encoderName,
                                                                               QualityProfile quality)
{
    const auto is = [encoderName](const char* name) { return std::strcmp(encoderName, name) == 0; };
    if (is("h264_mf") || is("hevc_mf")) {
        const char* value = quality == Low ? "25" : quality == Medium ? "55" : "85";
        return {{"rate_control", "quality"}, {"quality", value}};
    }
    if (is("libkvazaar"))
        return {{"kvazaar-params", quality == Low      ? "preset=superfast"
                                   : quality == Medium ? "preset=medium"
                                                       : "preset=slower"}};
    if (is("libvpx-vp9")) {
        if (quality == Low)
            return {{"speed", "8"}, {"quality", "good"}};
        if (quality == Medium)
            return {{"speed", "4"}, {"quality", "good"}};
        return {{"speed", "0"}, {"quality", "best"}};
    }
    return {};
}

int64_t VideoExporter::encoderBitRate(const char* encoderName, int64_t qualityBitRate, int64_t mediumBitRate)
{
    // For example, h264_nvenc at Low still gets the Medium rate.
    return std::strcmp(encoderName, "libx264") == 0 ? qualityBitRate : mediumBitRate;
}

void runVideoExport(QPromise<ExportResult>& promise, const VideoExportRequest& request)
{
    ExportTask::run(promise, [] { return VideoExporter::tr("export failed"); }, [&] {
        const auto fail = [&](const QString& reason) {
            qCWarning(lcExport).noquote() << "video export failed:" << reason;
            promise.addResult(ExportResult::failure(reason));
        };
        if (request.url.isEmpty())
            return fail(VideoExporter::tr("no media is open"));
        if (!request.packetIndex)
            return fail(VideoExporter::tr("no packet index"));
        // Maps the frame numbers to the range through the index; its error text becomes the
        // failure reason as it is.
        const Expected<ExportRange> range = ExportRange::lookup(*request.packetIndex, request.firstFrame, request.lastFrame);
        if (!range)
            return fail(range.error());
        if (request.track < 0)
            return fail(VideoExporter::tr("no video track"));
        // The media file is evidence: refused as an output before anything is opened.
        if (isSameFile(request.path, request.url))
            return fail(VideoExporter::tr("%1 is the media file under examination and is never written")
                            .arg(QDir::toNativeSeparators(request.path)));
        // An empty text means no problem was found with the target.
        if (const QString problem = writefailure::targetProblem(request.path); !problem.isEmpty())
            return fail(problem);

        // A reason returned here becomes the result; otherwise the worker adds its own result when
        // the run ends.
        VideoExporterWorker worker(request, *range, &promise);
        if (std::optional<QString> refused =
                worker.exportRange(request.url, request.track, VideoExporter::tr("the track cannot be decoded")))
            fail(*refused);
    });
}
