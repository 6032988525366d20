/*
 * Supplies the default delegate hooks: each label hook returns an empty string, each format hook
 * leaves its format untouched, and both bool hooks report false, so the view keeps its own
 * formatting and separators.
 */
#include "hex/hexdelegate.h"

#include "hex/hexwidget.h"

#include <QLineF>

HexDelegate::HexDelegate(QObject* parent)
    : QObject(parent)
{
}

QString HexDelegate::addressHeaderLabel(const HexWidget*) { return {}; }

QString HexDelegate::hexHeaderLabel(const HexWidget*) { return {}; }

QString HexDelegate::asciiHeaderLabel(const HexWidget*) { return {}; }

void HexDelegate::formatAddress(quint64, QTextCharFormat&, const HexWidget*) {}

void HexDelegate::formatHeaderBlock(QTextBlockFormat&, const HexWidget*) {}

void HexDelegate::formatHeaderLabel(const QString&, int, QTextCharFormat&, const HexWidget*) {}

bool HexDelegate::formatCell(quint64, uchar, QTextCharFormat&, const HexWidget*) { return false; }

bool HexDelegate::drawSeparator(QPainter*, QLineF, const HexWidget*) { return false; }

void HexDelegate::paint(QPainter* painter, HexWidget* view)
{
    // A null view leaves nothing painted.
    if (view)
        view->paint(painter);
}
