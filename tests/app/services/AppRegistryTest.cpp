#include "DbFixture.h"
#include "FakeHost.h"

#include "core/database/daos/DeepSessionDao.h"
#include "core/di/AppRegistry.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "features/goal/AdaptiveGoalUpdater.h"
#include "features/goal/DailyGoalMinutes.h"
#include "features/goal/DailyStreak.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pelto;

class AppRegistryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void preferencesMustBeOverridden() {
        testing::FakeHost host;
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        di::AppRegistry registry(&host, &clock,
                                 {.databasePath = m_dir.filePath(QStringLiteral("a.db"))});
        QString message;
        try {
            registry.sharedPreferencesProvider();
        } catch (const std::logic_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("Override sharedPreferencesProvider in main"));
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("p.json")));
        registry.overrideSharedPreferences(prefs.get());
        QCOMPARE(registry.sharedPreferencesProvider(), prefs.get());
    }

    void valuesAreBuiltOnceAndWired() {
        testing::FakeHost host;
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        di::AppRegistry registry(&host, &clock,
                                 {.databasePath = m_dir.filePath(QStringLiteral("b.db"))});
        auto prefs = platform::Preferences::load(m_dir.filePath(QStringLiteral("q.json")));
        registry.overrideSharedPreferences(prefs.get());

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
        QTRY_COMPARE(streak->status(), di::AsyncStatus::Data);
        QCOMPARE(streak->value(), 1);
        prefs->setInt(QStringLiteral("daily_goal_minutes"), 30);
        QCOMPARE(streak->value(), 0);

        // The weekly check starts at its first read: too little data renews the date only.
        goal::AdaptiveGoalUpdater *updater = registry.adaptiveGoalUpdaterProvider();
        QTRY_COMPARE(updater->status(), di::AsyncStatus::Data);
        QCOMPARE(prefs->getString(QStringLiteral("goal_last_adjusted")),
                 QStringLiteral("2026-05-20T09:00:00.000"));
        QCOMPARE(registry.adaptiveGoalUpdaterProvider(), updater);
    }

    void sidebarToggleFlipsTheCollapsedValue() {
        testing::FakeHost host;
        platform::FakeClock clock(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        di::AppRegistry registry(&host, &clock,
                                 {.databasePath = m_dir.filePath(QStringLiteral("c.db"))});
        const QString channel = QString::fromLatin1(channels::kSidebar);
        QVERIFY(!host.hasAppHandler(channel));
        registry.nativeSidebarChannelProvider();
        QVERIFY(host.hasAppHandler(channel));
        di::SettableBool *collapsed = registry.sidebarCollapsedProvider();
        QSignalSpy changes(collapsed, &di::SettableBool::changed);

        const HostReply first = host.callApp(channel, QStringLiteral("toggle"));
        QVERIFY(first.value.is_null());
        QCOMPARE(collapsed->value(), true);
        host.callApp(channel, QStringLiteral("expand"));
        QCOMPARE(collapsed->value(), true);
        host.callApp(channel, QStringLiteral("toggle"));
        QCOMPARE(collapsed->value(), false);
        QCOMPARE(changes.count(), 2);
    }
};

QTEST_GUILESS_MAIN(AppRegistryTest)
#include "AppRegistryTest.moc"
