#pragma once

#include "filters/imagefilter.h"

// Stand-in for the motion-vector overlay filter: its id, stage, flags and formats, no parameters yet, and
// pictures pass through unchanged.
class MotionVectorFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit MotionVectorFilter(QObject* parent = nullptr);
    ~MotionVectorFilter() override;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;
};
