/*
 * Starts frame exports on the global thread pool and runs their body there. On the GUI thread,
 * exportFrames cancels any running export, resets the model and copies what the task needs into a
 * request: the filter chain, the packet index pointer and a fresh note. runFrameExport checks the
 * request, refuses any output that is the media file, then lets a FrameExporterWorker decode,
 * filter and write. The label, extension and writer-format helpers return the last enumerator's
 * text for it and for any value outside the enum.
 */
#include "export/frameexporter.h"

#include "base/samefile.h"
#include "context/mainctx.h"
#include "base/pooltask.h"
#include "export/exportlog.h"
#include "export/exportmath.h"
#include "export/exportrange.h"
#include "export/exporttask.h"
#include "export/frameexporterworker.h"
#include "player/packetindex.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

class FrameExporterPrivate
{
public:
    explicit FrameExporterPrivate(gsl::not_null<FrameExporter*> owner, gsl::not_null<MainCtx*> context)
        : q(owner)
        , mainCtx(context)
        , task(owner, [] { return FrameExporter::tr("export failed"); })
    {
    }

    gsl::not_null<FrameExporter*> q;
    gsl::not_null<MainCtx*> mainCtx;
    ExportTask task;
    int writerThreads = 0;
};

FrameExporter::FrameExporter(gsl::not_null<MainCtx*> mainCtx)
    : AsyncModel(nullptr)
    , d(std::make_unique<FrameExporterPrivate>(this, mainCtx))
{
}

FrameExporter::~FrameExporter() = default;

void FrameExporter::setWriterThreads(int threads)
{
    d->writerThreads = threads;
}

void FrameExporter::exportFrames(ExportMode mode, const QString& path, const QString& prefix, const QString& url,
                                 int track, qint64 firstFrame, qint64 lastFrame, ExportFormat format, int quality)
{
    // One export at a time: the watcher follows only the last task.
    if (d->task.isRunning())
        cancel();
    reset();
    FrameExportRequest request;
    request.mode = mode;
    request.path = path;
    request.prefix = prefix;
    request.format = format;
    request.quality = quality;
    request.url = url;
    request.track = track;
    request.firstFrame = firstFrame;
    request.lastFrame = lastFrame;
    // Only the pointer is copied, so the index must outlive the task.
    request.packetIndex = d->mainCtx->packetIndex();
    // The chain is copied here, on the GUI thread that owns it, never read by the task.
    request.chain = ExportChain::fromStack(d->mainCtx->filterStack());
    request.writerThreads = d->writerThreads;
    // The note is made fresh for each export, so an earlier task's text is never appended to this
    // one's reason.
    request.note = d->task.newNote();
    qCDebug(lcExport) << "export frames" << modeLabel(mode) << firstFrame << lastFrame << "to" << path;
    // The request is moved into the task's closure, so the task owns its own copy.
    d->task.watch(startPoolTask<ExportResult>(*QThreadPool::globalInstance(),
        [request = std::move(request)](QPromise<ExportResult>& promise) { runFrameExport(promise, request); }));
}

void FrameExporter::cancel()
{
    d->task.cancel();
}

QString FrameExporter::modeLabel(ExportMode mode)
{
    switch (mode) {
    case Single:
        return tr("Single");
    case Range:
        return tr("Range");
    case All:
        break;
    }
    return tr("All");
}

QString FrameExporter::formatLabel(ExportFormat format)
{
    switch (format) {
    case PNG:
        return tr("PNG");
    case BMP:
        return tr("BMP");
    case TIFF:
        return tr("TIFF");
    case JPG:
        // JPG falls through to the final return, which also covers any value outside the enum.
        break;
    }
    return tr("JPG");
}

QString FrameExporter::formatExtension(ExportFormat format)
{
    switch (format) {
    case PNG:
        return QStringLiteral("png");
    case BMP:
        return QStringLiteral("bmp");
    case TIFF:
        return QStringLiteral("tiff");
    case JPG:
        break;
    }
    return QStringLiteral("jpg");
}

const char* FrameExporter::writerFormat(ExportFormat format)
{
    switch (format) {
    case PNG:
        return "PNG";
    case BMP:
        return "BMP";
    case TIFF:
        return "TIFF";
    case JPG:
        break;
    }
    return "JPG";
}

namespace {

// The media file is evidence: refused as an output before anything is opened, whether it is
// the Single file itself or has the name of an image the export would write.
std::optional<QString> outputIsMedia(const FrameExportRequest& request)
{
    const auto refusal = [](const QString& file) {
        return FrameExporter::tr("%1 is the media file under examination and is never written")
            .arg(QDir::toNativeSeparators(file));
    };
    // A Single export compares only its one output file with the media.
    if (request.mode == FrameExporter::Single)
        return isSameFile(request.path, request.url) ? std::optional<QString>(refusal(request.path)) : std::nullopt;
    // In the directory modes, the directory itself being the media file is refused too.
    if (isSameFile(request.path, request.url))
        return refusal(request.path);
    const QDir directory(request.path);
    const QString extension = FrameExporter::formatExtension(request.format);
    // Existing files, hidden and system ones included, whose names this prefix, extension and
    // range would produce are compared with the media, since those names would be written.
    for (const QString& name : directory.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (exportmath::isImageFileNameInRange(name, request.prefix, extension, request.firstFrame, request.lastFrame)
            && isSameFile(directory.filePath(name), request.url))
            return refusal(directory.filePath(name));
    }
    return std::nullopt;
}

} // namespace

void runFrameExport(QPromise<ExportResult>& promise, const FrameExportRequest& request)
{
    ExportTask::run(promise, [] { return FrameExporter::tr("export failed"); }, [&] {
        const auto fail = [&](const QString& reason) {
            qCWarning(lcExport).noquote() << "frame export failed:" << reason;
            promise.addResult(ExportResult::failure(reason));
        };
        // Checks run in this order, so the first that fails gives the reason: index, range lookup,
        // track, folder, then the media check, which lists the folder and so needs it to exist.
        if (!request.packetIndex)
            return fail(FrameExporter::tr("no packet index"));
        const Expected<ExportRange> range = ExportRange::lookup(*request.packetIndex, request.firstFrame, request.lastFrame);
        if (!range)
            return fail(range.error());
        if (request.track < 0)
            return fail(FrameExporter::tr("no video track"));
        if (request.mode != FrameExporter::Single && !QFileInfo(request.path).isDir())
            return fail(FrameExporter::tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(request.path)));
        if (std::optional<QString> refused = outputIsMedia(request))
            return fail(*refused);

        FrameExporterWorker worker(request, *range, &promise);
        // exportRange returns a reason only when it added no result itself, so this adds the
        // task's one failure.
        if (std::optional<QString> refused =
                worker.exportRange(request.url, request.track, FrameExporter::tr("the track cannot be decoded")))
            fail(*refused);
    });
}
