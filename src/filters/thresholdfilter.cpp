#include "filters/thresholdfilter.h"

ThresholdFilter::ThresholdFilter(QObject* parent)
    : ImageFilter(u"threshold", THRESHOLD, parent)
{
}

ThresholdFilter::~ThresholdFilter() = default;

QList<FilterParameter*> ThresholdFilter::parameters() const
{
    return {};
}

PictureData ThresholdFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject ThresholdFilter::paramsToJson() const
{
    return {};
}

bool ThresholdFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
