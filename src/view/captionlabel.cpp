/*
 * Caption label that asks for its whole text width as its minimum and, when a parent still gives
 * it less, paints its text elided or not at all.
 */
#include "view/captionlabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSizePolicy>
#include <QStyle>
#include <QStyleOption>

CaptionLabel::CaptionLabel(const QString& text, QWidget* parent)
    : LabelBody(text, parent)
{
    // Never wider than its text.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize CaptionLabel::minimumSizeHint() const
{
    // The width comes from sizeHint, which covers the whole text, while the height keeps the base
    // class's minimum.
    return LabelBody::minimumSizeHint().expandedTo(QSize(sizeHint().width(), 0));
}

QString CaptionLabel::shownText() const
{
    const QRect room = contentsRect();
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(text()) <= room.width())
        return text();
    const QString elided = metrics.elidedText(text(), Qt::ElideRight, room.width());
    // An ellipsis alone tells nothing: the caption is dropped instead.
    if (elided.isEmpty() || elided == QStringLiteral("…"))
        return {};
    return elided;
}

void CaptionLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // Whole text keeps the base class's painting; otherwise the style draws the shortened text in
    // the contents rect with the label's alignment, so an empty string paints nothing.
    if (shown == text()) {
        LabelBody::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), option.palette, isEnabled(), shown, foregroundRole());
}
