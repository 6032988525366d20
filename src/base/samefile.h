#pragma once

#include <QString>

// Whether two paths name the same file: the same canonical path, or the same device and inode
// (a hard link, a bind mount). A path that does not exist yet names no existing file. Every
// writer checks its output against the open media with this, so the evidence is never an output.
bool isSameFile(const QString& a, const QString& b);
