/*
 * Turns a plain QFrame into a vertical separator by setting its shape.
 */
#include "widgets/vtseparator.h"

VtSeparator::VtSeparator(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::VLine);
}
