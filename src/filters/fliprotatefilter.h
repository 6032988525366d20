#pragma once

#include "filters/imagefilter.h"

#include <memory>

class FilterParameterBool;
class FlipRotateFilterPrivate;

// Mirrors the picture left to right, top to bottom or both (a half turn), plane by plane on
// BGRA and planar YUV 4:2:0, and mirrors the overlay with it.
class FlipRotateFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit FlipRotateFilter(QObject* parent = nullptr);
    ~FlipRotateFilter() override;

    FilterParameterBool* flipHzParam() const;
    FilterParameterBool* flipVtParam() const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    QList<int> supportedPixelFormats() const override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<FlipRotateFilterPrivate> d;
};
