#pragma once

#include <QKeySequence>

#include <vector>

// What each key of the main window does. The handlers call the player and the action model
// directly; every one but Open only posts a command and returns.
enum class ShortcutCommand {
    PreviousFrame,
    NextFrame,
    SeekForward,
    SeekBackward,
    VolumeUp,
    VolumeDown,
    ToggleMute,
    ResetZoom,
    Open,
    Save,
    SaveAs,
    Quit,
    ExportFrame,
    TogglePause,
    NormalSpeed,
    SpeedUp,
    SpeedDown,
    CopyFrame,
};

struct ShortcutBinding {
    QKeySequence key;
    ShortcutCommand command;
};

// How far the Up and Down keys seek.
inline constexpr int kShortcutSeekMs = 10000;

// The main window's eighteen keys in creation order. Standard keys take the platform's
// binding; where the platform has none for Save As, Ctrl+Shift+S stands in.
std::vector<ShortcutBinding> shortcutBindings();
