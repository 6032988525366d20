/*
 * Carries out one video export: the ExportWorker decode run feeds each frame to onFrame, which
 * places it in the range, runs the filter chain and opens the output with the first picture to be
 * written. sendFrame converts each picture, with any overlay painted in, to YUV 4:2:0 padded to
 * even dimensions, stamps it and queues it on a VideoEncodeThread that owns the encoder and output
 * until closeOutput finishes it. The MP4 is written to a reserved temporary beside the target, and
 * onFinished renames it into place only when nothing failed, then adds one result. isCanceled also
 * reports an encoding failure, so the decode run stops on it.
 */
#include "export/videoexporterworker.h"

#include "export/exportlog.h"
#include "player/packetindex.h"
#include "utils/opencvhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

// Translates in the VideoExporter context, so these texts share their translations with
// VideoExporter::tr.
QString tr(const char* text)
{
    return QCoreApplication::translate("VideoExporter", text);
}

// The largest step between the timestamps of consecutive frames of the range, as indexed.
int64_t largestStep(const PacketIndex* index, const ExportRange& range)
{
    int64_t largest = 0;
    if (!index)
        return largest;
    std::optional<int64_t> previous;
    for (int64_t frame = range.firstFrame; frame <= range.lastFrame; ++frame) {
        const std::optional<int64_t> pts = index->ptsForFrame(frame);
        if (!pts)
            continue;
        if (previous && *pts > *previous)
            largest = std::max(largest, *pts - *previous);
        previous = pts;
    }
    return largest;
}

