#pragma once

#include "export/exportmath.h"
#include "export/exportpipeline.h"
#include "export/frameexporter.h"
#include "export/imagewriterpool.h"
#include "player/ffprober.h"

#include <QPromise>
#include <QString>

#include <gsl/pointers>

// Decodes the track for one frame export and hands each frame of the range, filtered and with
// its overlay, to the image writers. Lives on the task's stack; every call runs on the task's
// thread (the writes run on the pool's own threads).
class FrameExporterWorker : public FFProber
{
public:
    FrameExporterWorker(const FrameExportRequest& request, const ExportRange& range,
                        gsl::not_null<QPromise<ExportResult>*> promise);
    ~FrameExporterWorker() override;

    // The output path of one picture.
    QString filePath(const PictureData& picture) const;
    // Whether the worker has added the task's result (onFinished ran).
    bool resultAdded() const { return m_resultAdded; }
    // Why the stream was refused when open() returned false without a result.
    const QString& rejection() const { return m_rejection; }

protected:
    int onStreamOpened(AVStream* stream) override;
    int onPacket(AVPacket* packet, AVCodecParameters* parameters) override;
    int onFrame(AVStream* stream, AVCodecParameters* parameters, AVFrame** frame, AVFormatContext* format) override;
    void onFinished() override;
    bool isCanceled() override;

private:
    void write(const PictureData& picture, int64_t pts, bool sourceHasAlpha);

    gsl::not_null<QPromise<ExportResult>*> m_promise;
    const FrameExporter::ExportMode m_mode;
    const QString m_path;
    const QString m_prefix;
    const QString m_url;
    const FrameExporter::ExportFormat m_format;
    const int m_quality;
    ExportPipeline m_pipeline;
    exportmath::ProgressScale m_progress;
    ImageWriterPool m_writers;
    QString m_rejection; // why onStreamOpened refused the stream
    bool m_resultAdded = false;
};
