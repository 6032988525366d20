/*
 * Holds the crop rectangle, its edit flag and a locked aspect ratio, which is a preset that may be
 * transposed. Each setter emits its signal only when storeIfChanged reports a change. A change of
 * the ratio or of its inversion emits arFracChanged and updated; a new rectangle emits
 * valueChanged and updated; the edit flag emits editChanged alone. setWidth and setHeight derive
 * the other side from the locked ratio, and the rectangle goes to and from JSON as four numbers.
 */
#include "filters/croprectfilterparameter.h"

#include <QJsonArray>

CropRectFilterParameter::CropRectFilterParameter(QStringView name)
    : FilterParameter(name)
{
    // Both ratio signals share this handler, because either one changes the fraction that arFrac
    // returns.
    const auto fracChanged = [this] {
        emit arFracChanged(arFrac());
        emit updated();
    };
    connect(this, &CropRectFilterParameter::aspectRatioChanged, this, fracChanged, Qt::DirectConnection);
    connect(this, &CropRectFilterParameter::invertAspectRatioChanged, this, fracChanged, Qt::DirectConnection);
    connect(this, &CropRectFilterParameter::valueChanged, this, &FilterParameter::updated, Qt::DirectConnection);
}

CropRectFilterParameter::AspectRatio CropRectFilterParameter::aspectRatio() const
{
    return load(m_aspectRatio);
}

void CropRectFilterParameter::setAspectRatio(AspectRatio aspectRatio)
{
    if (storeIfChanged(m_aspectRatio, aspectRatio, [](AspectRatio a, AspectRatio b) { return a != b; }))
        emit aspectRatioChanged(aspectRatio);
}

bool CropRectFilterParameter::invertAspectRatio() const
{
    return load(m_invertAspectRatio);
}

void CropRectFilterParameter::setInvertAspectRatio(bool invert)
{
    if (storeIfChanged(m_invertAspectRatio, invert, [](bool a, bool b) { return a != b; }))
        emit invertAspectRatioChanged(invert);
}

QRectF CropRectFilterParameter::value() const
{
    return load(m_value);
}

void CropRectFilterParameter::setValue(const QRectF& value)
{
    const auto differs = [](const QRectF& a, const QRectF& b) { return a.topLeft() != b.topLeft() || a.size() != b.size(); };
    if (storeIfChanged(m_value, value, differs))
        emit valueChanged(value);
}

bool CropRectFilterParameter::edit() const
{
    return load(m_edit);
}

void CropRectFilterParameter::setEdit(bool edit)
{
    if (storeIfChanged(m_edit, edit, [](bool a, bool b) { return a != b; }))
        emit editChanged(edit);
}

// AR_None and unknown values give 0x0, which isEmpty reports, so setWidth and setHeight then leave
// the other side alone.
QSize CropRectFilterParameter::arFrac() const
{
    QSize frac;
    switch (aspectRatio()) {
    case AR_None: return QSize(0, 0);
    case AR_16_9: frac = QSize(16, 9); break;
    case AR_4_3: frac = QSize(4, 3); break;
    case AR_1_1: frac = QSize(1, 1); break;
    case AR_3_2: frac = QSize(3, 2); break;
    case AR_5_4: frac = QSize(5, 4); break;
    default: return QSize(0, 0);
    }
    // An inverted 16:9 gives 9:16, a portrait rectangle.
    return invertAspectRatio() ? frac.transposed() : frac;
}

void CropRectFilterParameter::setWidth(int width)
{
    QRectF rect = value();
    rect.setWidth(width);
    const QSize frac = arFrac();
    if (!frac.isEmpty())
        rect.setHeight(qreal(int64_t(width) * frac.height() / frac.width()));
    setValue(rect);
}

void CropRectFilterParameter::setHeight(int height)
{
    QRectF rect = value();
    rect.setHeight(height);
    const QSize frac = arFrac();
    if (!frac.isEmpty())
        rect.setWidth(qreal(int64_t(height) * frac.width() / frac.height()));
    setValue(rect);
}

void CropRectFilterParameter::reset()
{
    // The empty rectangle leaves cropRegion no area, so the crop filter passes the picture whole.
    setValue(QRectF());
}

void CropRectFilterParameter::valueToJson(QJsonObject& out) const
{
    const QRectF rect = value();
    // Stored as [x, y, width, height], the order valueFromJson reads back.
    out.insert(QStringLiteral("value"), QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()});
}

bool CropRectFilterParameter::valueFromJson(const QJsonObject& in)
{
    const std::optional<QJsonArray> array = readJsonArray(in, QStringLiteral("value"));
    // Any shape other than four numbers rejects the whole value and leaves the current rectangle
    // as it was.
    if (!array || array->size() != 4)
        return false;
    for (const QJsonValue& v : *array) {
        if (!v.isDouble())
            return false;
    }
    setValue(QRectF(array->at(0).toDouble(), array->at(1).toDouble(), array->at(2).toDouble(), array->at(3).toDouble()));
    return true;
}
