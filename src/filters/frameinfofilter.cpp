#include "filters/frameinfofilter.h"

FrameInfoFilter::FrameInfoFilter(const QString& fileName, QObject* parent)
    : ImageFilter(u"frame-info", FRAME_INFO, parent)
    , m_fileName(fileName)
{
}

FrameInfoFilter::~FrameInfoFilter() = default;

QList<FilterParameter*> FrameInfoFilter::parameters() const
{
    return {};
}

PictureData FrameInfoFilter::process(const PictureData& in)
{
    return in;
}

ImageFilter::FilterStage FrameInfoFilter::stage() const
{
    return POST_FILTERING;
}

QList<int> FrameInfoFilter::supportedPixelFormats() const
{
    return {-1};
}

QJsonObject FrameInfoFilter::paramsToJson() const
{
    return {};
}

bool FrameInfoFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
