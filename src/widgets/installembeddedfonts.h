#pragma once

#include "base/expected.h"

#include <QString>

// The family monospaced text is set in. It is not embedded (no packaged copy exists), so it is
// looked up among the system fonts and otherwise replaced by the system's fixed-pitch font.
inline constexpr auto kMonospaceFamily = "Roboto Mono";

// Registers the embedded "Roboto" weights (regular and medium) and, when "Roboto Mono" is not
// installed, substitutes the system's fixed-pitch family for it. Fails with the names of the
// embedded fonts that could not be registered; the others are registered all the same.
// Needs a QGuiApplication.
Expected<void> installEmbeddedFonts();

// The family "Roboto Mono" falls back to: that of the system's fixed-pitch font.
QString monospaceFallbackFamily();
