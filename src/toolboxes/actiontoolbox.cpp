/*
 * Maps each toolbox id to a newly built toolbox and to its translated title. The export,
 * conversion and configuration toolboxes are given the stored context. The hotkey and about
 * toolboxes are built without it.
 */
#include "toolboxes/actiontoolbox.h"

#include "export/exportframetoolbox.h"
#include "export/exportvideotoolbox.h"
#include "export/videoconverttoolbox.h"
#include "toolboxes/abouttoolbox.h"
#include "toolboxes/configurationpanel.h"
#include "toolboxes/hotkeytoolbox.h"

ActionToolbox::ActionToolbox(gsl::not_null<MainCtx*> mainctx, QObject* parent)
    : QObject(parent)
    , m_mainctx(mainctx)
{
}

ActionToolbox::~ActionToolbox() = default;

QString ActionToolbox::title(ToolboxId id) const
{
    switch (id) {
    case ExportFrame:
        return tr("Export Frames");
    case ExportVideo:
        return tr("Export Video");
    case ConvertVideo:
        return tr("Convert");
    case Configuration:
        return tr("Configuration");
    case Hotkeys:
        return tr("Hotkeys");
    case About:
        return tr("About");
    }
    // Reached only for a value outside the enumerators, which gets an empty title.
    return QString();
}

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
    // Every enumerator returns above, so a value outside the enumeration is declared impossible
    // instead of yielding a null toolbox.
    Q_UNREACHABLE();
}
