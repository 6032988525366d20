#include "filters/frameinfofilter.h"

FrameInfoFilter::FrameInfoFilter(const QString& fileName, QObject* parent)
    : ImageFilter(u"frame-info", FRAME_INFO, parent)
    , m_fileName(fileName)
    , m_showFrameNumber(tr("Frame Number"), true)
    , m_showFrameDuration(tr("Frame Duration"), true)
    , m_showPts(tr("PTS"), true)
    , m_showFrameType(tr("Frame Type"), true)
    , m_showFilename(tr("File Name"), true)
    , m_textColor(tr("Text Color"), Qt::white)
    , m_textSize(tr("Text Size"), 12, 8, 64)
    , m_textPosition(tr("Text Position"), 0,
                     {{0, tr("Top Left")}, {1, tr("Bottom Left")}, {2, tr("Bottom Right")}, {3, tr("Top Right")}})
{
}

FrameInfoFilter::~FrameInfoFilter() = default;

QList<FilterParameter*> FrameInfoFilter::parameters() const
{
    return {&m_showFrameNumber, &m_showFrameDuration, &m_showPts, &m_showFrameType,
            &m_showFilename, &m_textColor, &m_textSize, &m_textPosition};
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
