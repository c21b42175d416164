#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

// A loopback TCP relay in front of the test's devbackend that writes down every HTTP request
// passing through it (method, path, query, Prefer header, body), so a test can check the exact
// JSON a client sent, key order included, and that a call sent nothing at all. It can also
// misbehave on purpose for one method and path: refuse the request itself with a 503 (the
// backend never sees it) or hold it back until the test releases it, so one backend call fails
// or answers late while every other call goes through. Plain HTTP/1.1 with Content-Length
// bodies, as the App's client sends them; WebSocket connections are relayed without being read
// after their upgrade request. Test thread only.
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

    // Requests with this method and path are answered here with 503 from now on.
    void refuse(const QByteArray &method, const QString &path);
    // Requests with this method and path wait here from now on, until release().
    void hold(const QByteArray &method, const QString &path);
    // Requests pass again; the ones held so far keep waiting for release().
    void passAll();
    // Sends every held request on to the backend.
    void release();
    int heldCount() const;

    const QList<Request> &requests() const { return m_requests; }
    // The recorded requests whose path starts with `prefix`.
    QList<Request> requestsTo(const QString &prefix) const;
    // The recorded requests with this method and exactly this path.
    QList<Request> requestsTo(const QByteArray &method, const QString &path) const;
    int connectionCount() const { return m_connections; }
    void clear() { m_requests.clear(); }

private:
    enum class Fault { Refuse, Hold };
    struct Rule {
        Fault fault;
        QByteArray method;
        QString path;
    };
    struct Link;

    void onNewConnection();
    void onClientData(Link *link);
    // Bytes for the backend: held back behind a held request, else sent on.
    void pass(Link *link, const QByteArray &bytes);
    void toUpstream(Link *link, const QByteArray &bytes);
    std::optional<Fault> faultFor(const Request &request) const;

    quint16 m_targetPort;
    QTcpServer m_server;
    std::vector<std::unique_ptr<Link>> m_links;
    std::optional<Rule> m_rule;
    QList<Request> m_requests;
    int m_connections = 0;
};
