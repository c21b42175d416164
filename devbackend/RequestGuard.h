#pragma once

#include <QHostAddress>
#include <QTcpServer>

#include <chrono>
#include <functional>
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
// and connections that send nothing, or a byte now and then, hold their places until nobody else
// gets one. So the guard also bounds the bytes of unfinished requests held across all connections
// (the connection that would pass it is answered 503), and time: an HTTP connection that sent and
// received nothing for the idle time is closed, a request that has not arrived whole (header and
// body) within the request time from its first byte is answered 408 and closed, and a WebSocket
// whose client sent no heartbeat for the heartbeat time is closed.
//
// It also caps the connections it keeps open, and at the cap a new connection always gets in: it
// takes the place of the connection idle the longest between two requests (its client opens a new
// one at no cost), or, when there is none, of the one that has gone the longest without a sign of
// life: a connection still waiting for its first request (since it was accepted), a request still
// arriving (since it began), a WebSocket (since its last heartbeat). A request is answered 503, a
// WebSocket closed saying why, a connection that sent nothing just closed. So the connections
// that hold places by being slow or silent are the first to lose them, while a client that sends
// its request at once (milliseconds on loopback) is served even while every other place is held.
// Lives on the server's thread.
class RequestGuard : public QTcpServer {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBodyBytes = 1024 * 1024;
        int maxConnections = 256;
        qint64 maxBufferedBytes = 64 * 1024 * 1024;
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
        // From a request's first byte to its last. A request of at most 1 MiB needs milliseconds
        // on loopback, and the App's own client gives up on a call after 15 s: past that, nobody
        // waits for the answer.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(15);
        // From a WebSocket's upgrade to its first heartbeat, and between two. Clients send one
        // every 25-30 s, so a single late one does not end the socket.
        std::chrono::milliseconds heartbeatTimeout = std::chrono::seconds(60);
    };
    // Ends a WebSocket with a close frame that gives `reason`.
    using WebSocketCloser = std::function<void(const QString &reason)>;

    // `httpServer` is the QAbstractHttpServer that reads the connections after the guard.
    RequestGuard(Limits limits, QObject *httpServer, QObject *parent = nullptr);
    ~RequestGuard() override;

    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

    const Limits &limits() const { return m_limits; }
    qint64 bufferedBytes() const { return m_buffered; }

    // The connection from `address`:`port` became the WebSocket that `close` ends; false when
    // that connection is no longer kept (the caller then drops the socket).
    bool adoptWebSocket(const QHostAddress &address, quint16 port, WebSocketCloser close);
    // The WebSocket from `address`:`port` sent a heartbeat.
    void heartbeat(const QHostAddress &address, quint16 port);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    friend class ConnectionReader;
    // Room for `bytes` more of unfinished requests; false when that would pass the cap.
    bool hold(qint64 bytes);
    void release(qint64 bytes) { m_buffered -= bytes; }
    void forget(ConnectionReader *reader);
    ConnectionReader *find(const QHostAddress &address, quint16 port) const;
    // Ends one open connection to make room for a new one (see the class comment for which).
    void makeRoom();

    Limits m_limits;
    QObject *m_httpServer;
    std::list<ConnectionReader *> m_open;
    qint64 m_buffered = 0;
};

} // namespace pelto::devbackend
