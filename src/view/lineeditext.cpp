#include "view/lineeditext.h"

#include <QMetaObject>

LineEditExt::LineEditExt(QWidget* parent)
    : QLineEdit(parent)
{
}

void LineEditExt::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A mouse press that gave the focus would place the cursor after this handler and so undo
    // a selection made here: select once the press has been handled completely.
    QMetaObject::invokeMethod(this, &QLineEdit::selectAll, Qt::QueuedConnection);
}

void LineEditExt::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
}
