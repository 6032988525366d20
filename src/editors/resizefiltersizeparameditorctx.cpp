/*
 * Constructs the Qt-owned holder of the size row's shared link state.
 */
#include "editors/resizefiltersizeparameditorctx.h"

ResizeFilterSizeParamEditorCtx::ResizeFilterSizeParamEditorCtx(QObject* parent)
    : QObject(parent)
{
}

ResizeFilterSizeParamEditorCtx::~ResizeFilterSizeParamEditorCtx() = default;
