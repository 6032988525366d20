#pragma once

#include "filters/imagefilter.h"

#include <array>
#include <cstdint>
#include <memory>

class FilterParameterFloatRange;
class ToneFilterPrivate;

// Brightness, contrast and gamma of a BGRA picture, alpha included: every byte v becomes
// curve[sat(round(v × contrast + brightness))], where the curve is
// sat(round(255 × (i / 255)^gamma)).
//
// Threads: the gamma curve is computed on the filter's own thread (the GUI thread for the
// player's chain) whenever gamma changes, and handed to the processing thread (display thread
// or export task) under the private mutex; brightness and contrast are read under their own
// locks for every picture.
class ToneFilter : public ImageFilter
{
    Q_OBJECT

public:
    using Table = std::array<uint8_t, 256>;

    explicit ToneFilter(QObject* parent = nullptr);
    ~ToneFilter() override;

    FilterParameterFloatRange* brightnessParam();
    FilterParameterFloatRange* contrastParam();
    FilterParameterFloatRange* gammaParam();

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;

    // The gamma curve; a gamma that is not finite counts as 1.
    static Table gammaCurve(float gamma);
    // The scaling (the image library's saturating conversion) followed by the curve, as one
    // table. Brightness or contrast that are not finite count as 0 and 1.
    static Table composedTable(const Table& curve, float brightness, float contrast);

private:
    KeyedParameters jsonParameters() const override;
    // Makes the pending curve from the current gamma.
    void updateCurve();

    std::unique_ptr<ToneFilterPrivate> d;
};
