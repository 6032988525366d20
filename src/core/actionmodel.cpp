/*
 * Turns action ids into requests to the main window. trigger maps the three export and convert ids
 * to showToolbox with the matching toolbox and Quit to quit(). closeMedia passes straight to the
 * context.
 */
#include "core/actionmodel.h"

#include "core/mainctx.h"

ActionModel::ActionModel(gsl::not_null<MainCtx*> mainctx, QObject* parent)
    : QObject(parent)
    , m_mainctx(mainctx.get())
{
}

ActionModel::~ActionModel() = default;

bool ActionModel::trigger(ActionId id)
{
    switch (id) {
    case ExportFrame:
        emit showToolbox(ActionToolbox::ExportFrame);
        return true;
    case ExportVideo:
        emit showToolbox(ActionToolbox::ExportVideo);
        return true;
    case ConvertVideo:
        emit showToolbox(ActionToolbox::ConvertVideo);
        return true;
    case Quit:
        emit quit();
        return true;
    // The open and session ids fall here: no signal is sent and false tells the caller nothing was
    // done.
    default:
        return false;
    }
}

void ActionModel::closeMedia()
{
    m_mainctx->close();
}

#include "moc_actionmodel.cpp"
