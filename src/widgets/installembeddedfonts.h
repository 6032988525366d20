#pragma once

#include "base/expected.h"

#include <QString>
#include <QStringList>

class QFont;

// The family monospaced text is set in. It is not embedded (no packaged copy exists), so it is
// looked up among the system fonts and otherwise replaced by a monospaced system family.
inline constexpr auto kMonospaceFamily = "Roboto Mono";

// Registers the embedded "Roboto" weights (regular and medium) and, when "Roboto Mono" is not
// installed, substitutes a monospaced system family for it (monospaceFallbackFamily()). Fails
// with the names of the embedded fonts that could not be registered; the others are
// registered all the same. Needs a QGuiApplication.
Expected<void> installEmbeddedFonts();

// Whether the face the font resolves to sets text in columns: the narrow and the wide letter,
// a digit and a stop all advance alike. Font-set flags are not asked: fontconfig does not mark
// every monospaced family as such (Noto Sans Mono has a few double-width glyphs).
bool isMonospaced(const QFont& font);

// The first of `preferred` whose face is monospaced, else the first monospaced family of the
// font database (those it flags as fixed pitch first); the resolved family name, or empty
// when no installed family is monospaced.
QString firstMonospacedFamily(const QStringList& preferred);

// The family "Roboto Mono" falls back to: the system's fixed font, else the "monospace" alias,
// else any installed family, whichever first is monospaced (firstMonospacedFamily()). Empty
// when no installed family is.
QString monospaceFallbackFamily();
