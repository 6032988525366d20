#pragma once

#include <gsl/pointers>

#include <QStringList>

class QLineEdit;

// Sizes a line edit to its text: as wide as max(minChars, text length) '8' digits plus the
// style's frame and margins, never narrower than minWidth pixels. Follows every text change
// for as long as the edit lives.
void fitLineEditWidth(gsl::not_null<QLineEdit*> edit, int minChars, int minWidth);

// Keeps a line edit wide enough to show each of `texts` whole (the widest a value can be
// written), and never narrower than minWidth pixels. Measured again whenever the edit's font
// or style changes, as when the style sheet reaches it in its final place.
void fitLineEditToTexts(gsl::not_null<QLineEdit*> edit, const QStringList& texts, int minWidth);
