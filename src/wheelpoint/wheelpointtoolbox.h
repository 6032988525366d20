#pragma once

#include "editors/imagefiltereditor.h"

#include <gsl/pointers>

#include <memory>

class MainCtx;
class Renderer;
class WheelPointFilter;
class WheelPointToolboxPrivate;

// The wheel-point filter's editor: where the analyst marks, frame by frame, the rear and front
// wheel contact points that become the key points of the speed measurement. While it exists
// its wheel-point tool is on the player's view, showing the two points of the frame on screen;
// the points are also shown and typed as numbers, and every complete change is written at
// once as that frame's key point. The position box steps from key point to key point (the
// player seeks to each), "+" advances one frame, the trash button deletes the frame's key
// point and the slider sizes the markers.
//
// GUI thread only. The filter's frame signal comes from the display thread and is received
// queued. The renderer and the filter may each go before the toolbox.
class WheelPointToolbox : public ImageFilterEditor
{
    Q_OBJECT

public:
    // The context is not stored: the position box and "+" reach its player through copies
    // held by their connections.
    WheelPointToolbox(gsl::not_null<WheelPointFilter*> filter, gsl::not_null<Renderer*> renderer,
                      std::shared_ptr<MainCtx> mainCtx, QWidget* parent = nullptr);
    // Takes its tool off the view when it is still the one installed.
    ~WheelPointToolbox() override;

    // The private part, for tests.
    WheelPointToolboxPrivate* privatePart() const { return d.get(); }

private:
    std::unique_ptr<WheelPointToolboxPrivate> d;
};
