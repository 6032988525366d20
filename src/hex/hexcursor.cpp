/*
 * Tracks a cursor position and a selection anchor as line and column, converting to byte offsets
 * through HexTools with the shared options. select moves the position only, which extends the
 * selection from the anchor; move sets both. Clipboard, search and removal calls are forwarded to
 * the parent HexWidget.
 */
#include "hex/hexcursor.h"

#include "hex/hextools.h"
#include "hex/hexwidget.h"

#include <tuple>

namespace {
// Orders by line, then by column.
bool before(HexPosition a, HexPosition b) { return std::tie(a.line, a.column) < std::tie(b.line, b.column); }
}

HexCursor::HexCursor(const HexOptions* options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
}

qint64 HexCursor::positionToOffset(HexPosition p) const { return HexTools::offsetOf(m_options, p); }

HexPosition HexCursor::offsetToPosition(qint64 offset) const { return HexTools::positionOf(m_options, offset); }

qint64 HexCursor::offset() const { return positionToOffset(m_position); }

// The shown address adds baseAddress to the byte offset.
quint64 HexCursor::address() const { return m_options->baseAddress + static_cast<quint64>(offset()); }

quint64 HexCursor::lineAddress() const
{
    return m_options->baseAddress + static_cast<quint64>(m_position.line) * m_options->lineLength;
}

// A negative line or column leaves that coordinate unchanged, so a caller can move along one axis
// only.
void HexCursor::applyPosition(HexPosition& target, HexPosition p)
{
    if (p.line >= 0)
        target.line = p.line;
    if (p.column >= 0)
        target.column = p.column;
}

void HexCursor::select(HexPosition p)
{
    applyPosition(m_position, p);
    emit positionChanged();
}

void HexCursor::select(qint64 line, qint64 column) { select(HexPosition{line, column}); }

void HexCursor::select(qint64 offset) { select(offsetToPosition(offset)); }

void HexCursor::move(HexPosition p)
{
    // The anchor follows the position, which collapses any selection.
    applyPosition(m_anchor, p);
    select(p);
}

void HexCursor::move(qint64 line, qint64 column) { move(HexPosition{line, column}); }

void HexCursor::move(qint64 offset) { move(offsetToPosition(offset)); }

void HexCursor::selectSize(qint64 length)
{
    // The selection is inclusive: length 4 from offset 10 selects up to offset 13. Lengths of −1,
    // 0 and 1 leave the position as it is.
    if (length > 1)
        select(offset() + length - 1);
    else if (length < -1)
        select(offset() + length + 1);
}

bool HexCursor::hasSelection() const { return m_position != m_anchor; }

HexPosition HexCursor::selectionStart() const { return before(m_anchor, m_position) ? m_anchor : m_position; }

HexPosition HexCursor::selectionEnd() const { return before(m_anchor, m_position) ? m_position : m_anchor; }

qint64 HexCursor::selectionStartOffset() const { return positionToOffset(selectionStart()); }

qint64 HexCursor::selectionEndOffset() const { return positionToOffset(selectionEnd()); }

qint64 HexCursor::selectionLength() const
{
    const qint64 start = selectionStartOffset();
    const qint64 end = selectionEndOffset();
    // An inclusive count: start 10 and end 13 give 4, and equal ends give 0.
    return start == end ? 0 : end - start + 1;
}

bool HexCursor::isSelected(qint64 line, qint64 column) const
{
    if (!hasSelection())
        return false;
    const HexPosition start = selectionStart();
    const HexPosition end = selectionEnd();
    // A selection within one line covers only its column range. Across lines, the start line runs
    // from its column to the end, middle lines are whole, and the end line runs up to its column.
    if (start.line == end.line)
        return line == start.line && column >= start.column && column <= end.column;
    if (line > start.line && line < end.line)
        return true;
    if (line == start.line)
        return column >= start.column;
    if (line == end.line)
        return column <= end.column;
    return false;
}

void HexCursor::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

void HexCursor::clearSelection()
{
    m_position = m_anchor;
    emit positionChanged();
}

void HexCursor::switchMode() { setMode(m_mode == Overwrite ? Insert : Overwrite); }

// Without a HexWidget parent, the edit calls do nothing and find and replace return −1.
HexWidget* HexCursor::hexView() const { return qobject_cast<HexWidget*>(parent()); }

QByteArray HexCursor::selectedBytes() const { return hexView() ? hexView()->selectedBytes() : QByteArray(); }

void HexCursor::cut(bool hex)
{
    if (HexWidget* view = hexView())
        view->cut(hex);
}

void HexCursor::copy(bool hex)
{
    if (HexWidget* view = hexView())
        view->copy(hex);
}

void HexCursor::paste(bool hex)
{
    if (HexWidget* view = hexView())
        view->paste(hex);
}

void HexCursor::selectAll()
{
    if (HexWidget* view = hexView())
        view->selectAll();
}

void HexCursor::removeSelection()
{
    if (HexWidget* view = hexView())
        view->removeSelection();
}

qint64 HexCursor::find(const QVariant& value, qint64 startOffset, HexSearchMode mode, unsigned options,
                       HexSearchDirection direction)
{
    HexWidget* view = hexView();
    return view ? view->find(value, startOffset, mode, options, direction) : -1;
}

qint64 HexCursor::replace(const QVariant& oldValue, const QVariant& newValue, qint64 startOffset, HexSearchMode mode,
                          unsigned options, HexSearchDirection direction)
{
    HexWidget* view = hexView();
    return view ? view->replace(oldValue, newValue, startOffset, mode, options, direction) : -1;
}
