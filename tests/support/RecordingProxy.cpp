#include "RecordingProxy.h"

#include <QTcpSocket>

#include <utility>

struct RecordingProxy::Link {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray unread;
    // Bytes for the backend written before the upstream connection was up.
    QByteArray unsent;
    // A held request and whatever the client sent after it, in order.
    QByteArray held;
    bool holding = false;
    // After a WebSocket upgrade the bytes are frames, not requests.
    bool tunnel = false;
};

nlohmann::ordered_json RecordingProxy::Request::json() const {
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

QStringList RecordingProxy::Request::keys() const {
    QStringList out;
    const auto value = json();
    if (!value.is_object())
        return out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out.append(QString::fromStdString(it.key()));
    return out;
}

RecordingProxy::RecordingProxy(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingProxy::onNewConnection);
}

RecordingProxy::~RecordingProxy() {
    for (auto &link : m_links) {
        delete link->client;
        delete link->upstream;
    }
}

bool RecordingProxy::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl RecordingProxy::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void RecordingProxy::refuse(const QByteArray &method, const QString &path) {
    m_rule = Rule{Fault::Refuse, method, path};
}

void RecordingProxy::hold(const QByteArray &method, const QString &path) {
    m_rule = Rule{Fault::Hold, method, path};
}

void RecordingProxy::passAll() {
    m_rule.reset();
}

void RecordingProxy::release() {
    for (auto &link : m_links) {
        if (!link->holding)
            continue;
        link->holding = false;
        const QByteArray bytes = std::exchange(link->held, QByteArray());
        toUpstream(link.get(), bytes);
    }
}

int RecordingProxy::heldCount() const {
    int count = 0;
    for (const auto &link : m_links)
        count += link->holding ? 1 : 0;
    return count;
}

QList<RecordingProxy::Request> RecordingProxy::requestsTo(const QString &prefix) const {
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.path.startsWith(prefix))
            out.append(r);
    }
    return out;
}

QList<RecordingProxy::Request> RecordingProxy::requestsTo(const QByteArray &method,
                                                          const QString &path) const {
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

std::optional<RecordingProxy::Fault> RecordingProxy::faultFor(const Request &request) const {
    if (m_rule && m_rule->method == request.method && m_rule->path == request.path)
        return m_rule->fault;
    return std::nullopt;
}

void RecordingProxy::onNewConnection() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_connections;
        client->setParent(nullptr);
        auto link = std::make_unique<Link>();
        Link *l = link.get();
        l->client = client;
        l->upstream = new QTcpSocket;
        m_links.push_back(std::move(link));

        connect(l->upstream, &QTcpSocket::connected, this, [l] {
            l->upstream->write(l->unsent);
            l->unsent.clear();
        });
        connect(client, &QTcpSocket::readyRead, this, [this, l] { onClientData(l); });
        connect(l->upstream, &QTcpSocket::readyRead, this,
                [l] { l->client->write(l->upstream->readAll()); });
        connect(client, &QTcpSocket::disconnected, this,
                [l] { l->upstream->disconnectFromHost(); });
        connect(l->upstream, &QTcpSocket::disconnected, this, [l] {
            l->client->write(l->upstream->readAll());
            l->client->disconnectFromHost();
        });
        l->upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }
}

void RecordingProxy::pass(Link *link, const QByteArray &bytes) {
    if (link->holding)
        link->held += bytes;
    else
        toUpstream(link, bytes);
}

void RecordingProxy::toUpstream(Link *link, const QByteArray &bytes) {
    if (link->upstream->state() == QAbstractSocket::ConnectedState)
        link->upstream->write(bytes);
    else
        link->unsent += bytes;
}

void RecordingProxy::onClientData(Link *link) {
    const QByteArray data = link->client->readAll();
    if (link->tunnel) {
        pass(link, data);
        return;
    }
    link->unread += data;
    // The client sends its next request on a connection only after the answer to the previous
    // one, so whole requests can be judged one at a time.
    for (;;) {
        const qsizetype end = link->unread.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = link->unread.left(end).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = start.value(0);
        const QUrl target(QString::fromLatin1(start.value(1)));
        request.path = target.path();
        request.query = target.query(QUrl::FullyDecoded);
        qsizetype length = 0;
        bool upgrade = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "prefer")
                request.prefer = value;
            else if (name == "upgrade" && value.toLower() == "websocket")
                upgrade = true;
        }
        if (link->unread.size() < end + 4 + length)
            return;
        const QByteArray whole = link->unread.left(end + 4 + length);
        request.body = whole.mid(end + 4);
        link->unread.remove(0, whole.size());
        m_requests.append(request);

        // Behind a held request every later one waits too, whatever the rule says.
        const std::optional<Fault> fault = link->holding ? std::nullopt : faultFor(request);
        if (fault == Fault::Refuse) {
            const QByteArray body =
                R"({"code":"503","details":null,"hint":null,"message":"refused by the test proxy"})";
            link->client->write("HTTP/1.1 503 Service Unavailable\r\n"
                                "Content-Type: application/json\r\n"
                                "Content-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n" + body);
            continue;
        }
        if (fault == Fault::Hold)
            link->holding = true;
        pass(link, whole);
        if (upgrade) {
            link->tunnel = true;
            pass(link, std::exchange(link->unread, QByteArray()));
            return;
        }
    }
}
