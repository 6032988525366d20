#include "filters/levelfilter.h"

LevelFilter::LevelFilter(QObject* parent)
    : ImageFilter(u"Levels", LEVEL, parent)
{
}

LevelFilter::~LevelFilter() = default;

QList<FilterParameter*> LevelFilter::parameters() const
{
    return {};
}

PictureData LevelFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject LevelFilter::paramsToJson() const
{
    return {};
}

bool LevelFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
