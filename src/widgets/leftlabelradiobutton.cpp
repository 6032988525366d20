/*
 * Each constructor sets a right-to-left layout direction, which places the text left of the
 * indicator.
 */
#include "widgets/leftlabelradiobutton.h"

LeftLabelRadioButton::LeftLabelRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent)
{
    setLayoutDirection(Qt::RightToLeft);
}

LeftLabelRadioButton::LeftLabelRadioButton(QWidget* parent)
    : QRadioButton(parent)
{
    setLayoutDirection(Qt::RightToLeft);
}
