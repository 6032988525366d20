#include "filters/thresholdfilter.h"

#include "utils/opencvhelpers.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

ThresholdFilter::ThresholdFilter(QObject* parent)
    : ImageFilter(u"threshold", THRESHOLD, parent)
    , m_threshold(u"Threshold", 128, 0, 255)
{
}

ThresholdFilter::~ThresholdFilter() = default;

QList<FilterParameter*> ThresholdFilter::parameters() const
{
    return {const_cast<FilterParameterIntRange*>(&m_threshold)};
}

PictureData ThresholdFilter::process(const PictureData& in)
{
    const AVFrame* src = in.frame.get();
    if (!src)
        throw std::runtime_error("threshold without a frame");
    // The view below reads one packed plane; a planar picture would be read past its plane.
    if (src->format != AV_PIX_FMT_BGRA)
        throw std::runtime_error("Unsupported AVPixelFormat");

    // Written straight from the input into a new frame: one pass, and the input stays as it was.
    PictureData out;
    out.frame = m_output.frameLike(src);
    const int threshold = m_threshold.value();
    cv::Mat target = toCvMat(out.frame, 0);
    cv::threshold(toCvMat(in.frame, 0), target, double(threshold), 255.0, cv::THRESH_BINARY);
    out.overlay = in.overlay;
    out.copyFrameInfo(in);
    return out;
}

ImageFilter::KeyedParameters ThresholdFilter::jsonParameters() const
{
    return {{"threshold", const_cast<FilterParameterIntRange*>(&m_threshold)}};
}

bool ThresholdFilter::paramsFromJson(const QJsonObject& params)
{
    return keyedParamsFromJson(params, jsonParameters(), false);
}
