#pragma once

#include <Qt>

// The item roles of the filter stack's rows that the history reads and writes. The chain
// model does not name them yet; once it does, these should become its names.
namespace filterstackroles {
inline constexpr int EditRole = Qt::CheckStateRole; // 2 for the filter being edited; writing makes it so
inline constexpr int FilterIdRole = 257;            // ImageFilter::ImageFilterId as an int
inline constexpr int UserFilterRole = 258;          // the user may remove it (not an inserted conversion)
inline constexpr int AppliedRole = 259;             // the filter has been applied
} // namespace filterstackroles
