#include "DbFixture.h"
#include "FakeHost.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/di/AppRegistry.h"
#include "core/goal/AdaptiveGoalUpdater.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/goal/DailyStreak.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/backend/BackendConfig.h"
#include "features/onboarding/OnboardingController.h"
#include "features/settings/SettingsController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelto;

class AppRegistryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A backend client that is never set up: none of the values these tests read reaches the
    // backend.
    std::unique_ptr<backend::BackendClient> idleClient(platform::Preferences *prefs,
                                                       platform::Clock *clock) {
        return std::make_unique<backend::BackendClient>(backend::BackendConfig::fromBuild(), prefs,
                                                        clock);
    }

private slots:
    void registryNeedsPreferencesAndABackendClient() {
        testing::FakeHost host;
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("p.json")));
        auto client = idleClient(prefs.get(), &clock);
        const di::AppRegistryOptions options{.databasePath =
                                                 m_dir.filePath(QStringLiteral("a.db"))};

        QString message;
        try {
            di::AppRegistry registry(&host, &clock, nullptr, client.get(), options);
        } catch (const std::logic_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("Override sharedPreferencesProvider in main"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 di::AppRegistry(&host, &clock, prefs.get(), nullptr, options));

        di::AppRegistry registry(&host, &clock, prefs.get(), client.get(), options);
        QCOMPARE(registry.sharedPreferencesProvider(), prefs.get());
    }

    void valuesAreBuiltOnceAndWired() {
        testing::FakeHost host;
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("q.json")));
        auto client = idleClient(prefs.get(), &clock);
        di::AppRegistry registry(&host, &clock, prefs.get(), client.get(),
                                 {.databasePath = m_dir.filePath(QStringLiteral("b.db"))});

        QCOMPARE(registry.deepSessionDaoProvider(), registry.deepSessionDaoProvider());
        QCOMPARE(registry.deviceServiceProvider(), registry.deviceServiceProvider());
        goal::DailyGoalMinutes *goal = registry.dailyGoalMinutesProvider();
        QCOMPARE(goal, registry.dailyGoalMinutesProvider());
        QCOMPARE(goal->value(), 20);

        db::DeepSessionRecordsCompanion session = db::DeepSessionRecordsCompanion::insert(
            QStringLiteral("s1"), QDateTime(QDate(2026, 5, 20), QTime(8, 0)), 1500);
        session.status = QStringLiteral("completed");
        session.elapsedSeconds = 1500;
        awaitOk(registry.deepSessionDaoProvider()->insertSession(session));
        goal::DailyStreak *streak = registry.dailyStreakProvider();
        QTRY_COMPARE(streak->status(), state::AsyncStatus::Data);
        QCOMPARE(streak->value(), 1);
        prefs->setInt(QStringLiteral("daily_goal_minutes"), 30);
        QCOMPARE(streak->value(), 0);

        // The weekly check starts at its first read: too little data renews the date only.
        goal::AdaptiveGoalUpdater *updater = registry.adaptiveGoalUpdaterProvider();
        QTRY_COMPARE(updater->status(), state::AsyncStatus::Data);
        QCOMPARE(prefs->getString(QStringLiteral("goal_last_adjusted")),
                 QStringLiteral("2026-05-20T09:00:00.000"));
        QCOMPARE(registry.adaptiveGoalUpdaterProvider(), updater);
    }

    void sidebarToggleFlipsTheCollapsedValue() {
        testing::FakeHost host;
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("r.json")));
        auto client = idleClient(prefs.get(), &clock);
        di::AppRegistry registry(&host, &clock, prefs.get(), client.get(),
                                 {.databasePath = m_dir.filePath(QStringLiteral("c.db"))});
        const QString channel = QString::fromLatin1(channels::kSidebar);
        QVERIFY(!host.hasAppHandler(channel));
        registry.nativeSidebarChannelProvider();
        QVERIFY(host.hasAppHandler(channel));
        state::SettableBool *collapsed = registry.sidebarCollapsedProvider();
        QSignalSpy changes(collapsed, &state::SettableBool::changed);

        const HostReply first = host.callApp(channel, QStringLiteral("toggle"));
        QVERIFY(first.value.is_null());
        QCOMPARE(collapsed->value(), true);
        host.callApp(channel, QStringLiteral("expand"));
        QCOMPARE(collapsed->value(), true);
        host.callApp(channel, QStringLiteral("toggle"));
        QCOMPARE(collapsed->value(), false);
        QCOMPARE(changes.count(), 2);
    }

    // "Launch at login" shows on from the first start; the login item it stands for is
    // registered when the user finishes onboarding, not at every start and not before.
    void loginItemFollowsTheSwitchOnceOnboardingCompletes_data() {
        QTest::addColumn<QString>("storedSwitch");
        QTest::addColumn<bool>("onboardedBefore");
        QTest::addColumn<QVariantList>("expectedWrites");
        QTest::addRow("fresh install: on by default") << QString() << false << QVariantList{true};
        QTest::addRow("switched off") << QStringLiteral("off") << false << QVariantList{false};
        QTest::addRow("onboarded in an earlier run") << QString() << true << QVariantList{};
    }

    void loginItemFollowsTheSwitchOnceOnboardingCompletes() {
        QFETCH(QString, storedSwitch);
        QFETCH(bool, onboardedBefore);
        QFETCH(QVariantList, expectedWrites);
        testing::FakeHost host;
        host.answer(QString::fromLatin1(channels::kSettings), QStringLiteral("setLaunchAtLogin"),
                    nullptr);
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        auto prefs = platform::Preferences::load(m_dir.filePath(tag + QStringLiteral(".json")));
        if (!storedSwitch.isEmpty())
            prefs->setBool(QLatin1String(settings::SettingsController::kLaunchAtLoginKey), false);
        if (onboardedBefore)
            prefs->setBool(QLatin1String(onboarding::OnboardingController::kCompletedKey), true);
        auto client = idleClient(prefs.get(), &clock);
        di::AppRegistry registry(&host, &clock, prefs.get(), client.get(),
                                 {.databasePath = m_dir.filePath(tag + QStringLiteral(".db"))});
        const auto writes = [&host] {
            QVariantList enabled;
            for (const auto &call : host.calls(QString::fromLatin1(channels::kSettings),
                                               QStringLiteral("setLaunchAtLogin")))
                enabled.append(call.arguments.at("enabled").get<bool>());
            return enabled;
        };

        settings::SettingsController *settings = registry.settingsControllerProvider();
        onboarding::OnboardingController *onboarding = registry.onboardingControllerProvider();
        QCOMPARE(settings->state().launchAtLogin, storedSwitch.isEmpty());
        QCOMPARE(writes(), QVariantList{});

        onboarding->completeOnboarding();
        QTRY_COMPARE(writes(), expectedWrites);
        // The host took it, so the switch still shows the same.
        QCOMPARE(settings->state().launchAtLogin, storedSwitch.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppRegistryTest)
#include "AppRegistryTest.moc"
