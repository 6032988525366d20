/*
 * Builds the separator as a plain QFrame whose frame shape is a horizontal line.
 */
#include "widgets/hzseparator.h"

HzSeparator::HzSeparator(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
}
