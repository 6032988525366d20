#include "filters/sharpenfilter.h"

SharpenFilter::SharpenFilter(QObject* parent)
    : ImageFilter(u"Sharpen", SHARPEN, parent)
{
}

SharpenFilter::~SharpenFilter() = default;

QList<FilterParameter*> SharpenFilter::parameters() const
{
    return {};
}

PictureData SharpenFilter::process(const PictureData& in)
{
    return in;
}

QList<int> SharpenFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_YUV420P};
}

QJsonObject SharpenFilter::paramsToJson() const
{
    return {};
}

bool SharpenFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
