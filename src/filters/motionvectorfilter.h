#pragma once

#include "filters/imagefilter.h"

#include <QColor>

#include <memory>

class FilterParameterBool;
class FilterParameterEnum;
class MotionVectorFilterPrivate;

// Shows how the decoder predicted the picture, from the side data it attached to the decoded
// frame: in Prediction mode every macroblock in the colour of its prediction type with the
// motion vectors as white arrows, in Quantization mode every block in the colour of its
// quantiser with its value. It draws on the overlay and turns the picture itself grey.
//
// Threads: process and needsPreroll run on the thread that runs the chain; the parameters are
// changed on the GUI thread, whose handlers set the atomic redraw flag.
class MotionVectorFilter : public ImageFilter
{
    Q_OBJECT

public:
    enum AnalysisMode { PREDICTION = 0, QUANTIZATION = 1 };
    Q_ENUM(AnalysisMode)

    struct BlockBrush {
        QColor fill;
        QColor text;
        int label = 0;
    };
    // The style of a block type (0..11; any other type is styled as "None").
    static BlockBrush blockTypeBrush(int type);
    // The legend text of a block type.
    static QString blockTypeName(int type);
    // The colour of a quantiser range (0..4, held to it).
    static QColor quantisationColor(int range);

    explicit MotionVectorFilter(QObject* parent = nullptr);
    ~MotionVectorFilter() override;

    FilterParameterEnum* analysisMode() const;
    FilterParameterBool* drawMVBlockType() const;
    FilterParameterBool* drawMVPVector() const;
    FilterParameterBool* drawMVBForwardVector() const;
    FilterParameterBool* drawMVBBackwardVector() const;
    FilterParameterBool* drawMVBlockId() const;
    FilterParameterBool* drawQuantisationBlock() const;
    FilterParameterBool* drawQuantisationValue() const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    bool needsPreroll() const override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<MotionVectorFilterPrivate> d;
};
