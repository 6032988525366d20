#pragma once

// Orders what the GUI thread prepared for a pool task (the models it reads, the request, the
// objects it writes back into) before everything the task reads. Qt's thread pool already
// hands the task over under a lock, but inside its own library, where the thread sanitizer
// cannot see it; this pair of atomic operations states the same order where it can.
//   caller, right before starting the task: publishToPoolTask();
//   first thing in the task:                acquireFromPoolCaller();
void publishToPoolTask();
void acquireFromPoolCaller();
