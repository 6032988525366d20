#pragma once

#include <memory>

class ImageFilter;
class MainCtx;
class QWidget;
class Renderer;
class ToolBox;

// Stand-in for the editor factory until the filter editors exist: every filter gets an empty
// toolbox, parented to `parent`. The real factory makes the editor of the filter's kind, bound
// to the filter, installing its on-picture tool on `renderer`.
ToolBox* makeFilterEditor(ImageFilter* filter, Renderer* renderer, std::shared_ptr<MainCtx> ctx, QWidget* parent);
