/*
 * Turns each decoded video frame of the export range into an image file. onFrame locates the
 * frame, stops once it is past the range, filters it and, for positions the pipeline marks as
 * written, passes it to write. write paints any overlay, marks an image without real alpha as
 * opaque and queues it on the ImageWriterPool, whose threads encode the images while decoding goes
 * on. A failed write does not show in onFrame's return: it reaches the run through isCanceled.
 * onFinished waits for the queued writes, chooses the result and, for a failed or cancelled run,
 * tells the note which frames reached disk.
 */
#include "export/frameexporterworker.h"

#include "base/samefile.h"
#include "export/exportlog.h"
#include "utils/opencvhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <exception>
#include <stdexcept>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Writer count for the pool: 1 in Single mode; otherwise the request's count when it is positive,
// else ImageWriterPool::defaultThreadCount(). For example, writerThreads 0 on an 8-core machine
// gives 8.
int writerThreadsFor(const FrameExportRequest& request)
{
    if (request.mode == FrameExporter::Single)
        return 1;
    return request.writerThreads > 0 ? request.writerThreads : ImageWriterPool::defaultThreadCount();
}

} // namespace

// The settings are copied into const members. writerThreadsFor is called twice so the capacity
// derives from the same count: 4 writers give capacityFor(4) = 6 images queued or in progress.
FrameExporterWorker::FrameExporterWorker(const FrameExportRequest& request, const ExportRange& range,
                                         gsl::not_null<QPromise<ExportResult>*> promise)
    : ExportWorker(request.packetIndex, request.chain, range, promise)
    , m_mode(request.mode)
    , m_path(request.path)
    , m_prefix(request.prefix)
    , m_url(request.url)
    , m_format(request.format)
    , m_quality(request.quality)
    , m_note(request.note)
    // One writer in Single mode: every frame goes to the one file, the last one must stay.
    , m_writers(writerThreadsFor(request), ImageWriterPool::capacityFor(writerThreadsFor(request)))
{
}

FrameExporterWorker::~FrameExporterWorker() = default;

// In Single mode every picture goes to m_path itself. Otherwise the name is built inside the
// folder m_path from the prefix, the frame number when known (a negative frameNumber passes
// nullopt), the pts and the chosen format's extension.
QString FrameExporterWorker::filePath(const PictureData& picture) const
{
    if (m_mode == FrameExporter::Single)
        return m_path;
    const std::optional<int64_t> number =
        picture.frameNumber >= 0 ? std::optional<int64_t>(picture.frameNumber) : std::nullopt;
    return QDir(m_path).filePath(
        exportmath::imageFileName(m_prefix, number, picture.pts, FrameExporter::formatExtension(m_format)));
}

// Returns 1 to end the run when the stream is refused as not video, 0 to go on; acceptVideoStream
// is handed the text to report for the refusal.
int FrameExporterWorker::onStreamOpened(AVStream* stream)
{
    if (!acceptVideoStream(stream, QCoreApplication::translate("FrameExporter", "track %1 is not a video track")))
        return 1;
    return 0;
}

// Returns 1 to stop decoding once a frame lies past the range, 0 to ask for the next one; a null
// frame is ignored.
int FrameExporterWorker::onFrame(AVStream*, AVCodecParameters*, AVFrame** framePointer, AVFormatContext*)
{
    AVFrame* frame = *framePointer;
    if (!frame)
        return 0;
    const ExportPipeline::Position position = m_pipeline.locate(frame);
    if (m_pipeline.pastRange(position)) {
        qCDebug(lcExport) << "last frame reached" << position.pts;
        return 1;
    }
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    // Taken from the decoded frame's own pixel format, before filtering; write uses it to decide
    // whether an ARGB32 image keeps its alpha channel.
    const bool sourceHasAlpha = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
    try {
        const PictureData picture = m_pipeline.filter(frame, position);
        // Filtering runs for every frame in range, but only positions the pipeline marks as
        // written become files.
        if (m_pipeline.isWritten(position))
            write(picture, position.pts, sourceHasAlpha);
    } catch (const std::exception&) {
        throw; // the prober ends the run as failed with the text
    } catch (...) {
        // Any exception that is not a std::exception becomes a std::runtime_error, so the caller
        // always gets a message text.
        throw std::runtime_error("frame processing failed");
    }
    return 0;
}

