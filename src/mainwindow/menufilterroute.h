#pragma once

#include "filters/imagefilter.h"

class FilterStack;

// Where a filter chosen in the menu tree goes: it is added to the chain as the edited filter.
// The one place that calls the chain model for the menu, so the main window's wiring does not
// change when the chain model gains its add operation. False when nothing was added.
bool addFilterFromMenu(FilterStack* stack, ImageFilter::ImageFilterId id);
