/*
 * Keeps the guide polygon under the parameter's lock and turns each stored change into
 * valueChanged, which in turn fires updated on the emitting thread. The edit flag changes and
 * signals only on a real change. The JSON hooks write nothing and accept any object.
 */
#include "filters/perspectiverotationquadparameter.h"

PerspectiveRotationQuadParameter::PerspectiveRotationQuadParameter(QStringView name)
    : FilterParameter(name)
{
    connect(this, &PerspectiveRotationQuadParameter::valueChanged, this, &FilterParameter::updated,
            Qt::DirectConnection);
}

QPolygonF PerspectiveRotationQuadParameter::value() const
{
    return load(m_value);
}

bool PerspectiveRotationQuadParameter::storeValue(const QPolygonF& value)
{
    // QPointF compares fuzzily, and so do polygons point by point.
    return storeIfChanged(m_value, value, [](const QPolygonF& a, const QPolygonF& b) { return !(a == b); });
}

void PerspectiveRotationQuadParameter::setValue(const QPolygonF& value)
{
    if (storeValue(value))
        emit valueChanged(value);
}

void PerspectiveRotationQuadParameter::setEdit(bool edit)
{
    if (edit == m_edit)
        return;
    m_edit = edit;
    emit editChanged(edit);
}

void PerspectiveRotationQuadParameter::reset()
{
    // An empty polygon equals a stored empty one, so resetting a guide that is already empty emits
    // nothing.
    setValue({});
}

void PerspectiveRotationQuadParameter::valueToJson(QJsonObject&) const
{
}

bool PerspectiveRotationQuadParameter::valueFromJson(const QJsonObject&)
{
    return true;
}
