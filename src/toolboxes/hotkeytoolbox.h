#pragma once

#include "widgets/toolbox.h"

#include <memory>

class HotkeyToolboxPrivate;

// The table of the main window's keyboard shortcuts. It only displays them; the shortcuts
// themselves belong to the main window.
class HotkeyToolbox : public ToolBox
{
    Q_OBJECT
public:
    explicit HotkeyToolbox(QWidget* parent = nullptr);
    ~HotkeyToolbox() override;

private:
    std::unique_ptr<HotkeyToolboxPrivate> d;
};
