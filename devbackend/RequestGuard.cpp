#include "RequestGuard.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <utility>

namespace pelto::devbackend {

namespace {

using namespace std::chrono_literals;

// How long a refused connection may go on sending before it is cut off.
constexpr auto kDrainTime = 5s;
constexpr qsizetype kMaxChunkLine = 1024;

} // namespace

// Follows the framing of one connection's requests, byte by byte as they arrive, counts the
// bytes of its unfinished request against the guard's total, and keeps its time limits and the
// last sign of life by which the guard picks the connection that makes room. Once the connection
// is a WebSocket, its heartbeats (reported by the guard) are its signs of life. Owned by the
// socket (a child), so it goes when the socket is deleted.
class ConnectionReader : public QObject {
public:
    ConnectionReader(QTcpSocket *socket, RequestGuard *guard, QObject *httpServer)
        : QObject(socket)
        , m_socket(socket)
        , m_guard(guard)
        , m_maxBodyBytes(guard->limits().maxBodyBytes)
        , m_httpServer(httpServer) {
        // Connected before the HTTP server connects its own reader (it does so once the
        // connection is handed over), so this slot sees the bytes first.
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionReader::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, &ConnectionReader::touch);
        m_idle.setSingleShot(true);
        m_idle.setInterval(guard->limits().idleTimeout);
        // Nothing sent or received for that long, in the middle of a request or between two.
        connect(&m_idle, &QTimer::timeout, this, &ConnectionReader::close);
        // A slow trickle keeps the idle time from passing, so a request also has a deadline.
        m_request.setSingleShot(true);
        m_request.setInterval(guard->limits().requestTimeout);
        connect(&m_request, &QTimer::timeout, this,
                [this] { refuse(408, "Request Timeout", "Request not received in time"); });
        m_heartbeat.setSingleShot(true);
        m_heartbeat.setInterval(guard->limits().heartbeatTimeout);
        connect(&m_heartbeat, &QTimer::timeout, this,
                [this] { endWebSocket(QStringLiteral("Heartbeat timeout")); });
        m_signOfLife.start();
        touch();
    }

    ~ConnectionReader() override { leave(); }

