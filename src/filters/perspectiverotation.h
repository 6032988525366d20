#pragma once

#include "filters/imagefilter.h"

#include <QFlags>
#include <QPolygonF>

#include <memory>

class FilterParameterFloatRange;
class PerspectiveRotationPrivate;
class PerspectiveRotationQuadParameter;

// Straightens a picture: turns it about its centre and corrects two keystones in one
// perspective warp that keeps the picture's size. It also keeps the visual guide, a
// quadrilateral drawn on the corrected picture and held in input-picture pixels so that it
// stays on the same content while the angle and shifts change; the fit finds the angle and
// shifts that make the guide's edges horizontal and vertical.
//
// Threads: process runs on the display thread or an export task; parameter changes, the
// guide and the fit run on the GUI thread, which owns the filter. The private part's mutex
// guards the transform, the picture size and the guide; the output pool belongs to the
// processing thread. Every result has a buffer of its own.
class PerspectiveRotation : public ImageFilter
{
    Q_OBJECT

public:
    enum FitType {
        FIT_ANGLE = 1,
        FIT_SHIFT_V = 2,
        FIT_SHIFT_H = 4,
    };
    Q_DECLARE_FLAGS(FitTypes, FitType)
    Q_FLAG(FitTypes)

    explicit PerspectiveRotation(QObject* parent = nullptr);
    ~PerspectiveRotation() override;

    FilterParameterFloatRange* angleParam() const;
    FilterParameterFloatRange* shiftVParam() const;
    FilterParameterFloatRange* shiftHParam() const;
    PerspectiveRotationQuadParameter* perspectiveEditParam() const;

    // The guide in input-picture pixels (empty until the editor draws one).
    QPolygonF guide() const;

    QList<FilterParameter*> parameters() const override;
    // A BGRA picture warped into a new BGRA picture of the same size; pixels that no input
    // pixel reaches are transparent black. A transform that cannot be used (non-finite or
    // singular) leaves the picture unwarped, with one warning until it is usable again.
    PictureData process(const PictureData& in) override;

public slots:
    // Fits the parameters in `fit` to the guide, each starting from 0; the others stay as
    // they are. Does nothing without a flag, without a guide of exactly four points or when
    // two neighbouring points coincide.
    void solvePerspective(PerspectiveRotation::FitTypes fit);

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<PerspectiveRotationPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PerspectiveRotation::FitTypes)
