#pragma once

#include <QString>

// Paths that are no regular files, for what must refuse them without blocking: a named pipe
// (opening it blocks until a writer comes), a listening Unix socket and a folder, named
// "pipe", "socket" and "folder" followed by a suffix, in a folder of the test's.
class NonRegularFiles
{
public:
    // A failure is added to the test for what cannot be made; isValid() then says false.
    NonRegularFiles(const QString& folder, const QString& suffix);
    ~NonRegularFiles();
    NonRegularFiles(const NonRegularFiles&) = delete;
    NonRegularFiles& operator=(const NonRegularFiles&) = delete;

    bool isValid() const { return m_valid; }
    const QString& pipe() const { return m_pipe; }
    const QString& socket() const { return m_socket; }
    const QString& folder() const { return m_folder; }

private:
    QString m_pipe;
    QString m_socket;
    QString m_folder;
    int m_socketFd = -1;
    bool m_valid = false;
};
