#pragma once

#include "analysis/externalprocessparser.h"

#include <QObject>
#include <QString>
#include <QStringList>

// A reader that runs one outside program as a child process and takes everything it printed:
// all of its standard output, then all of its standard error, appended to the text when the
// program ends. At most one run at a time: a new start, a cancel, a url change and the
// reader's destruction each stop a run still going (through ChildProcessReaper, without
// waiting for it), and its output is never added. The child
// process's notifications arrive on the GUI thread, which owns the reader.
class SimpleExternalProcessParser : public ExternalProcessParser
{
    Q_OBJECT
public:
    explicit SimpleExternalProcessParser(QObject* parent = nullptr);
    ~SimpleExternalProcessParser() override;

    // Kills a running tool, empties the text (without textChanged) and returns to
    // UNINITIALIZED.
    void cancel() override;

protected:
    // Starts `program`, found through the program search, with `arguments`. The reader is
    // PROCESSING once this returns; a program that cannot be started ends it FAILED.
    void startProcess(const QString& program, const QStringList& arguments);
};
