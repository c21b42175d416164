#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

// One answer of the devbackend, as a test reads it.
struct DevBackendAnswer {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    nlohmann::json value() const;
    // The string member `key` of a JSON object body; empty otherwise.
    QString text(const char *key) const;
    QByteArray header(const QByteArray &name) const;
};

// Plain HTTP calls to a running devbackend, for its own tests: the publishable key and a bearer
// token set as the App sets them, answers waited for. Lives on the test's thread.
class DevBackendClient {
public:
    static inline const QByteArray kKey = QByteArray(PELTO_BACKEND_KEY);

    void setBase(const QUrl &base) { m_base = base; }
    QUrl base() const { return m_base; }

    DevBackendAnswer call(const QByteArray &method, const QString &pathAndQuery,
                          const QByteArray &body = {}, const QByteArray &token = {},
                          const QByteArray &apikey = kKey,
                          const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // Signs a new user up (no --confirm-email); returns (access token, user id).
    QPair<QByteArray, QString> newUser();

    // An HS256 token over `claims`, signed with `secret` (the server's, read from its data
    // folder, or a wrong one).
    static QByteArray signToken(const nlohmann::json &claims, const QByteArray &secret);
    // The server's token secret, read from its data folder.
    static QByteArray serverSecret(const QString &dataDir);

private:
    QNetworkAccessManager m_nam;
    QUrl m_base;
};
