#pragma once

#include "filters/imagefilter.h"

class MainCtx;

// Stand-in for the holder of the frame-export settings: its id, stage, flags and formats and
// the context it was given, no parameters yet, and pictures pass through unchanged.
class ExportFrameFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ExportFrameFilter(MainCtx* mainCtx, QObject* parent = nullptr);
    ~ExportFrameFilter() override;

    MainCtx* mainCtx() const { return m_mainCtx; }

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;

private:
    MainCtx* m_mainCtx;
};
