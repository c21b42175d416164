#include "features/home/HomeController.h"
#include "TrackingHarness.h"

#include "core/goal/DailyGoalMinutes.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "features/home/GoalPickerController.h"
#include "features/home/PhoneBannerController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using pelto::home::GoalPickerController;
using pelto::home::HomeController;
using pelto::home::HomeState;
using pelto::home::PhoneBannerController;
using pelto::platform::FakeClock;
using pelto::platform::Preferences;

class HomeControllerTest : public QObject {
    Q_OBJECT

    trackingtest::HarnessFolders m_folders;

private slots:
    // Building the controller is what switches tracking on; it then follows the engine.
    void creatingItStartsTrackingAndMirrorsTheEngine() {
        trackingtest::Harness h(m_folders.next());
        h.create();
        QVERIFY(!h.service->isTracking());

        HomeController home(h.service.get());
        trackingtest::settle();
        QCOMPARE(h.repository.starts, 1);
        QVERIFY(h.service->isTracking());
        QCOMPARE(home.state(), (HomeState{.isTracking = true, .focusMinutes = 0}));

        QSignalSpy changed(&home, &HomeController::stateChanged);
        h.clock.advance(3min);
        trackingtest::settle();
        QCOMPARE(home.state().focusMinutes, 3);
        QCOMPARE(changed.size(), 3); // one per minute

        // A stop (the menu bar's toggle) shows too.
        h.service->stopTracking();
        trackingtest::settle();
        QVERIFY(!home.state().isTracking);
    }

    void theEnginesCurrentValuesAreNotCopiedAtCreation() {
        trackingtest::Harness h(m_folders.next());
        h.create();
        h.start();
        h.clock.advance(2min);
        trackingtest::settle();
        QCOMPARE(h.service->state().focusMinutes, 2);

        HomeController home(h.service.get());
        trackingtest::settle();
        // Already tracking: the start does nothing and nothing changed yet.
        QCOMPARE(home.state(), HomeState());
        QCOMPARE(h.repository.starts, 1);
        h.clock.advance(1min);
        trackingtest::settle();
        QCOMPARE(home.state(), (HomeState{.isTracking = true, .focusMinutes = 3}));
    }

    void withoutAnEngineTheStateStaysInitial() {
        HomeController home(nullptr);
        QCOMPARE(home.state(), HomeState());
    }

    void bannerDismissal_data() {
        QTest::addColumn<qint64>("storedAgoMs"); // -1: nothing stored
        QTest::addColumn<bool>("dismissed");
        constexpr qint64 hour = 3600 * 1000;
        QTest::addRow("never closed") << qint64(-1) << false;
        QTest::addRow("closed 6 days 23 hours ago") << (6 * 24 + 23) * hour << true;
        QTest::addRow("closed 7 days ago") << 7 * 24 * hour << false;
    }

    void bannerDismissal() {
        QTemporaryDir dir;
        FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        auto prefs = Preferences::load(dir.filePath(QStringLiteral("prefs.json")));
        const QString key = QString::fromLatin1(PhoneBannerController::kDismissedAtKey);
        QFETCH(qint64, storedAgoMs);
        const qint64 now = clock.nowLocal().toMSecsSinceEpoch();
        if (storedAgoMs >= 0)
            prefs->setInt(key, now - storedAgoMs);

        PhoneBannerController banner(prefs.get(), &clock);
        QTEST(banner.state().dismissed, "dismissed");
        QVERIFY(banner.state().downloadUrl.isValid());
        QCOMPARE(banner.state().downloadUrl.scheme(), QStringLiteral("https"));

        clock.advance(1h);
        banner.dismiss();
        QVERIFY(banner.state().dismissed);
        QCOMPARE(prefs->getInt(key), std::optional<qint64>(now + 3600 * 1000));
        // A new page a week later shows it again.
        clock.advance(7 * 24h);
        QVERIFY(!PhoneBannerController(prefs.get(), &clock).state().dismissed);
    }

    // The last answer on the linked devices outlives the page and the run: the next page keeps
    // the banner's place only when the banner was wanted then.
    void bannerExpectationIsRemembered() {
        QTemporaryDir dir;
        FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        const QString path = dir.filePath(QStringLiteral("prefs.json"));
        {
            auto prefs = Preferences::load(path);
            PhoneBannerController banner(prefs.get(), &clock);
            QVERIFY(banner.state().expected);
            QSignalSpy changed(&banner, &PhoneBannerController::stateChanged);
            banner.remember(false);
            QVERIFY(!banner.state().expected);
            QCOMPARE(changed.count(), 1);
            banner.remember(false);
            QCOMPARE(changed.count(), 1);
        }
        auto prefs = Preferences::load(path);
        PhoneBannerController next(prefs.get(), &clock);
        QVERIFY(!next.state().expected);
        next.remember(true);
        QVERIFY(PhoneBannerController(prefs.get(), &clock).state().expected);
    }

    // "Set Goal" without turning keeps a goal that is none of the wheel's options.
    void setGoalStoresTheSelection() {
        QTemporaryDir dir;
        auto prefs = Preferences::load(dir.filePath(QStringLiteral("prefs.json")));
        pelto::goal::DailyGoalMinutes goal(prefs.get());
        prefs->setInt(QString::fromLatin1(pelto::goal::DailyGoalMinutes::kKey), 23);
        QCOMPARE(goal.value(), 23);

        GoalPickerController picker(goal.value(), prefs.get());
        picker.turnTo(picker.state().wheelIndex);
        QSignalSpy announced(&goal, &pelto::goal::DailyGoalMinutes::changed);
        QCOMPARE(picker.confirm(), 23);
        QCOMPARE(goal.value(), 23);

        GoalPickerController again(goal.value(), prefs.get());
        again.turnTo(17);
        QCOMPARE(again.confirm(), 90);
        QCOMPARE(goal.value(), 90);
        QVERIFY(announced.size() >= 1);
    }
};

QTEST_GUILESS_MAIN(HomeControllerTest)
#include "HomeControllerTest.moc"
