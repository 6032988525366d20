/*
 * Creates three non-regular paths in order: a FIFO, then a Unix socket that is bound and
 * listening, then a folder. The first step that fails adds a test failure and stops, so m_valid is
 * set only when all three exist. The socket descriptor stays open for the object's lifetime, and
 * the paths are left on disk.
 */
#include "nonregularfiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

NonRegularFiles::NonRegularFiles(const QString& folder, const QString& suffix)
    : m_pipe(QDir(folder).filePath(QStringLiteral("pipe") + suffix))
    , m_socket(QDir(folder).filePath(QStringLiteral("socket") + suffix))
    , m_folder(QDir(folder).filePath(QStringLiteral("folder") + suffix))
{
    if (::mkfifo(QFile::encodeName(m_pipe).constData(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo " << m_pipe.toStdString() << ": " << std::strerror(errno);
        return;
    }
    m_socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (m_socketFd < 0) {
        ADD_FAILURE() << "socket: " << std::strerror(errno);
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(m_socket);
    // sun_path must hold the name plus the terminating zero that the zero-initialised address
    // supplies, so a name that fills sun_path exactly is refused too.
    if (size_t(name.size()) >= sizeof(address.sun_path)) {
        ADD_FAILURE() << "socket path too long: " << name.toStdString();
        return;
    }
    std::copy(name.begin(), name.end(), address.sun_path);
    // Binding creates the socket file at the path, and listen makes it accept connections.
    if (::bind(m_socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_socketFd, 1) != 0) {
        ADD_FAILURE() << "bind or listen " << m_socket.toStdString() << ": " << std::strerror(errno);
        return;
    }
    if (!QDir().mkdir(m_folder)) {
        ADD_FAILURE() << "mkdir " << m_folder.toStdString();
        return;
    }
    m_valid = true;
}

NonRegularFiles::~NonRegularFiles()
{
    // Only the descriptor is released here; the pipe, socket file and folder stay in the test's
    // folder.
    if (m_socketFd >= 0)
        ::close(m_socketFd);
}
