#pragma once

#include "filters/imagefilter.h"

// Stand-in for the exposure filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class ExposureFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ExposureFilter(QObject* parent = nullptr);
    ~ExposureFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
