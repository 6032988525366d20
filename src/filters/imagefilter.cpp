/*
 * Default behaviour of a chain node and the JSON form of its parameters. toJson writes {"name",
 * "id", "params"}. fromJson checks the id, lets upgradeParams rewrite older params, and reads them
 * through the same keyed list that toJson writes, so a subclass only supplies jsonParameters. The
 * pixel formats live in two atomics written by setPixelFormat or storePixelFormats and read by the
 * processing thread.
 */
#include "filters/imagefilter.h"

#include "filters/filterfactory.h"
#include "filters/filterparameter.h"
#include "filters/logging.h"

#include <QDebug>

ImageFilter::ImageFilter(QStringView name, ImageFilterId id, QObject* parent)
    : QObject(parent)
    , m_name(name.toString())
    , m_id(id)
{
}

ImageFilter::~ImageFilter() = default;

QString ImageFilter::displayName() const
{
    FilterFactory* factory = FilterFactory::instance();
    return factory ? factory->name(m_id) : QString();
}

void ImageFilter::setIsApplied(bool applied)
{
    // The early return makes isAppliedChanged fire only on a real change.
    if (m_isApplied == applied)
        return;
    m_isApplied = applied;
    emit isAppliedChanged(applied);
}

void ImageFilter::resetParameters()
{
    // Walks the editor list from parameters(), which need not match the saved keys of
    // jsonParameters.
    for (FilterParameter* parameter : parameters())
        parameter->reset();
    setIsApplied(false);
}

QJsonObject ImageFilter::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("name"), m_name);
    out.insert(QStringLiteral("id"), int(m_id));
    out.insert(QStringLiteral("params"), paramsToJson());
    return out;
}

bool ImageFilter::fromJson(const QJsonObject& filter, int version)
{
    const std::optional<int> id = FilterParameter::readJsonInt(filter, QStringLiteral("id"));
    // A missing id and another filter's id both return before anything is read, so no parameter
    // changes.
    if (!id || *id != int(m_id))
        return false;
    std::optional<QJsonObject> params = FilterParameter::readJsonObject(filter, QStringLiteral("params"));
    if (!params)
        return false;
    // Version -1 skips the upgrade; a failing upgrade stops before any parameter is read.
    if (version != -1 && !upgradeParams(*params, version))
        return false;
    return paramsFromJson(*params);
}

bool ImageFilter::onAddedToStack()
{
    return true;
}

void ImageFilter::flush()
{
}

ImageFilter::FilterFlags ImageFilter::flags() const
{
    return {};
}

ImageFilter::FilterStage ImageFilter::stage() const
{
    return FILTERING;
}

QList<int> ImageFilter::supportedPixelFormats() const
{
    return {AV_PIX_FMT_BGRA};
}

bool ImageFilter::setPixelFormat(int format)
{
    const QList<int> supported = supportedPixelFormats();
    // A -1 entry accepts any format. With the default list {BGRA}, any other format returns false
    // and leaves the stored formats as they were.
    if (!supported.contains(format) && !supported.contains(-1))
        return false;
    storePixelFormats(format, format);
    return true;
}

int ImageFilter::inputPixelFormat() const
{
    return m_inputPixelFormat.load();
}

int ImageFilter::outputPixelFormat() const
{
    return m_outputPixelFormat.load();
}

bool ImageFilter::isUserFilter() const
{
    return true;
}

bool ImageFilter::needsPreroll() const
{
    return false;
}

int ImageFilter::prerollCount() const
{
    return 0;
}

void ImageFilter::prerollDone()
{
}

ImageFilter::KeyedParameters ImageFilter::jsonParameters() const
{
    return {};
}

QJsonObject ImageFilter::paramsToJson() const
{
    return keyedParamsToJson(jsonParameters());
}

bool ImageFilter::paramsFromJson(const QJsonObject& params)
{
    return keyedParamsFromJson(params, jsonParameters());
}

bool ImageFilter::upgradeParams(QJsonObject&, int)
{
    return true;
}

void ImageFilter::storePixelFormats(int input, int output)
{
    // The two atomics are stored one after the other, not as one pair.
    m_inputPixelFormat.store(input);
    m_outputPixelFormat.store(output);
}

QJsonObject ImageFilter::keyedParamsToJson(KeyedParameters parameters)
{
    QJsonObject out;
    // QJsonObject::insert replaces an existing key, so a key listed twice keeps the later
    // parameter's JSON.
    for (const auto& [key, parameter] : parameters)
        out.insert(QLatin1StringView(key), parameter->toJson());
    return out;
}

bool ImageFilter::keyedParamsFromJson(const QJsonObject& params, KeyedParameters parameters, bool warn)
{
    for (const auto& [key, parameter] : parameters) {
        // Keys are read as Latin-1 text, matching how keyedParamsToJson writes them.
        const QString name = QLatin1StringView(key);
        const std::optional<QJsonObject> member = FilterParameter::readJsonObject(params, name);
        if (!member) {
            if (warn)
                qCWarning(lcFilters) << "json parser" << name << "is not an object" << params;
            return false;
        }
        if (!parameter->fromJson(*member))
            return false;
    }
    return true;
}
