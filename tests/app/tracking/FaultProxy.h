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

// A loopback HTTP relay in front of the test's devbackend that writes down every request passing
// through it and can misbehave on purpose for one method and path: refuse the request itself
// (the backend never sees it) or hold it back until the test releases it, so a test can make one
// backend call fail or answer late while every other call goes through. Plain HTTP/1.1 with
// Content-Length bodies, as the App's client sends them. Test thread only.
class FaultProxy : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;
        QString query;
        QByteArray body;

        nlohmann::ordered_json json() const;
        // The top-level keys of the JSON body, in the order they were sent.
        QStringList keys() const;
    };

    explicit FaultProxy(quint16 targetPort, QObject *parent = nullptr);
    ~FaultProxy() override;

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
    QList<Request> requestsTo(const QByteArray &method, const QString &path) const;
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
    void toUpstream(Link *link, const QByteArray &bytes);
    std::optional<Fault> faultFor(const Request &request) const;

    quint16 m_targetPort;
    QTcpServer m_server;
    std::vector<std::unique_ptr<Link>> m_links;
    std::optional<Rule> m_rule;
    QList<Request> m_requests;
};
