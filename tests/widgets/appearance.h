#pragma once

#include <QString>

// Gives the test application the program's look: the "icons" search prefix, the Roboto font,
// the style "Windows" and the style sheet ":/css/style.qss". restore() undoes it.
namespace appearance {

// Returns the style sheet text that was applied (empty when it could not be read).
QString apply();
void restore();

} // namespace appearance
