#pragma once

#include "filters/imagefilter.h"

#include <memory>

class ExposureFilterPrivate;
class FilterParameterFloatRange;

// Brightens or darkens a BGRA picture by a change of exposure in stops with a black-level
// offset, through a 256-entry table on blue, green and red; alpha and the overlay pass
// unchanged.
//
// Threads: the table is rebuilt on the thread that changes the parameters and adopted by
// process on the processing thread; the lock of the private part covers only the hand-over.
class ExposureFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit ExposureFilter(QObject* parent = nullptr);
    ~ExposureFilter() override;

    FilterParameterFloatRange* exposureParam() const;
    FilterParameterFloatRange* blackParam() const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;

private:
    KeyedParameters jsonParameters() const override;
    friend class ExposureFilterPrivate;
    std::unique_ptr<ExposureFilterPrivate> d;
};
