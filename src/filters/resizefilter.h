#pragma once

#include "filters/imagefilter.h"

// Stand-in for the resize filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class ResizeFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ResizeFilter(QObject* parent = nullptr);
    ~ResizeFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
