#pragma once

#include <QObject>
#include <QString>

class HexWidget;
class QLineF;
class QPainter;
class QTextBlockFormat;
class QTextCharFormat;

// How an application changes the labels, formats and painting of a hex view. Every hook's
// default changes nothing, so a delegate that overrides none leaves the view as it is.
class HexDelegate : public QObject
{
    Q_OBJECT
public:
    explicit HexDelegate(QObject* parent = nullptr);

    virtual QString addressHeaderLabel(const HexWidget* view);
    virtual QString hexHeaderLabel(const HexWidget* view);
    virtual QString asciiHeaderLabel(const HexWidget* view);
    virtual void formatAddress(quint64 address, QTextCharFormat& format, const HexWidget* view);
    virtual void formatHeaderBlock(QTextBlockFormat& format, const HexWidget* view);
    // `part`: 1 the address header, 2 a hex-column header, 3 an ASCII-column header.
    virtual void formatHeaderLabel(const QString& text, int part, QTextCharFormat& format, const HexWidget* view);
    // True when the delegate formatted the cell itself.
    virtual bool formatCell(quint64 offset, uchar b, QTextCharFormat& format, const HexWidget* view);
    // True when the delegate drew the separator itself.
    virtual bool drawSeparator(QPainter* painter, QLineF line, const HexWidget* view);
    // Replaces the view's painting; the default paints as the view does without a delegate.
    virtual void paint(QPainter* painter, HexWidget* view);
};
