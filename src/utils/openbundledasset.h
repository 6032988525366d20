#pragma once

#include <QString>

// Opens a file installed with the program (such as the notices of the outside components)
// with the desktop's default application for its type. The path is relative to the
// program's folder, with either separator. True when the desktop accepted the launch; false,
// with nothing started, when the path leaves that folder or names no file. GUI thread.
bool openBundledAsset(const QString& relativePath);
// The same against a given installed folder.
bool openBundledAsset(const QString& relativePath, const QString& installedFolder);

// The absolute path of an installed file, or an empty string when the relative path is
// absolute or climbs out of the folder. Does not look at the file system.
QString bundledAssetPath(const QString& relativePath, const QString& installedFolder);
