#include "context/exportframefilter.h"

ExportFrameFilter::ExportFrameFilter(MainCtx* mainCtx, QObject* parent)
    : ImageFilter(u"export-frame", EXPORT_FRAME, parent)
    , m_mainCtx(mainCtx)
{
}

ExportFrameFilter::~ExportFrameFilter() = default;

QList<FilterParameter*> ExportFrameFilter::parameters() const
{
    return {};
}

PictureData ExportFrameFilter::process(const PictureData& in)
{
    return in;
}

ImageFilter::FilterFlags ExportFrameFilter::flags() const
{
    return UniqueInStack | SkipInPlayback | SkipInExport;
}

ImageFilter::FilterStage ExportFrameFilter::stage() const
{
    return POST_FILTERING;
}

QList<int> ExportFrameFilter::supportedPixelFormats() const
{
    return {-1};
}

QJsonObject ExportFrameFilter::paramsToJson() const
{
    return {};
}

bool ExportFrameFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
