#include "filters/filterfactory.h"

namespace {
FilterFactory* g_instance = nullptr;
}

FilterFactory::~FilterFactory()
{
    if (g_instance == this)
        g_instance = nullptr;
}

FilterFactory* FilterFactory::instance()
{
    return g_instance;
}

void FilterFactory::setInstance(FilterFactory* factory)
{
    g_instance = factory;
}
