#pragma once

#include <QObject>

class QWidget;

// Takes the keyboard focus from its target when the user presses the mouse anywhere else in
// the target's window. The press itself still reaches what was clicked. Installs itself on the
// application; create it with the target as parent so it lives exactly as long.
class UnfocusEventFilter : public QObject
{
    Q_OBJECT
public:
    UnfocusEventFilter(QWidget* target, QObject* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_target;
};
