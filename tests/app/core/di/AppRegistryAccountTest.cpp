#include "AgentDbFixture.h"
#include "BackendTestEnv.h"
#include "DbFixture.h"
#include "FakeHost.h"

#include "core/database/daos/AppCategoryDao.h"
#include "core/di/AppRegistry.h"
#include "core/di/CurrentUser.h"
#include "core/di/LinkedDevices.h"
#include "core/di/StartupJob.h"
#include "core/di/UserDisplayName.h"
#include "core/di/UserProfile.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/services/backend/RealtimeChannel.h"
#include "core/services/backend/RestQuery.h"
#include "core/services/classification/AppClassificationService.h"
#include "core/services/device/DeviceService.h"
#include "core/services/digest/DailyDigestBootstrap.h"
#include "core/services/greeting/GreetingService.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/services/tracking/TrackingService.h"
#include "features/deep_session/DeepSessionController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelto;
using ojson = nlohmann::ordered_json;

namespace {

QString newEmail() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
           QStringLiteral("@example.test");
}

const QString kPassword = QStringLiteral("correct horse");

// A registry over one test client of the devbackend, with a fake host and an online fake
// connectivity monitor.
struct RegistryHarness {
    RegistryHarness(std::unique_ptr<ClientHarness> clientHarness, const QString &databasePath)
        : harness(std::move(clientHarness)) {
        di::AppRegistryOptions options;
        options.databasePath = databasePath;
        options.openUrl = [](const QUrl &) {};
        options.connectivityMonitor = [] {
            return std::make_unique<platform::FakeConnectivityMonitor>(true);
        };
        registry =
            std::make_unique<di::AppRegistry>(&host, harness->clock.get(), harness->prefs.get(),
                                              harness->client.get(), std::move(options));
    }
    ~RegistryHarness() { registry.reset(); }

    std::unique_ptr<ClientHarness> harness;
    testing::FakeHost host;
    std::unique_ptr<di::AppRegistry> registry;
};

} // namespace

class AppRegistryAccountTest : public QObject {
    Q_OBJECT

private:
    BackendTestEnv m_env;
    QTemporaryDir m_dir;
    int m_databases = 0;

    QString newDatabase() {
        return m_dir.filePath(QStringLiteral("pelto-%1.db").arg(++m_databases));
    }

    std::unique_ptr<RegistryHarness> registryFor(std::unique_ptr<ClientHarness> harness) {
        return std::make_unique<RegistryHarness>(std::move(harness), newDatabase());
    }

private slots:
    void initTestCase() {
        // The agent's files of this run live in the test's own home.
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(m_env.start());
    }

    void displayNameChain_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("expected");

