/*
 * Resamples each picture to the width-to-height ratio the parameters choose. process asks
 * basicfiltermath for the target ratio and size, then resizes the frame with OpenCV into a reused
 * work frame, and the overlay, when there is one, into a reused work overlay. The private object
 * holds the six parameters and those two buffers; parameters() and jsonParameters() list the
 * parameters in the same order. A picture for which no usable size comes out passes through
 * unchanged, with one warning until a usable size returns.
 */
#include "filters/aspectratiofilter.h"

#include "filters/basicfiltermath.h"
#include "filters/filterparameterenumt.h"
#include "filters/filterparameterintrange.h"
#include "filters/framealloc.h"
#include "utils/opencvhelpers.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

// Defaults: the Playback method, the 16:9 preset, width preserved, bilinear interpolation (stored
// 1), and a custom ratio of 1:1 whose terms range from 1 to 10000000.
class AspectRatioFilterPrivate
{
public:
    using F = AspectRatioFilter;

    FilterParameterEnumT<F::Method> method{F::tr("Method"), F::METHOD_PLAYBACK,
                                           {{F::METHOD_RESAMPLE, QStringLiteral("Resample")},
                                            {F::METHOD_PLAYBACK, QStringLiteral("Playback")}}};
    FilterParameterEnumT<F::Ratio> ratio{F::tr("Ratio"), F::RATIO_16_9,
                                         {{F::RATIO_16_9, QStringLiteral("16:9")},
                                          {F::RATIO_4_3, QStringLiteral("4:3")},
                                          {F::RATIO_1_1, QStringLiteral("1:1")},
                                          {F::RATIO_3_2, QStringLiteral("3:2")},
                                          {F::RATIO_5_4, QStringLiteral("5:4")},
                                          {F::RATIO_CUSTOM, F::tr("Custom")}}};
    FilterParameterEnumT<F::PreserveMode> preserve{F::tr("Preserve"), F::PRESERVE_WIDTH,
                                                   {{F::PRESERVE_WIDTH, F::tr("Width")}, {F::PRESERVE_HEIGHT, F::tr("Height")}}};
    // The stored values are OpenCV's interpolation codes (INTER_NEAREST 0, INTER_LINEAR 1,
    // INTER_CUBIC 2, INTER_LANCZOS4 4), which aspectInterpolation passes on to cv::resize
    // unchanged.
    FilterParameterEnum interpolation{F::tr("Interpolation"), 1,
                                      {{2, F::tr("Bicubic")}, {1, F::tr("Bilinear")}, {4, F::tr("Lanczos")}, {0, F::tr("Nearest Neighbor")}}};
    FilterParameterIntRange customRatioW{F::tr("Custom ratio (width)"), 1, 1, 10000000};
    FilterParameterIntRange customRatioH{F::tr("Custom ratio (height)"), 1, 1, 10000000};

    // Processing thread only.
    AVFramePtr workFrame;
    // Reused for the resized overlay only while it has the target size and no earlier output still
    // shares it.
    QImage workOverlay;
    // The last picture passed through for want of a usable size was reported; cleared by the
    // next picture that gets one, so a new bad setting is reported again.
    bool sizeWarned = false;
};

AspectRatioFilter::AspectRatioFilter(QObject* parent)
    : ImageFilter(u"Aspect Ratio", ASPECT_RATIO, parent)
    , d(std::make_unique<AspectRatioFilterPrivate>())
{
}

AspectRatioFilter::~AspectRatioFilter() = default;

FilterParameterEnumT<AspectRatioFilter::Method>* AspectRatioFilter::methodParam() const { return &d->method; }
FilterParameterEnumT<AspectRatioFilter::Ratio>* AspectRatioFilter::ratioParam() const { return &d->ratio; }
FilterParameterIntRange* AspectRatioFilter::customRatioWParam() const { return &d->customRatioW; }
FilterParameterIntRange* AspectRatioFilter::customRatioHParam() const { return &d->customRatioH; }
FilterParameterEnumT<AspectRatioFilter::PreserveMode>* AspectRatioFilter::preserveParam() const { return &d->preserve; }
FilterParameterEnum* AspectRatioFilter::interpolationParam() const { return &d->interpolation; }

