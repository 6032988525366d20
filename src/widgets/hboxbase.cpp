/*
 * Zero margins, so nested rows add no space of their own.
 */
#include "widgets/hboxbase.h"

HBoxBase::HBoxBase(QWidget* parent)
    : QHBoxLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}
