#include "filters/exposurefilter.h"

#include "filters/basicfiltermath.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/framealloc.h"
#include "utils/opencvhelpers.h"

#include <QMutex>
#include <QMutexLocker>

#include <opencv2/core.hpp>

class ExposureFilterPrivate
{
public:
    ExposureFilterPrivate();

    void rebuildLut();

    // Processing thread only.
    cv::Mat lut;
    FilterParameterFloatRange exposure;
    FilterParameterFloatRange black;
    QMutex mutex;
    bool lutDirty = true; // guarded by mutex
    cv::Mat pendingLut;   // guarded by mutex
};

ExposureFilterPrivate::ExposureFilterPrivate()
    : exposure(ExposureFilter::tr("Exposure"), 0.0f, -3.0f, 4.0f, 0.1f)
    , black(ExposureFilter::tr("Black level"), 0.0f, -0.1f, 0.1f, 0.001f)
{
}

void ExposureFilterPrivate::rebuildLut()
{
    // Parameters are read before the lock is taken: no code holds a parameter lock inside
    // another lock.
    const std::array<uint8_t, 256> colour = basicfiltermath::exposureTable(exposure.value(), black.value());
    cv::Mat table(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i)
        table.at<cv::Vec4b>(0, i) = cv::Vec4b(colour[size_t(i)], colour[size_t(i)], colour[size_t(i)], uint8_t(i));
    QMutexLocker locker(&mutex);
    pendingLut = table;
    lutDirty = true;
}

ExposureFilter::ExposureFilter(QObject* parent)
    : ImageFilter(u"Exposure", EXPOSURE, parent)
    , d(std::make_unique<ExposureFilterPrivate>())
{
    d->rebuildLut();
    connect(&d->exposure, &FilterParameterFloatRange::valueChanged, this, [this] { d->rebuildLut(); });
    connect(&d->black, &FilterParameterFloatRange::valueChanged, this, [this] { d->rebuildLut(); });
}

ExposureFilter::~ExposureFilter() = default;

FilterParameterFloatRange* ExposureFilter::exposureParam() const { return &d->exposure; }
FilterParameterFloatRange* ExposureFilter::blackParam() const { return &d->black; }

QList<FilterParameter*> ExposureFilter::parameters() const
{
    return {&d->exposure, &d->black};
}

PictureData ExposureFilter::process(const PictureData& in)
{
    {
        QMutexLocker locker(&d->mutex);
        if (d->lutDirty) {
            d->lut = d->pendingLut;
            d->lutDirty = false;
        }
    }
    // The table writes every byte of the new picture, so it goes straight from the input
    // into fresh buffers rather than over a copy.
    PictureData out;
    out.copyFrameInfo(in);
    out.overlay = in.overlay;
    out.frame = framealloc::newFrameLike(in.frame.get(), in.frame->width, in.frame->height);
    const cv::Mat src = toCvMat(in.frame, 0);
    cv::Mat dst = toCvMat(out.frame, 0);
    cv::LUT(src, d->lut, dst);
    return out;
}

ImageFilter::KeyedParameters ExposureFilter::jsonParameters() const
{
    return {{"exposure", &d->exposure}, {"black", &d->black}};
}
