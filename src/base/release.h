#pragma once

#include <QString>

// The release number packs a version's first three parts into one integer; it is stored in
// the settings at exit and written into every session file.
namespace release {

inline constexpr const char* kVersion = "1.0.25.0";
// The source revision the release was built from, shown after the version as "%1-%2".
inline constexpr const char* kRevision = "d635135";

constexpr int number(int major, int minor, int patch)
{
    return major * 16777216 + minor * 65536 + patch;
}

// Parses "a.b.c[.d]"; parts that are missing or not numbers count as 0.
int numberFromVersion(const QString& version);

inline constexpr int kCurrent = number(1, 0, 25);
static_assert(kCurrent == 16777241);

} // namespace release