    // Nothing of a request has arrived unanswered, nothing waits to be sent, and the
    // connection is plain HTTP.
    bool isIdle() const {
        if (m_state != State::Head || !m_line.isEmpty() || m_socket->bytesToWrite() > 0 ||
            m_socket->bytesAvailable() > 0)
            return false;
        // Bytes the system holds for it that were not read yet: a request has begun.
        int waiting = 0;
        return ::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &waiting) != 0 || waiting == 0;
    }
    // Idle between two requests: its client opens a new connection at no cost.
    bool isReusable() const { return m_served && isIdle(); }
    qint64 idleNs() const { return m_lastActive.nsecsElapsed(); }
    // Since it was accepted, since its request began, or since the WebSocket's last heartbeat.
    qint64 quietNs() const { return m_signOfLife.nsecsElapsed(); }
    bool isWebSocket(const QHostAddress &address, quint16 port) const {
        return m_state == State::PassThrough && m_socket->peerPort() == port &&
               m_socket->peerAddress() == address;
    }

    void adopt(RequestGuard::WebSocketCloser close) { m_closeWebSocket = std::move(close); }

    void heartbeat() {
        m_signOfLife.start();
        m_heartbeat.start();
    }

    // Gives its place to a new connection: an idle one is closed, a request is answered 503 (a
    // client may send it again), a WebSocket is closed saying why.
    void evict() {
        if (m_state == State::PassThrough)
            endWebSocket(QStringLiteral("Server busy"));
        else if (isIdle() || m_socket->bytesToWrite() > 0)
            close();
        else
            refuse(503, "Service Unavailable", "Server busy", true);
    }

    // Ends the connection for the guard: between requests politely, in the middle of one at
    // once (nothing of it would be answered).
    void close() {
        const bool idle = isIdle();
        leave();
        if (idle)
            m_socket->disconnectFromHost();
        else
            m_socket->abort();
    }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, Trailer, PassThrough, Refused };

    void touch() {
        m_lastActive.start();
        if (m_state != State::PassThrough && m_state != State::Refused && m_guard)
            m_idle.start();
    }

    // No longer counted by the guard: its held bytes go back and its place is free.
    void leave() {
        m_idle.stop();
        m_request.stop();
        m_heartbeat.stop();
        if (!m_guard)
            return;
        m_guard->release(m_held);
        m_held = 0;
        m_guard->forget(this);
        m_guard = nullptr;
    }

    void requestBegan() {
        m_inRequest = true;
        m_signOfLife.start();
        if (m_guard)
            m_request.start();
    }

    // The request that ended in this read is the HTTP server's to answer now; only the
    // `pending` bytes after it stay held.
    void requestEnded(qint64 pending) {
        m_inRequest = false;
        m_served = true;
        m_request.stop();
        m_signOfLife.start();
        if (!m_guard || pending >= m_held)
            return;
        m_guard->release(m_held - pending);
        m_held = pending;
    }

    void onReadyRead() {
        touch();
        if (m_state == State::PassThrough)
            return;
        if (m_state == State::Refused) {
            // Outside any transaction, so what is read here is gone rather than kept.
            if (m_socket->isTransactionStarted())
                m_socket->commitTransaction();
            m_socket->readAll();
            return;
        }
        // The HTTP server reads everything on each readyRead (inside a transaction while a
        // request is incomplete), so the unread bytes are exactly the ones that just arrived.
        const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
        if (m_guard) {
            if (!m_guard->hold(data.size())) {
                refuse(503, "Service Unavailable", "Server busy");
                return;
            }
            m_held += data.size();
        }
        consume(data);
    }

    void consume(const QByteArray &data) {
        qsizetype at = 0;
        while (at < data.size()) {
            switch (m_state) {
            case State::Head:
                at = readHead(data, at);
                break;
            case State::Body:
            case State::ChunkData: {
                const qint64 take = std::min<qint64>(m_remaining, data.size() - at);
                m_remaining -= take;
                at += take;
                if (m_remaining == 0) {
                    if (m_state == State::Body)
                        requestEnded(data.size() - at);
                    m_state = m_state == State::Body ? State::Head : State::ChunkSize;
                }
                break;
            }
            case State::ChunkSize:
            case State::Trailer:
                at = readChunkLine(data, at);
                break;
            case State::PassThrough:
            case State::Refused:
                return;
            }
        }
    }

    // Collects a request's header; at its end decides how the body is framed.
    qsizetype readHead(const QByteArray &data, qsizetype at) {
        if (!m_inRequest)
            requestBegan();
        const qsizetype before = m_line.size();
        m_line.append(data.constData() + at, data.size() - at);
        // A header ends at an empty line; CRLF is the rule, a bare LF is tolerated.
        qsizetype end = -1;
        for (const char *blank : {"\n\r\n", "\n\n"}) {
            const qsizetype found = m_line.indexOf(blank);
            if (found >= 0 && (end < 0 || found < end))
                end = found + qsizetype(qstrlen(blank));
        }
        // However it arrived, in pieces or in one read, a header past the cap is refused.
        if ((end < 0 ? m_line.size() : end) > RequestGuard::kMaxHeaderBytes) {
            refuse(431, "Request Header Fields Too Large", "Request header too large");
            return data.size();
        }
        if (end < 0)
            return data.size();
        const QByteArray head = m_line.left(end);
        m_line.clear();
        const qsizetype next = at + (end - before);
        startBody(head);
        if (m_state == State::Head || m_state == State::PassThrough)
            requestEnded(m_state == State::PassThrough ? 0 : data.size() - next);
        if (m_state == State::PassThrough) {
            // From here on only heartbeats count; the upgrade is the first sign of life.
            m_idle.stop();
            if (m_guard)
                m_heartbeat.start();
        }
        return next;
    }

    void startBody(const QByteArray &head) {
        qint64 length = 0;
        bool chunked = false;
        bool upgrade = false;
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                // A malformed length is the HTTP parser's to refuse.
                if (ok && n > length)
                    length = n;
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            } else if (name == "upgrade") {
                upgrade = true;
            }
        }
        if (upgrade) {
            // The HTTP server hands the connection to the WebSocket server (or closes it); from
            // here on its bytes are frames, not requests.
            m_state = State::PassThrough;
            return;
        }
        m_chunkedTotal = 0;
        if (chunked) {
            m_state = State::ChunkSize;
            return;
        }
        if (length > m_maxBodyBytes) {
            refuse(413, "Payload Too Large", "Payload too large");
            return;
        }
        m_remaining = length;
        m_state = length > 0 ? State::Body : State::Head;
    }

    // One line of a chunked body: a chunk size, or a trailer line after the last chunk.
    qsizetype readChunkLine(const QByteArray &data, qsizetype at) {
        const qsizetype newline = data.indexOf('\n', at);
        const qsizetype end = newline < 0 ? data.size() : newline + 1;
        m_line.append(data.constData() + at, end - at);
        if (m_line.size() > kMaxChunkLine) {
            refuse(400, "Bad Request", "Malformed chunked body");
            return data.size();
        }
        if (newline < 0)
            return end;
        const QByteArray line = m_line.trimmed();
        m_line.clear();
        if (m_state == State::Trailer) {
            if (line.isEmpty()) {
                m_state = State::Head;
                requestEnded(data.size() - end);
            }
            return end;
        }
        const qsizetype semicolon = line.indexOf(';');
        bool ok = false;
        const qint64 size =
            (semicolon < 0 ? line : line.left(semicolon)).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            refuse(400, "Bad Request", "Malformed chunked body");
            return data.size();
        }
        if (size == 0) {
            m_state = State::Trailer;
            return end;
        }
        m_chunkedTotal += size;
        if (m_chunkedTotal > m_maxBodyBytes) {
            refuse(413, "Payload Too Large", "Payload too large");
            return data.size();
        }
        // The chunk's data and the CRLF after it.
        m_remaining = size + 2;
        m_state = State::ChunkData;
        return end;
    }

    // Answers the request here and ends the connection. The HTTP server stops reading it first,
    // so what it buffered so far is dropped and nothing more is kept. The client may still be
    // sending its body: the socket's writing half is shut once the answer is out, and its input
    // read and dropped until it closes (or for a few seconds), so the client gets to read the
    // answer instead of a reset.
    void refuse(int status, const char *reason, const char *message, bool retryLater = false) {
        m_state = State::Refused;
        leave();
        QObject::disconnect(m_socket, &QTcpSocket::readyRead, m_httpServer, nullptr);
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        m_socket->readAll();
        const QByteArray body = QStringLiteral(R"({"code":%1,"message":"%2"})")
                                    .arg(status)
                                    .arg(QLatin1String(message))
                                    .toUtf8();
        m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                        "\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + (retryLater ? "\r\nRetry-After: 1" : "") +
                        "\r\nConnection: close\r\n\r\n" + body);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &ConnectionReader::shutWriting);
        m_socket->flush();
        shutWriting();
        QTimer::singleShot(kDrainTime, this, [socket = m_socket] { socket->abort(); });
    }

    // Ends a WebSocket for the guard: with a close frame once it was handed to the realtime hub,
    // at once before that. A peer that never answers the close frame is cut off.
    void endWebSocket(const QString &reason) {
        leave();
        if (!m_closeWebSocket) {
            m_socket->abort();
            return;
        }
        const RequestGuard::WebSocketCloser close = std::exchange(m_closeWebSocket, {});
        close(reason);
        QTimer::singleShot(kDrainTime, this, [socket = m_socket] { socket->abort(); });
    }

    void shutWriting() {
        if (m_shut || m_socket->bytesToWrite() > 0)
            return;
        m_shut = true;
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    }

    QTcpSocket *m_socket;
    RequestGuard *m_guard;
    qint64 m_maxBodyBytes;
    QObject *m_httpServer;
    QTimer m_idle;
    QTimer m_request;
    QTimer m_heartbeat;
    QElapsedTimer m_lastActive;
    QElapsedTimer m_signOfLife;
    RequestGuard::WebSocketCloser m_closeWebSocket;
    bool m_inRequest = false;
    bool m_served = false;
    qint64 m_held = 0;
    State m_state = State::Head;
    QByteArray m_line;
    qint64 m_remaining = 0;
    qint64 m_chunkedTotal = 0;
    bool m_shut = false;
};

