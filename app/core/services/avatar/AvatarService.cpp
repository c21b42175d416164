#include "AvatarService.h"

#include "core/async/DetachedTask.h"
#include "core/async/NextSignal.h"
#include "core/platform/Preferences.h"

#include <QDebug>
#include <QNetworkReply>
#include <QPointer>
#include <QXmlStreamReader>

#include <memory>

namespace pelto::services {

namespace {

struct DeleteLater {
    void operator()(QNetworkReply *reply) const {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

AvatarService::AvatarService(platform::Preferences *preferences, QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_baseUrl(std::move(baseUrl)) {}

AvatarService::~AvatarService() {
    // Ends the fetches still on the way, so their coroutines finish while the store is here.
    const QList<QNetworkReply *> replies = m_network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

QUrl AvatarService::defaultBaseUrl() {
    return QUrl(QStringLiteral(PELTO_AVATAR_URL));
}

QString AvatarService::cacheKey(const QString &seed) {
    return QStringLiteral("dicebear_") + QStringLiteral("thumbs") + QStringLiteral("_") + seed;
}

QUrl AvatarService::requestUrl(const QUrl &baseUrl, const QString &seed) {
    // Every byte but the unreserved ones is escaped, so a space is %20 and "+" or "&" in a name
    // cannot change the query.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(seed));
    return QUrl(baseUrl.toString() + QStringLiteral("9.x/thumbs/svg?seed=") + encoded,
                QUrl::StrictMode);
}

bool AvatarService::isAcceptableSvg(const QByteArray &body) {
    if (body.isEmpty() || body.size() >= kMaxSvgBytes)
        return false;
    QXmlStreamReader xml(body);
    bool rootSeen = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && !rootSeen) {
            if (xml.name() != QLatin1String("svg"))
                return false;
            rootSeen = true;
        }
        // A document type declaration could expand entities; a picture needs none.
        if (xml.isDTD())
            return false;
    }
    return rootSeen && !xml.hasError();
}

std::optional<QString> AvatarService::cached(const QString &seed) const {
    return m_preferences->getString(cacheKey(seed));
}

void AvatarService::request(const QString &seed) {
    if (m_inFlight.contains(seed))
        return;
    m_inFlight.insert(seed);
    async::startDetached(fetch(seed), QStringLiteral("Avatar fetch failed"));
}

QCoro::Task<void> AvatarService::fetch(QString seed) {
    QPointer<AvatarService> self(this);
    QNetworkRequest request(requestUrl(m_baseUrl, seed));
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_network.get(request));
    // A body past the limit would be refused anyway; stop reading it early.
    QNetworkReply *raw = reply.get();
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64) {
        if (received >= kMaxSvgBytes)
            raw->abort();
    });
    const std::chrono::milliseconds limit = m_timeout;
    // Not QCoro's waitForFinished(limit), whose late "finished" call can outlive its wait.
    if (!raw->isFinished())
        co_await async::nextSignal(raw, &QNetworkReply::finished, limit);
    if (!self) {
        // The network manager went with the service and takes its replies along.
        (void)reply.release();
        co_return;
    }
    m_inFlight.remove(seed);
    if (!reply->isFinished()) {
        reply->abort();
        qInfo().noquote() << QStringLiteral("Avatar fetch timed out");
        co_return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || reply->error() != QNetworkReply::NoError)
        co_return;
    const QByteArray body = reply->readAll();
    if (!isAcceptableSvg(body)) {
        qInfo().noquote() << QStringLiteral("Avatar reply is not a usable SVG; not stored");
        co_return;
    }
    const QString svg = QString::fromUtf8(body);
    m_preferences->setString(cacheKey(seed), svg);
    emit avatarStored(seed, svg);
}

} // namespace pelto::services
