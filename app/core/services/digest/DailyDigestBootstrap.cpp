#include "core/services/digest/DailyDigestBootstrap.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/platform/Clock.h"
#include "core/platform/LocalTime.h"
#include "core/platform/LogLine.h"
#include "core/platform/Preferences.h"
#include "core/services/digest/DailyDigestService.h"
#include "core/services/digest/DigestUploader.h"
#include "core/services/digest/SyncedDatesTracker.h"

namespace pelto::services {

DailyDigestBootstrap::DailyDigestBootstrap(platform::Preferences *preferences,
                                           DailyDigestService *service,
                                           db::FocusScoreDao *focusScores,
                                           db::DeepSessionDao *sessions, DigestUploader *uploader,
                                           platform::Clock *clock, QObject *parent)
    : state::AsyncValue(parent)
    , m_preferences(preferences)
    , m_service(service)
    , m_focusScores(focusScores)
    , m_sessions(sessions)
    , m_uploader(uploader)
    , m_clock(clock) {}

QCoro::Task<void> DailyDigestBootstrap::run() {
    if (m_started)
        co_return;
    m_started = true;
    QPointer<DailyDigestBootstrap> self(this);
    bool failed = false;
    QString failure;
    try {
        co_await runOnce();
    } catch (const std::exception &e) {
        // Nothing may escape into start-up; the steps below log their own failures.
        failed = true;
        failure = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("DailyDigest: %1").arg(failure);
    }
    if (!self)
        co_return;
    if (failed)
        setError(failure);
    else
        setData();
    emit finished();
}

QCoro::Task<void> DailyDigestBootstrap::runOnce() {
    QPointer<DailyDigestBootstrap> self(this);
    const QDateTime now = m_clock->nowLocal();
    const QString today = DailyDigestService::formatDate(now);
    const QString lastRunKey = QLatin1String(kLastRunKey);
    if (m_preferences->getString(lastRunKey) == today)
        co_return;

    SyncedDatesTracker tracker(m_preferences);
    std::vector<DailyDigest> computed;
    for (int k = 1; k <= kDaysBack; ++k) {
        // By calendar date: 24-hour steps would skip the date before a 23-hour day.
        const QDateTime day = now.addDays(-k);
        if (tracker.dates().contains(DailyDigestService::formatDate(day)))
            continue;
        std::optional<DailyDigest> digest = m_service->computeForDate(day);
        if (digest)
            computed.push_back(std::move(*digest));
    }
    if (computed.empty()) {
        m_preferences->setString(lastRunKey, today);
        co_return;
    }

    std::vector<DailyDigest> completed;
    for (DailyDigest &digest : computed) {
        DailyDigest full = co_await complete(std::move(digest));
        if (!self || !m_preferences)
            co_return;
        completed.push_back(std::move(full));
    }

    const std::optional<QString> userId = m_uploader->userId();
    if (!userId)
        co_return;

    for (const DailyDigest &digest : completed) {
        try {
            nlohmann::ordered_json payload = digest.uploadPayload(*userId);
            co_await m_uploader->upsert(std::move(payload));
            if (!self || !m_preferences)
                co_return;
            tracker.markSynced(digest.date);
            logLine(QStringLiteral("DailyDigest: Synced %1").arg(digest.date));
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            logLine(
                QStringLiteral("DailyDigest: Sync failed: %1").arg(QString::fromUtf8(e.what())));
            break;
        }
    }
    m_preferences->setString(lastRunKey, today);
    logLine(QStringLiteral("DailyDigest: Bootstrap complete \u2014 %1 digests processed")
                .arg(completed.size()));
}

QCoro::Task<DailyDigest> DailyDigestBootstrap::complete(DailyDigest digest) {
    const QDate date = QDate::fromString(digest.date, Qt::ISODate);
    const QDateTime from = platform::localMoment(date, QTime(0, 0, 0));
    const QDateTime to = platform::localMoment(date, QTime(23, 59, 59));
    try {
        const std::vector<db::FocusScoreRow> scores = co_await m_focusScores->getScores(from, to);
        qint64 sum = 0;
        for (const db::FocusScoreRow &row : scores)
            sum += row.score;
        digest.avgFocusScore = scores.empty() ? 0 : sum / static_cast<qint64>(scores.size());
    } catch (const std::exception &) {
        digest.avgFocusScore = 0;
    }
    try {
        const std::vector<db::DeepSessionRecord> sessions = co_await m_sessions->getRange(from, to);
        qint64 completed = 0;
        qint64 cancelled = 0;
        for (const db::DeepSessionRecord &row : sessions) {
            if (row.status == QLatin1String("completed"))
                ++completed;
            else if (row.status == QLatin1String("cancelled"))
                ++cancelled;
        }
        digest.sessionsCompleted = completed;
        digest.sessionsCancelled = cancelled;
    } catch (const std::exception &) {
        digest.sessionsCompleted = 0;
        digest.sessionsCancelled = 0;
    }
    co_return digest;
}

} // namespace pelto::services
