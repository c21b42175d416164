#include "RecordingProxy.h"

#include <QTcpSocket>
#include <QUrlQuery>

struct RecordingProxy::Link {
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray unread;
    QByteArray unsent;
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

QList<RecordingProxy::Request> RecordingProxy::requestsTo(const QString &prefix) const {
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.path.startsWith(prefix))
            out.append(r);
    }
    return out;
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
        connect(client, &QTcpSocket::readyRead, this, [this, l] {
            const QByteArray data = l->client->readAll();
            if (!l->tunnel) {
                l->unread += data;
                parse(l);
            }
            if (l->upstream->state() == QAbstractSocket::ConnectedState)
                l->upstream->write(data);
            else
                l->unsent += data;
        });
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

void RecordingProxy::parse(Link *link) {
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
        request.body = link->unread.mid(end + 4, length);
        link->unread.remove(0, end + 4 + length);
        m_requests.append(request);
        if (upgrade) {
            link->tunnel = true;
            link->unread.clear();
            return;
        }
    }
}
