#include "filters/aspectratiofilter.h"

AspectRatioFilter::AspectRatioFilter(QObject* parent)
    : ImageFilter(u"Aspect Ratio", ASPECT_RATIO, parent)
{
}

AspectRatioFilter::~AspectRatioFilter() = default;

QList<FilterParameter*> AspectRatioFilter::parameters() const
{
    return {};
}

PictureData AspectRatioFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject AspectRatioFilter::paramsToJson() const
{
    return {};
}

bool AspectRatioFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
