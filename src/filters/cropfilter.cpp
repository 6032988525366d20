#include "filters/cropfilter.h"

CropFilter::CropFilter(QObject* parent)
    : ImageFilter(u"Crop", CROP, parent)
{
}

CropFilter::~CropFilter() = default;

QList<FilterParameter*> CropFilter::parameters() const
{
    return {};
}

PictureData CropFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject CropFilter::paramsToJson() const
{
    return {};
}

bool CropFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
