#pragma once

#include <QString>

class QFileDevice;
class QSaveFile;

// The reasons a write fails, in the system's own words, for every writer's failure message.
namespace writefailure {

// Makes a write past the file-size limit fail with EFBIG instead of ending the process:
// every writer then reports "File too large" and removes its temporary file. Once, at start-up.
void ignoreFileSizeSignal();

// The system's text for an errno value ("No space left on device").
QString systemReason(int errnum);

// Why a file device failed: its error text, unless that is Qt's empty "Unknown error", when
// the errno of the failed call (given) names it.
QString deviceReason(const QFileDevice& device, int errnum);

// Puts a saved file in place: flushes what is buffered, then renames it over the target. A
// buffer that fails to go out at commit() alone would be renamed into place truncated: here
// the temporary file is dropped instead. Empty on success, else the reason.
QString commitWhole(QSaveFile& file);

// Why a file cannot be created at path, looked at before writing: the folder does not exist,
// is not a folder, or the path is a folder. Empty when nothing is known against it.
QString targetProblem(const QString& path);

} // namespace writefailure