// Creates a new empty file beside the target under a name no other file has, in the mode a
// file saved in place gets (the user's mask applies, unlike the private mode of a temporary
// file). Its path, or none with errno set.
std::optional<QString> reserveTemporary(const QString& target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    // O_EXCL makes the open fail with EEXIST when the name is taken, and then another random name
    // is tried; any other error ends at once with errno as the open left it, and 100 taken names
    // end with none.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For a target named clip.mp4 the name is .clip.mp4.<eight hex digits>.part, in the
        // target's own folder.
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString path = folder.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

struct DictionaryDeleter {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

} // namespace

// Null is allowed. The I/O context is closed only when the format writes to a file of its own,
// then the context is freed.
void VideoExporterWorker::OutputCloser::operator()(AVFormatContext* output) const
{
    if (!output)
        return;
    if (output->pb && !(output->oformat->flags & AVFMT_NOFILE))
        avio_closep(&output->pb);
    avformat_free_context(output);
}

VideoExporterWorker::VideoExporterWorker(const VideoExportRequest& request, const ExportRange& range,
                                         gsl::not_null<QPromise<ExportResult>*> promise)
    : ExportWorker(request.packetIndex, request.chain, range, promise)
    , m_path(request.path)
    , m_note(request.note)
    , m_hardwareEncoding(request.hardwareEncoding)
    , m_quality(request.quality)
    , m_largestStep(largestStep(request.packetIndex, range))
{
}

// The encode thread goes first because it uses the encoder and the output; unfinished, it drops
// its queue. The temporary is removed last, after the output has closed it.
VideoExporterWorker::~VideoExporterWorker()
{
    m_encodeThread.reset();
    m_scaler.reset();
    m_output.reset();
    m_encoder.reset();
    removeTemporary();
}

// Returning 1 refuses a track that is not video. The time base is kept for the encoder's time base
// and the timestamps.
int VideoExporterWorker::onStreamOpened(AVStream* stream)
{
    if (!acceptVideoStream(stream, tr("track %1 is not a video track")))
        return 1;
    m_timeBase = stream->time_base;
    return 0;
}

// Returns 0 to go on and 1 to stop the run. Every decoded frame runs through the filters, before
// the check that decides whether it is written.
int VideoExporterWorker::onFrame(AVStream* stream, AVCodecParameters*, AVFrame** framePointer, AVFormatContext*)
{
    AVFrame* frame = *framePointer;
    if (!frame)
        return 0;
    const ExportPipeline::Position position = m_pipeline.locate(frame);
    if (m_pipeline.pastRange(position)) {
        qCInfo(lcExport) << "last frame reached stop exporting" << position.pts;
        return 1;
    }
    try {
        const PictureData picture = m_pipeline.filter(frame, position);
        if (!m_pipeline.isWritten(position)) {
            qCDebug(lcExport) << "before first pts, skip" << position.pts;
            return 0;
        }
        // The output is opened with the first written picture's filtered size, not the track's
        // size, so a chain that changes the size sets the video's.
        if (!m_outputOpen && !openOutput(stream, picture.frame->width, picture.frame->height)) {
            qCWarning(lcExport) << "failed to initialize encoder";
            return 1; // onFinished fails the export with the reason
        }
        sendFrame(picture, position.pts);
    } catch (const std::exception&) {
        throw; // the prober ends the run as failed with the text
    } catch (...) {
        // Anything not derived from std::exception becomes one, so the run ends with a text.
        throw std::runtime_error("frame processing failed");
    }
    return 0;
}

bool VideoExporterWorker::openOutput(AVStream* stream, int width, int height)
{
    // The reason is kept in m_outputFailure, where onFinished turns it into the result.
    const auto refuse = [this](const QString& reason) {
        qCWarning(lcExport).noquote() << reason;
        m_outputFailure = reason;
        return false;
    };
    if (width <= 0 || height <= 0)
        return refuse(tr("the filtered picture has no size"));
    m_width = width;
    m_height = height;
    // The padding is one column or one row: for example, 1921 x 1081 is coded as 1922 x 1082, and
    // padBlack blackens column 1921 and row 1081.
    m_codedWidth = exportmath::evenSize(width);
    m_codedHeight = exportmath::evenSize(height);
    if (m_codedWidth != width || m_codedHeight != height)
        qCInfo(lcExport) << "pictures of" << width << "x" << height << "padded with black to" << m_codedWidth << "x"
                         << m_codedHeight << "for the encoder";

    // Written beside the target under a temporary name: the target appears only complete.
    const std::optional<QString> reserved = reserveTemporary(m_path);
    if (!reserved)
        return refuse(tr("Failed to open output file: %1 (%2)")
                          .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(errno))));
    m_temporaryPath = *reserved;

    AVFormatContext* allocated = nullptr;
    const QByteArray fileName = m_temporaryPath.toUtf8();
    if (avformat_alloc_output_context2(&allocated, nullptr, "mp4", fileName.constData()) < 0 || !allocated)
        return refuse(tr("Failed to allocate output context"));
    m_output.reset(allocated);

    // Both rates are computed before any encoder is tried, because encoderBitRate chooses one of
    // them per encoder name.
    m_frameRate = exportmath::validFrameRate(stream->avg_frame_rate);
    m_qualityBitRate = exportmath::qualityBitRate(m_quality, m_frameRate, width, height);
    m_mediumBitRate = exportmath::qualityBitRate(VideoExporter::Medium, m_frameRate, width, height);
    bool opened = false;
    for (const char* name : VideoExporter::encoderNames(m_hardwareEncoding)) {
        if (openEncoder(name)) {
            opened = true;
            break;
        }
    }
    if (!opened)
        return refuse(tr("Failed to open a video encoder for the selected codec"));

    // The stream's parameters are copied from the encoder after it has opened, so they match what
    // it will produce.
    AVStream* out = avformat_new_stream(m_output.get(), nullptr);
    if (!out || avcodec_parameters_from_context(out->codecpar, m_encoder.get()) < 0)
        return refuse(tr("Failed to add the video stream"));
    out->time_base = m_encoder->time_base;
    out->avg_frame_rate = m_frameRate;

    // Reopens the empty file reserveTemporary created, for writing.
    const int opening = avio_open(&m_output->pb, fileName.constData(), AVIO_FLAG_WRITE);
    if (opening < 0)
        return refuse(tr("Failed to open output file: %1 (%2)").arg(QDir::toNativeSeparators(m_path), avErrorText(opening)));
    const int header = avformat_write_header(m_output.get(), nullptr);
    if (header < 0)
        return refuse(tr("Failed to write output header: %1").arg(avErrorText(header)));

    // Timestamps start at the range's first pts and use the same scale as the encoder's time base
    // in openEncoder, so the two agree.
    m_timestamps.emplace(m_pipeline.range().firstPts, exportmath::ptsScaleForSteps(m_timeBase, m_largestStep));
    // Each packet's length in encoder ticks; the encode thread stamps it on the packets, the last
    // one setting the clip's length.
    const int64_t duration = exportmath::frameDurationTicks(m_frameRate, m_encoder->time_base);
    m_encodeThread = std::make_unique<VideoEncodeThread>(m_encoder.get(), m_output.get(), duration);
    // Set only after every step above succeeded: after a refusal onFinished does not close the
    // output, and the destructor frees it and removes the temporary.
    m_outputOpen = true;
    qCDebug(lcExport) << "video output open:" << m_codedWidth << "x" << m_codedHeight << "time base"
                      << m_encoder->time_base.num << "/" << m_encoder->time_base.den;
    return true;
}

