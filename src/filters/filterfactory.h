#pragma once

// The process-wide filter factory: one instance, registered at start-up.
class FilterFactory
{
public:
    virtual ~FilterFactory();

    static FilterFactory* instance();
    static void setInstance(FilterFactory* factory);
};
