/*
 * Turns a BGRA frame by the angle parameter with one OpenCV affine warp onto a canvas of
 * outputSize, drawing into a pool frame, and turns any overlay by the same matrix into a QImage
 * kept between calls. A non-finite or near-zero angle hands back the input itself, and the warned
 * flag makes a run of non-finite angles log only once.
 */
#include "filters/rotatefilter.h"

#include "filters/outputframepool.h"
#include "filters/rotatefilterangleparameter.h"
#include "utils/opencvhelpers.h"

#include <QDebug>
#include <QImage>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

class RotateFilterPrivate
{
public:
    RotateFilterPrivate()
        : angle(RotateFilter::tr("Angle"), 0.0f, -180.0f, 180.0f, 0.1f)
    {
    }

    RotateFilterAngleParameter angle;
    OutputFramePool pool;      // processing thread only
    QImage outputOverlay; // processing thread only; replaced while a result still shares it
    bool warned = false;  // processing thread only: a non-finite angle was reported
};

RotateFilter::RotateFilter(QObject* parent)
    : ImageFilter(u"Rotate", ROTATE, parent)
    , d(std::make_unique<RotateFilterPrivate>())
{
}

RotateFilter::~RotateFilter() = default;

RotateFilterAngleParameter* RotateFilter::angleParam() const
{
    return &d->angle;
}

bool RotateFilter::isNoTurn(double angle)
{
    // Exact zero and values like 1e-17 count as no turn; 0.1, the editor's step, is far above the
    // bound.
    return std::abs(angle) < std::numeric_limits<double>::epsilon();
}

QSize RotateFilter::outputSize(QSize input, double angle)
{
    constexpr double pi = 3.141592653589793;
    const double a = angle * pi / 180.0;
    const double c = std::abs(std::cos(a));
    const double s = std::abs(std::sin(a));
    // A 100 × 100 picture at 45° gives 0.7071 × 100 + 0.7071 × 100 = 141.42 per side, truncated to
    // 141 × 141; at 90° a 100 × 50 picture gives 50 × 100, since the cosine term is about 6e-15
    // and drops out.
    return {int(s * input.height() + c * input.width()), int(c * input.height() + s * input.width())};
}

QList<FilterParameter*> RotateFilter::parameters() const
{
    return {&d->angle};
}

PictureData RotateFilter::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    if (!src)
        throw std::runtime_error("rotate without a frame");
    if (src->format != AV_PIX_FMT_BGRA)
        throw std::runtime_error("Unsupported AVPixelFormat");

    const double angle = d->angle.value();
    if (!std::isfinite(angle)) {
        if (!d->warned)
            qWarning() << "rotate left out: the angle" << angle << "is not a number of degrees";
        d->warned = true;
        return in;
    }
    // Cleared by every finite angle, so a later non-finite angle is reported again.
    d->warned = false;
    if (isNoTurn(angle))
        return in;

    const QSize input(src->width, src->height);
    const QSize output = outputSize(input, angle);
    const cv::Size cvOutput(output.width(), output.height());
    // About the centre of the pixel grid, so that quarter and half turns move every pixel onto
    // a pixel: about (w/2, h/2) a half turn would lose a row and a column.
    const cv::Point2f centre(float((input.width() - 1) * 0.5), float((input.height() - 1) * 0.5));
    // A positive angle turns the picture counter-clockwise on screen.
    cv::Mat m = cv::getRotationMatrix2D(centre, angle, 1.0);
    // Centre the turned picture on the larger canvas.
    m.at<double>(0, 2) += (output.width() - input.width()) * 0.5;
    // For 100 × 50 at 90° the canvas is 50 × 100, so x shifts by -25 and y by +25.
    m.at<double>(1, 2) += (output.height() - input.height()) * 0.5;

    PictureData out;
    out.copyFrameInfo(in);
    AVFramePtr frame = d->pool.frame(output.width(), output.height(), AV_PIX_FMT_BGRA, src->sample_aspect_ratio);
    cv::Mat turned = toCvMat(frame, 0);
    cv::warpAffine(toCvMat(in.frame, 0), turned, m, cvOutput, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    out.frame = std::move(frame);

    if (in.hasOverlay()) {
        // A new image is made when the size changed or when an earlier result still holds this
        // one, since drawing into a shared image would alter that result's overlay.
        if (d->outputOverlay.size() != output || !d->outputOverlay.isDetached())
            d->outputOverlay = QImage(output, QImage::Format_ARGB32_Premultiplied);
        cv::Mat overlayTarget = imageToCvMat(d->outputOverlay);
        cv::warpAffine(imageToCvMat(std::as_const(in.overlay)), overlayTarget, m, cvOutput, cv::INTER_LINEAR,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
        out.overlay = d->outputOverlay;
    } else {
        // Without an input overlay the kept image is released rather than held for later pictures.
        d->outputOverlay = QImage();
    }
    return out;
}

ImageFilter::KeyedParameters RotateFilter::jsonParameters() const
{
    return {{"angle", &d->angle}};
}
