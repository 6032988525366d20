/*
 * Fills the toolbox's form from a fixed table, one row per shortcut, with the key on the left and
 * its action on the right; no key is bound here.
 */
#include "toolboxes/hotkeytoolbox.h"

#include "widgets/labelbody.h"

#include <QFormLayout>

class HotkeyToolboxPrivate
{
public:
    HotkeyToolbox* q = nullptr;
};

HotkeyToolbox::HotkeyToolbox(QWidget* parent)
    : ToolBox(parent)
    , d(std::make_unique<HotkeyToolboxPrivate>())
{
    d->q = this;
    QFormLayout* form = contentForm();
    // DontWrapRows keeps each action beside its key instead of moving it under the key when the
    // panel is narrow.
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(8);
    // Key names go through tr as well as actions, so both columns are translatable; the table's
    // order is the order shown.
    const std::pair<QString, QString> rows[] = {
        {tr("Space Bar"), tr("Pause / Play")},
        {tr("Right Arrow"), tr("Forward one frame")},
        {tr("Left Arrow"), tr("Backward one frame")},
        {tr("Up Arrow"), tr("Forward 10 seconds")},
        {tr("Down Arrow"), tr("Backward 10 seconds")},
        {tr("Mouse Wheel"), tr("Zoom")},
        {tr("f"), tr("Fit video to window")},
        {tr("["), tr("Slow playback speed")},
        {tr("]"), tr("Increase playback speed")},
        {tr("="), tr("Reset playback speed")},
        {tr("Ctrl+Up Arrow"), tr("Volume up")},
        {tr("Ctrl+Down Arrow"), tr("Volume down")},
        {tr("Ctrl+m"), tr("Mute")},
        {tr("Shift+s"), tr("Copy current frame")},
        {tr("Ctrl+x"), tr("Export frames")},
        {tr("Ctrl+s"), tr("Save")},
        {tr("Ctrl+o"), tr("Open")},
        {tr("Ctrl+q"), tr("Quit")},
    };
    // Each label is parented to this toolbox, which owns and deletes it.
    for (const auto& [key, action] : rows)
        form->addRow(new LabelBody(key, this), new LabelBody(action, this));
}

HotkeyToolbox::~HotkeyToolbox() = default;
