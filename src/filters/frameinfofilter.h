#pragma once

#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterintrange.h"
#include "filters/imagefilter.h"

// Stand-in for the frame-info overlay filter: its id, stage and formats and the media file
// name it was given and its parameters for the editor; pictures pass through unchanged.
class FrameInfoFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit FrameInfoFilter(const QString& fileName, QObject* parent = nullptr);
    ~FrameInfoFilter() override;

    // Fixed for the life of the filter.
    QString fileName() const { return m_fileName; }

    FilterParameterBool* showFrameNumberParam() const { return &m_showFrameNumber; }
    FilterParameterBool* showFrameDurationParam() const { return &m_showFrameDuration; }
    FilterParameterBool* showPtsParam() const { return &m_showPts; }
    FilterParameterBool* showFrameTypeParam() const { return &m_showFrameType; }
    FilterParameterBool* showFilenameParam() const { return &m_showFilename; }
    FilterParameterColor* textColorParam() const { return &m_textColor; }
    FilterParameterIntRange* textSizeParam() const { return &m_textSize; }
    // 0 top left, 1 bottom left, 2 bottom right, 3 top right.
    FilterParameterEnum* textPositionParam() const { return &m_textPosition; }

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;

private:
    const QString m_fileName;
    mutable FilterParameterBool m_showFrameNumber;
    mutable FilterParameterBool m_showFrameDuration;
    mutable FilterParameterBool m_showPts;
    mutable FilterParameterBool m_showFrameType;
    mutable FilterParameterBool m_showFilename;
    mutable FilterParameterColor m_textColor;
    mutable FilterParameterIntRange m_textSize;
    mutable FilterParameterEnum m_textPosition;
};
