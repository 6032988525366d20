#pragma once

#include "filters/imagefilter.h"

#include <gsl/pointers>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class FilterParameterFloatRange;
class MainCtx;
class WheelPointFilterModelParam;
class WheelPointFilterPrivate;

// Puts the speed measurement into the chain. It changes no pixel: it records the frame number
// and presentation time of every picture shown, for the wheel-point toolbox to stamp its key
// points with, and it owns the key-point table through its "Model" parameter, which it hands
// to the context when it joins the stack.
//
// Threads: process runs on the video display thread and writes the recorded frame and time
// under the filter's mutex; the change signals are emitted from that thread after unlocking.
// Everything else runs on the GUI thread.
class WheelPointFilter : public ImageFilter
{
    Q_OBJECT
    Q_PROPERTY(int64_t frameNumber READ frameNumber NOTIFY frameNumberChanged)
    Q_PROPERTY(std::chrono::milliseconds time READ time NOTIFY timeChanged)

public:
    // The frame and time of one shown picture, read together.
    struct Position {
        int64_t frameNumber = -1;
        std::chrono::milliseconds time{0};
    };

    explicit WheelPointFilter(gsl::not_null<MainCtx*> mainCtx, QObject* parent = nullptr);
    ~WheelPointFilter() override;

    WheelPointFilterModelParam* modelParameter() const;
    FilterParameterFloatRange* markerSizeParameter() const;

    // -1 until a picture has been processed.
    int64_t frameNumber() const;
    // 0 until a picture has been processed.
    std::chrono::milliseconds time() const;
    // Both under one lock, so they belong to the same picture.
    Position position() const;

    // Milliseconds of a timestamp: pts × num × 1000 / den, truncated toward zero; 0 for a zero
    // time base; empty for a missing timestamp or one whose time does not fit.
    static std::optional<std::chrono::milliseconds> ptsToTime(int64_t pts, AVRational timeBase);

    bool onAddedToStack() override;
    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    // Sessions written before the marker size existed get the current marker size.
    bool upgradeParams(QJsonObject& params, int fileVersion) override;

signals:
    void frameNumberChanged(int64_t frameNumber);
    void timeChanged(std::chrono::milliseconds time);

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<WheelPointFilterPrivate> d;
};
