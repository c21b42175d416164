#pragma once

#include <QString>
#include <QUrl>

namespace pelto::backend {

// Where the backend is and the publishable key it expects, plus the login-callback link that
// PKCE sign-ins return to. A value; any thread.
struct BackendConfig {
    QUrl baseUrl;
    QString publishableKey;

    // The values compiled in from the PELTO_BACKEND_URL and PELTO_BACKEND_KEY build settings.
    static BackendConfig fromBuild();
    // The link the browser returns to after a provider sign-in.
    static QUrl loginCallbackUrl();

    // Throws BackendError (Config) unless the URL is https, or http on a loopback host, and a
    // key is set.
    void validate() const;

    QUrl authUrl(const QString &path) const;
    QUrl restUrl(const QString &path) const;
    QUrl functionsUrl(const QString &name) const;
    // ws(s)://host/realtime/v1/websocket?apikey=...&vsn=1.0.0
    QUrl realtimeUrl() const;
};

} // namespace pelto::backend
