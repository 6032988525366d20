#pragma once

#include "hex/hexdocument.h"
#include "hex/hexoptions.h"
#include "hex/hexsearch.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <memory>

class HexBuffer;
class HexCursor;
class HexDelegate;
class HexInput;
class HexMetadata;

namespace hexlayout {
struct Grid;
}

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

// A scrolling hex dump of a document: a header line, then one line per `lineLength` bytes with
// the address, the bytes in hexadecimal and the bytes as characters. Only the lines in view are
// read, so a file of any size scrolls without being loaded. Line numbers are 64-bit; the 32-bit
// scroll bar is mapped onto them for documents with more lines than it can count.
// The view keeps the document, the options and the scrolling; the geometry is the pure
// arithmetic of hexlayout, the page is drawn by a HexPainter, and keys, mouse, selection and
// clipboard go to its HexInput. GUI thread only.
class HexWidget : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum Area { Header = 0, Address = 1, Hex = 2, Ascii = 3, Outside = 4 };
    Q_ENUM(Area)
    enum CopyMode { Visual = 0, HexArraySquare = 1, HexArrayCurly = 2, HexArrayChar = 3 };
    Q_ENUM(CopyMode)

    explicit HexWidget(QWidget* parent = nullptr);
    ~HexWidget() override;

    HexDocument* hexDocument() const { return m_document; }
    HexCursor* hexCursor() const;
    HexMetadata* hexMetadata() const { return m_metadata; }
    void setDocument(HexDocument* document);
    void setData(const QByteArray& data);
    void setData(HexBuffer* buffer);

    HexOptions options() const { return m_options; }
    void setOptions(const HexOptions& options);
    void setBaseAddress(quint64 address);
    void setDelegate(HexDelegate* delegate);
    HexDelegate* delegate() const { return m_delegate; }
    void setByteColor(uchar b, HexColor color);
    void setByteForeground(uchar b, QColor color);
    void setByteBackground(uchar b, QColor color);
    void setCursorMode(int mode);
    bool isReadOnly() const { return m_readOnly; }
    bool autoWidth() const { return m_autoWidth; }
    Area currentArea() const;

    // Metadata, forwarded; its own changed() repaints.
    void addRange(qint64 begin, qint64 end, const QColor& fg, const QColor& bg, const QString& comment);
    void addSpan(qint64 offset, qint64 length, const QColor& fg, const QColor& bg, const QString& comment);
    void addForeground(qint64 begin, qint64 end, const QColor& fg);
    void addBackground(qint64 begin, qint64 end, const QColor& bg);
    void addComment(qint64 begin, qint64 end, const QString& comment);
    void addForegroundSpan(qint64 offset, qint64 length, const QColor& fg);
    void addBackgroundSpan(qint64 offset, qint64 length, const QColor& bg);
    void addCommentSpan(qint64 offset, qint64 length, const QString& comment);
    void removeBackground(qint64 line);
    void removeForeground(qint64 line);
    void removeComments(qint64 line);
    void unhighlight(qint64 line);
    void removeLineMetadata(qint64 line);
    void removeAllMetadata();

    // Geometry; x in content coordinates, before horizontal scrolling.
    qreal cellWidth() const;
    qreal cellsWidth(qint64 n) const { return n * cellWidth(); }
    qreal lineHeight() const;
    qint64 lineCount() const;
    qint64 lastLine() const;
    QByteArray lineData(qint64 line) const;
    qint64 lastColumn(qint64 line) const;
    // Lines drawn: a partly shown last row counts.
    qint64 visibleLines(bool absolute) const;
    // Lines shown whole below the header, at least 1: the caret is kept among these.
    qint64 wholeVisibleLines() const;
    unsigned addressWidth() const;
    qint64 offsetAt(qint64 line, qint64 column) const;
    qreal hexColumnX() const;
    qreal hexColumnWidth() const;
    qreal asciiColumnX() const;
    qreal endColumnX() const;
    QRectF headerRect() const;
    QRectF hexRect() const;
    QRectF asciiRect() const;
    const QList<QRectF>& hexColumns() const { return m_hexColumns; }
    qint64 firstLine() const { return m_firstLine; }
    qint64 maxFirstLine() const;

    QPoint contentPoint(QPoint p) const;
    Area areaAt(QPoint p) const;
    HexPosition positionAt(QPoint p) const;
    HexPosition position() const;
    qint64 offset() const;
    quint64 address() const;
    HexPosition positionFromOffset(qint64 offset) const;
    HexPosition positionFromAddress(quint64 address) const;
    HexPosition selectionStart() const;
    HexPosition selectionEnd() const;
    qint64 selectionStartOffset() const;
    qint64 selectionEndOffset() const;
    // The selected bytes, whole at any length.
    QByteArray selectedBytes() const;
    // How many bytes Copy puts on the clipboard at most. The clipboard holds the bytes and
    // their text (hex text three characters a byte, the formatted copies six), built on the
    // GUI thread and handed to other programs whole: 16 MiB keeps that to a fraction of a
    // second and about 200 MB. More goes through the page's Export, which runs in the
    // background with progress and can be cancelled.
    static constexpr qint64 kMaxCopyBytes = qint64(16) * 1024 * 1024;
    bool isModified() const;
    bool canUndo() const;
    bool canRedo() const;

    // Searches the document (a start offset of -1 is the caret) and selects the match; the
    // match's offset, negative when there is none.
    qint64 find(const QVariant& value, qint64 startOffset, HexSearchMode mode, unsigned options,
                HexSearchDirection direction);
    qint64 replace(const QVariant& oldValue, const QVariant& newValue, qint64 startOffset, HexSearchMode mode,
                   unsigned options, HexSearchDirection direction);

    // The visible page as drawn: the header (unless hidden) and the lines in view.
    QList<HexPageLine> buildPage() const;
    QStringList pageText() const;
    // The standard painting, which a delegate's paint replaces.
    void paint(QPainter* painter);

