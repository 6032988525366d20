#pragma once

#include "filters/imagefilter.h"

#include <memory>

class FilterParameterEnum;
class ResizeFilterPrivate;
class ResizeFilterSizeParam;

// Scales the picture to a chosen size with one of four interpolations. The target starts out
// as the first picture's size; later pictures of another size are scaled to the kept target.
//
// Threads: process runs on the display thread or an export task and completes the size
// parameter from its picture; the editor writes the parameters on the GUI thread. The output
// pool belongs to the processing thread. Every result has a buffer of its own.
class ResizeFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ResizeFilter(QObject* parent = nullptr);
    ~ResizeFilter() override;

    FilterParameterEnum* algoParam() const;
    ResizeFilterSizeParam* sizeParam() const;

    // The interpolation used for an algo value: the four offered ones as they are, anything
    // else bilinear.
    static int interpolationFor(int algo);

    QList<FilterParameter*> parameters() const override;
    // A BGRA picture scaled into a new BGRA picture of the target size (sample aspect 1:1),
    // its overlay scaled alike.
    PictureData process(const PictureData& in) override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<ResizeFilterPrivate> d;
};
