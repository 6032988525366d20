#pragma once

#include "filters/imagefilter.h"

// Stand-in for the tone filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class ToneFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ToneFilter(QObject* parent = nullptr);
    ~ToneFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
