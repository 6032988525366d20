/*
 * Gives each toolbox id its translated side-panel title; an id outside the six known ones gets an
 * empty title.
 */
#include "context/actiontoolbox.h"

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
    // Reached only for a value outside the enum, such as a cast integer.
    return QString();
}