// Needs m_output, whose format decides the global header flag. On failure m_encoder is reset, so
// the next candidate starts from a fresh context.
bool VideoExporterWorker::openEncoder(const char* encoderName)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (!codec) {
        qCInfo(lcExport) << "Video encoder not available:" << encoderName;
        return false;
    }
    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_encoder)
        return false;
    const int64_t bitRate = VideoExporter::encoderBitRate(encoderName, m_qualityBitRate, m_mediumBitRate);
    AVCodecContext* encoder = m_encoder.get();
    encoder->width = m_codedWidth;
    encoder->height = m_codedHeight;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // Derived from the source's time base and the step scale, so each source frame step is a whole
    // number of ticks in the file.
    encoder->time_base =
        exportmath::encoderTimeBase(m_timeBase, exportmath::ptsScaleForSteps(m_timeBase, m_largestStep));
    encoder->framerate = m_frameRate;
    // For example, a rate of 8 000 000 gives a maximum of 16 000 000 and a buffer of 8 000 000;
    // the buffer is capped at the largest int.
    encoder->gop_size = 10;
    encoder->max_b_frames = 1;
    encoder->bit_rate = bitRate;
    encoder->rc_max_rate = 2 * bitRate;
    encoder->rc_buffer_size = int(std::min<int64_t>(bitRate, std::numeric_limits<int>::max()));
    encoder->thread_count = 0; // the encoder's own choice, as the command-line tool makes it
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    for (const auto& [key, value] : VideoExporter::encoderOptions(encoderName, m_quality))
        av_dict_set(&options, key, value, 0);
    // The options the encoder does not take stay in the dictionary and are freed with it.
    const int opened = avcodec_open2(encoder, codec, &options);
    DictionaryDeleter()(options);
    if (opened < 0) {
        qCInfo(lcExport).noquote() << "Failed to open video encoder:" << encoderName << avErrorText(opened);
        m_encoder.reset();
        return false;
    }
    qCInfo(lcExport) << "Using video encoder:" << encoderName;
    return true;
}

