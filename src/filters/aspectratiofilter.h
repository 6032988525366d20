#pragma once

#include "filters/imagefilter.h"

#include <memory>

class AspectRatioFilterPrivate;
class FilterParameterEnum;
class FilterParameterIntRange;
template <typename E>
class FilterParameterEnumT;

// Resamples the picture (and its overlay) to a width-to-height ratio, keeping its width or its
// height: a chosen ratio (Resample) or the frame's own display ratio (Playback), which turns
// non-square pixels square. The output always has square pixels.
//
// Threads: process runs on one processing thread at a time; it owns the work frame and the
// work overlay, which outputs share until it next writes into them (copy-on-write).
class AspectRatioFilter : public ImageFilter
{
    Q_OBJECT

public:
    enum Method { METHOD_RESAMPLE = 0, METHOD_PLAYBACK = 1 };
    Q_ENUM(Method)
    enum Ratio { RATIO_16_9 = 0, RATIO_4_3 = 1, RATIO_1_1 = 2, RATIO_3_2 = 3, RATIO_5_4 = 4, RATIO_CUSTOM = 5 };
    Q_ENUM(Ratio)
    enum PreserveMode { PRESERVE_WIDTH = 0, PRESERVE_HEIGHT = 1 };
    Q_ENUM(PreserveMode)

    explicit AspectRatioFilter(QObject* parent = nullptr);
    ~AspectRatioFilter() override;

    FilterParameterEnumT<Method>* methodParam() const;
    FilterParameterEnumT<Ratio>* ratioParam() const;
    FilterParameterIntRange* customRatioWParam() const;
    FilterParameterIntRange* customRatioHParam() const;
    FilterParameterEnumT<PreserveMode>* preserveParam() const;
    FilterParameterEnum* interpolationParam() const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<AspectRatioFilterPrivate> d;
};
