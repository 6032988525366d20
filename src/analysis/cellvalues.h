#pragma once

#include <QVariant>

#include <optional>

// How the per-frame table's values are recognised wherever they are turned into text (the
// table on screen, the CSV file): both must agree on what is a number and what a duration.
namespace cellvalues {

// The integer of a value that Qt would not print as one: a char, signed or unsigned char (Qt
// prints the character, a byte of 8 a backspace) or an enumeration (Qt prints its key name, or
// nothing for a type without names), read at the width and signedness of its type. nullopt for
// any other value.
std::optional<qint64> smallIntegerValue(const QVariant& value);

// Whether the value is a millisecond duration. Compared by type, never by name (the name
// differs between platforms) and never through a conversion: a converter from integers to
// durations would turn every integer cell into one.
bool isDuration(const QVariant& value);

// The milliseconds of a duration value (see isDuration).
qint64 durationMilliseconds(const QVariant& value);

} // namespace cellvalues
