#pragma once

#include "editors/imagefiltereditor.h"

#include <memory>

class MotionVectorEditorPrivate;
class MotionVectorFilter;
class QHBoxLayout;

// The analysis mode, then what to draw in that mode and a legend of the colours the filter
// uses. A change of mode, from anywhere, rebuilds every row after the mode row's spacer, so the
// new check boxes show the parameters' current values. GUI thread only.
class MotionVectorEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    MotionVectorEditor(MotionVectorFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~MotionVectorEditor() override;

private:
    void rebuildRows(int mode);
    void makePredictionRows();
    void makeQuantizationRows();
    QHBoxLayout* makeBlockTypeLegendRow(const QString& label, int type);
    QHBoxLayout* makeQuantizationLegendRow(const QString& label, int range);
    void addSpacerRow(int height);

    std::unique_ptr<MotionVectorEditorPrivate> d;
};
