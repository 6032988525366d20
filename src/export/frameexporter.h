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

class MainCtx;
class PacketIndex;
class FrameExporterPrivate;

// Writes decoded frames of the open video as image files, with the filter chain applied and
// the overlay its filters draw composited on top, as one job on the global thread pool: one
// frame to a chosen file (Single), or one file per frame into a chosen directory (Range, All).
// The track is decoded a second time, independently of the player, from the keyframe the
// first frame depends on, and the run stops after the last frame.
//
// The open media file is never an output, and a failed write, a failed decode or a filter's
// failure ends FAILED with its reason; a cancelled export ends FAILED "canceled". Either keeps
// the files already written, and its reason then says which frames they hold.
//
// Threads: lives on the GUI thread, where exportFrames takes the chain's copy and cancel
// waits. The task touches only its own copies and the packet index's thread-safe lookups.
class FrameExporter : public AsyncModel
{
    Q_OBJECT

public:
    enum ExportFormat { PNG = 0, BMP = 1, TIFF = 2, JPG = 3 };
    Q_ENUM(ExportFormat)
    enum ExportMode { Single = 0, Range = 1, All = 2 };
    Q_ENUM(ExportMode)

    explicit FrameExporter(gsl::not_null<MainCtx*> mainCtx);
    // Cancels a running export and waits for it: the task reads the context's packet index.
    ~FrameExporter() override;

    // Starts an export and returns at once; the outcome arrives through state. track is the
    // stream index of the video track in the file; quality goes to the image writer as given.
    void exportFrames(ExportMode mode, const QString& path, const QString& prefix, const QString& url, int track,
                      qint64 firstFrame, qint64 lastFrame, ExportFormat format, int quality);
    // Cancels the task and blocks until it has ended.
    void cancel() override;

    // Writer threads of the next exports (0: the machine's default). For benchmarks.
    void setWriterThreads(int threads);

    static QString modeLabel(ExportMode mode);
    static QString formatLabel(ExportFormat format);
    static QString formatExtension(ExportFormat format);
    static const char* writerFormat(ExportFormat format);

private:
    std::unique_ptr<FrameExporterPrivate> d;
};

// One frame export as the task receives it: copied on the GUI thread.
struct FrameExportRequest {
    FrameExporter::ExportMode mode = FrameExporter::Single;
    QString path; // the file (Single) or the directory (Range, All)
    QString prefix;
    FrameExporter::ExportFormat format = FrameExporter::JPG;
    int quality = 85;
    QString url;
    int track = -1;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    const PacketIndex* packetIndex = nullptr;
    ExportChain chain;
    int writerThreads = 0; // 0: ImageWriterPool::defaultThreadCount
    std::shared_ptr<ExportNote> note; // what a stopped export left on disk; may be null
};

// The task body: checks the request, decodes, filters and writes, and adds one result.
// Exceptions never leave it. The promise comes first, as the thread pool's runner hands it.
void runFrameExport(QPromise<ExportResult>& promise, const FrameExportRequest& request);
