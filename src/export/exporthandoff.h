#pragma once

// Orders what the GUI thread prepared for an export task (the context's models, the request)
// before everything the task reads. Qt's thread pool already hands the task over under a lock,
// but inside its own library, where the thread sanitizer cannot see it; this pair of atomic
// operations states the same order where it can.
//   GUI thread, right before starting the task: publishToExportTask();
//   first thing in the task:                    acquireFromExportCaller();
void publishToExportTask();
void acquireFromExportCaller();
