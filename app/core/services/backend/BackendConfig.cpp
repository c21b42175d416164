#include "BackendConfig.h"

#include "BackendError.h"

#include <QHostAddress>
#include <QUrlQuery>

#ifndef PELTO_BACKEND_URL
#error "PELTO_BACKEND_URL must be defined by the build"
#endif
#ifndef PELTO_BACKEND_KEY
#error "PELTO_BACKEND_KEY must be defined by the build"
#endif

namespace pelto::backend {

namespace {

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl withPath(const QUrl &base, const QString &path) {
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

BackendConfig BackendConfig::fromBuild() {
    return BackendConfig{QUrl(QStringLiteral(PELTO_BACKEND_URL)),
                         QStringLiteral(PELTO_BACKEND_KEY)};
}

QUrl BackendConfig::loginCallbackUrl() {
    return QUrl(QStringLiteral("org.quillfen.pelto://login-callback"));
}

void BackendConfig::validate() const {
    if (!baseUrl.isValid() || baseUrl.host().isEmpty())
        throw BackendError(BackendError::Kind::Config, 0,
                           QStringLiteral("The backend URL is not a valid address"));
    const QString scheme = baseUrl.scheme();
    // Tokens travel in every request, so plain http is only for a backend on this machine.
    const bool secure = scheme == QLatin1String("https");
    const bool localPlain = scheme == QLatin1String("http") && isLoopbackHost(baseUrl.host());
    if (!secure && !localPlain)
        throw BackendError(BackendError::Kind::Config, 0,
                           QStringLiteral("The backend URL must use https (plain http is "
                                          "accepted only for a loopback host)"));
    if (publishableKey.isEmpty())
        throw BackendError(BackendError::Kind::Config, 0,
                           QStringLiteral("The backend publishable key is not set"));
}

QUrl BackendConfig::authUrl(const QString &path) const {
    return withPath(baseUrl, QStringLiteral("/auth/v1") + path);
}

QUrl BackendConfig::restUrl(const QString &path) const {
    return withPath(baseUrl, QStringLiteral("/rest/v1/") + path);
}

QUrl BackendConfig::functionsUrl(const QString &name) const {
    return withPath(baseUrl, QStringLiteral("/functions/v1/") + name);
}

QUrl BackendConfig::realtimeUrl() const {
    QUrl url = withPath(baseUrl, QStringLiteral("/realtime/v1/websocket"));
    url.setScheme(baseUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                             : QStringLiteral("ws"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("apikey"), publishableKey);
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
    url.setQuery(query);
    return url;
}

} // namespace pelto::backend
