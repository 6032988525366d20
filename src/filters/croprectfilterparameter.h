#pragma once

#include "filters/filterparameter.h"

#include <QRectF>
#include <QSize>

// The crop filter's rectangle in source-picture pixels, with the proportion the crop editor
// keeps when a width or a height is typed, and the flag that lets the whole picture through
// while the rectangle is being drawn. Only the rectangle is part of the JSON.
class CropRectFilterParameter : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(CropRectFilterParameter::AspectRatio aspectRatio READ aspectRatio WRITE setAspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(bool invertAspectRatio READ invertAspectRatio WRITE setInvertAspectRatio NOTIFY invertAspectRatioChanged)
    Q_PROPERTY(QRectF value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool edit READ edit WRITE setEdit NOTIFY editChanged)
    Q_PROPERTY(QSize arFrac READ arFrac NOTIFY arFracChanged)

public:
    enum AspectRatio { AR_None = 0, AR_16_9 = 1, AR_4_3 = 2, AR_1_1 = 3, AR_3_2 = 4, AR_5_4 = 5 };
    Q_ENUM(AspectRatio)

    explicit CropRectFilterParameter(QStringView name);

    AspectRatio aspectRatio() const;
    void setAspectRatio(AspectRatio aspectRatio);
    bool invertAspectRatio() const;
    void setInvertAspectRatio(bool invert);
    QRectF value() const;
    void setValue(const QRectF& value);
    bool edit() const;
    void setEdit(bool edit);

    // Width x height of the proportion (0 x 0 without one), swapped when inverted.
    QSize arFrac() const;
    // Keep the top-left, set the width (or height) and, under a proportion, the other side by
    // integer division.
    void setWidth(int width);
    void setHeight(int height);

    void reset() override;
    void valueToJson(QJsonObject& out) const override;
    bool valueFromJson(const QJsonObject& in) override;

signals:
    void aspectRatioChanged(CropRectFilterParameter::AspectRatio aspectRatio);
    void invertAspectRatioChanged(bool invertAspectRatio);
    void valueChanged(const QRectF& value);
    void editChanged(bool edit);
    void arFracChanged(const QSize& arFrac);

private:
    // Guarded by m_mutex.
    AspectRatio m_aspectRatio = AR_None;
    bool m_invertAspectRatio = false;
    QRectF m_value;
    bool m_edit = false;
};