void FrameExporterWorker::write(const PictureData& picture, int64_t pts, bool sourceHasAlpha)
{
    const QString name = filePath(picture);
    // A target that resolves to the input media file is refused before anything is written; the
    // exception leaves through onFrame and ends the run.
    if (isSameFile(name, m_url))
        throw std::runtime_error(QCoreApplication::translate("FrameExporter", "%1 is the media file under examination")
                                     .arg(QDir::toNativeSeparators(name))
                                     .toStdString());
    qCDebug(lcExport) << "save file to" << name;
    // Painting goes into the frame's pixels: only into a frame no one else references.
    const bool writable = av_frame_is_writable(picture.frame.get()) != 0;
    QImage image = toQImage(picture.frame);
    if (picture.hasOverlay()) {
        // image.copy() detaches the QImage from a frame's buffer that is shared; a writable frame
        // is painted in place and spares that copy.
        if (!writable)
            image = image.copy();
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, picture.overlay);
    }
    // A video frame has no transparency unless its format carries one: written opaque.
    if (image.format() == QImage::Format_ARGB32 && !sourceHasAlpha)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    // submit blocks while the pool is full. It returns false after a write failure or after
    // pending images were discarded, and then no progress is reported for this frame.
    if (!m_writers.submit(std::move(image), name, FrameExporter::writerFormat(m_format), m_quality, picture.frameNumber))
        return; // a write failed: the run stops at the next cancellation check
    // Progress follows the pts of the frame just queued, not of the files already on disk.
    m_promise->setProgressValue(m_progress.valueAt(pts));
}

void FrameExporterWorker::onFinished()
{
    // A run that did not reach Finished drops the images still waiting. finish still waits for the
    // writes in progress, so that writtenFrames is complete afterwards.
    if (state() != Finished)
        m_writers.discardPending();
    m_writers.finish();
    ExportResult result = ExportResult::success();
    // A writer's error comes before the run's own failure message, because it names the file that
    // could not be written.
    if (std::optional<QString> error = m_writers.firstError())
        result = ExportResult::failure(*error);
    else if (state() != Finished)
        result = ExportResult::failure(failureMessage().isEmpty()
                                           ? QCoreApplication::translate("FrameExporter", "export failed")
                                           : failureMessage());
    // A stopped export keeps what it wrote: the user is told which frames those files hold.
    if (m_note && (!result.ok || m_promise->isCanceled())) {
        const std::vector<int64_t> written = m_writers.writtenFrames();
        if (!written.empty()) {
            // The frame numbers are already sorted. When frameRuns gives no text, the note gives
            // only the count and the folder.
            const QString runs = exportmath::frameRuns(written);
            const QString folder = QDir::toNativeSeparators(m_path);
            m_note->set(runs.isEmpty()
                            ? QCoreApplication::translate("FrameExporter", "%n image file(s) were written to %1", nullptr,
                                                          int(written.size()))
                                  .arg(folder)
                            : QCoreApplication::translate("FrameExporter",
                                                          "%n image file(s) were written to %1, of frames %2 only",
                                                          nullptr, int(written.size()))
                                  .arg(folder, runs));
        }
    }
    qCDebug(lcExport) << "finished" << result.ok << result.reason;
    addResult(result);
}

// A writer failure counts as a cancellation, so decoding stops at its next check instead of
// producing frames that submit would refuse.
bool FrameExporterWorker::isCanceled()
{
    return m_promise->isCanceled() || m_writers.hasFailed();
}
