#pragma once

#include "export/exportmath.h"
#include "export/exportworker.h"
#include "export/videoencodethread.h"
#include "export/videoexporter.h"
#include "utils/ffmpegholders.h"

#include <QPromise>
#include <QString>

#include <gsl/pointers>

#include <memory>
#include <optional>

// Decodes the track for one video export, runs each frame through the export pipeline,
// converts the frames of the range to yuv420p and hands them to the encoding thread, which
// writes the MP4 file. The output opens at the first frame of the range, with that frame's
// size after the filters; until then no file exists.
//
// Lives on the task's stack; every call runs on the task's thread, except what the encoding
// thread does with the encoder and the output between their opening and onFinished.
class VideoExporterWorker : public ExportWorker
{
public:
    VideoExporterWorker(const VideoExportRequest& request, const ExportRange& range,
                        gsl::not_null<QPromise<ExportResult>*> promise);
    // Stops the encoding thread, closes the output and removes an unfinished temporary file.
    ~VideoExporterWorker() override;

protected:
    int onStreamOpened(AVStream* stream) override;
    int onFrame(AVStream* stream, AVCodecParameters* parameters, AVFrame** frame, AVFormatContext* format) override;
    void onFinished() override;
    bool isCanceled() override;

private:
    struct OutputCloser {
        void operator()(AVFormatContext* output) const;
    };
    using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

    // Opens the encoder, the temporary file with its header and the converter for pictures
    // of this size. On failure the reason is kept and false returned.
    bool openOutput(AVStream* stream, int width, int height);
    bool openEncoder(const char* encoderName);
    // Converts the filtered picture to the encoder's format and size and queues it.
    void sendFrame(const PictureData& picture, int64_t pts);
    // Sets the padding column and row of an odd-sized picture to black.
    void padBlack(AVFrame* frame) const;
    // Writes the trailer and closes the file; the first failure, if any.
    std::optional<QString> closeOutput();
    void removeTemporary();

    const QString m_path;
    const std::shared_ptr<ExportNote> m_note;
    const bool m_hardwareEncoding;
    const VideoExporter::QualityProfile m_quality;
    AVRational m_timeBase{0, 1};
    const int64_t m_largestStep; // between consecutive timestamps of the range, in the index

    // The output, fixed at the first frame of the range.
    bool m_outputOpen = false;
    std::optional<QString> m_outputFailure; // why the output could not be opened
    int m_width = 0;                        // the pictures' size (the first filtered frame's)
    int m_height = 0;
    int m_codedWidth = 0; // even: padded by a black column or row when the pictures are odd
    int m_codedHeight = 0;
    AVRational m_frameRate{25, 1};
    int64_t m_qualityBitRate = 0;
    int64_t m_mediumBitRate = 0;
    std::optional<exportmath::EncoderTimestamps> m_timestamps;
    bool m_warnedSize = false;
    // The numbers of the first and last frames handed to the encoder (it encodes every one
    // queued before the file is closed).
    std::optional<int64_t> m_firstSent;
    int64_t m_lastSent = -1;
    QString m_temporaryPath; // the file being written; empty once renamed or removed
    // Declared in the order of their release: the encoding thread stops first, then the
    // converter, the output and the encoder go.
    AVCodecContextPtr m_encoder;
    OutputPtr m_output;
    SwsContextPtr m_scaler;
    std::unique_ptr<VideoEncodeThread> m_encodeThread;
};
