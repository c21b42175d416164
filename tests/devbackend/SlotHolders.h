#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTcpSocket;
class QWebSocket;

// Connections that hold a devbackend's places without doing anything useful, as a careless or
// hostile client would: realtime sockets that never send a heartbeat, and requests that arrive
// a byte at a time. Records how the server ended each one. Lives on the test's thread.
class SlotHolders {
public:
    enum class Kind { IdleWebSocket, DrippingHeader, DrippingBody };

    explicit SlotHolders(quint16 port);
    ~SlotHolders();

    // Opens `count` more of `kind`; true once each is connected (a WebSocket: upgraded).
    bool open(Kind kind, int count);
    // Sends one more byte of each dripping request.
    void drip();
    // How many are still open, the server having neither closed nor answered them.
    int stillOpen();
    // How the server ended those it ended, one line each: the status line of its answer to a
    // request ("HTTP/1.1 503 Service Unavailable"), or a WebSocket's close code and reason
    // ("1001 Server busy").
    QStringList endings();

private:
    struct Request {
        std::unique_ptr<QTcpSocket> socket;
        QByteArray answer;
    };

    void readAnswers();

    quint16 m_port;
    std::vector<std::unique_ptr<QWebSocket>> m_webSockets;
    std::vector<Request> m_requests;
};
