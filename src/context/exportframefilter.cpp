/*
 * A pass-through filter that only carries the frame-export settings: image format, range mode,
 * JPEG quality and first and last frame. It marks itself unique in the stack and skipped in
 * playback and export, sits in the post-filtering stage, and lists its parameters under JSON keys
 * so they are read back from a session by name in a fixed order.
 */
#include "context/exportframefilter.h"

#include <limits>

ExportFrameFilter::ExportFrameFilter(MainCtx* mainCtx, QObject* parent)
    : ImageFilter(u"export-frame", EXPORT_FRAME, parent)
    , m_mainCtx(mainCtx)
    , m_format(tr("format"), 3, {{0, tr("PNG")}, {1, tr("BMP")}, {2, tr("TIFF")}, {3, tr("JPG")}})
    , m_rangeMode(tr("rangeMode"), 0, {{0, tr("Single")}, {1, tr("Range")}, {2, tr("All")}})
    , m_quality(tr("quality"), 85, 0, 100)
    , m_firstFrame(tr("firstFrame"), 0, 0, std::numeric_limits<int>::max())
    , m_lastFrame(tr("lastFrame"), 0, 0, std::numeric_limits<int>::max())
{
}

ExportFrameFilter::~ExportFrameFilter() = default;

QList<FilterParameter*> ExportFrameFilter::parameters() const
{
    return {&m_format, &m_rangeMode, &m_quality, &m_firstFrame, &m_lastFrame};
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

// The parameters by their JSON keys, in the order they are read.
ImageFilter::KeyedParameters ExportFrameFilter::jsonParameters() const
{
    return {{"format", &m_format},
            {"rangeMode", &m_rangeMode},
            {"quality", &m_quality},
            {"firstFrame", &m_firstFrame},
            {"lastFrame", &m_lastFrame}};
}

bool ExportFrameFilter::paramsFromJson(const QJsonObject& params)
{
    return keyedParamsFromJson(params, jsonParameters(), false);
}
