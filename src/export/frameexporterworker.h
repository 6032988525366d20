#pragma once

#include "export/exportworker.h"
#include "export/frameexporter.h"
#include "export/imagewriterpool.h"

#include <QPromise>
#include <QString>

#include <gsl/pointers>

#include <memory>

// Decodes the track for one frame export and hands each frame of the range, filtered and with
// its overlay, to the image writers. Lives on the task's stack; every call runs on the task's
// thread (the writes run on the pool's own threads).
class FrameExporterWorker : public ExportWorker
{
public:
    FrameExporterWorker(const FrameExportRequest& request, const ExportRange& range,
                        gsl::not_null<QPromise<ExportResult>*> promise);
    ~FrameExporterWorker() override;

    // The output path of one picture.
    QString filePath(const PictureData& picture) const;

protected:
    int onStreamOpened(AVStream* stream) override;
    int onFrame(AVStream* stream, AVCodecParameters* parameters, AVFrame** frame, AVFormatContext* format) override;
    void onFinished() override;
    bool isCanceled() override;

private:
    void write(const PictureData& picture, int64_t pts, bool sourceHasAlpha);

    const FrameExporter::ExportMode m_mode;
    const QString m_path;
    const QString m_prefix;
    const QString m_url;
    const FrameExporter::ExportFormat m_format;
    const int m_quality;
    const std::shared_ptr<ExportNote> m_note;
    ImageWriterPool m_writers;
};