QList<FilterParameter*> AspectRatioFilter::parameters() const
{
    return {&d->method, &d->ratio, &d->customRatioW, &d->customRatioH, &d->preserve, &d->interpolation};
}

// Example: a 720x576 frame with sample aspect 16:15 in Playback gives 11520:8640, which reduces to
// 4:3. Keeping the width, the height is 720*3/4 = 540, so the output is 720x540 with square
// pixels.
PictureData AspectRatioFilter::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    const AVRational ratio = basicfiltermath::aspectTargetRatio(d->method.value(), d->ratio.value(), d->customRatioW.value(),
                                                                d->customRatioH.value(), src->width, src->height,
                                                                src->sample_aspect_ratio);
    const std::optional<QSize> target = basicfiltermath::aspectTargetSize(ratio, d->preserve.value(), src->width, src->height);
    if (!target) {
        // A session's absurd ratio must not allocate gigabytes or divide by zero here.
        if (!d->sizeWarned)
            qWarning() << "aspect ratio" << ratio.num << ":" << ratio.den << "gives no usable size for" << src->width << "x"
                       << src->height << "; the picture passes unchanged";
        d->sizeWarned = true;
        return in;
    }
    d->sizeWarned = false;

    // An earlier output still holding the work frame or overlay keeps its pixels: the filter
    // then writes into new ones.
    if (!d->workFrame || d->workFrame->width != target->width() || d->workFrame->height != target->height()
        || d->workFrame->format != src->format || !av_frame_is_writable(d->workFrame.get())) {
        d->workFrame = framealloc::newFrameLike(src, target->width(), target->height());
    }
    // The picture's properties come from the current source every time, because a reused work
    // frame still carries those of the previous picture. The sample aspect is then set to 1:1,
    // since the resize has made the pixels square.
    framealloc::copyPictureProps(d->workFrame.get(), src);
    d->workFrame->sample_aspect_ratio = AVRational{1, 1};

    // A stray stored value becomes bilinear here, so cv::resize never receives an unknown flag.
    const int interpolation = basicfiltermath::aspectInterpolation(d->interpolation.value());
    const cv::Size size(target->width(), target->height());
    cv::Mat dst = toCvMat(d->workFrame, 0);
    // cv::resize writes in place only when dst already has the target size and type. Otherwise it
    // gives dst a buffer of its own, and the work frame would stay unwritten.
    cv::resize(toCvMat(in.frame, 0), dst, size, 0, 0, interpolation);

    PictureData out;
    out.copyFrameInfo(in);
    // The output shares the work frame. The writability check above makes the next picture
    // allocate a new frame while this one is still referenced.
    out.frame = d->workFrame;
    if (in.hasOverlay()) {
        // A detached image is referenced only by workOverlay, so writing into it cannot change an
        // overlay that was already handed out.
        if (d->workOverlay.size() != *target || !d->workOverlay.isDetached())
            d->workOverlay = QImage(*target, QImage::Format_ARGB32_Premultiplied);
        // Converting first gives source and destination the same four-byte premultiplied layout,
        // so both cv::Mat views have matching types.
        const QImage overlay = in.overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cv::Mat overlayDst = imageToCvMat(d->workOverlay);
        cv::resize(imageToCvMat(overlay), overlayDst, size, 0, 0, interpolation);
        out.overlay = d->workOverlay;
    }
    return out;
}

// The parameters by their JSON keys, in the order they are read.
ImageFilter::KeyedParameters AspectRatioFilter::jsonParameters() const
{
    return {{"method", &d->method},
            {"ratio", &d->ratio},
            {"customRatioW", &d->customRatioW},
            {"customRatioH", &d->customRatioH},
            {"preserve", &d->preserve},
            {"interpolation", &d->interpolation}};
}
