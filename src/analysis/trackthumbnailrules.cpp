/*
 * Implements the track-list rules as free functions over plain FFmpeg values: audio pairing from
 * stream types and program lists, track titles, the seek point and frame skip for thumbnails, and
 * the RGB scaling that turns a decoded frame into the thumbnail image.
 */
#include "analysis/trackthumbnailrules.h"

#include "utils/ffmpegholders.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace trackthumbnails {

int pairedAudioStream(std::span<const AVMediaType> streamTypes, std::span<const std::vector<int>> programs,
                      int videoStream)
{
    // Checks the index against the stream list, so a program entry outside it is never read as
    // audio.
    const auto isAudio = [&](int index) {
        return index >= 0 && size_t(index) < streamTypes.size() && streamTypes[size_t(index)] == AVMEDIA_TYPE_AUDIO;
    };
    // Programs are tried in order, and one that lists the video but no audio falls through to the
    // next; with types video, video, audio and programs {0,1} then {0,2}, video 0 gets 2.
    for (const std::vector<int>& program : programs) {
        if (std::find(program.begin(), program.end(), videoStream) == program.end())
            continue;
        const auto audio = std::find_if(program.begin(), program.end(), isAudio);
        if (audio != program.end())
            return *audio;
    }
    // Reached when no program pairs the video: the lowest audio index, whatever the video stream
    // is.
    for (size_t index = 0; index < streamTypes.size(); ++index)
        if (streamTypes[index] == AVMEDIA_TYPE_AUDIO)
            return int(index);
    return -1;
}

QString trackTitle(const char* titleMetadata, int videoRowCount)
{
    if (titleMetadata && *titleMetadata)
        return QString::fromUtf8(titleMetadata);
    return QStringLiteral("Track %1").arg(videoRowCount);
}

int64_t thumbnailSeekTimestamp(int64_t containerDurationUs, AVRational streamTimeBase)
{
    // A non-positive time base part counts as unknown, just like a missing duration.
    if (containerDurationUs <= 0 || streamTimeBase.num <= 0 || streamTimeBase.den <= 0)
        return AV_NOPTS_VALUE;
    // Example: a 60 s container (60,000,000 µs) and time base 1/90000 give 6,000,000 µs, rescaled
    // to 540,000 ticks.
    return av_rescale_q(containerDurationUs / 10, AVRational{1, AV_TIME_BASE}, streamTimeBase);
}

bool skipsThumbnailFrame(int64_t framePts, int64_t containerDurationUs)
{
    // Example: a 20 s file keeps a frame at pts 0, while a 40 s file passes it over; frames at any
    // other pts are kept.
    return framePts == 0 && containerDurationUs > kSkipFirstFrameAboveDuration;
}

QImage scaleFrameToThumbnail(const AVFrame* frame, int width, int height)
{
    // Every size must be positive and the pixel format known before a scaler is asked for.
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0 || width <= 0 || height <= 0)
        return {};
    SwsContextPtr scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                        AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // RGB24 is packed, so only the first plane is written; its stride comes from the image, whose
    // rows may be padded.
    uint8_t* const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    // A scale that writes nothing would leave the image uninitialised: no thumbnail then.
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0)
        return {};
    return image;
}

} // namespace trackthumbnails