public slots:
    void undo();
    void redo();
    void cut(bool hex);
    void cut() { cut(false); }
    // Each refuses a selection longer than kMaxCopyBytes with copyRefused and leaves the
    // clipboard (and, for cut, the document) as they were; true when copied.
    bool copyAs(HexWidget::CopyMode mode);
    bool copyAs() { return copyAs(Visual); }
    bool copy(bool hex);
    bool copy() { return copy(false); }
    void paste(bool hex);
    void paste() { paste(false); }
    void clearModified();
    void selectAll();
    void removeSelection();
    void switchMode();
    void setAddressWidth(uint w);
    void setLineLength(uint l);
    void setGroupLength(uint l);
    void setScrollSteps(int scrollsteps);
    void setReadOnly(bool r);
    void setAutoWidth(bool r);

signals:
    void dataChanged(const QByteArray& data, qulonglong offset, HexDocument::ChangeReason reason);
    void modifiedChanged(bool modified);
    void positionChanged();
    void modeChanged();
    // A copy was refused: the selection is too long for the clipboard. The message says so
    // and points to Export.
    void copyRefused(const QString& message);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The geometry's inputs as the font and the options stand.
    hexlayout::Grid grid() const;
    void relayout(bool rebuildColumns);
    void normalizeOptions();
    void updateScrollBars();
    void rebuildHexColumns();
    void setFirstLine(qint64 line);
    void syncScrollBar();
    void ensureVisible();
    unsigned computedAddressWidth() const;
    // Puts the caret on a match and selects it; the match's offset.
    qint64 selectMatch(const HexMatch& match);

    // Keys, mouse, selection and clipboard; holds the column typed into and a half-typed byte.
    std::unique_ptr<HexInput> m_input;
    bool m_readOnly = false;
    bool m_autoWidth = false;
    QList<QRectF> m_hexColumns;
    QFontMetricsF m_fontMetrics;
    HexOptions m_options;
    HexCursor* m_cursor = nullptr;     // owned (child)
    HexDocument* m_document = nullptr; // owned only when its parent is this view
    // The empty document shown for "no document"; owned (child), replaced by the next one.
    QPointer<HexDocument> m_placeholder;
    HexMetadata* m_metadata = nullptr; // owned (child)
    HexDelegate* m_delegate = nullptr; // not owned
    qint64 m_firstLine = 0;
    qint64 m_linesPerScrollStep = 1; // lines one scroll-bar unit stands for
    bool m_syncingScrollBar = false;
    int m_originalMaximumWidth = -1;
};
