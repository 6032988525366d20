#pragma once

#include <QString>

// State shared by every metadata reader. A reader that runs something hands in a derived part
// that knows how to stop it.
class ExternalProcessParserPrivate
{
public:
    ExternalProcessParserPrivate() = default;
    virtual ~ExternalProcessParserPrivate();
    ExternalProcessParserPrivate(const ExternalProcessParserPrivate&) = delete;
    ExternalProcessParserPrivate& operator=(const ExternalProcessParserPrivate&) = delete;

    // Stops a tool still running for the current url without adding its output, so a report
    // of the previous file never lands in the text of the next one.
    virtual void stopProcess() {}

    // Both owned by the GUI thread, as the reader is.
    QString url;
    QString text;
};
