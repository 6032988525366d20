// The factory part of ActionToolbox that makes widgets; the rest of the class is in the core.
#include "context/actiontoolbox.h"

#include "export/exportframetoolbox.h"
#include "export/exportvideotoolbox.h"
#include "export/videoconverttoolbox.h"
#include "mainwindow/abouttoolbox.h"
#include "mainwindow/configurationpanel.h"
#include "mainwindow/hotkeytoolbox.h"

ToolBox* ActionToolbox::create(ToolboxId id) const
{
    switch (id) {
    case ExportFrame:
        return new ExportFrameToolbox(m_mainctx);
    case ExportVideo:
        return new ExportVideoToolbox(m_mainctx);
    case ConvertVideo:
        return new VideoConvertToolbox(m_mainctx);
    case Configuration:
        return new ConfigurationPanel(m_mainctx);
    case Hotkeys:
        return new HotkeyToolbox;
    case About:
        return new AboutToolbox;
    }
    Q_UNREACHABLE();
}
