/*
 * A single process-wide crash reporter, whose init always returns false.
 */
#include "core/base/crashreporter.h"

CrashReporter& CrashReporter::instance()
{
    static CrashReporter reporter;
    return reporter;
}

bool CrashReporter::init()
{
    return false;
}
