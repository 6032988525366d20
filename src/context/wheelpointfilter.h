#pragma once

#include "filters/imagefilter.h"

#include <gsl/pointers>

#include <memory>

class MainCtx;
class WheelPointSpeedModel;

// Stand-in for the wheel-point filter: its id, stage, flags and formats and its speed model,
// which it hands to the context when it joins a stack; no parameters yet, and pictures pass
// through unchanged.
class WheelPointFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit WheelPointFilter(gsl::not_null<MainCtx*> mainCtx, QObject* parent = nullptr);
    ~WheelPointFilter() override;

    std::shared_ptr<WheelPointSpeedModel> model() const { return m_model; }

    bool onAddedToStack() override;
    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;

private:
    MainCtx* m_mainCtx;
    std::shared_ptr<WheelPointSpeedModel> m_model;
};
