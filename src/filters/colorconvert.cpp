#include "filters/colorconvert.h"

#include "filters/logging.h"
#include "utils/ffmpegholders.h"

#include <QDebug>
#include <QMutex>
#include <QSize>
#include <QThread>

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

class ColorConvertPrivate
{
public:
    // Output pictures are new frames each time (a published picture is never written again)
    // whose memory is recycled from this pool once their readers let go: copying or freshly
    // mapping a full-size picture per frame costs more than the conversion itself.
    AVBufferPoolPtr pool; // processing thread only
    std::array<int, 4> linesizes{}; // of the output format at lastSize; processing thread only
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

// One thread converts a 1080p picture to BGRA in about 3 ms, as long as the decoder takes to
// decode it: the scaler splits each picture into bands on threads of its own. More than four
// gains little and takes cores from the decoder.
constexpr int kMaxScalerThreads = 4;

// Null when libswscale refuses the pair of formats or the options.
SwsContextPtr makeScaler(QSize size, AVPixelFormat input, AVPixelFormat output)
{
    // libswscale asserts on formats it does not know: ask first.
    if (sws_isSupportedInput(input) <= 0 || sws_isSupportedOutput(output) <= 0)
        return nullptr;
    SwsContextPtr scaler(sws_alloc_context());
    if (!scaler)
        return nullptr;
    SwsContext* s = scaler.get();
    const int threads = std::clamp(QThread::idealThreadCount(), 1, kMaxScalerThreads);
    if (av_opt_set_int(s, "srcw", size.width(), 0) < 0 || av_opt_set_int(s, "srch", size.height(), 0) < 0
        || av_opt_set_int(s, "src_format", input, 0) < 0 || av_opt_set_int(s, "dstw", size.width(), 0) < 0
        || av_opt_set_int(s, "dsth", size.height(), 0) < 0 || av_opt_set_int(s, "dst_format", output, 0) < 0
        || av_opt_set_int(s, "sws_flags", SWS_BILINEAR, 0) < 0 || av_opt_set_int(s, "threads", threads, 0) < 0
        || sws_init_context(s, nullptr, nullptr) < 0)
        return nullptr;
    return scaler;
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
        qCDebug(lcFilters) << "reset color conversion from" << colorConvertFormatName(inputFormat) << "to"
                   << colorConvertFormatName(outputFormat) << "size" << size.width() << "x" << size.height();
        // Until both the scaler and the output picture exist the node has no scaler, so a
        // failure here makes the next picture try again instead of scaling into a stale frame.
        d->scaler.reset();
        d->pool.reset();
        d->lastSize = QSize();
        SwsContextPtr scaler = makeScaler(size, AVPixelFormat(inputFormat), AVPixelFormat(outputFormat));
        if (!scaler)
            throw std::runtime_error("cannot convert " + std::string(colorConvertFormatName(inputFormat)) + " to "
                                     + colorConvertFormatName(outputFormat));
        std::array<int, 4> linesizes{};
        // Rows padded to 64 bytes, as the scaler's vector code prefers.
        if (av_image_fill_linesizes(linesizes.data(), AVPixelFormat(outputFormat), FFALIGN(size.width(), 64)) < 0)
            throw std::runtime_error("cannot lay out " + std::string(colorConvertFormatName(outputFormat)));
        std::array<uint8_t*, 4> planes{};
        // Without a buffer this only measures one picture.
        const int bytes = av_image_fill_pointers(planes.data(), AVPixelFormat(outputFormat), size.height(), nullptr,
                                                 linesizes.data());
        if (bytes < 0)
            throw std::runtime_error("cannot lay out " + std::string(colorConvertFormatName(outputFormat)));
        AVBufferPoolPtr pool(av_buffer_pool_init(static_cast<size_t>(bytes) + 64, nullptr));
        if (!pool)
            throw std::bad_alloc();
        d->pool = std::move(pool);
        d->linesizes = linesizes;
        d->scaler = std::move(scaler);
        d->lastSize = size;
    }

    PictureData out;
    AVFrame* f = out.frame.allocate();
    f->format = outputFormat;
    f->width = size.width();
    f->height = size.height();
    f->sample_aspect_ratio = src->sample_aspect_ratio;
    f->buf[0] = av_buffer_pool_get(d->pool.get());
    if (!f->buf[0])
        throw std::bad_alloc();
    std::copy(d->linesizes.begin(), d->linesizes.end(), f->linesize);
    if (av_image_fill_pointers(f->data, AVPixelFormat(outputFormat), size.height(), f->buf[0]->data, f->linesize) < 0)
        throw std::runtime_error("cannot lay out " + std::string(colorConvertFormatName(outputFormat)));
    f->extended_data = f->data;

    // The frame interface runs the scaler's threads; it references its source, which costs a
    // copy for a picture that does not own its memory through buffers: those take the
    // single-call path.
    const int scaled = src->buf[0] ? sws_scale_frame(d->scaler.get(), f, src)
                                   : sws_scale(d->scaler.get(), src->data, src->linesize, 0, size.height(), f->data,
                                               f->linesize);
    if (scaled < 0)
        throw std::runtime_error("conversion from " + std::string(colorConvertFormatName(inputFormat)) + " to "
                                 + colorConvertFormatName(outputFormat) + " failed");
    out.overlay = in.overlay;
    out.copyFrameInfo(in);
    return out;
}
