#pragma once

// Crash reporting set-up. Until the report writer lands, init() reports that no reporting
// runs, and start-up goes on without it.
class CrashReporter
{
public:
    static CrashReporter& instance();
    bool init();

private:
    CrashReporter() = default;
};
