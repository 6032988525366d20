#include "filters/colorconvert.h"

#include "utils/ffmpegholders.h"

#include <QDebug>
#include <QMutex>
#include <QSize>

#include <stdexcept>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

class ColorConvertPrivate
{
public:
    PictureData output;  // reused from picture to picture; processing thread only
    QSize lastSize;      // the size the scaler was made for; processing thread only
    SwsContextPtr scaler; // processing thread only
    mutable QMutex mutex; // guards stage, renew and the base's formats while they change
    ImageFilter::FilterStage stage = ImageFilter::FILTERING;
    bool renew = true;
};

namespace {

const char* colorConvertFormatName(int format)
{
    const char* name = av_get_pix_fmt_name(AVPixelFormat(format));
    return name ? name : "none";
}

} // namespace

ColorConvert::ColorConvert(QObject* parent)
    : ImageFilter(u"Color convert", COLOR_CONVERT, parent)
    , d(std::make_unique<ColorConvertPrivate>())
{
}

ColorConvert::~ColorConvert() = default;

QString ColorConvert::conversionName(int input, int output)
{
    return QStringLiteral("%1 \u2192 %2")
        .arg(QString::fromUtf8(colorConvertFormatName(input)), QString::fromUtf8(colorConvertFormatName(output)));
}

void ColorConvert::setOutputPixelFormat(int format)
{
    QMutexLocker lock(&d->mutex);
    storePixelFormats(inputPixelFormat(), format);
    d->renew = true;
    setName(conversionName(inputPixelFormat(), format));
}

bool ColorConvert::setPixelFormat(int format)
{
    QMutexLocker lock(&d->mutex);
    storePixelFormats(format, outputPixelFormat());
    d->renew = true;
    setName(conversionName(format, outputPixelFormat()));
    return true;
}

void ColorConvert::setStage(FilterStage stage)
{
    QMutexLocker lock(&d->mutex);
    d->stage = stage;
}

ImageFilter::FilterStage ColorConvert::stage() const
{
    QMutexLocker lock(&d->mutex);
    return d->stage;
}

QList<FilterParameter*> ColorConvert::parameters() const
{
    return {};
}

QList<int> ColorConvert::supportedPixelFormats() const
{
    return {-1};
}

bool ColorConvert::isUserFilter() const
{
    return false;
}

QJsonObject ColorConvert::paramsToJson() const
{
    return {};
}

bool ColorConvert::paramsFromJson(const QJsonObject&)
{
    return true;
}

PictureData ColorConvert::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    if (!src)
        throw std::runtime_error("color conversion without a frame");
    const QSize size(src->width, src->height);

    int inputFormat;
    int outputFormat;
    bool renewNow = false;
    {
        QMutexLocker lock(&d->mutex);
        inputFormat = inputPixelFormat();
        outputFormat = outputPixelFormat();
        // The scaler reads the planes of its configured format: a picture of another format
        // would be read past its planes.
        if (src->format != inputFormat)
            throw std::runtime_error("color conversion expects " + std::string(colorConvertFormatName(inputFormat))
                                     + ", got " + colorConvertFormatName(src->format));
        // Width and height each: a 640x360 picture after a 360x640 one needs a new scaler.
        renewNow = d->renew || !d->scaler || size != d->lastSize;
        d->renew = false;
    }

    if (renewNow) {
        qWarning() << "reset color conversion from" << colorConvertFormatName(inputFormat) << "to"
                   << colorConvertFormatName(outputFormat) << "size" << size.width() << "x" << size.height();
        // Until both the scaler and the output picture exist the node has no scaler, so a
        // failure here makes the next picture try again instead of scaling into a stale frame.
        d->scaler.reset();
        d->lastSize = QSize();
        // libswscale asserts on formats it does not know: ask first.
        const bool known = sws_isSupportedInput(AVPixelFormat(inputFormat)) > 0
                           && sws_isSupportedOutput(AVPixelFormat(outputFormat)) > 0;
        SwsContextPtr scaler(!known ? nullptr : sws_getContext(size.width(), size.height(), AVPixelFormat(inputFormat), size.width(),
                                            size.height(), AVPixelFormat(outputFormat), SWS_BILINEAR, nullptr,
                                            nullptr, nullptr));
        if (!scaler)
            throw std::runtime_error("cannot convert " + std::string(colorConvertFormatName(inputFormat)) + " to "
                                     + colorConvertFormatName(outputFormat));
        d->output = PictureData(size.width(), size.height(), src->sample_aspect_ratio, AVPixelFormat(outputFormat));
        d->scaler = std::move(scaler);
        d->lastSize = size;
    }

    sws_scale(d->scaler.get(), src->data, src->linesize, 0, size.height(), d->output.frame->data,
              d->output.frame->linesize);
    d->output.overlay = in.overlay;
    d->output.copyFrameInfo(in);
    return d->output;
}
