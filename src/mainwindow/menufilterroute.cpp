/*
 * Routes a menu filter choice to the chain; a null stack gives false.
 */
#include "mainwindow/menufilterroute.h"

#include "filters/filterstack.h"

bool addFilterFromMenu(FilterStack* stack, ImageFilter::ImageFilterId id)
{
    return stack && stack->addFilter(id);
}