RequestGuard::RequestGuard(Limits limits, QObject *httpServer, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
    , m_httpServer(httpServer) {}

RequestGuard::~RequestGuard() {
    // The sockets (children) go after this object's own members; their readers must not come
    // back to it then.
    const std::list<ConnectionReader *> open = m_open;
    for (ConnectionReader *reader : open)
        reader->close();
}

bool RequestGuard::hold(qint64 bytes) {
    if (m_buffered + bytes > m_limits.maxBufferedBytes)
        return false;
    m_buffered += bytes;
    return true;
}

void RequestGuard::forget(ConnectionReader *reader) {
    m_open.remove(reader);
}

ConnectionReader *RequestGuard::find(const QHostAddress &address, quint16 port) const {
    for (ConnectionReader *reader : m_open) {
        if (reader->isWebSocket(address, port))
            return reader;
    }
    return nullptr;
}

bool RequestGuard::adoptWebSocket(const QHostAddress &address, quint16 port,
                                  WebSocketCloser close) {
    ConnectionReader *reader = find(address, port);
    if (!reader)
        return false;
    reader->adopt(std::move(close));
    return true;
}

void RequestGuard::heartbeat(const QHostAddress &address, quint16 port) {
    if (ConnectionReader *reader = find(address, port))
        reader->heartbeat();
}

void RequestGuard::makeRoom() {
    ConnectionReader *reusable = nullptr;
    ConnectionReader *quietest = nullptr;
    for (ConnectionReader *reader : m_open) {
        if (reader->isReusable()) {
            if (!reusable || reader->idleNs() > reusable->idleNs())
                reusable = reader;
        } else if (!quietest || reader->quietNs() > quietest->quietNs()) {
            quietest = reader;
        }
    }
    if (ConnectionReader *victim = reusable ? reusable : quietest)
        victim->evict();
}

void RequestGuard::incomingConnection(qintptr socketDescriptor) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    if (int(m_open.size()) >= m_limits.maxConnections)
        makeRoom();
    m_open.push_back(new ConnectionReader(socket, this, m_httpServer));
    addPendingConnection(socket);
}

} // namespace pelto::devbackend