        QTest::addRow("stored name wins") << true << R"({"display_name":"Meta"})"
                                          << "Ana"
                                          << "Me"
                                          << "Me";
        QTest::addRow("empty stored name gives the profile's")
            << true << R"({"display_name":"Meta"})"
            << "Ana"
            << ""
            << "Ana";
        QTest::addRow("metadata display name") << true << R"({"display_name":"Meta"})"
                                               << ""
                                               << ""
                                               << "Meta";
        QTest::addRow("full name when display name is absent")
            << true << R"({"full_name":"Full Name"})"
            << ""
            << ""
            << "Full Name";
        QTest::addRow("empty display name skips the full name")
            << true << R"({"display_name":"","full_name":"Full Name"})"
            << ""
            << ""
            << "@";
        QTest::addRow("signed out") << false << "{}"
                                    << ""
                                    << ""
                                    << "";
    }

    void displayNameChain() {
        QFETCH(bool, signedIn);
        QFETCH(QString, metadata);
        QFETCH(QString, profileName);
        QFETCH(QString, storedName);
        QFETCH(QString, expected);

        auto client = m_env.client();
        const QString email = newEmail();
        if (signedIn) {
            waitTask(
                client->auth()->signUp(email, kPassword, ojson::parse(metadata.toStdString())));
        }
        if (!storedName.isNull())
            client->prefs->setString(QStringLiteral("user_name"), storedName);
        auto r = registryFor(std::move(client));
        if (!profileName.isEmpty()) {
            supabase::SupabaseService::ProfileUpdate update;
            update.displayName = profileName;
            waitTask(r->registry->supabaseServiceProvider()->updateProfile(update));
        }

        di::UserProfile *profile = r->registry->userProfileProvider();
        QTRY_VERIFY(profile->hasData());
        // "@" stands for the address up to its at-sign.
        const QString want = expected == QLatin1String("@") ? email.section('@', 0, 0) : expected;
        QTRY_COMPARE(r->registry->userDisplayNameProvider()->value(), want);
    }

    void currentUserChangesOnlyForAnotherUser() {
        auto client = m_env.client();
        const QString first = newEmail();
        waitTask(client->auth()->signUp(first, kPassword, ojson::object()));
        auto r = registryFor(std::move(client));
        di::CurrentUser *user = r->registry->currentUserProvider();
        QVERIFY(user->isSignedIn());
        QSignalSpy changes(user, &di::CurrentUser::changed);

        // A renewed token for the same user rebuilds nothing.
        waitTask(r->harness->auth()->refreshSession());
        QCOMPARE(changes.count(), 0);

        waitTask(r->harness->auth()->signOut());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!user->isSignedIn());
        waitTask(r->harness->auth()->signUp(newEmail(), kPassword, ojson::object()));
        QCOMPARE(changes.count(), 2);
        QVERIFY(user->isSignedIn());
        QVERIFY(user->email() != first);
    }

    void linkedDevicesFollowRealtimeInserts() {
        auto r = registryFor(m_env.client());
        di::LinkedDevices *devices = r->registry->linkedDevicesProvider();
        di::CrossInstallBanner *banner = r->registry->shouldShowCrossInstallBannerProvider();
        // Signed out: one empty list, and the banner shows.
        QVERIFY(devices->hasData());
        QVERIFY(devices->devices().empty());
        QCOMPARE(banner->value(), true);

        waitTask(r->harness->auth()->signUp(newEmail(), kPassword, ojson::object()));
        QTRY_VERIFY(devices->realtimeChannel() != nullptr);
        QVERIFY(waitTask(devices->realtimeChannel()->waitUntilJoined(std::chrono::seconds(10))));
        QVERIFY(devices->devices().empty());
        QCOMPARE(banner->value(), true);

        supabase::SupabaseService *service = r->registry->supabaseServiceProvider();
        waitTask(service->registerDevice(QStringLiteral("mac-1"), QStringLiteral("Desk")));
        QTRY_COMPARE(devices->devices().size(), size_t(1));
        QCOMPARE(banner->value(), true);

        // The phone links itself with a pairing code; the insert arrives over realtime.
        const ojson code = waitTask(service->generatePairingCode(QStringLiteral("mac-1")));
        ojson link = ojson::object();
        link["code"] = code["code"];
        link["device_id"] = "phone-1";
        link["device_type"] = "ios";
        try {
            // The devbackend answers a new link with 201, which the gateway reports as a failure.
            waitTask(service->callEdgeFunction(QStringLiteral("link-device"), link));
        } catch (const std::exception &) {
        }
        QTRY_COMPARE(devices->devices().size(), size_t(2));
        QCOMPARE(banner->value(), false);
        // What QML reads: the same rows as maps.
        QStringList types;
        for (const QVariant &device : devices->value())
            types << device.toMap().value(QStringLiteral("device_type")).toString();
        types.sort();
        QCOMPARE(types, QStringList({QStringLiteral("ios"), QStringLiteral("macos")}));

        // Signing out closes the subscription and empties the list.
        waitTask(r->harness->auth()->signOut());
        QVERIFY(devices->realtimeChannel() == nullptr);
        QVERIFY(devices->devices().empty());
        QCOMPARE(banner->value(), true);
    }

    void bannerRule_data() {
        QTest::addColumn<QString>("types");
        QTest::addColumn<bool>("expected");
        QTest::addRow("mac only") << "macos" << true;
        QTest::addRow("mac and phone") << "macos,ios" << false;
        QTest::addRow("another phone type") << "android" << true;
    }

    void bannerRule() {
        QFETCH(QString, types);
        QFETCH(bool, expected);
        auto client = m_env.client();
        waitTask(client->auth()->signUp(newEmail(), kPassword, ojson::object()));
        const QStringList list = types.split(',');
        for (int i = 0; i < list.size(); ++i) {
            ojson row = ojson::object();
            row["user_id"] = client->userId().toStdString();
            row["device_id"] = QStringLiteral("device-%1").arg(i).toStdString();
            row["device_type"] = list[i].toStdString();
            waitTask(client->rest()->insert(QStringLiteral("linked_devices"), row));
        }
        auto r = registryFor(std::move(client));
        di::LinkedDevices *devices = r->registry->linkedDevicesProvider();
        QTRY_VERIFY(devices->hasData());
        QCOMPARE(r->registry->shouldShowCrossInstallBannerProvider()->value(), expected);
    }

    void deviceInitRunsForEachUser() {
        auto client = m_env.client();
        waitTask(client->auth()->signUp(newEmail(), kPassword, ojson::object()));
        const QString firstUser = client->userId();
        auto r = registryFor(std::move(client));
        di::StartupJob *job = r->registry->deviceInitProvider();
        QTRY_COMPARE(job->completedRuns(), 1);
        QVERIFY(job->hasData());
        const QString deviceId = waitTask(r->registry->deviceServiceProvider()->getDeviceId());

        auto devicesOf = [&](const QString &userId) {
            backend::RestQuery query(QStringLiteral("linked_devices"));
            query.eq(QStringLiteral("user_id"), userId);
            return waitTask(r->harness->rest()->select(query));
        };
        ojson rows = devicesOf(firstUser);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(QString::fromStdString(rows[0]["device_id"].get<std::string>()), deviceId);
        QCOMPARE(rows[0]["device_type"], "macos");

        // Signing out runs the job without effect; the next user is registered too.
        waitTask(r->harness->auth()->signOut());
        QTRY_COMPARE(job->completedRuns(), 2);
        waitTask(r->harness->auth()->signUp(newEmail(), kPassword, ojson::object()));
        QTRY_COMPARE(job->completedRuns(), 3);
        QVERIFY(job->hasData());
        rows = devicesOf(r->harness->userId());
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(QString::fromStdString(rows[0]["device_id"].get<std::string>()), deviceId);
    }

    void classificationStartsOnceSignedIn() {
        auto r = registryFor(m_env.client());
        const QString tracking = QString::fromLatin1(channels::kTracking);
        const QString support = m_dir.filePath(QStringLiteral("support"));
        QVERIFY(QDir().mkpath(support));
        r->host.answer(tracking, QStringLiteral("getAppSupportPath"), support.toStdString());
        Value apps = Value::array();
        for (int i = 0; i < 250; ++i) {
            const std::string n =
                QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
            apps.push_back({"org.example.app" + n, "App " + n});
        }
        r->host.answer(tracking, QStringLiteral("indexAllApps"), apps);

        di::StartupJob *init = r->registry->appClassificationInitProvider();
        services::AppClassificationService *service =
            r->registry->appClassificationServiceProvider();
        QVERIFY(service);
        // Signed out, nothing is classified.
        QTRY_COMPARE(init->completedRuns(), 1);
        QVERIFY(!service->isLoaded());

        waitTask(r->harness->auth()->signUp(newEmail(), kPassword, ojson::object()));
        QTRY_COMPARE(init->completedRuns(), 2);
        QVERIFY(init->hasData());
        QVERIFY(service->isLoaded());
        const auto stored = awaitOk(r->registry->appCategoryDaoProvider()->getAllCategoryInfo());
        QCOMPARE(stored.size(), 250);
    }

    void digestUploadsThroughTheQueue() {
        auto client = m_env.client();
        waitTask(client->auth()->signUp(newEmail(), kPassword, ojson::object()));
        const QDate yesterday = client->clock->nowLocal().date().addDays(-1);
        {
            testing::AgentDbFixture agent;
            agent.insert(QDateTime(yesterday, QTime(9, 0)), QStringLiteral("appSwitch"),
                         QStringLiteral("code"));
            agent.insert(QDateTime(yesterday, QTime(10, 0)), QStringLiteral("appSwitch"),
                         QStringLiteral("com.twitter.client"));
            agent.insert(QDateTime(yesterday, QTime(10, 30)), QStringLiteral("idle"),
                         QStringLiteral("com.twitter.client"));
        }
        auto r = registryFor(std::move(client));
        QVERIFY(r->registry->offlineQueueProvider()->isMonitoring());
        services::DailyDigestBootstrap *job = r->registry->dailyDigestBootstrapProvider();
        QTRY_COMPARE(job->status(), state::AsyncStatus::Data);

        backend::RestQuery query(QStringLiteral("daily_digests"));
        query.eq(QStringLiteral("user_id"), r->harness->userId());
        const ojson rows = waitTask(r->harness->rest()->select(query));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(QString::fromStdString(rows[0]["date"].get<std::string>()),
                 yesterday.toString(Qt::ISODate));
    }

    void trackingAndSessionReachEachOther() {
        auto client = m_env.client();
        waitTask(client->auth()->signUp(newEmail(), kPassword, ojson::object()));
        auto r = registryFor(std::move(client));
        deep_session::DeepSessionController *controller =
            r->registry->deepSessionControllerProvider();
        // The menu bar's toggle reaches the tracking engine, which the registry builds on demand.
        r->host.emitEvent(QString::fromLatin1(channels::kMenubarEvents), "toggleTracking");
        tracking::TrackingService *tracking = r->registry->trackingServiceProvider();
        QTRY_VERIFY(tracking->isTracking());
        QCOMPARE(r->registry->trackingServiceProvider(), tracking);

        // A session started from the menu bar gets a backend row of the signed-in user.
        r->host.emitEvent(QString::fromLatin1(channels::kMenubarEvents), "startSession");
        QVERIFY(controller->state().isActive);
        QCOMPARE(controller->state().durationSeconds, 25 * 60);
        QTRY_VERIFY(controller->state().cloudSessionId.has_value());
        QVERIFY(!r->registry->greetingServiceProvider()->homeGreeting().isEmpty());

        r->host.emitEvent(QString::fromLatin1(channels::kMenubarEvents), "toggleTracking");
        QTRY_VERIFY(!tracking->isTracking());
        controller->endSession();
        QTRY_COMPARE(controller->pendingCloudWrites(), 0);
        backend::RestQuery query(QStringLiteral("deep_sessions"));
        query.eq(QStringLiteral("user_id"), r->harness->userId());
        const ojson rows = waitTask(r->harness->rest()->select(query));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0]["status"], "cancelled");
    }

    // Every property QML may bind to reads as a value on a fresh, signed-out registry: nothing
    // behind them may throw (a throw inside a binding ends the process) or give null.
    void everyQmlPropertyReads() {
        auto r = registryFor(m_env.client());
        const QMetaObject &meta = di::AppRegistry::staticMetaObject;
        QVERIFY(meta.propertyCount() > meta.propertyOffset());
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            const QVariant value = property.read(r->registry.get());
            QVERIFY2(value.isValid(), property.name());
            if (property.metaType().flags().testFlag(QMetaType::PointerToQObject))
                QVERIFY2(value.value<QObject *>() != nullptr, property.name());
        }
    }

    void frameSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addRow("absent") << QString() << "abstract";
        QTest::addRow("stored key, unchecked") << "no-such-wallpaper"
                                               << "no-such-wallpaper";
    }

    void frameSettings() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        auto client = m_env.client();
        if (!stored.isNull())
            client->prefs->setString(QStringLiteral("selected_wallpaper"), stored);
        auto r = registryFor(std::move(client));
        QCOMPARE(r->registry->selectedWallpaperProvider()->value(), expected);
        QCOMPARE(r->registry->videoBgEnabledProvider()->value(), true);
        QCOMPARE(r->registry->videoBgOverlayDarkProvider()->value(), 0.4);
        QCOMPARE(r->registry->videoBgOverlayLightProvider()->value(), 0.4);
        QVERIFY(r->registry->appVersionProvider().startsWith(QStringLiteral("v0.")));
    }
};

QTEST_GUILESS_MAIN(AppRegistryAccountTest)
#include "AppRegistryAccountTest.moc"
