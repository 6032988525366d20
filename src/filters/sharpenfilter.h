#pragma once

#include "filters/imagefilter.h"

// Stand-in for the sharpen filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class SharpenFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit SharpenFilter(QObject* parent = nullptr);
    ~SharpenFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
