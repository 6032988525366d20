/*
 * Zero margins, so nested grids add no space of their own.
 */
#include "widgets/gridbase.h"

GridBase::GridBase(QWidget* parent)
    : QGridLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}
