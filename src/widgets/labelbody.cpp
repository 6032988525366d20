/*
 * Both constructors only forward their arguments to the matching QLabel constructor.
 */
#include "widgets/labelbody.h"

LabelBody::LabelBody(QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

LabelBody::LabelBody(const QString& text, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
}
