/*
 * Picks a filter's side-panel form by switching on its id, then uses qobject_cast to check that
 * the object really is the class that id stands for before building anything. Most ids go through
 * make, which passes the filter, renderer and parent to the editor's constructor. The frame export
 * and wheel-point cases build their toolboxes by hand with their own arguments. Whenever no form
 * results, one warning naming the filter and its id is logged and null is returned.
 */
#include "toolboxes/makefiltereditor.h"

#include "editors/aspectratiofiltereditor.h"
#include "editors/colorconverteditor.h"
#include "editors/cropfiltereditor.h"
#include "editors/deinterlacefiltereditor.h"
#include "editors/exposurefiltereditor.h"
#include "editors/flipfiltereditor.h"
#include "editors/frameinfofiltereditor.h"
#include "editors/imagefiltereditor.h"
#include "editors/resizefiltereditor.h"
#include "editors/levelfiltereditor.h"
#include "editors/motionvectoreditor.h"
#include "editors/perspectiverotationeditor.h"
#include "editors/rotatefiltereditor.h"
#include "editors/sharpenfiltereditor.h"
#include "editors/thresholdfiltereditor.h"
#include "editors/tonefiltereditor.h"
#include "editors/trimfiltereditor.h"
#include "export/exportframetoolbox.h"
#include "filters/aspectratiofilter.h"
#include "filters/colorconvert.h"
#include "filters/cropfilter.h"
#include "context/exportframefilter.h"
#include "context/trimfilter.h"
#include "context/wheelpointfilter.h"
#include "filters/deinterlacefilter.h"
#include "filters/exposurefilter.h"
#include "filters/fliprotatefilter.h"
#include "filters/frameinfofilter.h"
#include "filters/levelfilter.h"
#include "filters/motionvectorfilter.h"
#include "filters/perspectiverotation.h"
#include "filters/resizefilter.h"
#include "filters/rotatefilter.h"
#include "filters/sharpenfilter.h"
#include "filters/thresholdfilter.h"
#include "filters/tonefilter.h"
#include "wheelpoint/wheelpointtoolbox.h"

#include <QLoggingCategory>

// Info is the category's default threshold, so the warning below is printed unless logging rules
// disable it.
Q_LOGGING_CATEGORY(lcEditorFactory, "holvik.editors.factory", QtInfoMsg)

namespace makefiltereditor_detail {

// The editor E of filter class F, or null when the filter is not an F.
template <typename E, typename F>
ToolBox* make(ImageFilter* filter, Renderer* renderer, QWidget* parent)
{
    // qobject_cast yields null for an object of another class, so an id that does not match the
    // class gives no form instead of a wrongly typed editor.
    F* cast = qobject_cast<F*>(filter);
    return cast ? new E(cast, renderer, parent) : nullptr;
}

// Kinds whose own editors are not built yet: the bare base, so the filter can be applied.
template <typename F>
ToolBox* makeBare(ImageFilter* filter, QWidget* parent)
{
    // Unlike make, the base editor is given no renderer.
    F* cast = qobject_cast<F*>(filter);
    return cast ? new ImageFilterEditor(cast, parent) : nullptr;
}

} // namespace makefiltereditor_detail

// mainCtx is taken by value and moved only into the wheel-point toolbox; for every other id the
// copy is released when the function returns.
ToolBox* makeFilterEditor(ImageFilter* filter, Renderer* renderer, std::shared_ptr<MainCtx> mainCtx, QWidget* parent)
{
    using namespace makefiltereditor_detail;
    // A null filter returns at once and, unlike the other null results, logs nothing.
    if (!filter)
        return nullptr;
    ToolBox* form = nullptr;
    // Each case assigns form only when its cast succeeds; a failed cast leaves it null for the
    // warning below.
    switch (filter->id()) {
    case ImageFilter::MOTION_VECTOR: form = make<MotionVectorEditor, MotionVectorFilter>(filter, renderer, parent); break;
    case ImageFilter::LEVEL: form = make<LevelFilterEditor, LevelFilter>(filter, renderer, parent); break;
    case ImageFilter::EXPOSURE: form = make<ExposureFilterEditor, ExposureFilter>(filter, renderer, parent); break;
    case ImageFilter::SHARPEN: form = make<SharpenFilterEditor, SharpenFilter>(filter, renderer, parent); break;
    // The flip id is served by the combined flip-and-rotate filter class, while ROTATE below has a
    // class of its own.
    case ImageFilter::FLIP: form = make<FlipFilterEditor, FlipRotateFilter>(filter, renderer, parent); break;
    case ImageFilter::RESIZE: form = make<ResizeFilterEditor, ResizeFilter>(filter, renderer, parent); break;
    case ImageFilter::THRESHOLD: form = make<ThresholdFilterEditor, ThresholdFilter>(filter, renderer, parent); break;
    case ImageFilter::PERSPECTIVE: form = make<PerspectiveRotationEditor, PerspectiveRotation>(filter, renderer, parent); break;
    case ImageFilter::ROTATE: form = make<RotateFilterEditor, RotateFilter>(filter, renderer, parent); break;
    case ImageFilter::CROP: form = make<CropFilterEditor, CropFilter>(filter, renderer, parent); break;
    case ImageFilter::DEINTERLACE: form = make<DeinterlaceFilterEditor, DeinterlaceFilter>(filter, renderer, parent); break;
    case ImageFilter::COLOR_CONVERT: form = make<ColorConvertEditor, ColorConvert>(filter, renderer, parent); break;
    case ImageFilter::ASPECT_RATIO: form = make<AspectRatioFilterEditor, AspectRatioFilter>(filter, renderer, parent); break;
    case ImageFilter::TONE: form = make<ToneFilterEditor, ToneFilter>(filter, renderer, parent); break;
    case ImageFilter::TRIM: form = make<TrimFilterEditor, TrimFilter>(filter, renderer, parent); break;
    // The frame export toolbox is built from the filter and parent only; it gets neither renderer
    // nor context.
    case ImageFilter::EXPORT_FRAME:
        if (auto* exportFrame = qobject_cast<ExportFrameFilter*>(filter))
            form = new ExportFrameToolbox(exportFrame, parent);
        break;
    case ImageFilter::FRAME_INFO: form = make<FrameInfoFilterEditor, FrameInfoFilter>(filter, renderer, parent); break;
    case ImageFilter::WHEEL_POINT:
        // The toolbox puts its tool on the renderer, which it takes as never null.
        if (auto* wheelPoint = qobject_cast<WheelPointFilter*>(filter); wheelPoint && renderer)
            form = new WheelPointToolbox(wheelPoint, renderer, std::move(mainCtx), parent);
        break;
    // The count sentinel is not a filter kind, so it yields no form and falls through to the
    // warning.
    case ImageFilter::IMAGE_FILTER_ID_MAX:
        break;
    }
    // For example, a LEVEL id on an object that is not a LevelFilter prints that filter's name and
    // the integer value of LEVEL.
    if (!form)
        qCWarning(lcEditorFactory) << "no editor for filter" << filter->name() << "of id" << int(filter->id());
    return form;
}
