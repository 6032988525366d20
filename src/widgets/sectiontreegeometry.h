#pragma once

#include <QColor>
#include <QRect>

// Row heights, rectangles and colours of the section tree's rows, as plain functions so they
// can be checked as tables. A section is a top-level row, an item a child row.
namespace sectiontreegeometry {

// The height of a row from the standard delegate's height: sections gain 2 px; items are
// slimmed to max(h - 8, 18) + 4, and the first child of a section is 6 px taller still.
int rowHeight(bool section, int baseHeight, int row);

// A section's heading area: the row without its bottom 2 px.
QRect sectionRect(const QRect& option);
// Where a section's icon of size s goes (12 px in, vertically centred).
QRect sectionIconRect(const QRect& section, int iconSize);
// Where a section's text starts: 12 px in without an icon, 17 px after the icon otherwise.
// iconSize < 0 means no icon.
int sectionTextLeft(const QRect& section, int iconSize);

// The rectangle an item is painted in: the row moved in by 22 px on the left, 6 px at the top
// for the first child, 4 px at the bottom; then as wide as the text plus 20 and 3 px shorter
// at the top and the bottom.
QRect itemRect(const QRect& option, int row, int textWidth);
// The pill around an item's text: text advance by font height centred on the item rectangle,
// grown by 10 px left and right and 4 px top and bottom.
QRect pillRect(const QRect& item, int textAdvance, int fontHeight);
// The background of hover mode 1: the item rectangle 8 px in on the left, 6 px up at the bottom.
QRect hoverBackgroundRect(const QRect& item);

// The fill of an item's pill in hover mode 3: dark while pressed, grey while selected or
// hovered, none (an invalid colour) otherwise.
QColor pillFillColor(bool pressed, bool selected, bool hovered);
// The outline of an item in hover mode 2: accent when selected, dim accent when hovered.
QColor outlineColor(bool selected, bool hovered);

inline constexpr QRgb kTextColor = 0xFFD9D9D9;
inline constexpr QRgb kAccent = 0xFFCEF53A;
inline constexpr QRgb kHoverOutline = 0xFF63771C;
inline constexpr QRgb kDark = 0xFF383838;
inline constexpr QRgb kGrey = 0xFF828282;
inline constexpr int kPillRadius = 4;

} // namespace sectiontreegeometry
