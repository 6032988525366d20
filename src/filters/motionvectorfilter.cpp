#include "filters/motionvectorfilter.h"

MotionVectorFilter::MotionVectorFilter(QObject* parent)
    : ImageFilter(u"motion vector", MOTION_VECTOR, parent)
{
}

MotionVectorFilter::~MotionVectorFilter() = default;

QList<FilterParameter*> MotionVectorFilter::parameters() const
{
    return {};
}

PictureData MotionVectorFilter::process(const PictureData& in)
{
    return in;
}

ImageFilter::FilterFlags MotionVectorFilter::flags() const
{
    return {UniqueInStack | NoResetButton};
}

ImageFilter::FilterStage MotionVectorFilter::stage() const
{
    return PRE_FILTERING;
}

QList<int> MotionVectorFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P,
            AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_NV12,     AV_PIX_FMT_NV21};
}

QJsonObject MotionVectorFilter::paramsToJson() const
{
    return {};
}

bool MotionVectorFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
