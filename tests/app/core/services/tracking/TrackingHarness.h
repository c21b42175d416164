#pragma once

#include "DbFixture.h"
#include "FakeHost.h"
#include "SessionHarness.h"

#include "core/database/AppDatabase.h"
#include "core/database/daos/AppCategoryDao.h"
#include "core/database/daos/DeepSessionDao.h"
#include "core/database/daos/FocusScoreDao.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/services/AppIndexService.h"
#include "core/services/classification/AppClassificationService.h"
#include "core/services/tracking/TrackingService.h"
#include "data/datasources/platform/OverlayPlatform.h"
#include "data/datasources/platform/TrackingPlatform.h"
#include "data/repositories/FocusScoreRepositoryImpl.h"
#include "data/repositories/TrackingRepositoryImpl.h"
#include "domain/repositories/TrackingRepository.h"
#include "domain/usecases/CalculateFocusScore.h"
#include "domain/usecases/DetectDistraction.h"
#include "features/deep_session/DeepSessionController.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace trackingtest {

using namespace std::chrono_literals;

// The repository seam: hands out the events a test scripts. Its start can be held back on the
// test's clock or made to fail; it counts its starts, stops and listeners.
class ScriptedTrackingRepository : public pelto::domain::TrackingRepository {
    Q_OBJECT
public:
    explicit ScriptedTrackingRepository(pelto::platform::Clock *clock)
        : m_clock(clock) {}

    int starts = 0;
    int stops = 0;
    bool failStart = false;
    std::chrono::milliseconds startDelay{0};

    QCoro::Task<void> startTracking() override {
        ++starts;
        const bool fail = failStart;
        if (startDelay.count() > 0)
            co_await m_clock->sleep(startDelay);
        if (fail)
            throw std::runtime_error("agent did not start");
    }
    QCoro::Task<void> stopTracking() override {
        ++stops;
        co_return;
    }
    void dispose() override {}

    int listeners() const {
        return receivers(SIGNAL(activityStream(pelto::domain::ActivityEvent)));
    }

    // Categorised the way the real repository does it.
    void deliver(pelto::domain::ActivityEvent event) {
        event.category = pelto::data::TrackingRepositoryImpl::categorize(event.appBundleId);
        emit activityStream(event);
    }

private:
    pelto::platform::Clock *m_clock;
};

// The outcome of a task the test started without waiting for it.
struct Outcome {
    bool done = false;
    QString error;
};

