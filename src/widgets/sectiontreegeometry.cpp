/*
 * Pure pixel geometry and colours for painting a tree of section rows and item rows drawn as
 * pills. Each function works only on the rects and sizes the caller passes in.
 */
#include "widgets/sectiontreegeometry.h"

#include <algorithm>

namespace sectiontreegeometry {

int rowHeight(bool section, int baseHeight, int row)
{
    if (section)
        return baseHeight + 2;
    // Example: base 30 gives 26, base 20 is held at 18 and gives 22, and the first item row gets 6
    // more.
    int height = std::max(baseHeight - 8, 18) + 4;
    if (row == 0)
        height += 6;
    return height;
}

QRect sectionRect(const QRect& option)
{
    return option.adjusted(0, 0, 0, -2);
}

QRect sectionIconRect(const QRect& section, int iconSize)
{
    // Integer division truncates toward zero, also for rows lower than the icon.
    return QRect(section.left() + 12, section.top() + (section.height() - iconSize) / 2, iconSize, iconSize);
}

int sectionTextLeft(const QRect& section, int iconSize)
{
    // A negative icon size means no icon, so the text starts at the section's 12-pixel left
    // padding.
    if (iconSize < 0)
        return section.left() + 12;
    return sectionIconRect(section, iconSize).right() + 17;
}

QRect itemRect(const QRect& option, int row, int textWidth)
{
    QRect rect = option.adjusted(22, row == 0 ? 6 : 0, 0, -4);
    rect.setWidth(textWidth + 20);
    return rect.adjusted(0, 3, 0, -3);
}

QRect pillRect(const QRect& item, int textAdvance, int fontHeight)
{
    QRect pill(0, 0, textAdvance, fontHeight);
    pill.moveCenter(item.center());
    return pill.adjusted(-10, -4, 10, 4);
}

QRect hoverBackgroundRect(const QRect& item)
{
    return item.adjusted(8, 0, 0, -6);
}

QColor pillFillColor(bool pressed, bool selected, bool hovered)
{
    if (pressed)
        return QColor::fromRgb(kDark);
    if (selected || hovered)
        return QColor::fromRgb(kGrey);
    // In none of the three states it answers an invalid QColor, meaning no fill.
    return QColor();
}

QColor outlineColor(bool selected, bool hovered)
{
    if (selected)
        return QColor::fromRgb(kAccent);
    if (hovered)
        return QColor::fromRgb(kHoverOutline);
    return QColor::fromRgb(kDark);
}

} // namespace sectiontreegeometry
