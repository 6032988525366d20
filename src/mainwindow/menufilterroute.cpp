#include "mainwindow/menufilterroute.h"

#include "filters/filterstack.h"

#include <QDebug>

bool addFilterFromMenu(FilterStack* stack, ImageFilter::ImageFilterId id)
{
    if (!stack)
        return false;
    // The chain model cannot add filters yet. Once it can, this becomes
    // `return stack->addFilter(id);`.
    qWarning() << "filter stack cannot add filters yet, filter id" << int(id) << "not added";
    return false;
}
