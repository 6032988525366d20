#include "filters/rotatefilter.h"

RotateFilter::RotateFilter(QObject* parent)
    : ImageFilter(u"Rotate", ROTATE, parent)
{
}

RotateFilter::~RotateFilter() = default;

QList<FilterParameter*> RotateFilter::parameters() const
{
    return {};
}

PictureData RotateFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject RotateFilter::paramsToJson() const
{
    return {};
}

bool RotateFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
