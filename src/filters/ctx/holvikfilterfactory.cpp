#include "filters/ctx/holvikfilterfactory.h"

HolvikFilterFactory::HolvikFilterFactory() = default;

HolvikFilterFactory::~HolvikFilterFactory()
{
    // The base destructor unregisters the instance.
}
