#pragma once

#include <memory>

class ImageFilter;
class MainCtx;
class QWidget;
class Renderer;
class ToolBox;

// The side-panel form of a filter, by its id: the filter's editor, bound to it and ready to
// show, or for the frame export and the wheel-point speed the toolboxes of those subsystems.
// The form is a child of `parent`; the caller sets its title and deletes it when it shows
// something else. Only the wheel-point toolbox gets a copy of the context. Null (no form)
// for an id outside the filter ids, for a filter whose class is not the one its id names,
// and for a wheel-point filter without a renderer. GUI thread only.
ToolBox* makeFilterEditor(ImageFilter* filter, Renderer* renderer, std::shared_ptr<MainCtx> mainCtx, QWidget* parent);
