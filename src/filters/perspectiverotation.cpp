#include "filters/perspectiverotation.h"

PerspectiveRotation::PerspectiveRotation(QObject* parent)
    : ImageFilter(u"Rotation and Perspective", PERSPECTIVE, parent)
{
}

PerspectiveRotation::~PerspectiveRotation() = default;

QList<FilterParameter*> PerspectiveRotation::parameters() const
{
    return {};
}

PictureData PerspectiveRotation::process(const PictureData& in)
{
    return in;
}

QJsonObject PerspectiveRotation::paramsToJson() const
{
    return {};
}

bool PerspectiveRotation::paramsFromJson(const QJsonObject&)
{
    return true;
}
