#pragma once

#include "filters/imagefilter.h"

// Stand-in for the aspect-ratio filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class AspectRatioFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit AspectRatioFilter(QObject* parent = nullptr);
    ~AspectRatioFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
