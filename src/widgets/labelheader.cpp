/*
 * Both constructors only forward their arguments to the matching QLabel constructor, unchanged.
 */
#include "widgets/labelheader.h"

LabelHeader::LabelHeader(QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
}

LabelHeader::LabelHeader(const QString& text, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags)
{
}
