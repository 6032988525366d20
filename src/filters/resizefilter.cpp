#include "filters/resizefilter.h"

ResizeFilter::ResizeFilter(QObject* parent)
    : ImageFilter(u"Resize", RESIZE, parent)
{
}

ResizeFilter::~ResizeFilter() = default;

QList<FilterParameter*> ResizeFilter::parameters() const
{
    return {};
}

PictureData ResizeFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject ResizeFilter::paramsToJson() const
{
    return {};
}

bool ResizeFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
