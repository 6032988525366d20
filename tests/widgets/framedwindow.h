#pragma once

#include "widgets/csdhelper.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTextEdit;

// A plain frameless test window: a caption row (a label, tabs, a line edit, empty space and the
// three window buttons) above a text area, registered with its CSDHelper like the main window.
class FramedWindow : public QWidget, public CSDHelper
{
public:
    FramedWindow();

    QWidget* titleBar = nullptr;
    QLabel* titleLabel = nullptr;
    QTabBar* tabs = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* reduceButton = nullptr;
    QPushButton* maximizeButton = nullptr;
    QPushButton* closeButton = nullptr;
    QTextEdit* body = nullptr;
    int closeEvents = 0;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
