#include "filters/perspectiverotation.h"

#include "filters/filterparameterfloatrange.h"
#include "filters/outputframepool.h"
#include "filters/perspectivegeometry.h"
#include "filters/perspectiverotationquadparameter.h"
#include "utils/opencvhelpers.h"

#include <QDebug>
#include <QImage>
#include <QMutex>
#include <QSize>

#include <opencv2/core.hpp>
#include <opencv2/core/optim.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

using perspectivegeometry::GuideEdge;

class PerspectiveRotationPrivate
{
public:
    explicit PerspectiveRotationPrivate(PerspectiveRotation* owner)
        : q(owner)
        , angle(PerspectiveRotation::tr("Angle"), 0.0f, -180.0f, 180.0f, 0.005f)
        , shiftV(PerspectiveRotation::tr("Shift Vertical"), 0.0f, -2.0f, 2.0f, 0.001f)
        , shiftH(PerspectiveRotation::tr("Shift Horizontal"), 0.0f, -2.0f, 2.0f, 0.001f)
        , perspectiveEdit(PerspectiveRotation::tr("Edit visual guide"))
    {
        angle.setObjectName(QStringLiteral("angle"));
        shiftV.setObjectName(QStringLiteral("shiftV"));
        shiftH.setObjectName(QStringLiteral("shiftH"));
        perspectiveEdit.setObjectName(QStringLiteral("autoPerspective"));
    }

    // New homography from the parameters and the last picture size; the shown polygon follows
    // the guide. Runs on the GUI thread after a parameter change and on the processing thread
    // when the picture size changes.
    void updateTransform();
    // The editor moved or redrew the polygon: keep it as the guide in input pixels.
    void storeGuide();
    void solvePerspective(PerspectiveRotation::FitTypes fit);

    PerspectiveRotation* const q;
    // Set while the fit writes the parameters, so that their change handlers leave the one
    // recomputation to the end of the fit. GUI thread only; atomic because a handler may run
    // on a thread that set a parameter directly.
    std::atomic<bool> busy{false};
    FilterParameterFloatRange angle;
    FilterParameterFloatRange shiftV;
    FilterParameterFloatRange shiftH;

    mutable QMutex mutex;                   // guards the four fields below; taken before a parameter's lock, never after
    cv::Matx33d transform = cv::Matx33d::eye(); // input pixels to output pixels
    bool usable = true;                     // transform is finite and invertible
    QSize size;                             // of the last input picture; invalid before the first
    QPolygonF guide;                        // in input-picture pixels
    QPolygonF shownGuide;                   // the polygon that shows guide under transform

    OutputFramePool pool;     // processing thread only
    QImage outputOverlay; // processing thread only; replaced while a result still shares it
    bool warned = false; // processing thread only: the unusable transform was reported

    PerspectiveRotationQuadParameter perspectiveEdit;
};

namespace {

// The cost of the guide's edges over the free parameters, in the order angle, shiftV, shiftH.
class FitFunction : public cv::MinProblemSolver::Function
{
public:
    FitFunction(float width, float height, float angle, float shiftV, float shiftH)
        : width(width)
        , height(height)
        , angle(angle)
        , shiftV(shiftV)
        , shiftH(shiftH)
    {
    }

    // The solver needs two variables at least: a single free parameter gets a second one
    // that the cost ignores.
    int getDims() const override { return std::max(dims, 2); }

    double calc(const double* x) const override
    {
        int next = 0;
        const double a = angle ? *angle : x[next++];
        const double v = shiftV ? *shiftV : x[next++];
        const double h = shiftH ? *shiftH : x[next++];
        return perspectivegeometry::fitCost(edges, width, height, a, v, h);
    }

    std::vector<GuideEdge> edges;
    int dims = 0;
    double width;
    double height;
    // Empty when the parameter is free.
    std::optional<double> angle;
    std::optional<double> shiftV;
    std::optional<double> shiftH;
};

} // namespace

