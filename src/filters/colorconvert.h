#pragma once

#include "filters/imagefilter.h"

#include <memory>

class ColorConvertPrivate;

// The automatic colour conversion that the filter stack inserts where neighbouring filters
// disagree on the pixel format. Not a user filter, no parameters, never saved.
//
// Threads: the format setters and setStage run on the GUI thread while the display thread or
// an export task may be processing; the private mutex covers the formats, the stage and the
// renewal flag. The scaler and the output picture belong to the processing thread.
class ColorConvert : public ImageFilter
{
    Q_OBJECT

public:
    explicit ColorConvert(QObject* parent = nullptr);
    ~ColorConvert() override;

    void setOutputPixelFormat(int format);
    void setStage(FilterStage stage);

    QList<FilterParameter*> parameters() const override;
    // Converts from the input to the output format at the picture's size. A picture that is
    // not in the input format is refused with std::runtime_error.
    PictureData process(const PictureData& in) override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    // Sets the input format only; accepts any value.
    bool setPixelFormat(int format) override;
    bool isUserFilter() const override;

    // "yuv420p → bgra": the node's name for a pair of formats.
    static QString conversionName(int input, int output);

private:
    std::unique_ptr<ColorConvertPrivate> d;
};
