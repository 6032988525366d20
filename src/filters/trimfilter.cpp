/*
 * Holds a Player pointer and sits in the pre-filtering stage, unique in a stack and skipped in
 * playback and export. Pictures pass through untouched, its JSON is empty, and reading accepts any
 * object.
 */
#include "filters/trimfilter.h"

TrimFilter::TrimFilter(Player* player, QObject* parent)
    : ImageFilter(u"trim", TRIM, parent)
    , m_player(player)
{
}

TrimFilter::~TrimFilter() = default;

QList<FilterParameter*> TrimFilter::parameters() const
{
    return {};
}

PictureData TrimFilter::process(const PictureData& in)
{
    return in;
}

ImageFilter::FilterFlags TrimFilter::flags() const
{
    return UniqueInStack | SkipInPlayback | SkipInExport;
}

ImageFilter::FilterStage TrimFilter::stage() const
{
    return PRE_FILTERING;
}

QList<int> TrimFilter::supportedPixelFormats() const
{
    return {-1};
}

QJsonObject TrimFilter::paramsToJson() const
{
    return {};
}

bool TrimFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