void PerspectiveRotationPrivate::updateTransform()
{
    const float a = angle.value();
    const float v = shiftV.value();
    const float h = shiftH.value();
    bool moved = false;
    {
        QMutexLocker lock(&mutex);
        if (!size.isValid())
            return;
        transform = perspectivegeometry::buildHomography(size.width(), size.height(), a, v, h);
        usable = perspectivegeometry::isUsable(transform);
        // Never map the guide through a transform that cannot be undone: it would come back
        // as NaN.
        if (!usable)
            return;
        shownGuide = perspectivegeometry::mapPolygon(transform, guide);
        moved = perspectiveEdit.storeValue(shownGuide);
    }
    // The value of the moment: a later move made meanwhile is never undone by this one.
    if (moved)
        emit perspectiveEdit.valueChanged(perspectiveEdit.value());
}

void PerspectiveRotationPrivate::storeGuide()
{
    const QPolygonF polygon = perspectiveEdit.value();
    QMutexLocker lock(&mutex);
    // The filter's own move coming back (queued from the processing thread): mapping it back
    // through a transform that changed since would shift the guide off its content.
    if (polygon == shownGuide)
        return;
    if (polygon.isEmpty()) {
        guide.clear();
        shownGuide.clear();
        return;
    }
    const std::optional<cv::Matx33d> back = perspectivegeometry::inverse(transform);
    if (!back) {
        qWarning() << "the visual guide is kept: the current angle and shifts cannot be undone";
        return;
    }
    guide = perspectivegeometry::mapPolygon(*back, polygon);
    shownGuide = polygon;
}

void PerspectiveRotationPrivate::solvePerspective(PerspectiveRotation::FitTypes fit)
{
    // Zero free variables would make the solver raise an assertion.
    if (!(fit & (PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_V | PerspectiveRotation::FIT_SHIFT_H)))
        return;
    QSize pictureSize;
    QPolygonF points;
    {
        QMutexLocker lock(&mutex);
        pictureSize = size;
        points = guide;
    }
    if (points.size() != 4 || !pictureSize.isValid())
        return;

    // A guide with an edge of no length (a click without a drag) has nothing to straighten.
    for (int i = 0; i < 4; ++i)
        if (points[i] == points[(i + 1) % 4])
            return;

    auto function = cv::makePtr<FitFunction>(float(pictureSize.width()), float(pictureSize.height()), angle.value(),
                                             shiftV.value(), shiftH.value());
    function->edges = perspectivegeometry::guideEdges(points);
    if (fit & PerspectiveRotation::FIT_ANGLE) {
        function->angle.reset();
        ++function->dims;
    }
    if (fit & PerspectiveRotation::FIT_SHIFT_V) {
        function->shiftV.reset();
        ++function->dims;
    }
    if (fit & PerspectiveRotation::FIT_SHIFT_H) {
        function->shiftH.reset();
        ++function->dims;
    }

    // Every free parameter starts at 0 with a step of 1 (a degree, or a shift of 1).
    cv::Mat x = cv::Mat::zeros(1, function->getDims(), CV_64F);
    try {
        cv::Ptr<cv::DownhillSolver> solver = cv::DownhillSolver::create();
        solver->setInitStep(cv::Mat::ones(1, function->getDims(), CV_64F));
        solver->setFunction(function);
        solver->setTermCriteria(cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 5000, 1e-4));
        solver->minimize(x);
    } catch (const cv::Exception& e) {
        qWarning() << "perspective fit failed:" << e.what();
        return;
    }
    for (int i = 0; i < function->dims; ++i) {
        if (!std::isfinite(x.at<double>(i))) {
            qWarning() << "perspective fit found no finite solution; the parameters stay";
            return;
        }
    }

    busy = true;
    int next = 0;
    if (fit & PerspectiveRotation::FIT_ANGLE) {
        angle.setValue(float(x.at<double>(next++)));
        qDebug() << "new angle" << angle.value();
    }
    if (fit & PerspectiveRotation::FIT_SHIFT_V) {
        shiftV.setValue(float(x.at<double>(next++)));
        qDebug() << "new shiftV" << shiftV.value();
    }
    if (fit & PerspectiveRotation::FIT_SHIFT_H) {
        shiftH.setValue(float(x.at<double>(next++)));
        qDebug() << "new shiftH" << shiftH.value();
    }
    updateTransform();
    busy = false;
}

