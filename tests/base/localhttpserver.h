#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A tiny HTTP/1.1 server on 127.0.0.1 for upload tests: records each request and answers it
// with a fixed status. Serves from the event loop of the thread that made it.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit LocalHttpServer(int status = 200);
    QUrl url(const QString& pathAndQuery) const;
    void setStatus(int status) { m_status = status; }
    const QList<Request>& requests() const { return m_requests; }

private:
    void onReadyRead(QTcpSocket* socket);

    QTcpServer m_server;
    int m_status;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};