// The buffer is at the coded size while the converter writes the picture's size into it, so the
// extra column or row is left to padBlack.
void VideoExporterWorker::sendFrame(const PictureData& picture, int64_t pts)
{
    AVFramePtr target;
    AVFrame* out = target.allocate();
    if (!out)
        throw std::bad_alloc();
    out->format = AV_PIX_FMT_YUV420P;
    out->width = m_codedWidth;
    out->height = m_codedHeight;
    out->sample_aspect_ratio = picture.frame->sample_aspect_ratio;
    if (av_frame_get_buffer(out, 0) < 0 || av_frame_make_writable(out) < 0)
        throw std::bad_alloc();

    QImage image;
    const uint8_t* sourcePlanes[4] = {};
    int sourceLines[4] = {};
    int sourceWidth = picture.frame->width;
    int sourceHeight = picture.frame->height;
    AVPixelFormat sourceFormat = AVPixelFormat(picture.frame->format);
    // The overlay is painted over the picture, and the painted BGRA image replaces the frame's
    // planes as the converter's source.
    if (picture.hasOverlay()) {
        // Painting goes into pixels no one else references (asked before the image takes its
        // own reference).
        const bool writable = av_frame_is_writable(picture.frame.get()) != 0;
        image = toQImage(picture.frame);
        if (!writable)
            image = image.copy();
        if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
            image = image.convertToFormat(QImage::Format_RGB32); // BGRA in memory
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, picture.overlay);
        painter.end();
        sourcePlanes[0] = image.constBits();
        sourceLines[0] = int(image.bytesPerLine());
        sourceWidth = image.width();
        sourceHeight = image.height();
        sourceFormat = AV_PIX_FMT_BGRA;
    } else {
        for (int plane = 0; plane < 4; ++plane) {
            sourcePlanes[plane] = picture.frame->data[plane];
            sourceLines[plane] = picture.frame->linesize[plane];
        }
    }
    // The converter is fixed to the first size: a picture of another size is scaled to it.
    if ((sourceWidth != m_width || sourceHeight != m_height) && !m_warnedSize) {
        m_warnedSize = true;
        qCWarning(lcExport) << "picture of" << sourceWidth << "x" << sourceHeight << "at" << pts << "scaled to the video's"
                            << m_width << "x" << m_height;
    }
    // release() hands the old context to sws_getCachedContext, which reuses it when the sizes and
    // formats match and otherwise frees it and returns a new one.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), sourceWidth, sourceHeight, sourceFormat, m_width, m_height,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scaler)
        throw std::runtime_error(tr("Failed to create video export SWS converter").toStdString());
    const int scaled = sws_scale(m_scaler.get(), sourcePlanes, sourceLines, 0, sourceHeight, out->data, out->linesize);
    if (scaled <= 0) {
        // An unconverted picture would be encoded as whatever the buffer held.
        const QString reason = tr("Failed to convert the picture at %1 for the video").arg(pts);
        throw std::runtime_error((scaled < 0 ? reason + QStringLiteral(": ") + avErrorText(scaled) : reason).toStdString());
    }
    padBlack(out);

    // The frame's pts becomes a timestamp counted from the range's first pts on the encoder's
    // scale.
    out->pts = m_timestamps->next(pts);
    // A picture the queue refuses is not counted as sent, so m_firstSent and m_lastSent name only
    // frames the encode thread took.
    if (!m_encodeThread->submit(std::move(target)))
        return; // encoding failed: the run stops at the next cancellation check
    if (!m_firstSent)
        m_firstSent = picture.frameNumber;
    m_lastSent = picture.frameNumber;
    m_promise->setProgressValue(m_progress.valueAt(pts));
}

void VideoExporterWorker::padBlack(AVFrame* frame) const
{
    // Black in limited-range luma; the chroma samples shared with the picture's last column
    // or row stay as the converter made them. The converter may write past the picture's
    // width, so the padding is set after it.
    constexpr uint8_t kBlack = 16;
    if (m_codedWidth != m_width) {
        for (int y = 0; y < m_codedHeight; ++y)
            frame->data[0][ptrdiff_t(y) * frame->linesize[0] + m_width] = kBlack;
    }
    // One black row at the bottom, the full coded width.
    if (m_codedHeight != m_height)
        std::memset(frame->data[0] + ptrdiff_t(m_height) * frame->linesize[0], kBlack, size_t(m_codedWidth));
}

