#pragma once

#include "filters/imagefilter.h"

#include <memory>

class CropFilterPrivate;
class CropRectFilterParameter;

// Cuts a rectangle out of the picture and out of its overlay. While the rectangle is being
// drawn (the parameter's edit flag), the whole picture passes so the drawing tool can show it.
class CropFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit CropFilter(QObject* parent = nullptr);
    ~CropFilter() override;

    CropRectFilterParameter* cropRectParam() const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<CropFilterPrivate> d;
};
