#pragma once

#include <QTcpServer>

#include <chrono>
#include <list>

class QTcpSocket;

namespace pelto::devbackend {

class ConnectionReader;

// The listening socket of the HTTP server. Qt 6.4's QAbstractHttpServer reads a whole request,
// body included, into memory before any of our code sees it, so a body cap checked in the handler
// comes after the memory is spent. This server puts a reader of the HTTP framing in front of every
// connection: it sees each byte before the HTTP server does, refuses a request whose
// Content-Length (or chunked body so far) passes the cap, or whose header passes its own cap,
// answers it itself and closes the connection, so that nothing more of that request is buffered.
// WebSocket upgrades are left alone after their header; their frames are capped on the WebSocket.
//
// Per-request caps alone do not bound the whole: many slow uploads each under the cap add up,
// and connections that send nothing hold descriptors until none is left. So the guard also
// caps the connections it keeps open (at the cap, a new one takes the place of the connection
// idle the longest, or is answered 503 when every one is busy), the bytes of unfinished
// requests held across all connections (the connection that would pass it is answered 503),
// and closes an HTTP connection that sent and received nothing for the idle time. Lives on the
// server's thread.
class RequestGuard : public QTcpServer {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBodyBytes = 1024 * 1024;
        int maxConnections = 256;
        qint64 maxBufferedBytes = 64 * 1024 * 1024;
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
    };

    // `httpServer` is the QAbstractHttpServer that reads the connections after the guard.
    RequestGuard(Limits limits, QObject *httpServer, QObject *parent = nullptr);
    ~RequestGuard() override;

    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

    const Limits &limits() const { return m_limits; }
    qint64 bufferedBytes() const { return m_buffered; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    friend class ConnectionReader;
    // Room for `bytes` more of unfinished requests; false when that would pass the cap.
    bool hold(qint64 bytes);
    void release(qint64 bytes) { m_buffered -= bytes; }
    void forget(ConnectionReader *reader);
    // Closes the open connection idle the longest to make room; false when every one is busy.
    bool closeLongestIdle();

    Limits m_limits;
    QObject *m_httpServer;
    std::list<ConnectionReader *> m_open;
    qint64 m_buffered = 0;
};

} // namespace pelto::devbackend
