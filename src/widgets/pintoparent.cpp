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
    const auto place = [raw, parent, horizontal, vertical](QSize parentSize) {
        const QPoint local = pinnedPosition(parentSize, raw->size(), horizontal, vertical);
        // A window (the progress dialogs) is moved in screen coordinates, a child in its parent's.
        raw->move(raw->isWindow() ? parent->mapToGlobal(local) : local);
    };
    QObject::connect(spy, &ResizeSpyEventFilter::resized, raw, place);
    QObject::connect(spy, &ResizeSpyEventFilter::visible, raw, place);
    if (raw->isWindow()) {
        // The parent may have moved on screen since it was last resized: place again when shown.
        auto* own = new ResizeSpyEventFilter(raw);
        raw->installEventFilter(own);
        QObject::connect(own, &ResizeSpyEventFilter::visible, raw, [parent, place] { place(parent->size()); });
    }
    place(parent->size());
}
