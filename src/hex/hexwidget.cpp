/*
 * Drives a scrolling hex view of a document: the widget keeps the document, the options and the
 * first line shown, and hands geometry to hexlayout, drawing to HexPainter or a delegate, and
 * keys, mouse, selection and clipboard to HexInput. Option changes go through relayout, which
 * normalizes the options in updateScrollBars before rebuilding the hex column rectangles from
 * them. The int scroll bar may count several lines per unit, so m_firstLine holds the real
 * position and a guard flag keeps the two in step. With no document given, the view shows an empty
 * placeholder it owns.
 */
#include "hex/hexwidget.h"

#include "hex/hexcursor.h"
#include "hex/hexdelegate.h"
#include "hex/hexinput.h"
#include "hex/hexlayout.h"
#include "hex/hexmetadata.h"
#include "hex/hexpainter.h"
#include "hex/hextools.h"
#include "hex/memorybuffer.h"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

QString HexPageLine::text() const
{
    QString s;
    // Joins the cells' texts in order; their character formats and the block format are dropped.
    for (const HexPageCell& cell : cells)
        s += cell.text;
    return s;
}

HexWidget::HexWidget(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_input(std::make_unique<HexInput>(*this))
    , m_fontMetrics(font())
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system fixed font is kept only when it reports the typewriter hint; otherwise the family
    // becomes Monospace with that hint.
    if (fixed.styleHint() != QFont::TypeWriter) {
        fixed.setFamily(QStringLiteral("Monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
    }
    setFont(fixed);
    // m_fontMetrics was built from the font before setFont, so it is rebuilt here; cellWidth and
    // lineHeight read it.
    m_fontMetrics = QFontMetricsF(font());
    // Move events reach mouseMoveEvent even with no button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Set while the widget moves the bar itself, so its own updates do not round-trip into
        // m_firstLine.
        if (m_syncingScrollBar)
            return;
        // One bar unit may stand for m_linesPerScrollStep lines, so the value is mapped back to a
        // line through hexlayout rather than used directly.
        m_firstLine =
            hexlayout::lineAtScrollValue(value, verticalScrollBar()->maximum(), m_linesPerScrollStep, maxFirstLine());
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // Metadata and cursor are created before setDocument below, which clears the one and moves the
    // other.
    m_metadata = new HexMetadata(&m_options, this);
    connect(m_metadata, &HexMetadata::changed, viewport(), qOverload<>(&QWidget::update));
    m_cursor = new HexCursor(&m_options, this);
    connect(m_cursor, &HexCursor::positionChanged, this, [this] {
        // A caret move drops any half-typed byte, then scrolls the caret into view before
        // listeners hear of it.
        m_input->forgetNibble();
        ensureVisible();
        emit positionChanged();
    });
    connect(m_cursor, &HexCursor::modeChanged, this, [this] {
        m_input->forgetNibble();
        viewport()->update();
        emit modeChanged();
    });
    // Installs the empty placeholder, so the view starts with a document to show.
    setDocument(nullptr);
    updateScrollBars();
}

HexWidget::~HexWidget()
{
    // Disconnecting first keeps the document's signals, destroyed included, from reaching this
    // view once its destructor has begun; child documents are deleted afterwards by the base
    // destructors.
    if (m_document)
        m_document->disconnect(this);
}

HexCursor* HexWidget::hexCursor() const { return m_document ? m_cursor : nullptr; }

HexWidget::Area HexWidget::currentArea() const { return m_input->currentArea(); }

void HexWidget::setDocument(HexDocument* document)
{
    // Each "no document" gets a fresh empty one; the one it replaces goes, so a view that is
    // cleared again and again keeps one placeholder, not one per call.
    QPointer<HexDocument> previousPlaceholder;
    if (!document) {
        previousPlaceholder = m_placeholder;
        document = HexDocument::fromMemory<MemoryBuffer>({}, this);
        m_placeholder = document;
    }
    // A parentless document becomes this view's child and is deleted with it; one that already has
    // a parent stays owned there.
    if (!document->parent())
        document->setParent(this);
    // The half-typed nibble and the metadata belong to the old document's bytes, so both are
    // dropped before the switch.
    m_input->forgetNibble();
    m_metadata->removeAll();
    // The old document stays alive but stops driving this view.
    if (m_document)
        m_document->disconnect(this);
    m_document = document;
    m_firstLine = 0;
    m_cursor->move(0);
    // On reset the caret goes back to offset 0 and layout is rebuilt, since the length and so the
    // line count may have changed.
    connect(m_document, &HexDocument::reset, this, [this] {
        m_input->forgetNibble();
        m_cursor->move(0);
        relayout(true);
    });
    connect(m_document, &HexDocument::dataChanged, this, &HexWidget::dataChanged);
    connect(m_document, &HexDocument::modifiedChanged, this, &HexWidget::modifiedChanged);
    connect(m_document, &HexDocument::changed, this, [this] { relayout(true); });
    // A document deleted by its owner leaves the view with an empty one rather than a dangling one.
    connect(m_document, &QObject::destroyed, this, [this](QObject* gone) {
        // Only the current document triggers the swap; m_document is cleared first so setDocument
        // does not disconnect an object being destroyed.
        if (gone == m_document) {
            m_document = nullptr;
            setDocument(nullptr);
        }
    });
    relayout(true);
    // Deleted only after the new document is in place and only if still this view's child; its
    // connections were already cut when it stopped being current.
    if (previousPlaceholder && previousPlaceholder != m_document && previousPlaceholder->parent() == this)
        delete previousPlaceholder.data();
}

void HexWidget::setData(const QByteArray& data)
{
    if (m_document)
        m_document->setData(data);
}

void HexWidget::setData(HexBuffer* buffer)
{
    if (m_document)
        m_document->setData(buffer);
}

void HexWidget::setOptions(const HexOptions& options)
{
    const unsigned oldLength = m_options.lineLength;
    m_options = options;
    if (m_options.lineLength == 0) // no line of zero bytes: keep the old length
        m_options.lineLength = oldLength;
    // Per-line metadata is redistributed only when the effective line length changed.
    if (m_options.lineLength != oldLength)
        m_metadata->redistribute();
    relayout(false);
}

void HexWidget::setBaseAddress(quint64 address)
{
    if (address == m_options.baseAddress)
        return;
    m_options.baseAddress = address;
    relayout(false);
}

void HexWidget::setDelegate(HexDelegate* delegate)
{
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    relayout(false);
}

void HexWidget::setByteColor(uchar b, HexColor color)
{
    // Indexed by the byte's value, 0 to 255.
    m_options.byteColors[b] = color;
    relayout(false);
}

void HexWidget::setByteForeground(uchar b, QColor color)
{
    m_options.byteColors[b].foreground = color;
    relayout(false);
}

void HexWidget::setByteBackground(uchar b, QColor color)
{
    m_options.byteColors[b].background = color;
    relayout(false);
}

void HexWidget::setCursorMode(int mode) { m_cursor->setMode(mode); }

void HexWidget::addRange(qint64 begin, qint64 end, const QColor& fg, const QColor& bg, const QString& comment)
{
    m_metadata->addRange(begin, end, fg, bg, comment);
}
void HexWidget::addSpan(qint64 offset, qint64 length, const QColor& fg, const QColor& bg, const QString& comment)
{
    m_metadata->addSpan(offset, length, fg, bg, comment);
}
void HexWidget::addForeground(qint64 begin, qint64 end, const QColor& fg) { m_metadata->addForeground(begin, end, fg); }
void HexWidget::addBackground(qint64 begin, qint64 end, const QColor& bg) { m_metadata->addBackground(begin, end, bg); }
void HexWidget::addComment(qint64 begin, qint64 end, const QString& comment) { m_metadata->addComment(begin, end, comment); }
void HexWidget::addForegroundSpan(qint64 offset, qint64 length, const QColor& fg)
{
    m_metadata->addForegroundSpan(offset, length, fg);
}
void HexWidget::addBackgroundSpan(qint64 offset, qint64 length, const QColor& bg)
{
    m_metadata->addBackgroundSpan(offset, length, bg);
}
void HexWidget::addCommentSpan(qint64 offset, qint64 length, const QString& comment)
{
    m_metadata->addCommentSpan(offset, length, comment);
}
void HexWidget::removeBackground(qint64 line) { m_metadata->removeBackground(line); }
void HexWidget::removeForeground(qint64 line) { m_metadata->removeForeground(line); }
void HexWidget::removeComments(qint64 line) { m_metadata->removeComments(line); }
void HexWidget::unhighlight(qint64 line) { m_metadata->unhighlight(line); }
void HexWidget::removeLineMetadata(qint64 line) { m_metadata->removeLine(line); }
void HexWidget::removeAllMetadata() { m_metadata->removeAll(); }

// --- geometry -------------------------------------------------------------------------------

qreal HexWidget::cellWidth() const { return m_fontMetrics.horizontalAdvance(QLatin1Char(' ')); }

qreal HexWidget::lineHeight() const { return m_fontMetrics.height(); }

qint64 HexWidget::lineCount() const
{
    if (!m_document)
        return 0;
    return hexlayout::lineCount(m_document->length(), m_options.lineLength);
}

// At least 0, even when the document has no lines.
qint64 HexWidget::lastLine() const { return std::max<qint64>(lineCount() - 1, 0); }

QByteArray HexWidget::lineData(qint64 line) const
{
    if (!m_document || line < 0)
        return {};
    return m_document->read(line * m_options.lineLength, static_cast<int>(m_options.lineLength));
}

// -1 for a line with no bytes.
qint64 HexWidget::lastColumn(qint64 line) const { return lineData(line).size() - 1; }

qint64 HexWidget::visibleLines(bool absolute) const
{
    const qint64 v = hexlayout::visibleLines(grid(), viewport()->height());
    // absolute gives the rows the viewport can hold; otherwise they are capped by the document's
    // line count.
    return absolute ? v : std::min(v, lineCount());
}

qint64 HexWidget::wholeVisibleLines() const { return hexlayout::wholeVisibleLines(grid(), viewport()->height()); }

unsigned HexWidget::computedAddressWidth() const
{
    return hexlayout::computedAddressWidth(m_options.baseAddress, m_document ? m_document->length() : 0);
}

unsigned HexWidget::addressWidth() const
{
    // An option width of 0 means a width derived from the base address and the document length.
    if (m_options.addressWidth == 0 && m_document)
        return computedAddressWidth();
    return std::min(m_options.addressWidth, hexlayout::kMaxAddressWidth);
}

qint64 HexWidget::offsetAt(qint64 line, qint64 column) const
{
    if (!m_document)
        return 0;
    return std::min(line * m_options.lineLength + column, m_document->length());
}

hexlayout::Grid HexWidget::grid() const
{
    return {cellWidth(), lineHeight(), addressWidth(), m_options.lineLength, m_options.groupLength,
            !m_options.hasFlag(HexOptions::NoHeader)};
}

qreal HexWidget::hexColumnX() const { return hexlayout::hexColumnX(grid()); }

qreal HexWidget::hexColumnWidth() const { return hexlayout::hexColumnWidth(grid()); }

qreal HexWidget::asciiColumnX() const { return hexlayout::asciiColumnX(grid()); }

qreal HexWidget::endColumnX() const { return hexlayout::endColumnX(grid()); }

QRectF HexWidget::headerRect() const
{
    if (m_options.hasFlag(HexOptions::NoHeader))
        return {};
    return {0, 0, endColumnX(), lineHeight()};
}

QRectF HexWidget::hexRect() const
{
    // Without a header the hex and text areas start at the top.
    const qreal h = m_options.hasFlag(HexOptions::NoHeader) ? 0 : lineHeight();
    return {hexColumnX(), h, asciiColumnX() - hexColumnX(), height() - h};
}

QRectF HexWidget::asciiRect() const
{
    const qreal h = m_options.hasFlag(HexOptions::NoHeader) ? 0 : lineHeight();
    return {asciiColumnX(), h, endColumnX() - asciiColumnX(), height() - h};
}

qint64 HexWidget::maxFirstLine() const { return hexlayout::maxFirstLine(lineCount(), visibleLines(true)); }

// --- layout and scrolling -------------------------------------------------------------------

void HexWidget::relayout(bool rebuildColumns)
{
    // Scroll bars first: updateScrollBars normalizes lineLength and groupLength, which the column
    // rectangles are built from.
    updateScrollBars();
    if (rebuildColumns)
        rebuildHexColumns();
    viewport()->update();
}

void HexWidget::normalizeOptions()
{
    // An unset line length falls back to 16 bytes a line, so the geometry never works with zero.
    if (m_options.lineLength == 0)
        m_options.lineLength = 16;
    // The address column grows to fit the computed width but the kMaxAddressWidth cap wins when
    // they disagree.
    m_options.addressWidth =
        std::min(std::max(m_options.addressWidth, computedAddressWidth()), hexlayout::kMaxAddressWidth);
    m_options.groupLength = hexlayout::normalizedGroupLength(m_options.groupLength, m_options.lineLength);
    // An unset header colour takes the palette's active highlight colour.
    if (!m_options.headerColor.isValid())
        m_options.headerColor = palette().color(QPalette::Active, QPalette::Highlight);
}

void HexWidget::updateScrollBars()
{
    if (!m_document)
        return;
    normalizeOptions();
    const qint64 maxFirst = maxFirstLine();
    // Lines per scroll unit, so the int range can cover a 64-bit line count.
    m_linesPerScrollStep = hexlayout::linesPerScrollStep(maxFirst);
    QScrollBar* vbar = verticalScrollBar();
    // setRange may clamp the bar's value and emit valueChanged; the flag stops that from
    // overwriting m_firstLine.
    m_syncingScrollBar = true;
    vbar->setRange(0, hexlayout::scrollMaximum(maxFirst, m_linesPerScrollStep));
    // The page step is one line short of a screenful in bar units: 20 visible lines at one line a
    // unit give 19, keeping a line of overlap.
    vbar->setPageStep(static_cast<int>(std::max<qint64>(visibleLines(true) - 1, 0) / m_linesPerScrollStep));
    vbar->setSingleStep(std::max(1, m_options.scrollSteps));
    m_syncingScrollBar = false;
    // A shrunk document or a taller viewport can leave m_firstLine past the new maximum.
    m_firstLine = std::clamp<qint64>(m_firstLine, 0, maxFirst);
    syncScrollBar();

    const int s = vbar->isVisible() ? vbar->width() : 0;
    // The maximum width from before auto width is remembered once and restored whenever auto width
    // is off.
    if (m_originalMaximumWidth < 0)
        m_originalMaximumWidth = maximumWidth();
    // Auto width fits the widget to the content plus the vertical bar and 3 pixels.
    setMaximumWidth(m_autoWidth ? static_cast<int>(std::ceil(endColumnX() + s + 3)) : m_originalMaximumWidth);
    QScrollBar* hbar = horizontalScrollBar();
    // The horizontal range is how far content plus bar overflow the widget width, 0 when they fit.
    hbar->setRange(0, std::max(0, static_cast<int>(std::ceil(endColumnX() - width() + s + 3))));
    hbar->setPageStep(width());
}

void HexWidget::rebuildHexColumns()
{
    if (!m_document)
        return;
    m_hexColumns = hexlayout::hexColumns(grid());
}

void HexWidget::setFirstLine(qint64 line)
{
    m_firstLine = std::clamp<qint64>(line, 0, maxFirstLine());
    syncScrollBar();
    viewport()->update();
}

void HexWidget::syncScrollBar()
{
    QScrollBar* vbar = verticalScrollBar();
    // Maps the line back to bar units and sets it under the guard, so the valueChanged handler
    // leaves m_firstLine alone.
    const int value = hexlayout::scrollValueOfLine(m_firstLine, maxFirstLine(), m_linesPerScrollStep, vbar->maximum());
    m_syncingScrollBar = true;
    vbar->setValue(value);
    m_syncingScrollBar = false;
}

void HexWidget::ensureVisible()
{
    if (!m_document)
        return;
    const qint64 line = m_cursor->line();
    // A partly shown bottom row does not count: the caret's line is shown whole.
    const qint64 v = wholeVisibleLines();
    if (line >= m_firstLine + v)
        setFirstLine(line - v + 1);
    else if (line < m_firstLine)
        setFirstLine(line);
    else
        viewport()->update();
}

// --- painting -------------------------------------------------------------------------------

QList<HexPageLine> HexWidget::buildPage() const { return HexPainter(*this).buildPage(); }

QStringList HexWidget::pageText() const
{
    QStringList lines;
    // Each page line, header included when shown, becomes one string.
    for (const HexPageLine& line : buildPage())
        lines << line.text();
    return lines;
}

void HexWidget::paint(QPainter* painter) { HexPainter(*this).paint(painter); }

void HexWidget::paintEvent(QPaintEvent*)
{
    if (!m_document)
        return;
    QPainter painter(viewport());
    // A delegate takes over painting entirely; it may call paint for the standard drawing.
    if (m_delegate)
        m_delegate->paint(&painter, this);
    else
        paint(&painter);
}

// --- positions ------------------------------------------------------------------------------

QPoint HexWidget::contentPoint(QPoint p) const { return {p.x() + horizontalScrollBar()->value(), p.y()}; }

// contentPoint shifts only x by the horizontal scroll; vertical scrolling works through
// m_firstLine, not pixels.
HexWidget::Area HexWidget::areaAt(QPoint p) const { return hexlayout::areaAt(grid(), contentPoint(p)); }

HexPosition HexWidget::positionAt(QPoint p) const
{
    HexPosition pos = hexlayout::positionAt(grid(), m_hexColumns, contentPoint(p), m_firstLine, lineCount());
    // Right of a short last line is just after its last byte.
    if (pos.column >= 0)
        pos.column = std::min<qint64>(pos.column, lineData(pos.line).size());
    return pos;
}

HexPosition HexWidget::position() const { return m_cursor->position(); }

qint64 HexWidget::offset() const { return m_cursor->offset(); }

quint64 HexWidget::address() const { return m_cursor->address(); }

HexPosition HexWidget::positionFromOffset(qint64 offset) const
{
    // The offset equal to the length, just past the last byte, also yields {-1, -1}.
    if (!m_document || offset < 0 || offset >= m_document->length())
        return {-1, -1};
    return HexTools::positionOf(&m_options, offset);
}

HexPosition HexWidget::positionFromAddress(quint64 address) const
{
    // An address below the base wraps in the unsigned subtraction and comes out negative as qint64
    // for gaps up to 2^63, so it is rejected as out of range.
    return positionFromOffset(static_cast<qint64>(address - m_options.baseAddress));
}

HexPosition HexWidget::selectionStart() const { return m_cursor->selectionStart(); }
HexPosition HexWidget::selectionEnd() const { return m_cursor->selectionEnd(); }
qint64 HexWidget::selectionStartOffset() const { return m_cursor->selectionStartOffset(); }
qint64 HexWidget::selectionEndOffset() const { return m_cursor->selectionEndOffset(); }

// --- selection, editing and the clipboard ---------------------------------------------------

QByteArray HexWidget::selectedBytes() const { return m_input->selectedBytes(); }

bool HexWidget::isModified() const { return m_document && m_document->isModified(); }
bool HexWidget::canUndo() const { return m_document && m_document->canUndo(); }
bool HexWidget::canRedo() const { return m_document && m_document->canRedo(); }

void HexWidget::undo()
{
    if (m_document)
        m_document->undo();
}

void HexWidget::redo()
{
    if (m_document)
        m_document->redo();
}

void HexWidget::clearModified()
{
    if (m_document)
        m_document->clearModified();
}

void HexWidget::switchMode() { m_cursor->switchMode(); }

void HexWidget::selectAll() { m_input->selectAll(); }
void HexWidget::removeSelection() { m_input->removeSelection(); }
bool HexWidget::copy(bool hex) { return m_input->copy(hex); }
bool HexWidget::copyAs(CopyMode mode) { return m_input->copyAs(mode); }
void HexWidget::cut(bool hex) { m_input->cut(hex); }
void HexWidget::paste(bool hex) { m_input->paste(hex); }

qint64 HexWidget::find(const QVariant& value, qint64 startOffset, HexSearchMode mode, unsigned options,
                       HexSearchDirection direction)
{
    return selectMatch(HexTools::search(this, value, startOffset, mode, options, direction));
}

qint64 HexWidget::replace(const QVariant& oldValue, const QVariant& newValue, qint64 startOffset, HexSearchMode mode,
                          unsigned options, HexSearchDirection direction)
{
    return selectMatch(HexTools::searchAndReplace(this, oldValue, newValue, startOffset, mode, options, direction));
}

qint64 HexWidget::selectMatch(const HexMatch& match)
{
    // A negative offset means no match; caret and selection stay as they were.
    if (match.offset >= 0) {
        m_cursor->move(match.offset);
        m_cursor->selectSize(match.length);
    }
    return match.offset;
}

// --- setters --------------------------------------------------------------------------------

void HexWidget::setAddressWidth(uint w)
{
    if (w == m_options.addressWidth)
        return;
    m_options.addressWidth = std::min(w, hexlayout::kMaxAddressWidth);
    // updateScrollBars renormalizes, so a width below the computed one is raised again.
    updateScrollBars();
}

void HexWidget::setAutoWidth(bool r)
{
    if (r == m_autoWidth)
        return;
    m_autoWidth = r;
    // Only the size limits change, so the hex columns are not rebuilt.
    updateScrollBars();
}

void HexWidget::setLineLength(uint l)
{
    if (l == 0 || l == m_options.lineLength) // a line of no bytes has no positions
        return;
    m_options.lineLength = l;
    // Metadata is redistributed for the new length before relayout rebuilds the columns.
    m_metadata->redistribute();
    relayout(true);
}

void HexWidget::setGroupLength(uint l)
{
    if (l == m_options.groupLength)
        return;
    m_options.groupLength = l;
    // normalizeOptions may still adjust the stored group length during relayout.
    relayout(true);
}

// No relayout: the new count is read by the next wheel event and the next updateScrollBars.
void HexWidget::setScrollSteps(int scrollsteps) { m_options.scrollSteps = scrollsteps; }

// Only stored here; isReadOnly reports it.
void HexWidget::setReadOnly(bool r) { m_readOnly = r; }

// --- events ---------------------------------------------------------------------------------

bool HexWidget::event(QEvent* e)
{
    if (e->type() == QEvent::FontChange) {
        // The cached metrics must follow the font, since cell width and line height come from
        // them.
        m_fontMetrics = QFontMetricsF(font());
        relayout(true);
        return true;
    }
    if (e->type() == QEvent::ToolTip && m_document) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Help positions are in widget coordinates, while positionAt expects viewport coordinates.
        const HexPosition p = positionAt(viewport()->mapFrom(this, help->pos()));
        const QString comment = p.isValid() ? m_metadata->commentAt(p.line, p.column) : QString();
        // An empty comment hides any tooltip shown before.
        if (!comment.isEmpty())
            QToolTip::showText(help->globalPos(), comment, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void HexWidget::mousePressEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mousePressEvent(e);
    m_input->mousePress(e);
}

void HexWidget::mouseMoveEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mouseMoveEvent(e);
    m_input->mouseMove(e);
}

void HexWidget::wheelEvent(QWheelEvent* e)
{
    // The event starts ignored; the early returns leave it that way.
    e->ignore();
    if (!m_document || !verticalScrollBar()->isVisible())
        return;
    const int d = e->angleDelta().y();
    if (d == 0)
        return;
    // 120 angle units are one notch: one notch at 3 scroll steps moves 3 lines, and rounding up
    // makes a 30-unit touchpad delta still move 1.
    const qint64 lines = static_cast<qint64>(std::ceil(std::abs(d) * qint64(m_options.scrollSteps) / 120.0));
    // A positive delta scrolls toward the start; setFirstLine clamps the result.
    setFirstLine(m_firstLine + (d > 0 ? -lines : lines));
}

void HexWidget::keyPressEvent(QKeyEvent* e)
{
    // HexInput gets the key first; only keys it declines reach the scroll area's own handling.
    if (m_document && m_input->keyPress(e)) {
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void HexWidget::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Repaints so the drawing can follow the focus change.
    if (m_document)
        viewport()->update();
}

void HexWidget::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    if (m_document)
        viewport()->update();
}

void HexWidget::resizeEvent(QResizeEvent* e)
{
    // The scroll ranges depend on the viewport height and the widget width, so they are redone
    // first.
    updateScrollBars();
    QAbstractScrollArea::resizeEvent(e);
}

void HexWidget::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    // Relayouts on show with the widget's current size and font.
    relayout(true);
}
