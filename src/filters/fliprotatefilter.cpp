#include "filters/fliprotatefilter.h"

FlipRotateFilter::FlipRotateFilter(QObject* parent)
    : ImageFilter(u"Flip image", FLIP, parent)
{
}

FlipRotateFilter::~FlipRotateFilter() = default;

QList<FilterParameter*> FlipRotateFilter::parameters() const
{
    return {};
}

PictureData FlipRotateFilter::process(const PictureData& in)
{
    return in;
}

QList<int> FlipRotateFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P};
}

QJsonObject FlipRotateFilter::paramsToJson() const
{
    return {};
}

bool FlipRotateFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
