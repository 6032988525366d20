#pragma once

#include "filters/imagefilter.h"

#include <QString>

#include <memory>

// Creates a filter from its id and names each id. One process-wide instance is registered at
// start-up; the registry does not own it.
class FilterFactory
{
public:
    virtual ~FilterFactory();

    // The display name of an id.
    virtual QString name(ImageFilter::ImageFilterId id) const = 0;
    // A new filter without parent, or null for an id the factory cannot make.
    virtual std::unique_ptr<ImageFilter> create(ImageFilter::ImageFilterId id) const = 0;

    static FilterFactory* instance();
    static void setInstance(FilterFactory* factory);
};
