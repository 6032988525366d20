#pragma once

#include "hex/hexoptions.h"
#include "hex/hexwidget.h"

#include <QFontMetricsF>
#include <QList>
#include <QPalette>
#include <QString>
#include <QTextCharFormat>

class HexCursor;
class HexDelegate;
class HexDocument;
class HexMetadata;
class QPainter;

// Lays out and draws the page of a hex view as the view stands: the header and the lines in
// view, each cell in the format that the byte colours, the metadata, the delegate, the selection
// and the caret give it, then the separators. It reads the view through its public face, is made
// for one paint (or one reading of the page) and holds nothing after it. GUI thread only.
class HexPainter
{
public:
    explicit HexPainter(const HexWidget& view);

    // The header (unless hidden) and the lines in view; empty without a document.
    QList<HexPageLine> buildPage() const;
    // The standard painting, under the view's horizontal scrolling.
    void paint(QPainter* painter) const;

private:
    void drawHeader(QList<HexPageLine>& page) const;
    void drawLines(QList<HexPageLine>& page) const;
    // Appends the cell of one byte in the Hex or Ascii area and returns the format of the space
    // after it.
    QTextCharFormat drawCell(HexPageLine& line, uchar b, const QString& text, HexWidget::Area area, qint64 lineNo,
                             qint64 column, bool inData) const;
    void drawSeparators(QPainter* painter) const;

    const HexWidget& m_view;
    const HexOptions m_options;
    HexDocument* m_document;       // null while the view has none
    const HexCursor* m_cursor;     // null while the view has no document
    const HexMetadata* m_metadata;
    HexDelegate* m_delegate;       // may be null
    const QPalette m_palette;
    const QFontMetricsF m_fontMetrics;
};
