#pragma once

#include "widgets/csdhelper.h"

#include <QMainWindow>

#include <memory>

class MainCtx;
class MainWindowPrivate;
class Player;

// The program's one top-level window: a frameless main window whose navigation bar is its
// caption, with the menu and history column, the page stack, the side toolbox panel, the
// control bar and the status bar. It shows the context's user messages, follows the action
// model's requests, restores and saves its geometry and asks to save a changed session before
// it closes or the program quits. GUI thread only.
class MainWindow : public QMainWindow, public CSDHelper
{
    Q_OBJECT
public:
    explicit MainWindow(std::shared_ptr<MainCtx> ctx, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainCtx* mainCtx() const;
    MainWindowPrivate* privatePart() const { return d.get(); }

    // Copies the picture on screen with its overlay to the clipboard; nothing while stopped,
    // without a picture or without the video view.
    static void copyFrameToClipboard(MainWindowPrivate* d, Player* player);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::unique_ptr<MainWindowPrivate> d;
};
