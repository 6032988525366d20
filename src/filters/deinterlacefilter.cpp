#include "filters/deinterlacefilter.h"

DeinterlaceFilter::DeinterlaceFilter(QObject* parent)
    : ImageFilter(u"Deinterlace", DEINTERLACE, parent)
    , m_parity(tr("Parity"), 0, {{0, tr("Auto")}, {1, tr("Top First")}, {2, tr("Bottom First")}})
{
}

DeinterlaceFilter::~DeinterlaceFilter() = default;

QList<FilterParameter*> DeinterlaceFilter::parameters() const
{
    return {&m_parity};
}

PictureData DeinterlaceFilter::process(const PictureData& in)
{
    return in;
}

ImageFilter::FilterFlags DeinterlaceFilter::flags() const
{
    return {UniqueInStack};
}

ImageFilter::FilterStage DeinterlaceFilter::stage() const
{
    return PRE_FILTERING;
}

QList<int> DeinterlaceFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
            AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P};
}

QJsonObject DeinterlaceFilter::paramsToJson() const
{
    return {};
}

bool DeinterlaceFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
