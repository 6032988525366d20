/*
 * Builds the main window's key table afresh on each call, pairing each key sequence with the
 * command it triggers. Open, Save and Cut come from QKeySequence's platform bindings; the others
 * are fixed keys or Ctrl and Shift combinations.
 */
#include "mainwindow/shortcutbindings.h"

std::vector<ShortcutBinding> shortcutBindings()
{
    // QKeySequence::SaveAs gives an empty sequence where the platform has no binding, and an empty
    // key would trigger nothing, so the fallback is put in then.
    QKeySequence saveAs(QKeySequence::SaveAs);
    if (saveAs.isEmpty())
        saveAs = QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S);
    // Export Frame takes the platform's Cut key, and Copy Frame is Shift+S, which differs from
    // Save As's Ctrl+Shift+S fallback.
    return {
        {QKeySequence(Qt::Key_Left), ShortcutCommand::PreviousFrame},
        {QKeySequence(Qt::Key_Right), ShortcutCommand::NextFrame},
        {QKeySequence(Qt::Key_Up), ShortcutCommand::SeekForward},
        {QKeySequence(Qt::Key_Down), ShortcutCommand::SeekBackward},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Up), ShortcutCommand::VolumeUp},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Down), ShortcutCommand::VolumeDown},
        {QKeySequence(Qt::ControlModifier | Qt::Key_M), ShortcutCommand::ToggleMute},
        {QKeySequence(Qt::Key_F), ShortcutCommand::ResetZoom},
        {QKeySequence(QKeySequence::Open), ShortcutCommand::Open},
        {QKeySequence(QKeySequence::Save), ShortcutCommand::Save},
        {saveAs, ShortcutCommand::SaveAs},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Q), ShortcutCommand::Quit},
        {QKeySequence(QKeySequence::Cut), ShortcutCommand::ExportFrame},
        {QKeySequence(Qt::Key_Space), ShortcutCommand::TogglePause},
        {QKeySequence(Qt::Key_Equal), ShortcutCommand::NormalSpeed},
        {QKeySequence(Qt::Key_BracketRight), ShortcutCommand::SpeedUp},
        {QKeySequence(Qt::Key_BracketLeft), ShortcutCommand::SpeedDown},
        {QKeySequence(Qt::ShiftModifier | Qt::Key_S), ShortcutCommand::CopyFrame},
    };
}
