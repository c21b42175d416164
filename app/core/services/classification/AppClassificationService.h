#pragma once

#include "domain/entities/AppCategoryInfo.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace pelto::db {
class AppCategoryDao;
}
namespace pelto::platform {
class Clock;
}

namespace pelto::services {

class AppIndexService;

// Category, subcategory and distraction score of each installed application: the cached
// classifications of app_category_cache plus, once per run, the backend's classify-apps answer
// for the applications not cached yet. Owns the in-memory map that getInfo() reads, replaced once
// at the end of initialize(). One per run; UI thread; read by the tracking service.
class AppClassificationService : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 100;

    // The access token of the backend session, or none when signed out.
    using AccessToken = std::function<QCoro::Task<std::optional<QString>>()>;

    // `functionUrl` is the backend's base URL followed by /functions/v1/classify-apps.
    AppClassificationService(db::AppCategoryDao *dao, AppIndexService *appIndex,
                             AccessToken accessToken, QUrl functionUrl, QString publishableKey,
                             platform::Clock *clock, QObject *parent = nullptr);
    ~AppClassificationService() override;

    // Runs once per instance; never throws (everything is logged).
    QCoro::Task<void> initialize();
    // The classification, or ("Other", "General", 5) when unknown or not loaded yet.
    domain::AppCategoryInfo getInfo(const QString &bundleId) const;

    bool isLoaded() const { return m_cache.has_value(); }
    static domain::AppCategoryInfo defaultInfo();

private:
    QCoro::Task<void> run();
    // Sends one batch and adds its answers to `known`; throws on any error of the batch.
    QCoro::Task<void> classifyBatch(int number, QList<QPair<QString, QString>> apps, QString token,
                                    QHash<QString, domain::AppCategoryInfo> *known);

    db::AppCategoryDao *m_dao;
    QPointer<AppIndexService> m_appIndex;
    AccessToken m_accessToken;
    QUrl m_functionUrl;
    QString m_publishableKey;
    QPointer<platform::Clock> m_clock;
    QNetworkAccessManager *m_network;
    std::optional<QHash<QString, domain::AppCategoryInfo>> m_cache;
    bool m_initialized = false;
};

} // namespace pelto::services
