/*
 * Turns key presses, mouse events and clipboard actions on a hex view into cursor moves and
 * document edits. keyPress tries movement keys, then shortcuts and deletion, then typed
 * characters, stopping at the first handler that takes the event. Edits go through the view's
 * document, so each one becomes an undo command. Typing in the hex area keeps m_nibblePending
 * between key presses: the first digit writes a byte, the second completes it. m_currentArea, set
 * by clicks and drags, decides whether typing and clipboard actions work on hex digits or on
 * characters.
 */
#include "hex/hexinput.h"

#include "hex/hexcursor.h"
#include "hex/hexdocument.h"
#include "hex/hextools.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <climits>

HexInput::HexInput(HexWidget& view)
    : m_view(view)
{
}

HexDocument* HexInput::document() const { return m_view.hexDocument(); }

// Null while the view has no document: every use below checks for the document first.
HexCursor* HexInput::cursor() const { return m_view.hexCursor(); }

// Short-circuits: a key handled as a move is never also taken as an action or as typed text.
bool HexInput::keyPress(QKeyEvent* e) { return keyPressMove(e) || keyPressAction(e) || keyPressTextInput(e); }

QByteArray HexInput::selectedBytes() const
{
    if (!document() || !cursor()->hasSelection())
        return {};
    // The document reads at most INT_MAX bytes at a time: longer selections in parts.
    const qint64 start = cursor()->selectionStartOffset();
    const qint64 length = cursor()->selectionLength();
    // Example: a 3 GiB selection is read as one part of INT_MAX bytes and one of the rest; an
    // empty read stops early and returns fewer bytes.
    if (length <= INT_MAX)
        return document()->read(start, static_cast<int>(length));
    QByteArray bytes;
    bytes.reserve(length);
    for (qint64 done = 0; done < length;) {
        const int want = static_cast<int>(std::min<qint64>(length - done, INT_MAX));
        const QByteArray part = document()->read(start + done, want);
        if (part.isEmpty())
            break;
        bytes += part;
        done += part.size();
    }
    return bytes;
}

void HexInput::selectAll()
{
    if (!document())
        return;
    // move puts both ends at 0; select then moves only the active end, so the selection spans byte
    // 0 to the last byte. A document of one byte or none is left with only the caret at 0.
    cursor()->move(0);
    // Ends on the last byte: the highlight, the copy and a removal then agree.
    if (document()->length() > 1)
        cursor()->select(document()->length() - 1);
}

void HexInput::removeSelection()
{
    if (!document() || !cursor()->hasSelection())
        return;
    const qint64 start = cursor()->selectionStartOffset();
    // The document removes at most INT_MAX bytes at a time: a longer selection goes in parts.
    if (!m_view.isReadOnly()) {
        // Each part is removed at the same start, since the bytes after a removal move down to it.
        for (qint64 left = cursor()->selectionLength(); left > 0;) {
            const int part = static_cast<int>(std::min<qint64>(left, INT_MAX));
            document()->remove(start, part);
            left -= part;
        }
    }
    // Reached on a read-only view too: nothing is removed there, but the selection is still
    // cleared.
    cursor()->clearSelection();
}

std::optional<QByteArray> HexInput::copyBytes()
{
    if (!document())
        return std::nullopt;
    // Without a selection Copy takes the single byte under the caret.
    if (!cursor()->hasSelection())
        return document()->read(cursor()->offset(), 1);
    const qint64 length = cursor()->selectionLength();
    // A selection over kMaxCopyBytes is refused with the copyRefused message instead of being read
    // into memory.
    if (length > HexWidget::kMaxCopyBytes) {
        const QLocale locale;
        emit m_view.copyRefused(
            HexWidget::tr("%1 are selected; Copy takes at most %2. Use Export to save the bytes to a file.")
                .arg(locale.formattedDataSize(length), locale.formattedDataSize(HexWidget::kMaxCopyBytes)));
        return std::nullopt;
    }
    return selectedBytes();
}

