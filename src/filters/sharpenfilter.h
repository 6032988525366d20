#pragma once

#include "filters/imagefilter.h"

#include <memory>

class FilterParameterEnum;
class FilterParameterFloatRange;
class SharpenFilterPrivate;

// Sharpens the luma of a yuv420p picture by an unsharp mask or by contrast-adaptive
// sharpening (libavfilter's "cas").
//
// Threads: process runs on the display thread or an export task, one at a time, and reads
// each parameter under its own lock once per use while editors and session loading write them
// on the GUI thread. Both method states (frame pools, blur matrix, filter graph) belong to the
// processing thread.
class SharpenFilter : public ImageFilter
{
    Q_OBJECT

public:
    enum FilterType { Mask = 0, CAS = 1 };
    Q_ENUM(FilterType)

    explicit SharpenFilter(QObject* parent = nullptr);
    ~SharpenFilter() override;

    FilterParameterEnum* filterTypeParam();
    FilterParameterFloatRange* maskSizeParam();
    FilterParameterFloatRange* maskStrengthParam();
    FilterParameterFloatRange* casStrengthParam();

    QList<FilterParameter*> parameters() const override;
    // A picture that is not 4:2:0 planar throws std::runtime_error. When the sharpening graph
    // cannot be built or gives nothing, the picture passes unchanged (with a warning) and the
    // next picture tries again.
    PictureData process(const PictureData& in) override;
    QList<int> supportedPixelFormats() const override;

    // What the methods use of their parameters: the blur sigma kept to 1..15 (not a number:
    // the default 5), the mask strength kept to -256..256 (beyond it every pixel that differs
    // from its blur saturates alike; not a number: the default 0.5), the graph strength kept
    // to 0..1 (not a number: 0).
    static float effectiveMaskSize(float size);
    static float effectiveMaskStrength(float strength);
    static float effectiveCasStrength(float strength);

private:
    KeyedParameters jsonParameters() const override;
    PictureData processMask(const PictureData& in);
    PictureData processCas(const PictureData& in);

    std::unique_ptr<SharpenFilterPrivate> d;
};
