/*
 * Builds the kit's vertical layout with all four contents margins zeroed.
 */
#include "widgets/vboxbase.h"

VBoxBase::VBoxBase(QWidget* parent)
    : QVBoxLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}
