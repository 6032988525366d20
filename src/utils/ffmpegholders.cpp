/*
 * Small FFmpeg helpers: an error code as text, and opening an input whose context is held from the
 * first call, so any failure releases it through the holder.
 */
#include "utils/ffmpegholders.h"

extern "C" {
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

QString avErrorText(int error)
{
    char buffer[64] = {};
    av_strerror(error, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

AVFormatInputPtr openInput(const QString& path, int* error)
{
    AVFormatContext* raw = nullptr;
    const QByteArray name = path.toUtf8();
    int result = avformat_open_input(&raw, name.constData(), nullptr, nullptr);
    // On failure avformat_open_input leaves raw null, so the holder is empty and frees nothing.
    AVFormatInputPtr input(raw);
    if (result >= 0)
        result = avformat_find_stream_info(input.get(), nullptr);
    if (error)
        *error = result < 0 ? result : 0;
    // A context whose stream info could not be read is closed before null is returned.
    if (result < 0)
        input.reset();
    return input;
}
