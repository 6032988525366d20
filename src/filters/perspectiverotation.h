#pragma once

#include "filters/imagefilter.h"

// Stand-in for the rotation-and-perspective filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class PerspectiveRotation : public ImageFilter
{
    Q_OBJECT

public:
    explicit PerspectiveRotation(QObject* parent = nullptr);
    ~PerspectiveRotation() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
