#pragma once

#include <QString>

#include <chrono>
#include <optional>

// The two time texts of the player's read-outs and the parser of typed times. Times are signed
// counts of milliseconds from frame 0.

// Short form of the total time: "mm:ss", or "hh:mm:ss" once there are hours.
QString formatTime(std::chrono::milliseconds time);

// Long form of the time field: always "hh:mm:ss.zzz".
QString formatTimeMs(std::chrono::milliseconds time);

// The time in the first "h:m:ss.zzz" found anywhere in the text (characters around it are
// ignored; minutes and seconds are not limited to 59). Empty when there is no such time, or
// when one of its numbers does not fit a 32-bit integer: a number that cannot be read must
// not turn into a seek to some other time.
std::optional<std::chrono::milliseconds> parseTimeEntry(const QString& text);
