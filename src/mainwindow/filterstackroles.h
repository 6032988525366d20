#pragma once

#include "filters/filterstack.h"

// The item roles of the filter stack's rows that the history reads and writes.
namespace filterstackroles {
inline constexpr int EditRole = Qt::CheckStateRole; // 2 for the filter being edited; writing makes it so
inline constexpr int FilterIdRole = FilterStack::FilterIdRole;
inline constexpr int UserFilterRole = FilterStack::IsUserFilterRole; // the user may remove it (not an inserted conversion)
inline constexpr int AppliedRole = FilterStack::IsAppliedRole;
} // namespace filterstackroles
