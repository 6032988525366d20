#pragma once

#include "filters/filterparameterenum.h"
#include "filters/filterparameterintrange.h"
#include "filters/imagefilter.h"

class MainCtx;

// Holds the frame-export toolbox's settings in the chain, so they travel with it into session
// files. Pictures pass unchanged; the player and the exporters skip it.
class ExportFrameFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ExportFrameFilter(MainCtx* mainCtx, QObject* parent = nullptr);
    ~ExportFrameFilter() override;

    MainCtx* mainCtx() const { return m_mainCtx; }
    FilterParameterEnum* formatParam() const { return &m_format; }
    FilterParameterEnum* rangeModeParam() const { return &m_rangeMode; }
    FilterParameterIntRange* qualityParam() const { return &m_quality; }
    FilterParameterIntRange* firstFrameParam() const { return &m_firstFrame; }
    FilterParameterIntRange* lastFrameParam() const { return &m_lastFrame; }

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    bool paramsFromJson(const QJsonObject& params) override;

private:
    KeyedParameters jsonParameters() const override;
    MainCtx* m_mainCtx;
    // Image format of the frame exporter: 0 PNG, 1 BMP, 2 TIFF, 3 JPG.
    mutable FilterParameterEnum m_format;
    // 0 single frame, 1 frame range, 2 all frames.
    mutable FilterParameterEnum m_rangeMode;
    // The image writer's quality, used for JPG.
    mutable FilterParameterIntRange m_quality;
    mutable FilterParameterIntRange m_firstFrame;
    mutable FilterParameterIntRange m_lastFrame;
};