void HexInput::putOnClipboard(const QByteArray& bytes, bool hex)
{
    auto* mime = new QMimeData;
    if (hex) {
        // The hex digits are upper-cased after conversion, with a space between bytes.
        mime->setText(QString::fromLatin1(HexTools::toHexDigits(bytes, ' ').toUpper()));
    } else {
        // The raw bytes travel unchanged; the text form gives one character per byte.
        mime->setData(QStringLiteral("application/octet-stream"), bytes);
        mime->setText(QString::fromLatin1(bytes));
    }
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool HexInput::copy(bool hex)
{
    const std::optional<QByteArray> bytes = copyBytes();
    if (!bytes)
        return false;
    putOnClipboard(*bytes, hex);
    return true;
}

void HexInput::cut(bool hex)
{
    if (!document())
        return;
    // Nothing is removed that did not reach the clipboard.
    if (!copy(hex) || m_view.isReadOnly())
        return;
    // Without a selection the byte copied was the one under the caret, so that byte is the one
    // removed.
    if (cursor()->hasSelection())
        removeSelection();
    else
        document()->remove(cursor()->offset(), 1);
}

void HexInput::paste(bool hex)
{
    if (m_view.isReadOnly() || !document())
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    QByteArray bytes;
    // The raw format is used only for a plain paste; a hex paste always decodes the clipboard
    // text, and fromHex skips characters that are not hex digits.
    if (!hex && mime->hasFormat(QStringLiteral("application/octet-stream")))
        bytes = mime->data(QStringLiteral("application/octet-stream"));
    else
        bytes = mime->text().toUtf8();
    if (hex)
        bytes = QByteArray::fromHex(bytes);
    // Decoded before anything is removed: text that gives no bytes changes nothing.
    if (bytes.isEmpty())
        return;
    // The selection goes before the paste; the bytes then go in at the caret's offset, inserted or
    // written over according to the mode.
    removeSelection();
    if (cursor()->mode() == HexCursor::Insert)
        document()->insert(cursor()->offset(), bytes);
    else
        document()->replace(cursor()->offset(), bytes);
}

QString HexInput::formatCopy(const QByteArray& bytes, HexWidget::CopyMode mode) const
{
    const HexOptions options = m_view.options();
    const qsizetype l = options.lineLength;
    // No zero padding: byte 0x0A gives "A", so the array forms print 0xA while the visual form
    // pads to two digits.
    const auto digits = [](uchar b) { return QString::number(b, 16).toUpper(); };
    QString out;
    switch (mode) {
    case HexWidget::Visual: {
        // A group length of 0 is taken as 1. Example with group 2 and bytes 01 02 03: "0x0102,
        // 0x03".
        const qsizetype group = std::max(options.groupLength, 1u);
        for (qsizetype i = 0; i < bytes.size(); i += group) {
            if (i > 0) {
                out += QStringLiteral(", ");
                // With line breaks on, a new line starts before each item that begins a view line;
                // with group 4 and line length 16 that is every fourth item.
                if (options.copyAsLineBreaks && i % l == 0)
                    out += QLatin1Char('\n');
            }
            out += QStringLiteral("0x");
            for (qsizetype k = i; k < std::min(i + group, bytes.size()); ++k)
                out += QString::number(uchar(bytes[k]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        }
        return out;
    }
    case HexWidget::HexArraySquare:
    case HexWidget::HexArrayCurly: {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i > 0) {
                out += QStringLiteral(", ");
                if (options.copyAsLineBreaks && i % l == 0)
                    out += QLatin1Char('\n');
            }
            out += QStringLiteral("0x") + digits(uchar(bytes[i]));
        }
        // Example: bytes 01 FF give [0x1, 0xFF] or {0x1, 0xFF}.
        return (mode == HexWidget::HexArraySquare ? QStringLiteral("[%1]") : QStringLiteral("{%1}")).arg(out);
    }
    case HexWidget::HexArrayChar:
        // C string form. Example: bytes 41 0A give "\x41\xA".
        for (char c : bytes)
            out += QStringLiteral("\\x") + digits(uchar(c));
        return QStringLiteral("\"%1\"").arg(out);
    }
    return out;
}

bool HexInput::copyAs(HexWidget::CopyMode mode)
{
    const std::optional<QByteArray> bytes = copyBytes();
    if (!bytes)
        return false;
    QGuiApplication::clipboard()->setText(formatCopy(*bytes, mode));
    return true;
}

void HexInput::mousePress(QMouseEvent* e)
{
    if (!document() || e->button() != Qt::LeftButton)
        return;
    e->accept();
    const QPoint p = e->position().toPoint();
    // A press outside every cell is accepted but changes nothing.
    const HexPosition pos = m_view.positionAt(p);
    if (!pos.isValid())
        return;
    const HexWidget::Area area = m_view.areaAt(p);
    // A press on the address column puts the caret at the start of that line; other areas, such as
    // the header, only repaint.
    if (area == HexWidget::Address) {
        cursor()->move(pos.line, 0);
    } else if (area == HexWidget::Hex || area == HexWidget::Ascii) {
        m_currentArea = area;
        cursor()->move(pos);
    }
    m_view.viewport()->update();
}

void HexInput::mouseMove(QMouseEvent* e)
{
    if (!document())
        return;
    e->accept();
    const QPoint p = e->position().toPoint();
    const HexWidget::Area area = m_view.areaAt(p);
    const bool overLabels = area == HexWidget::Header || area == HexWidget::Address;
    // The pointer shape follows the area even when no button is down.
    m_view.viewport()->setCursor(overLabels ? Qt::ArrowCursor : Qt::IBeamCursor);
    // Only a drag with the left button alone extends the selection.
    if (e->buttons() != Qt::LeftButton)
        return;
    const HexPosition pos = m_view.positionAt(p);
    if (!pos.isValid())
        return;
    if (area == HexWidget::Hex || area == HexWidget::Ascii)
        m_currentArea = area;
    // select moves only the active end, so the selection runs from where the press put the anchor
    // to the cell under the pointer.
    cursor()->select(pos);
}

void HexInput::moveTo(HexPosition p, bool select)
{
    if (select)
        cursor()->select(p);
    else
        cursor()->move(p);
}

void HexInput::moveNext(bool select)
{
    const qint64 l = m_view.options().lineLength;
    HexPosition target = cursor()->column() >= l - 1 ? HexPosition{cursor()->line() + 1, 0}
                                                     : HexPosition{cursor()->line(), cursor()->column() + 1};
    // The line is capped at lineCount and the column at the line's last column; insert mode adds
    // one so the caret can stand just after the last byte.
    target.line = std::min(target.line, m_view.lineCount());
    const qint64 limit = m_view.lastColumn(target.line) + (cursor()->mode() == HexCursor::Insert ? 1 : 0);
    // No cell to go to: in overwrite mode the caret stays on the last byte.
    if (limit < 0)
        return;
    target.column = std::min(target.column, limit);
    moveTo(target, select);
}

void HexInput::movePrevious(bool select)
{
    const HexPosition p = cursor()->position();
    if (p.line == 0 && p.column == 0)
        return;
    HexPosition target;
    if (p.column == 0) {
        target.line = std::min(p.line - 1, m_view.lineCount());
        // From column 0 the caret goes to the last byte of the previous line, found from that
        // line's data.
        target.column = m_view.lineData(target.line).size() - 1;
    } else {
        target.line = std::min(p.line, m_view.lineCount());
        target.column = std::min(p.column - 1, m_view.lastColumn(target.line));
    }
    moveTo(target, select);
}

bool HexInput::keyPressMove(QKeyEvent* e)
{
    const auto is = [e](QKeySequence::StandardKey key) { return e->matches(key); };
    // Line, page and document moves keep the column as it is; only moveNext and movePrevious clamp
    // it to the line's bytes.
    const qint64 line = cursor()->line();
    const qint64 column = cursor()->column();
    const qint64 last = m_view.lastLine();
    const qint64 page = m_view.visibleLines(false);
    if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::SelectNextChar)) {
        moveNext(is(QKeySequence::SelectNextChar));
    } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
        movePrevious(is(QKeySequence::SelectPreviousChar));
    } else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine)) {
        if (line < last)
            moveTo({line + 1, column}, is(QKeySequence::SelectNextLine));
    } else if (is(QKeySequence::MoveToPreviousLine) || is(QKeySequence::SelectPreviousLine)) {
        if (line > 0)
            moveTo({line - 1, column}, is(QKeySequence::SelectPreviousLine));
    } else if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage)) {
        if (line < last)
            moveTo({std::min(line + page, last), column}, is(QKeySequence::SelectNextPage));
    } else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage)) {
        if (line > 0)
            moveTo({std::max<qint64>(line - page, 0), column}, is(QKeySequence::SelectPreviousPage));
    } else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument)) {
        if (line > 0)
            moveTo({0, 0}, is(QKeySequence::SelectStartOfDocument));
    } else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument)) {
        if (line < last)
            moveTo({last, m_view.lastColumn(last)}, is(QKeySequence::SelectEndOfDocument));
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
        moveTo({line, 0}, is(QKeySequence::SelectStartOfLine));
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
        moveTo({line, m_view.lastColumn(line)}, is(QKeySequence::SelectEndOfLine));
    } else {
        // Unmatched keys fall through to keyPressAction.
        return false;
    }
    return true;
}

