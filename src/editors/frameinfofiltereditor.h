#pragma once

#include "editors/imagefiltereditor.h"

class FrameInfoFilter;

// Which facts the frame-info overlay writes, and its text colour, size and corner.
class FrameInfoFilterEditor : public ImageFilterEditor
{
    Q_OBJECT

public:
    FrameInfoFilterEditor(FrameInfoFilter* filter, Renderer* renderer, QWidget* parent = nullptr);
    ~FrameInfoFilterEditor() override;
};
