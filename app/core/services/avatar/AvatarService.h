#pragma once

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <chrono>
#include <optional>

namespace pelto::platform {
class Preferences;
}

namespace pelto::services {

// The user pictures behind UserAvatar: a drawn SVG per seed text (the display name), fetched once
// from the avatar service and kept in the preferences store for good, with no expiry. A fetch
// outlives the view that asked for it: its picture is stored even when nobody shows it any
// more. Only an SVG document under 256 KB is stored; anything else leaves the view on its
// initial, and the next view tries again. UI thread.
class AvatarService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the registry")
public:
    static constexpr qint64 kMaxSvgBytes = 256 * 1024;

    // `preferences` must outlive the service; `baseUrl` ends in "/".
    AvatarService(platform::Preferences *preferences, QUrl baseUrl, QObject *parent = nullptr);
    ~AvatarService() override;

    // The build's avatar service (PELTO_AVATAR_URL).
    static QUrl defaultBaseUrl();
    // "dicebear_thumbs_" + the seed as it is.
    static QString cacheKey(const QString &seed);
    // base + "9.x/thumbs/svg?seed=" + the seed percent-encoded as a query component.
    static QUrl requestUrl(const QUrl &baseUrl, const QString &seed);
    // A well-formed XML document whose root element is `svg`, under kMaxSvgBytes.
    static bool isAcceptableSvg(const QByteArray &body);

    QUrl baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QUrl &baseUrl) { m_baseUrl = baseUrl; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The stored picture of `seed`, if any.
    std::optional<QString> cached(const QString &seed) const;
    // Starts fetching the picture of `seed` unless one is already on the way; avatarStored
    // follows when it was stored. Failures are logged and dropped.
    void request(const QString &seed);
    bool isFetching(const QString &seed) const { return m_inFlight.contains(seed); }

signals:
    void avatarStored(const QString &seed, const QString &svg);

private:
    QCoro::Task<void> fetch(QString seed);

    platform::Preferences *m_preferences;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout{20000};
    QNetworkAccessManager m_network;
    QSet<QString> m_inFlight;
};

} // namespace pelto::services
