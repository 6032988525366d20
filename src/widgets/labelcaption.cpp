/*
 * Both constructors only forward their arguments to the matching QLabel constructor, unchanged.
 */
#include "widgets/labelcaption.h"

LabelCaption::LabelCaption(QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

LabelCaption::LabelCaption(const QString& text, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
}