bool HexInput::keyPressAction(QKeyEvent* e)
{
    // Copy, cut and paste use hex text only when the last click or drag was in the hex area.
    const bool hex = m_currentArea == HexWidget::Hex;
    // Any modifier other than the keypad one marks a shortcut; Select All and Copy work on a
    // read-only view, the editing shortcuts do not.
    if (e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::KeypadModifier) {
        if (e->matches(QKeySequence::SelectAll)) {
            selectAll();
        } else if (e->matches(QKeySequence::Copy)) {
            copy(hex);
        } else if (m_view.isReadOnly()) {
            return false;
        } else if (e->matches(QKeySequence::Undo)) {
            m_view.undo();
        } else if (e->matches(QKeySequence::Redo)) {
            m_view.redo();
        } else if (e->matches(QKeySequence::Cut)) {
            cut(hex);
        } else if (e->matches(QKeySequence::Paste)) {
            paste(hex);
        } else {
            return false;
        }
        return true;
    }
    if (m_view.isReadOnly())
        return false;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        const bool backspace = e->key() == Qt::Key_Backspace;
        if (cursor()->hasSelection()) {
            const qint64 start = cursor()->selectionStartOffset();
            removeSelection();
            // The caret goes back to where the selection began, the offset read before the
            // removal.
            cursor()->move(start);
        } else if (backspace) {
            if (cursor()->offset() > 0) {
                document()->remove(cursor()->offset() - 1, 1);
                // Backspace removes the byte before the caret and steps back onto its place; at
                // offset 0 it does nothing.
                movePrevious(false);
            }
        } else {
            document()->remove(cursor()->offset(), 1);
        }
        // Any deletion abandons a half-typed byte, so the next digit starts a new one.
        m_nibblePending = false;
        return true;
    }
    case Qt::Key_Insert:
        m_nibblePending = false;
        cursor()->switchMode();
        return true;
    default:
        return false;
    }
}

