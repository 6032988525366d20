#pragma once

#include "filters/imagefilter.h"

// Stand-in for the frame-info overlay filter: its id, stage and formats and the media file
// name it was given, no parameters yet, and pictures pass through unchanged.
class FrameInfoFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit FrameInfoFilter(const QString& fileName, QObject* parent = nullptr);
    ~FrameInfoFilter() override;

    // Fixed for the life of the filter.
    QString fileName() const { return m_fileName; }

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;

private:
    const QString m_fileName;
};
