#pragma once

#include <QObject>

// The side panel's toolboxes, as the action model names them for the main window. The
// factory that makes them sits above the pages they come from (toolboxes/actiontoolbox.h).
namespace Toolboxes {
Q_NAMESPACE

enum ToolboxId { ExportFrame = 0, ExportVideo = 1, ConvertVideo = 2, Configuration = 3, Hotkeys = 4, About = 5 };
Q_ENUM_NS(ToolboxId)

} // namespace Toolboxes