PerspectiveRotation::PerspectiveRotation(QObject* parent)
    : ImageFilter(u"Rotation and Perspective", PERSPECTIVE, parent)
    , d(std::make_unique<PerspectiveRotationPrivate>(this))
{
    for (FilterParameterFloatRange* p : {&d->angle, &d->shiftV, &d->shiftH}) {
        connect(p, &FilterParameterFloatRange::valueChanged, this, [this] {
            if (!d->busy)
                d->updateTransform();
        });
    }
    connect(&d->perspectiveEdit, &PerspectiveRotationQuadParameter::valueChanged, this, [this] {
        if (!d->busy)
            d->storeGuide();
    });
    connect(&d->perspectiveEdit, &PerspectiveRotationQuadParameter::solve, this,
            [this] { solvePerspective(FIT_ANGLE | FIT_SHIFT_V | FIT_SHIFT_H); });
}

PerspectiveRotation::~PerspectiveRotation() = default;

FilterParameterFloatRange* PerspectiveRotation::angleParam() const
{
    return &d->angle;
}

FilterParameterFloatRange* PerspectiveRotation::shiftVParam() const
{
    return &d->shiftV;
}

FilterParameterFloatRange* PerspectiveRotation::shiftHParam() const
{
    return &d->shiftH;
}

PerspectiveRotationQuadParameter* PerspectiveRotation::perspectiveEditParam() const
{
    return &d->perspectiveEdit;
}

QPolygonF PerspectiveRotation::guide() const
{
    QMutexLocker lock(&d->mutex);
    return d->guide;
}

QList<FilterParameter*> PerspectiveRotation::parameters() const
{
    return {&d->angle, &d->shiftV, &d->shiftH, &d->perspectiveEdit};
}

void PerspectiveRotation::solvePerspective(PerspectiveRotation::FitTypes fit)
{
    d->solvePerspective(fit);
}

PictureData PerspectiveRotation::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    if (!src)
        throw std::runtime_error("perspective without a frame");
    if (src->format != AV_PIX_FMT_BGRA)
        throw std::runtime_error("Unsupported AVPixelFormat");
    const QSize pictureSize(src->width, src->height);

    PictureData out;
    out.copyFrameInfo(in);

    bool resized = false;
    {
        QMutexLocker lock(&d->mutex);
        resized = pictureSize != d->size;
        d->size = pictureSize;
    }
    if (resized)
        d->updateTransform();

    cv::Matx33d transform;
    bool usable = false;
    {
        QMutexLocker lock(&d->mutex);
        transform = d->transform;
        usable = d->usable;
    }
    if (!usable) {
        if (!d->warned)
            qWarning() << "perspective left out: angle" << d->angle.value() << "shiftV" << d->shiftV.value()
                       << "shiftH" << d->shiftH.value() << "give no usable transform";
        d->warned = true;
        out.frame = in.frame;
        out.overlay = in.overlay;
        return out;
    }
    d->warned = false;

    const cv::Size cvSize(pictureSize.width(), pictureSize.height());
    AVFramePtr frame = d->pool.frame(pictureSize.width(), pictureSize.height(), AVPixelFormat(outputPixelFormat()), {1, 1});
    cv::Mat target = toCvMat(frame, 0);
    cv::warpPerspective(toCvMat(in.frame, 0), target, transform, cvSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                        cv::Scalar::all(0));
    out.frame = std::move(frame);

    if (in.hasOverlay()) {
        if (d->outputOverlay.size() != pictureSize || !d->outputOverlay.isDetached())
            d->outputOverlay = QImage(pictureSize, QImage::Format_ARGB32_Premultiplied);
        cv::Mat overlayTarget = imageToCvMat(d->outputOverlay);
        cv::warpPerspective(imageToCvMat(std::as_const(in.overlay)), overlayTarget, transform, cvSize,
                            cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        out.overlay = d->outputOverlay;
    }
    return out;
}

ImageFilter::KeyedParameters PerspectiveRotation::jsonParameters() const
{
    return {{"angle", &d->angle}, {"shiftV", &d->shiftV}, {"shiftH", &d->shiftH}, {"perspectiveEdit", &d->perspectiveEdit}};
}
