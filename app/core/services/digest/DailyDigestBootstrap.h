#pragma once

#include "core/services/digest/DailyDigest.h"
#include "core/state/AsyncValue.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <vector>

namespace pelto::db {
class DeepSessionDao;
class FocusScoreDao;
} // namespace pelto::db
namespace pelto::platform {
class Clock;
class Preferences;
} // namespace pelto::platform

namespace pelto::services {

class DailyDigestService;
class DigestUploader;

// The start-up job that, once per calendar day, computes the digests of the seven dates before
// today not uploaded yet, completes them from pelto.db and uploads them. A future value of
// nothing: holds only its outcome (loading until the run ends). The collaborators must outlive
// it. UI thread; kept alive by start-up.
class DailyDigestBootstrap : public pelto::state::AsyncValue {
    Q_OBJECT
public:
    static constexpr auto kLastRunKey = "digest_last_run";
    static constexpr int kDaysBack = 7;

    DailyDigestBootstrap(platform::Preferences *preferences, DailyDigestService *service,
                         db::FocusScoreDao *focusScores, db::DeepSessionDao *sessions,
                         DigestUploader *uploader, platform::Clock *clock,
                         QObject *parent = nullptr);

    // Runs the job once; later calls complete at once. Never throws.
    QCoro::Task<void> run();

signals:
    void finished();

private:
    QCoro::Task<void> runOnce();
    QCoro::Task<DailyDigest> complete(DailyDigest digest);

    QPointer<platform::Preferences> m_preferences;
    DailyDigestService *m_service;
    db::FocusScoreDao *m_focusScores;
    db::DeepSessionDao *m_sessions;
    DigestUploader *m_uploader;
    QPointer<platform::Clock> m_clock;
    bool m_started = false;
};

} // namespace pelto::services
