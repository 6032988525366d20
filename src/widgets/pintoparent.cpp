#include "widgets/pintoparent.h"

#include "widgets/resizespyeventfilter.h"

#include <QWidget>

QPoint pinnedPosition(QSize parentSize, QSize size, int horizontal, int vertical)
{
    int x = 0;
    if (horizontal == PinHCenter)
        x = (parentSize.width() - size.width()) / 2;
    else if (horizontal == PinRight)
        x = parentSize.width() - size.width();
    int y = 0;
    if (vertical == PinVCenter)
        y = (parentSize.height() - size.height()) / 2;
    else if (vertical == PinBottom)
        y = parentSize.height() - size.height();
    return {x, y};
}

void pinToParent(gsl::not_null<QWidget*> widget, int horizontal, int vertical)
{
    QWidget* raw = widget.get();
    QWidget* parent = raw->parentWidget();
    Q_ASSERT(parent);
    auto* spy = new ResizeSpyEventFilter(raw);
    parent->installEventFilter(spy);
    const auto place = [raw, horizontal, vertical](QSize parentSize) {
        raw->move(pinnedPosition(parentSize, raw->size(), horizontal, vertical));
    };
    QObject::connect(spy, &ResizeSpyEventFilter::resized, raw, place);
    QObject::connect(spy, &ResizeSpyEventFilter::visible, raw, place);
    place(parent->size());
}
