#include "filters/filterfactory.h"

#include <atomic>

namespace {
// Read by the display thread (display names) while start-up and shutdown write it.
std::atomic<FilterFactory*> g_filterFactoryInstance{nullptr};
}

FilterFactory::~FilterFactory()
{
    FilterFactory* self = this;
    g_filterFactoryInstance.compare_exchange_strong(self, nullptr);
}

FilterFactory* FilterFactory::instance()
{
    return g_filterFactoryInstance.load();
}

void FilterFactory::setInstance(FilterFactory* factory)
{
    g_filterFactoryInstance.store(factory);
}
