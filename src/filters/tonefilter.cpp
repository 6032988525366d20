#include "filters/tonefilter.h"

ToneFilter::ToneFilter(QObject* parent)
    : ImageFilter(u"Tone", TONE, parent)
{
}

ToneFilter::~ToneFilter() = default;

QList<FilterParameter*> ToneFilter::parameters() const
{
    return {};
}

PictureData ToneFilter::process(const PictureData& in)
{
    return in;
}

QJsonObject ToneFilter::paramsToJson() const
{
    return {};
}

bool ToneFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
