#pragma once

#include "filters/filterparameterenum.h"
#include "filters/imagefilter.h"

// Stand-in for the deinterlace filter: its id, stage, flags and formats and its parity
// parameter for the editor; pictures pass through unchanged.
class DeinterlaceFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit DeinterlaceFilter(QObject* parent = nullptr);
    ~DeinterlaceFilter() override;

    FilterParameterEnum* parityParam() const { return &m_parity; }

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;

private:
    // 0 Auto, 1 top field first, 2 bottom field first.
    mutable FilterParameterEnum m_parity;
};
