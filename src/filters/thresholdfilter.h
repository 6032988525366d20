#pragma once

#include "filters/imagefilter.h"

// Stand-in for the threshold filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class ThresholdFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ThresholdFilter(QObject* parent = nullptr);
    ~ThresholdFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
