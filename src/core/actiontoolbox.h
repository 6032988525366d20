#pragma once

#include <QObject>

// The side-panel toolboxes the main window can open; the argument of ActionModel::showToolbox.
namespace ActionToolbox {
Q_NAMESPACE
enum ToolboxId { ExportFrame = 0, ExportVideo = 1, ConvertVideo = 2, Configuration = 3, Hotkeys = 4, About = 5 };
Q_ENUM_NS(ToolboxId)
} // namespace ActionToolbox
