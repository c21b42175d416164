#pragma once

#include <QTcpServer>

class QTcpSocket;

namespace pelto::devbackend {

// The listening socket of the HTTP server. Qt 6.4's QAbstractHttpServer reads a whole request,
// body included, into memory before any of our code sees it, so a body cap checked in the handler
// comes after the memory is spent. This server puts a reader of the HTTP framing in front of every
// connection: it sees each byte before the HTTP server does, refuses a request whose
// Content-Length (or chunked body so far) passes the cap, or whose header passes its own cap,
// answers it itself and closes the connection, so that nothing more of that request is buffered.
// WebSocket upgrades are left alone after their header; their frames are capped on the WebSocket.
// Lives on the server's thread.
class RequestGuard : public QTcpServer {
    Q_OBJECT
public:
    // `httpServer` is the QAbstractHttpServer that reads the connections after the guard.
    RequestGuard(qint64 maxBodyBytes, QObject *httpServer, QObject *parent = nullptr);

    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    qint64 m_maxBodyBytes;
    QObject *m_httpServer;
};

} // namespace pelto::devbackend
