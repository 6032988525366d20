#pragma once

#include "filters/imagefilter.h"

#include <QSize>

#include <memory>

class RotateFilterAngleParameter;
class RotateFilterPrivate;

// Turns the picture by any angle about its centre onto a canvas that holds the whole turned
// picture; the corners it does not cover are transparent black. The centre is that of the
// pixel grid, so quarter and half turns move each pixel onto one pixel and lose none.
//
// Threads: process runs on the display thread or an export task; the editor writes the angle
// on the GUI thread, read under the parameter's lock. The output pool belongs to the
// processing thread. Every result has a buffer of its own.
class RotateFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit RotateFilter(QObject* parent = nullptr);
    ~RotateFilter() override;

    RotateFilterAngleParameter* angleParam() const;

    // The bounding box of a w × h picture turned by `angle` degrees, each side truncated.
    static QSize outputSize(QSize input, double angle);
    // Below this magnitude (the double epsilon) the angle leaves the picture as it is.
    static bool isNoTurn(double angle);

    QList<FilterParameter*> parameters() const override;
    // A BGRA picture turned onto a new BGRA picture of outputSize. Without a turn (or with an
    // angle that is not finite) the result is a copy of the input.
    PictureData process(const PictureData& in) override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<RotateFilterPrivate> d;
};