// The encode thread finishes first because it owns the encoder and output until then. The first
// failure is kept: the thread's, then the trailer's, then a write error.
std::optional<QString> VideoExporterWorker::closeOutput()
{
    std::optional<QString> failure;
    if (m_encodeThread) {
        failure = m_encodeThread->finish();
        qCDebug(lcExport) << "packets written:" << m_encodeThread->packetsWritten();
        m_encodeThread.reset();
    }
    if (!m_output)
        return failure;
    const int trailer = av_write_trailer(m_output.get());
    if (!failure && trailer < 0)
        failure = tr("Failed to write the end of the video: %1").arg(avErrorText(trailer));
    if (m_output->pb) {
        avio_flush(m_output->pb);
        // Read after the flush, so a failed write of the last buffered bytes is caught as well as
        // the close's own error.
        const int ioError = m_output->pb->error;
        const int closed = avio_closep(&m_output->pb);
        if (!failure && (ioError < 0 || closed < 0))
            failure = tr("writing the video failed: %1").arg(avErrorText(ioError < 0 ? ioError : closed));
    }
    m_output.reset();
    return failure;
}

void VideoExporterWorker::removeTemporary()
{
    // Cleared after removal or after a successful rename, so a second call, or the destructor,
    // does nothing.
    if (m_temporaryPath.isEmpty())
        return;
    QFile::remove(m_temporaryPath);
    m_temporaryPath.clear();
}

void VideoExporterWorker::onFinished()
{
    const bool canceled = m_promise->isCanceled();
    // Reasons in order of priority: opening the output, closing it, then a run that did not reach
    // Finished without being cancelled.
    std::optional<QString> failure = m_outputFailure;
    if (m_outputOpen) {
        std::optional<QString> closing = closeOutput();
        if (!failure)
            failure = closing;
    }
    if (!failure && state() != Finished && !canceled)
        failure = failureMessage().isEmpty() ? tr("export failed") : failureMessage();

    // A cancelled export keeps the frames encoded so far, closed and playable.
    if (!failure && m_outputOpen && !m_temporaryPath.isEmpty()) {
        const QByteArray from = QFile::encodeName(m_temporaryPath);
        const QByteArray to = QFile::encodeName(m_path);
        // On POSIX, rename replaces an existing file at the target in one step, so the target is
        // never half written.
        if (std::rename(from.constData(), to.constData()) != 0) {
            failure = tr("the video could not be moved to %1: %2")
                          .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(errno)));
        } else {
            m_temporaryPath.clear();
            // The kept file is shorter than the range asked for: it must not pass for the whole.
            if (canceled && m_note) {
                const QString shown = QDir::toNativeSeparators(m_path);
                // For example, a cancel after frames 120 to 245 reads "holds frames 120–245 only";
                // with no frame recorded, the general text.
                if (m_firstSent && *m_firstSent >= 0 && m_lastSent >= 0)
                    m_note->set(tr("%1 holds frames %2\u2013%3 only").arg(shown).arg(*m_firstSent).arg(m_lastSent));
                else
                    m_note->set(tr("%1 holds only the frames encoded before the cancel").arg(shown));
            }
        }
    }
    // Removes the temporary in every case where it was not renamed, including a failed rename.
    removeTemporary();

    // A failure reason wins over the cancel, so a cancelled run whose close failed reports the
    // close.
    ExportResult result = ExportResult::success();
    if (failure)
        result = ExportResult::failure(*failure);
    else if (canceled)
        result = ExportResult::failure(tr("canceled"));
    if (!result.ok)
        qCWarning(lcExport).noquote() << "video export failed:" << result.reason;
    else
        qCDebug(lcExport) << "video export finished" << (m_outputOpen ? m_path : QStringLiteral("without frames"));
    addResult(result);
}

bool VideoExporterWorker::isCanceled()
{
    // A failed encode thread counts as a cancel, so the decode run stops at its next check instead
    // of decoding pictures no one will encode.
    return m_promise->isCanceled() || (m_encodeThread && m_encodeThread->hasFailed());
}
