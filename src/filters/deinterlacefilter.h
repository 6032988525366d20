#pragma once

#include "filters/imagefilter.h"

// Stand-in for the deinterlace filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class DeinterlaceFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit DeinterlaceFilter(QObject* parent = nullptr);
    ~DeinterlaceFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
