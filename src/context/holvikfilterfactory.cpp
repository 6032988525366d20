/*
 * Maps each filter id to a translated display name and to a newly made filter object. Filters that
 * need the context take it from m_mainCtx, which setMainCtx fills after construction: the trim and
 * wheel-point filters are refused with a warning while it is unset, the export-frame filter takes
 * it even when null, and the frame-info filter falls back to an empty file name. Both switches
 * list every id and the end marker, with the fallback after the switch.
 */
#include "context/holvikfilterfactory.h"

#include "context/logging.h"
#include "context/mainctx.h"
#include "filters/aspectratiofilter.h"
#include "filters/colorconvert.h"
#include "filters/cropfilter.h"
#include "context/exportframefilter.h"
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
#include "context/trimfilter.h"

#include <QDebug>
#include <QFileInfo>

HolvikFilterFactory::HolvikFilterFactory() = default;

// The base destructor unregisters the instance.
HolvikFilterFactory::~HolvikFilterFactory() = default;

// Returns the name for a known id, or "Unknown filter N" with the id's number for the end marker
// or any other value.
QString HolvikFilterFactory::name(ImageFilter::ImageFilterId id) const
{
    switch (id) {
    case ImageFilter::MOTION_VECTOR: return tr("Macroblock");
    case ImageFilter::LEVEL: return tr("Levels");
    case ImageFilter::EXPOSURE: return tr("Exposure");
    case ImageFilter::SHARPEN: return tr("Sharpening");
    case ImageFilter::FLIP: return tr("Flip");
    case ImageFilter::RESIZE: return tr("Resize");
    case ImageFilter::THRESHOLD: return tr("Threshold");
    case ImageFilter::PERSPECTIVE: return tr("Perspective");
    case ImageFilter::ROTATE: return tr("Rotate");
    case ImageFilter::CROP: return tr("Crop");
    case ImageFilter::DEINTERLACE: return tr("Deinterlace");
    case ImageFilter::COLOR_CONVERT: return tr("Color Convert");
    case ImageFilter::ASPECT_RATIO: return tr("Aspect Ratio");
    case ImageFilter::TONE: return tr("Tone");
    case ImageFilter::TRIM: return tr("Trim");
    case ImageFilter::EXPORT_FRAME: return tr("Export Frames");
    case ImageFilter::FRAME_INFO: return tr("Frame Info");
    case ImageFilter::WHEEL_POINT: return tr("Speed (DXR)");
    // The end marker names no filter, so it falls through to the unknown text with its own number.
    case ImageFilter::IMAGE_FILTER_ID_MAX: break;
    }
    // QString::arg knows no "%i": put the number in by hand.
    return tr("Unknown filter %i").replace(QStringLiteral("%i"), QString::number(int(id)));
}

// Each call returns a new filter owned by the caller; null means the id could not be made.
std::unique_ptr<ImageFilter> HolvikFilterFactory::create(ImageFilter::ImageFilterId id) const
{
    switch (id) {
    case ImageFilter::MOTION_VECTOR: return std::make_unique<MotionVectorFilter>();
    case ImageFilter::LEVEL: return std::make_unique<LevelFilter>();
    case ImageFilter::EXPOSURE: return std::make_unique<ExposureFilter>();
    case ImageFilter::SHARPEN: return std::make_unique<SharpenFilter>();
    case ImageFilter::FLIP: return std::make_unique<FlipRotateFilter>();
    case ImageFilter::RESIZE: return std::make_unique<ResizeFilter>();
    case ImageFilter::THRESHOLD: return std::make_unique<ThresholdFilter>();
    case ImageFilter::PERSPECTIVE: return std::make_unique<PerspectiveRotation>();
    case ImageFilter::ROTATE: return std::make_unique<RotateFilter>();
    case ImageFilter::CROP: return std::make_unique<CropFilter>();
    case ImageFilter::DEINTERLACE: return std::make_unique<DeinterlaceFilter>();
    case ImageFilter::COLOR_CONVERT: return std::make_unique<ColorConvert>();
    case ImageFilter::ASPECT_RATIO: return std::make_unique<AspectRatioFilter>();
    case ImageFilter::TONE: return std::make_unique<ToneFilter>();
    case ImageFilter::TRIM:
        // Checked before use because TrimFilter is built from the context's player.
        if (!m_mainCtx) {
            qCWarning(lcContext) << "filter factory has no context for" << id;
            return nullptr;
        }
        return std::make_unique<TrimFilter>(m_mainCtx->player());
    // Passed even when null; ExportFrameFilter only stores the pointer.
    case ImageFilter::EXPORT_FRAME: return std::make_unique<ExportFrameFilter>(m_mainCtx);
    case ImageFilter::FRAME_INFO:
        // The filter gets only the open file's name, e.g. "/data/case.mp4" gives "case.mp4";
        // without a context, or with no file open, it is empty.
        return std::make_unique<FrameInfoFilter>(m_mainCtx ? QFileInfo(m_mainCtx->url()).fileName() : QString());
    case ImageFilter::WHEEL_POINT:
        // WheelPointFilter takes the context itself, so a null one is refused as for trim.
        if (!m_mainCtx) {
            qCWarning(lcContext) << "filter factory has no context for" << id;
            return nullptr;
        }
        return std::make_unique<WheelPointFilter>(m_mainCtx);
    case ImageFilter::IMAGE_FILTER_ID_MAX: break;
    }
    // Reached for the end marker and for any value cast into the enum outside its ids.
    return nullptr;
}
