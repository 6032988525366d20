// Linked only into the executables of *_xvfb_test.cpp files (see cmake/HolvikTargets.cmake).
#include "testdisplay.h"

namespace {

const bool g_needsDisplayRegistered = (testsupport::requireDisplay(), true);

} // namespace
