#pragma once

#include "filters/filterparameterintrange.h"
#include "filters/imagefilter.h"
#include "filters/outputframepool.h"

// Turns every byte of a BGRA picture, alpha included, into 0 or 255 against one threshold:
// 255 above it, 0 at or below it.
//
// Threads: process runs on the display thread or an export task, one at a time; the
// threshold is read under its own lock while the editor writes it on the GUI thread. The
// frame pool belongs to the processing thread.
class ThresholdFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ThresholdFilter(QObject* parent = nullptr);
    ~ThresholdFilter() override;

    FilterParameterIntRange* thresholdParam() { return &m_threshold; }

    QList<FilterParameter*> parameters() const override;
    // Any integer threshold works: below 0 every byte becomes 255, from 255 on every byte 0.
    PictureData process(const PictureData& in) override;
    // False without a warning of its own when "threshold" is not a usable parameter object.
    bool paramsFromJson(const QJsonObject& params) override;

private:
    KeyedParameters jsonParameters() const override;
    FilterParameterIntRange m_threshold;
    OutputFramePool m_output;
};
