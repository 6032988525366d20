/*
 * Draws the key-point box itself: the style's line-edit panel, then the accent part and the rest
 * side by side on one baseline. The pair is placed by the widget's horizontal alignment, and
 * setTexts keeps the plain text in step with the two parts.
 */
#include "wheelpoint/keypointlineedit.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

KeyPointLineEdit::KeyPointLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void KeyPointLineEdit::setTexts(const QString& accent, const QString& rest)
{
    m_accentText = accent;
    m_restText = rest;
    setText(accent + rest);
}

void KeyPointLineEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    // Two pixels in on each side, the margin the line edit keeps around its text.
    const QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -2, 0);

    const QFontMetrics metrics(font());
    const int accentWidth = metrics.horizontalAdvance(m_accentText);
    const int total = accentWidth + metrics.horizontalAdvance(m_restText);
    int x = rect.left();
    if (alignment() & Qt::AlignHCenter)
        x += (rect.width() - total) / 2;
    else if (alignment() & Qt::AlignRight)
        x += rect.width() - total;
    // Centres the ascent-to-descent box. With a height of 20, ascent 12 and descent 4, the
    // baseline is at 14 and the glyphs span 2 to 18.
    const int y = (rect.height() + metrics.ascent() - metrics.descent()) / 2 + rect.top();

    painter.setFont(font());
    painter.setPen(QColor(0xCE, 0xF5, 0x3A));
    painter.drawText(QPoint(x, y), m_accentText);
    x += accentWidth;
    // The rest part follows the enabled state; the accent colour does not.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::Text));
    painter.drawText(QPoint(x, y), m_restText);
}
