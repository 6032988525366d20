#include "filters/exposurefilter.h"

ExposureFilter::ExposureFilter(QObject* parent)
    : ImageFilter(u"Exposure", EXPOSURE, parent)
{
}

ExposureFilter::~ExposureFilter() = default;

QList<FilterParameter*> ExposureFilter::parameters() const
{
    return {};
}

PictureData ExposureFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject ExposureFilter::paramsToJson() const
{
    return {};
}

bool ExposureFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
