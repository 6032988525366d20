/*
 * A small HTTP server for tests on localhost. It listens on a free port and buffers each socket's
 * bytes until the headers and the Content-Length body have arrived. It then records the request,
 * answers with the fixed status and closes the connection, so each connection carries one request.
 */
#include "localhttpserver.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(int status)
    : m_status(status)
{
    // Port 0 lets the system pick a free port, which url reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The buffer is dropped on disconnect so that a deleted socket's pointer never
                // stays in the map.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QUrl LocalHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
}

void LocalHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // The headers are still incomplete, so the server waits for more data.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Header names are stored in lower case, and a missing Content-Length means an empty body.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The server keeps waiting until the whole body has arrived; for example, headers ending at
    // offset 100 need 104 + length bytes in the buffer.
    if (buffer.size() - (headerEnd + 4) < length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    m_requests << request;
    buffer.clear();
    // Every request gets the same status with the body ok, and closing the socket limits each
    // connection to one request.
    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Answer\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    socket->disconnectFromHost();
}
