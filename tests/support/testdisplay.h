#pragma once

// Test executables whose tests draw on a real X display link display/needsdisplay.cpp, which
// calls requireDisplay() before main; the shared main then uses the display that DISPLAY names,
// or fails and says how to run them, rather than letting every test skip.
namespace testsupport {

void requireDisplay();
bool displayRequired();

} // namespace testsupport
