#include "FaultProxy.h"

#include <QTcpSocket>

struct FaultProxy::Link {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray unread;
    // Bytes for the backend written before the upstream connection was up.
    QByteArray unsent;
    // A held request and whatever the client sent after it, in order.
    QByteArray held;
    bool holding = false;
};

nlohmann::ordered_json FaultProxy::Request::json() const {
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

QStringList FaultProxy::Request::keys() const {
    QStringList out;
    const auto value = json();
    if (!value.is_object())
        return out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out.append(QString::fromStdString(it.key()));
    return out;
}

FaultProxy::FaultProxy(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &FaultProxy::onNewConnection);
}

FaultProxy::~FaultProxy() {
    for (auto &link : m_links) {
        delete link->client;
        delete link->upstream;
    }
}

bool FaultProxy::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl FaultProxy::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void FaultProxy::refuse(const QByteArray &method, const QString &path) {
    m_rule = Rule{Fault::Refuse, method, path};
}

void FaultProxy::hold(const QByteArray &method, const QString &path) {
    m_rule = Rule{Fault::Hold, method, path};
}

void FaultProxy::passAll() {
    m_rule.reset();
}

void FaultProxy::release() {
    for (auto &link : m_links) {
        if (!link->holding)
            continue;
        link->holding = false;
        const QByteArray bytes = std::exchange(link->held, QByteArray());
        toUpstream(link.get(), bytes);
    }
}

int FaultProxy::heldCount() const {
    int count = 0;
    for (const auto &link : m_links)
        count += link->holding ? 1 : 0;
    return count;
}

QList<FaultProxy::Request> FaultProxy::requestsTo(const QByteArray &method,
                                                  const QString &path) const {
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

std::optional<FaultProxy::Fault> FaultProxy::faultFor(const Request &request) const {
    if (m_rule && m_rule->method == request.method && m_rule->path == request.path)
        return m_rule->fault;
    return std::nullopt;
}

void FaultProxy::onNewConnection() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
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

void FaultProxy::toUpstream(Link *link, const QByteArray &bytes) {
    if (link->upstream->state() == QAbstractSocket::ConnectedState)
        link->upstream->write(bytes);
    else
        link->unsent += bytes;
}

void FaultProxy::onClientData(Link *link) {
    link->unread += link->client->readAll();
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
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon >= 0 && line.left(colon).trimmed().toLower() == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        if (link->unread.size() < end + 4 + length)
            return;
        const QByteArray whole = link->unread.left(end + 4 + length);
        request.body = whole.mid(end + 4);
        link->unread.remove(0, whole.size());
        m_requests.append(request);

        if (link->holding) {
            link->held += whole;
            continue;
        }
        const std::optional<Fault> fault = faultFor(request);
        if (fault == Fault::Refuse) {
            const QByteArray body =
                R"({"code":"503","details":null,"hint":null,"message":"refused by the test proxy"})";
            link->client->write("HTTP/1.1 503 Service Unavailable\r\n"
                                "Content-Type: application/json\r\n"
                                "Content-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n" + body);
        } else if (fault == Fault::Hold) {
            link->holding = true;
            link->held += whole;
        } else {
            toUpstream(link, whole);
        }
    }
}
