#pragma once

#include "hex/hexwidget.h"

#include <QByteArray>
#include <QString>

#include <optional>

class HexCursor;
class HexDocument;
class QKeyEvent;
class QMouseEvent;

// The keyboard, mouse, selection and clipboard side of a hex view: it moves the caret and the
// selection, edits the document unless the view is read-only, and copies and pastes. It holds
// the view's input state: the column typed into and a half-typed byte. The view owns it and
// hands it its key and mouse events and its editing and clipboard slots. GUI thread only.
class HexInput
{
public:
    explicit HexInput(HexWidget& view);

    // The column keyboard input and the clipboard shortcuts refer to: Hex or Ascii.
    HexWidget::Area currentArea() const { return m_currentArea; }
    // A caret move, a mode change or another document ends a half-typed byte.
    void forgetNibble() { m_nibblePending = false; }

    // After the view's base class has seen the event.
    void mousePress(QMouseEvent* e);
    void mouseMove(QMouseEvent* e);
    // True when the key was handled; the view passes the others on.
    bool keyPress(QKeyEvent* e);

    QByteArray selectedBytes() const;
    void selectAll();
    void removeSelection();
    bool copy(bool hex);
    bool copyAs(HexWidget::CopyMode mode);
    void cut(bool hex);
    void paste(bool hex);

private:
    HexDocument* document() const;
    HexCursor* cursor() const;

    // The bytes a copy takes, or none (copyRefused emitted) when there are too many.
    std::optional<QByteArray> copyBytes();
    QString formatCopy(const QByteArray& bytes, HexWidget::CopyMode mode) const;
    static void putOnClipboard(const QByteArray& bytes, bool hex);

    bool keyPressMove(QKeyEvent* e);
    bool keyPressAction(QKeyEvent* e);
    bool keyPressTextInput(QKeyEvent* e);
    void moveNext(bool select);
    void movePrevious(bool select);
    void moveTo(HexPosition p, bool select);

    HexWidget& m_view;
    HexWidget::Area m_currentArea = HexWidget::Ascii;
    bool m_nibblePending = false;
};