inline QCoro::Task<void> track(QCoro::Task<void> task, std::shared_ptr<Outcome> out) {
    try {
        co_await task;
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    out->done = true;
}

inline std::shared_ptr<Outcome> launch(QCoro::Task<void> task) {
    auto out = std::make_shared<Outcome>();
    track(std::move(task), out);
    return out;
}

// Delivers what queued signals (the clock's sleeps, joined starts) have posted.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One classification row for the fixture.
struct Classified {
    QString bundleId;
    QString name;
    QString category;
    qint64 score;
};

// The service over the session harness's database file, fake host (which also answers the
// popover, the overlay and "activateApp" with null), fake clock and real session controller,
// and, when asked, a loaded classification service. The service is built by create(), so a test
// can change the set-up first.
struct Harness : SessionHarness {
    explicit Harness(const QString &dir)
        : SessionHarness(
              dir, [this]() -> pelto::deep_session::TrackingToggle * { return service.get(); })
        , folder(dir)
        , scoreDao(&database)
        , scores(&scoreDao)
        , categoryDao(&database)
        , trackingPlatform(&host)
        , repository(&clock) {
        using pelto::channels::kMenubar;
        using pelto::channels::kOverlay;
        using pelto::channels::kTracking;
        host.answer(QString::fromLatin1(kMenubar), QStringLiteral("updatePopover"), nullptr);
        host.answer(QString::fromLatin1(kOverlay), QStringLiteral("showOverlay"), nullptr);
        host.answer(QString::fromLatin1(kTracking), QStringLiteral("activateApp"), nullptr);
    }

    // The service first: it reaches the controller through its session access.
    ~Harness() { service.reset(); }

    // Loads these classifications the way a run does: cached rows plus an index that lists them.
    void classify(const QList<Classified> &apps) {
        std::vector<pelto::db::AppCategoryCacheCompanion> rows;
        pelto::Value pairs = pelto::Value::array();
        for (const Classified &app : apps) {
            rows.push_back(
                pelto::db::AppCategoryCacheCompanion{.bundleId = app.bundleId,
                                                     .name = app.name,
                                                     .category = app.category,
                                                     .subcategory = QStringLiteral("General"),
                                                     .distractionScore = app.score,
                                                     .cachedAt = clock.nowLocal(),
                                                     .rowid = {}});
            pairs.push_back(
                pelto::Value::array({app.bundleId.toStdString(), app.name.toStdString()}));
        }
        awaitOk(categoryDao.upsertCategories(rows));
        using pelto::channels::kTracking;
        host.answer(QString::fromLatin1(kTracking), QStringLiteral("getAppSupportPath"),
                    folder.toStdString());
        host.answer(QString::fromLatin1(kTracking), QStringLiteral("indexAllApps"), pairs);
        appIndex = std::make_unique<pelto::services::AppIndexService>(&trackingPlatform);
        classification = std::make_unique<pelto::services::AppClassificationService>(
            &categoryDao, appIndex.get(), [] { return noToken(); },
            QUrl(QStringLiteral("http://127.0.0.1:9/functions/v1/classify-apps")),
            QStringLiteral("key"), &clock);
        awaitOk(classification->initialize());
        QVERIFY(classification->isLoaded());
    }

    void create(bool withOverlay = true, bool withClassification = true) {
        if (withOverlay)
            overlay = std::make_unique<pelto::data::OverlayPlatform>(&host);
        pelto::tracking::TrackingService::Dependencies deps{
            .clock = &clock,
            .calculateFocusScore = &calculate,
            .detectDistraction = &detect,
            .focusScoreRepository = &scores,
            .host = &host,
            .repository = withRepository ? &repository : nullptr,
            .trackingPlatform = &trackingPlatform,
            .overlayPlatform = overlay.get(),
            .offlineQueue = nullptr,
            .supabase = nullptr,
            .session = &controller,
            .classification = {},
            .nudgeCooldownSeconds = {},
        };
        if (withClassification)
            deps.classification = [this] { return classification.get(); };
        if (cooldown > 0)
            deps.nudgeCooldownSeconds = [this] { return cooldown; };
        service = std::make_unique<pelto::tracking::TrackingService>(std::move(deps));
    }

    void start() { awaitOk(service->startTrackingAsync()); }

    // The host's answer to the next "getActiveAppName"; none when `name` is null.
    void frontmostName(const QString &name) {
        using pelto::channels::kTracking;
        const QString channel = QString::fromLatin1(kTracking);
        if (name.isNull())
            host.removeHandler(channel, QStringLiteral("getActiveAppName"));
        else
            host.answer(channel, QStringLiteral("getActiveAppName"), name.toStdString());
    }

    pelto::domain::ActivityEvent event(pelto::domain::EventType type, const QString &bundleId,
                                       const QString &title = {}) {
        pelto::domain::ActivityEvent e;
        e.id = QStringLiteral("agent_%1").arg(++eventCount);
        e.timestamp = clock.nowLocal();
        e.type = type;
        e.appBundleId = bundleId;
        if (!title.isNull())
            e.windowTitle = title;
        return e;
    }

    // A switch (or another event) now, with the host naming the frontmost application `name`.
    void deliver(pelto::domain::EventType type, const QString &bundleId, const QString &title = {},
                 const QString &name = {}) {
        frontmostName(name);
        repository.deliver(event(type, bundleId, title));
    }

    void advance(std::chrono::seconds seconds) {
        clock.advance(seconds);
        settle();
    }

    QList<pelto::testing::FakeHost::Call> calls(const char *channel, const char *method) const {
        return host.calls(QString::fromLatin1(channel), QString::fromLatin1(method));
    }
    QList<pelto::Value> popovers() const {
        QList<pelto::Value> out;
        for (const auto &call : calls(pelto::channels::kMenubar, "updatePopover"))
            out << call.arguments;
        return out;
    }
    // Each overlay as "avatar|seconds|message|buttons|mode".
    QStringList overlays() const {
        QStringList out;
        for (const auto &call : calls(pelto::channels::kOverlay, "showOverlay")) {
            const pelto::Value &a = call.arguments;
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(QString::fromStdString(a.at("avatarState").get<std::string>()))
                       .arg(a.at("durationSeconds").get<int>())
                       .arg(QString::fromStdString(a.at("message").get<std::string>()))
                       .arg(a.at("showButtons").get<bool>() ? QStringLiteral("true")
                                                            : QStringLiteral("false"))
                       .arg(QString::fromStdString(a.at("buttonMode").get<std::string>()));
        }
        return out;
    }
    QStringList activated() const {
        QStringList out;
        for (const auto &call : calls(pelto::channels::kTracking, "activateApp"))
            out << QString::fromStdString(call.arguments.dump());
        return out;
    }

    static QCoro::Task<std::optional<QString>> noToken() { co_return std::nullopt; }

    QString folder;
    pelto::db::FocusScoreDao scoreDao;
    pelto::data::FocusScoreRepositoryImpl scores;
    pelto::db::AppCategoryDao categoryDao;
    pelto::data::TrackingPlatform trackingPlatform;
    pelto::domain::CalculateFocusScore calculate;
    pelto::domain::DetectDistraction detect;
    ScriptedTrackingRepository repository;
    std::unique_ptr<pelto::services::AppIndexService> appIndex;
    std::unique_ptr<pelto::services::AppClassificationService> classification;
    std::unique_ptr<pelto::data::OverlayPlatform> overlay;
    int cooldown = 0;
    bool withRepository = true;
    int eventCount = 0;
    std::unique_ptr<pelto::tracking::TrackingService> service;
};

} // namespace trackingtest
