#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

class QTcpSocket;

// A loopback TCP relay in front of the test's devbackend that writes down every HTTP request
// passing through it (method, path, query, Prefer header, body), so a test can check the exact
// JSON a client sent, key order included, and that a call sent nothing at all. WebSocket
// connections are relayed without being read. Test thread only.
class RecordingProxy : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;
        QString query;
        QByteArray prefer;
        QByteArray body;

        nlohmann::ordered_json json() const;
        // The top-level keys of the JSON body, in the order they were sent.
        QStringList keys() const;
    };

    explicit RecordingProxy(quint16 targetPort, QObject *parent = nullptr);
    ~RecordingProxy() override;

    bool listen();
    QUrl baseUrl() const;

    const QList<Request> &requests() const { return m_requests; }
    // The recorded requests whose path starts with `prefix`.
    QList<Request> requestsTo(const QString &prefix) const;
    int connectionCount() const { return m_connections; }
    void clear() { m_requests.clear(); }

private:
    struct Link;
    void onNewConnection();
    void parse(Link *link);

    quint16 m_targetPort;
    QTcpServer m_server;
    std::vector<std::unique_ptr<Link>> m_links;
    QList<Request> m_requests;
    int m_connections = 0;
};
