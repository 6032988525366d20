#pragma once

#include "filters/imagefilter.h"

// Stand-in for the rotate filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class RotateFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit RotateFilter(QObject* parent = nullptr);
    ~RotateFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
