#include "core/services/classification/AppClassificationService.h"

#include "core/async/NextSignal.h"
#include "core/database/AppCategoryCacheCompanion.h"
#include "core/database/daos/AppCategoryDao.h"
#include "core/platform/Clock.h"
#include "core/platform/LogLine.h"
#include "core/services/AppIndexService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <cmath>

namespace pelto::services {

namespace {

// A request that neither completes nor fails within this time is abandoned as an error.
constexpr int kTransferTimeoutMs = 30000;

QString textOr(const nlohmann::json &object, const char *key, const QString &fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

AppClassificationService::AppClassificationService(db::AppCategoryDao *dao,
                                                   AppIndexService *appIndex,
                                                   AccessToken accessToken, QUrl functionUrl,
                                                   QString publishableKey, platform::Clock *clock,
                                                   QObject *parent)
    : QObject(parent)
    , m_dao(dao)
    , m_appIndex(appIndex)
    , m_accessToken(std::move(accessToken))
    , m_functionUrl(std::move(functionUrl))
    , m_publishableKey(std::move(publishableKey))
    , m_clock(clock)
    , m_network(new QNetworkAccessManager(this)) {}

AppClassificationService::~AppClassificationService() = default;

domain::AppCategoryInfo AppClassificationService::defaultInfo() {
    return {QStringLiteral("Other"), QStringLiteral("General"), 5};
}

domain::AppCategoryInfo AppClassificationService::getInfo(const QString &bundleId) const {
    if (!m_cache)
        return defaultInfo();
    const auto it = m_cache->constFind(bundleId);
    return it == m_cache->constEnd() ? defaultInfo() : *it;
}

QCoro::Task<void> AppClassificationService::initialize() {
    // Set before any work, so a failed run is not repeated in this run.
    if (m_initialized)
        co_return;
    m_initialized = true;
    try {
        co_await run();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Pelto: classification init failed: %1")
                    .arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<void> AppClassificationService::run() {
    QPointer<AppClassificationService> self(this);
    if (!m_appIndex)
        throw std::runtime_error("no app index");
    const QList<AppEntry> apps = co_await m_appIndex->getApps();
    if (!self || apps.isEmpty())
        co_return;
    QHash<QString, domain::AppCategoryInfo> known = co_await m_dao->getAllCategoryInfo();
    if (!self)
        co_return;
    QList<QPair<QString, QString>> missing;
    for (const AppEntry &app : apps) {
        if (!known.contains(app.bundleId))
            missing.append({app.bundleId, app.name});
    }
    if (missing.isEmpty()) {
        m_cache = known;
        logLine(QStringLiteral("Pelto: All %1 apps classified locally.").arg(apps.size()));
        co_return;
    }
    logLine(QStringLiteral("Pelto: %1 uncategorized apps, classifying...").arg(missing.size()));

    const std::optional<QString> token = co_await m_accessToken();
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        m_cache = known;
        co_return;
    }

    int number = 0;
    for (qsizetype start = 0; start < missing.size(); start += kBatchSize) {
        ++number;
        const QList<QPair<QString, QString>> batch = missing.mid(start, kBatchSize);
        try {
            co_await classifyBatch(number, batch, *token, &known);
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Pelto: classify batch %1 error: %2")
                        .arg(number)
                        .arg(QString::fromUtf8(e.what())));
        }
        if (!self)
            co_return;
    }
    m_cache = known;
}

QCoro::Task<void>
AppClassificationService::classifyBatch(int number, QList<QPair<QString, QString>> apps,
                                        QString token,
                                        QHash<QString, domain::AppCategoryInfo> *known) {
    QPointer<AppClassificationService> self(this);
    nlohmann::json list = nlohmann::json::array();
    for (const auto &[bundleId, name] : apps) {
        nlohmann::json app = nlohmann::json::object();
        app["bundle_id"] = bundleId.toStdString();
        app["name"] = name.toStdString();
        list.push_back(std::move(app));
    }
    nlohmann::json bodyJson = nlohmann::json::object();
    bodyJson["apps"] = std::move(list);
    const QByteArray body = QByteArray::fromStdString(bodyJson.dump());

    QNetworkRequest request(m_functionUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("apikey", m_publishableKey.toUtf8());
    request.setTransferTimeout(kTransferTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(m_network->post(request, body));
    // Not QCoro's waitForFinished(limit), whose late "finished" call can outlive its wait.
    if (!reply->isFinished())
        co_await async::nextSignal(reply.get(), &QNetworkReply::finished,
                                   std::chrono::milliseconds(kTransferTimeoutMs + 5000));
    if (!self)
        co_return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString answer = QString::fromUtf8(reply->readAll());
    if (status == 0) {
        throw std::runtime_error(reply->isFinished() ? reply->errorString().toStdString()
                                                     : std::string("request timed out"));
    }
    if (status != 200) {
        logLine(QStringLiteral("Pelto: classify batch %1 failed: %2").arg(number).arg(answer));
        co_return;
    }

    const nlohmann::json decoded = nlohmann::json::parse(answer.toStdString());
    if (!decoded.is_object())
        throw std::runtime_error("answer is not an object");
    const auto categories = decoded.find("categories");
    std::vector<db::AppCategoryCacheCompanion> rows;
    const QDateTime now = m_clock ? m_clock->nowLocal() : QDateTime::currentDateTime();
    if (categories != decoded.end() && !categories->is_null()) {
        for (const nlohmann::json &element : *categories) {
            if (!element.contains("bundle_id"))
                throw std::runtime_error("an answer element has no bundle_id");
            const QString bundleId =
                QString::fromStdString(element.at("bundle_id").get<std::string>());
            domain::AppCategoryInfo info = defaultInfo();
            info.category = textOr(element, "category", info.category);
            info.subcategory = textOr(element, "subcategory", info.subcategory);
            const auto score = element.find("distraction_score");
            if (score != element.end() && !score->is_null())
                info.distractionScore = static_cast<qint64>(std::trunc(score->get<double>()));
            rows.push_back(db::AppCategoryCacheCompanion{
                .bundleId = bundleId,
                .name = textOr(element, "name", bundleId),
                .category = info.category,
                .subcategory = info.subcategory,
                .distractionScore = info.distractionScore,
                .cachedAt = now,
                .rowid = {},
            });
            known->insert(bundleId, info);
        }
    }
    if (rows.empty())
        co_return;
    const qsizetype count = static_cast<qsizetype>(rows.size());
    co_await m_dao->upsertCategories(std::move(rows));
    logLine(QStringLiteral("Pelto: Batch %1: %2 apps classified.").arg(number).arg(count));
}

} // namespace pelto::services
