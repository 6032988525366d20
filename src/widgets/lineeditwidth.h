#pragma once

#include <gsl/pointers>

class QLineEdit;

// Sizes a line edit to its text: as wide as max(minChars, text length) '8' digits plus the
// style's frame and margins, never narrower than minWidth pixels. Follows every text change
// for as long as the edit lives.
void fitLineEditWidth(gsl::not_null<QLineEdit*> edit, int minChars, int minWidth);