bool HexInput::keyPressTextInput(QKeyEvent* e)
{
    // Ctrl combinations are left to shortcuts; other modifiers such as Shift still type.
    if (m_view.isReadOnly() || e->text().isEmpty() || (e->modifiers() & Qt::ControlModifier))
        return false;
    const bool insert = cursor()->mode() == HexCursor::Insert;
    // Overwrite mode cannot write past the end; insert mode may append at the end.
    if (!insert && cursor()->offset() >= document()->length())
        return false;
    const char c = e->text().at(0).toLatin1();
    if (m_currentArea == HexWidget::Hex) {
        if (!HexTools::isHexDigit(c))
            return false;
        // Example: 'b' gives 11.
        const int v = QByteArray(1, c).toInt(nullptr, 16);
        removeSelection();
        const qint64 offset = cursor()->offset();
        // At the end of the document current is 0.
        const uchar current = offset < document()->length() ? document()->at(offset) : 0;
        const bool pending = m_nibblePending;
        // The second digit shifts the byte written by the first up a nibble and adds itself.
        // Example: typing 4 then B writes 0x04, then 4 * 16 + 11 = 0x4B. The first digit inserts
        // in insert mode, so the second always replaces.
        if (pending)
            document()->replace(offset, uchar((current * 16 + v) % 256));
        else if (insert)
            document()->insert(offset, uchar(v));
        else
            document()->replace(offset, uchar(v));
        // The caret advances only after the second digit, so both digits land on the same byte.
        m_nibblePending = !pending;
        if (pending)
            moveNext(false);
        return true;
    }
    // Outside the hex area only printable ASCII is typed, one byte per key, and the caret then
    // moves on.
    if (uchar(c) < 0x20 || uchar(c) > 0x7e)
        return false;
    removeSelection();
    if (insert)
        document()->insert(cursor()->offset(), uchar(c));
    else
        document()->replace(cursor()->offset(), uchar(c));
    moveNext(false);
    return true;
}
