#pragma once

#include "hex/hexoptions.h"

#include <QFontMetricsF>
#include <QList>
#include <QPalette>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

class HexCursor;
class HexDelegate;
class HexDocument;
class HexMetadata;
class HexWidget;
class QPainter;

// One laid-out page of the view: a line of cells, each one character wide in the fixed font,
// so the columns line up. The painter draws it; tests read its text.
struct HexPageCell
{
    QString text;
    QTextCharFormat format;
};

struct HexPageLine
{
    QList<HexPageCell> cells;
    QTextBlockFormat block;
    QString text() const;
};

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
    // Appends one cell of a byte and returns the format of the space after it. `caretArea`:
    // the cell is in the column keyboard input goes to, where the caret is drawn strongly.
    QTextCharFormat drawCell(HexPageLine& line, uchar b, const QString& text, bool caretArea, qint64 lineNo,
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
