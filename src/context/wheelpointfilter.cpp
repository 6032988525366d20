#include "context/wheelpointfilter.h"

#include "context/mainctx.h"
#include "filters/wheelpointspeedmodel.h"

WheelPointFilter::WheelPointFilter(gsl::not_null<MainCtx*> mainCtx, QObject* parent)
    : ImageFilter(u"wheelpoint", WHEEL_POINT, parent)
    , m_mainCtx(mainCtx)
    , m_model(std::make_shared<WheelPointSpeedModel>())
{
}

WheelPointFilter::~WheelPointFilter() = default;

bool WheelPointFilter::onAddedToStack()
{
    m_mainCtx->setWheelPointSpeedModel(m_model);
    return true;
}

QList<FilterParameter*> WheelPointFilter::parameters() const
{
    return {};
}

PictureData WheelPointFilter::process(const PictureData& in)
{
    return in;
}

ImageFilter::FilterFlags WheelPointFilter::flags() const
{
    return UniqueInStack | SkipInExport;
}

ImageFilter::FilterStage WheelPointFilter::stage() const
{
    return POST_FILTERING;
}

QList<int> WheelPointFilter::supportedPixelFormats() const
{
    return {-1};
}

QJsonObject WheelPointFilter::paramsToJson() const
{
    return {};
}

bool WheelPointFilter::paramsFromJson(const QJsonObject&)
{
    return true;
}
