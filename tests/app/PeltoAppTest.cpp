// The App's start-up as the host runs it: pelto::app::start() over a fake host, temporary folders
// and the real devbackend on loopback. What a failed step shows, what a failed notification
// set-up does not stop, the root view's fixed facts, the start-up jobs and the first location
// a start shows for each kind of user.
#include "DevBackendProcess.h"
#include "FakeHost.h"
#include "LogCapture.h"

#include "PeltoApp.h"
#include "core/database/AppDatabase.h"
#include "core/database/DeepSessionRecord.h"
#include "core/di/AppRegistry.h"
#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/platform/network/FakeConnectivityMonitor.h"
#include "core/routing/AppRouter.h"
#include "core/services/notifications/NotificationBackend.h"
#include "core/services/notifications/NotificationService.h"
#include "core/services/supabase/SupabaseService.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/onboarding/OnboardingController.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace pelto;

namespace {

// A notification facility whose set-up fails, as one would without a usable desktop service.
class FailingNotifications : public services::NotificationBackend {
public:
    QCoro::Task<void> initialize() override {
        throw std::runtime_error("the notification server refused the connection");
        co_return;
    }
    QCoro::Task<std::optional<bool>> requestPermission() override { co_return std::nullopt; }
    QCoro::Task<void> scheduleDaily(int, QString, QString, QDateTime) override { co_return; }
    QCoro::Task<void> cancel(int) override { co_return; }
};

class QuietNotifications : public services::NotificationBackend {
public:
    QCoro::Task<void> initialize() override { co_return; }
    QCoro::Task<std::optional<bool>> requestPermission() override { co_return true; }
    QCoro::Task<void> scheduleDaily(int, QString, QString, QDateTime) override { co_return; }
    QCoro::Task<void> cancel(int) override { co_return; }
};

QString pageName(QQuickView *view) {
    QQuickItem *root = view->rootObject();
    auto *loader = root ? root->findChild<QObject *>(QStringLiteral("routePage")) : nullptr;
    auto *page = loader ? loader->property("item").value<QObject *>() : nullptr;
    return page ? page->objectName() : QString();
}

} // namespace

class PeltoAppTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<DevBackendProcess> m_backend;
    std::unique_ptr<services::NotificationService> m_notifications;
    int m_run = 0;

    // A fresh start in its own fake host, over the preferences file `prefs` (default: one of
    // its own) and the test's devbackend.
    struct Run {
        std::unique_ptr<testing::FakeHost> host = std::make_unique<testing::FakeHost>();
        di::AppRegistry *registry() const { return app::runningRegistry(host.get()); }
        QQuickView *view() const { return host->mainView(); }
        routing::AppRouter *router() const { return registry()->appRouterProvider(); }
    };

    app::StartOptions options(const QString &prefs = {}) {
        ++m_run;
        app::StartOptions options;
        options.backend = backend::BackendConfig::fromBuild();
        options.backend->baseUrl = m_backend->baseUrl();
        options.notifications = m_notifications.get();
        options.preferencesPath =
            prefs.isEmpty() ? m_home.filePath(QStringLiteral("prefs-%1.json").arg(m_run)) : prefs;
        options.registry.databasePath = m_home.filePath(QStringLiteral("pelto-%1.db").arg(m_run));
        options.registry.openUrl = [](const QUrl &) {};
        options.registry.connectivityMonitor = [] {
            return std::make_unique<platform::FakeConnectivityMonitor>(true);
        };
        return options;
    }

    // When this computer was last registered among the user's devices, empty before.
    static QString deviceSeenAt(const Run &run) {
        const auto rows =
            QCoro::waitFor(run.registry()->supabaseServiceProvider()->getLinkedDevices());
        if (rows.empty())
            return {};
        const auto seen = rows.front().find("last_seen_at");
        return seen != rows.front().end() && seen->is_string()
                   ? QString::fromStdString(seen->get<std::string>())
                   : QString();
    }

    static void shutDown(Run &run) {
        // The registry goes with the view; its database worker finishes first.
        run.host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase() {
        for (const char *name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            qputenv(name, folder.toUtf8());
        }
        m_backend = std::make_unique<DevBackendProcess>(QStringLiteral(PELTO_DEVBACKEND_PATH));
        QVERIFY(m_backend->start());
        m_notifications = std::make_unique<services::NotificationService>(
            std::make_unique<QuietNotifications>(), platform::Clock::system());
    }

    void cleanupTestCase() { m_backend->stop(); }

    // Without a usable backend address or key nothing is shown and the host hears why.
    void backendSetUpFailureEndsStartUp_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::addRow("no URL") << QString() << QStringLiteral("key")
                                << QStringLiteral("the backend URL is not set in this build.");
        QTest::addRow("no key") << QStringLiteral("http://127.0.0.1:54321") << QString()
                                << QStringLiteral("the backend key is not set in this build.");
        QTest::addRow("plain http elsewhere")
            << QStringLiteral("http://backend.example.com") << QStringLiteral("key")
            << QStringLiteral("The backend URL must use https (plain http is accepted only for "
                              "a loopback host)");
    }
    void backendSetUpFailureEndsStartUp() {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        Run run;
        app::StartOptions start = options();
        start.backend->baseUrl = QUrl(url);
        start.backend->publishableKey = key;
        app::start(run.host.get(), std::move(start));
        QCOMPARE(run.host->failures(), QStringList{reason});
        QVERIFY(run.view()->rootObject() == nullptr);
        QVERIFY(run.registry() == nullptr);
    }

    // Setting up the backend client sends nothing: with no backend to reach, the window still
    // shows its first page.
    void offlineStartShowsTheWindow() {
        Run run;
        app::StartOptions start = options();
        start.backend->baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));
        app::start(run.host.get(), std::move(start));
        QVERIFY(run.host->failures().isEmpty());
        QVERIFY(run.view()->rootObject() != nullptr);
        QCOMPARE(run.router()->location(), QStringLiteral("/auth"));
        QCOMPARE(pageName(run.view()), QStringLiteral("authPage"));
        shutDown(run);
    }

    // A run-time backend address wins over the build's only when it is set.
    void environmentOverridesTheBuildsBackend() {
        const backend::BackendConfig build{QUrl(QStringLiteral("https://build.example.com")),
                                           QStringLiteral("build-key")};
        qunsetenv("PELTO_BACKEND_URL");
        qunsetenv("PELTO_BACKEND_KEY");
        QCOMPARE(app::backendConfigFromEnvironment(build).baseUrl, build.baseUrl);
        qputenv("PELTO_BACKEND_URL", "http://127.0.0.1:4000");
        const backend::BackendConfig overridden = app::backendConfigFromEnvironment(build);
        qunsetenv("PELTO_BACKEND_URL");
        QCOMPARE(overridden.baseUrl, QUrl(QStringLiteral("http://127.0.0.1:4000")));
        QCOMPARE(overridden.publishableKey, build.publishableKey);
    }

    // A failed notification set-up is logged and the UI still starts.
    void notificationFailureStillStartsTheUi() {
        testing::LogCapture log;
        services::NotificationService failing(std::make_unique<FailingNotifications>(),
                                              platform::Clock::system());
        Run run;
        app::StartOptions start = options();
        start.notifications = &failing;
        app::start(run.host.get(), std::move(start));
        QVERIFY(run.host->failures().isEmpty());
        QVERIFY(log.lines().contains(QStringLiteral(
            "NotificationService init failed: the notification server refused the connection")));
        QVERIFY(!failing.isInitialised());
        QVERIFY(run.view()->rootObject() != nullptr);
        QCOMPARE(run.view()->rootObject()->objectName(), QStringLiteral("ostrelApp"));
        shutDown(run);
    }

    // The window's title, the one locale and the controls style the theme paints.
    void rootViewFacts() {
        Run run;
        app::start(run.host.get(), options());
        QVERIFY(run.view()->rootObject() != nullptr);
        QCOMPARE(run.view()->title(), QStringLiteral("Pelto"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(run.view()->engine()->uiLanguage(), QStringLiteral("en_US"));
        QCOMPARE(QQuickStyle::name(), QStringLiteral("Basic"));
        shutDown(run);
    }

    // The root view starts the six jobs; a second root view over the same registry starts none
    // of them again.
    void startupJobsStartOnce() {
        testing::LogCapture log;
        Run run;
        app::start(run.host.get(), options());
        QVERIFY(run.view()->rootObject() != nullptr);
        const QString skipped = QStringLiteral("AgentBridge: Agent not enabled by user — skipping");
        QTRY_COMPARE(log.lines().count(skipped), 1);
        QVERIFY(run.host->hasAppHandler(QString::fromLatin1(channels::kSidebar)));

        QQmlComponent component(run.view()->engine(), QUrl(QString::fromLatin1(app::kRootUrl)));
        std::unique_ptr<QObject> second(component.create());
        QVERIFY2(second, qPrintable(component.errorString()));
        QCOMPARE(log.lines().count(skipped), 1);
        second.reset();
        shutDown(run);
    }

    // Signed out, the start shows the sign-in page; signing up leads to onboarding, completing
    // it to the frame; a restart over the same preferences goes straight to "/home".
    void startShowsTheUsersPlace() {
        const QString prefs = m_home.filePath(QStringLiteral("prefs-user.json"));
        QString seenAt;
        {
            Run run;
            app::start(run.host.get(), options(prefs));
            QCOMPARE(run.router()->location(), QStringLiteral("/auth"));
            QCOMPARE(pageName(run.view()), QStringLiteral("authPage"));

            const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces).left(12) +
                                  QStringLiteral("@example.test");
            QCoro::waitFor(run.registry()->supabaseServiceProvider()->signUp(
                email, QStringLiteral("correct horse"), QStringLiteral("Ana")));
            QTRY_COMPARE(run.router()->location(), QStringLiteral("/onboarding"));
            QCOMPARE(pageName(run.view()), QStringLiteral("onboardingFlow"));

            testing::LogCapture log;
            run.registry()->onboardingControllerProvider()->completeOnboarding();
            QTRY_COMPARE(run.router()->location(), QStringLiteral("/home"));
            QCOMPARE(pageName(run.view()), QStringLiteral("ostrelScaffold"));
            // What start-up and completion sent is answered before the App goes.
            QTRY_VERIFY(log.lines().contains(
                QStringLiteral("Ostrel: Onboarding profile synced to Supabase")));
            QTRY_VERIFY(!(seenAt = deviceSeenAt(run)).isEmpty());
            shutDown(run);
        }
        Run again;
        app::start(again.host.get(), options(prefs));
        QVERIFY(again.view()->rootObject() != nullptr);
        QCOMPARE(again.router()->location(), QStringLiteral("/home"));
        QCOMPARE(pageName(again.view()), QStringLiteral("ostrelScaffold"));
        // The restored session is good for the backend: this start registers the computer again.
        QTRY_VERIFY(deviceSeenAt(again) != seenAt);
        shutDown(again);
    }

    // A preferences file that does not parse and a database that is not one are set aside at
    // start, and the window says so once, over the page, until the user closes the notice.
    void damagedFilesAreSaidInTheWindow() {
        const QString prefs = m_home.filePath(QStringLiteral("prefs-damaged.json"));
        {
            QFile file(prefs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\n  \"selected_wallpaper\": \"snowfall\",\n}\n");
        }
        app::StartOptions start = options(prefs);
        const QString databasePath = start.registry.databasePath;
        {
            QFile file(databasePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(64 * 1024, '\xA5'));
        }
        Run run;
        app::start(run.host.get(), std::move(start));
        QQuickItem *root = run.view()->rootObject();
        QVERIFY(root != nullptr);
        auto *notice = root->findChild<QQuickItem *>(QStringLiteral("storageNotice"));
        QVERIFY(notice != nullptr);
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->property("text").toString().startsWith(
                     QStringLiteral("Pelto could not read its preferences file. It was kept as ") +
                     prefs + QStringLiteral(".corrupt-")),
                 qPrintable(notice->property("text").toString()));
        QCOMPARE(run.registry()->selectedWallpaperProvider()->value(), QStringLiteral("snowfall"));

        // The database is checked when it opens, at its first statement; it is said once, in
        // one plain sentence naming where the damaged file went.
        QCoro::waitFor(run.registry()->databaseProvider()->select(
            &db::AppDatabase::appCategoryCache(), db::Filter{}, {}, std::nullopt));
        QTRY_VERIFY2(notice->property("text").toString().contains(QStringLiteral("database")),
                     qPrintable(notice->property("text").toString()));
        const QStringList said =
            notice->property("text").toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(said.size(), 2);
        const QRegularExpression databaseNote(
            QStringLiteral("^Pelto's database was damaged and has been set aside as ") +
            QRegularExpression::escape(databasePath) +
            QStringLiteral("\\.corrupt-\\d{8}T\\d{6}Z\\. Activity recorded before now no longer "
                           "shows\\.$"));
        QVERIFY2(databaseNote.match(said.at(1)).hasMatch(), qPrintable(said.at(1)));
        QCOMPARE(notice->property("text").toString().count(QStringLiteral("database was damaged")),
                 1);

        QObject *close = root->findChild<QObject *>(QStringLiteral("storageNoticeClose"));
        QVERIFY(close != nullptr);
        QVERIFY(QMetaObject::invokeMethod(close, "clicked"));
        QVERIFY(!notice->isVisible());
        shutDown(run);
    }

    // A database that cannot be opened (a folder in its place) and a preferences file that
    // cannot be written (a file where its folder must be): the window says what is not saved
    // and where, for as long as it lasts. The session and the preference wait in memory and
    // reach their files with the next write once the files can be written, and the notice goes.
    void unsavedFilesAreSaidUntilTheyCanBeWritten() {
        const QString blocker = m_home.filePath(QStringLiteral("prefs-blocked"));
        const QString prefs = blocker + QStringLiteral("/preferences.json");
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        app::StartOptions start = options(prefs);
        const QString databasePath = start.registry.databasePath;
        QVERIFY(QDir().mkpath(databasePath));
        Run run;
        app::start(run.host.get(), std::move(start));
        QQuickItem *root = run.view()->rootObject();
        QVERIFY(root != nullptr);
        auto *notice = root->findChild<QQuickItem *>(QStringLiteral("storageNotice"));
        QVERIFY(notice != nullptr);
        const auto said = [notice] { return notice->property("text").toString(); };

        deep_session::DeepSessionController *sessions =
            run.registry()->deepSessionControllerProvider();
        sessions->startSession(25, true, {}, QStringLiteral("Write the report"));
        const QString localId = *sessions->state().localSessionId;
        run.registry()->sharedPreferencesProvider()->setInt(QStringLiteral("daily_goal_minutes"),
                                                            150);
        QTRY_VERIFY2(
            said().contains(QStringLiteral("Pelto cannot save to its database ") + databasePath) &&
                said().contains(QStringLiteral("Pelto cannot save its preferences file ") +
                                prefs) &&
                said().contains(QStringLiteral(". Deep-work sessions recorded now wait in memory")),
            qPrintable(said()));
        QVERIFY(notice->isVisible());
        auto *text = root->findChild<QQuickItem *>(QStringLiteral("storageNoticeText"));
        QVERIFY(text != nullptr);
        QVERIFY(text->mapToItem(root, QPointF(text->width(), 0)).x() <= root->width());

        // Closed, it stays closed while nothing changes.
        QObject *close = root->findChild<QObject *>(QStringLiteral("storageNoticeClose"));
        QVERIFY(QMetaObject::invokeMethod(close, "clicked"));
        QVERIFY(!notice->isVisible());

        sessions->endSession();
        QVERIFY(QDir(databasePath).removeRecursively());
        QVERIFY(QFile::remove(blocker));
        // The next writes find the files usable and write what waited before them.
        sessions->startSession(5, true, {}, QVariant());
        sessions->endSession();
        run.registry()->sharedPreferencesProvider()->setInt(QStringLiteral("x_probe"), 1);
        QTRY_VERIFY2(!run.registry()->databaseProvider()->writeProblem().has_value() &&
                         !run.registry()->sharedPreferencesProvider()->writeProblem().has_value(),
                     qPrintable(said()));
        QCOMPARE(said(), QString());
        QVERIFY(!notice->isVisible());

        const std::vector<db::ResultRow> rows =
            QCoro::waitFor(run.registry()->databaseProvider()->select(
                &db::AppDatabase::deepSessionRecords(),
                db::Filter::equals(QStringLiteral("id"), localId), {}, std::nullopt));
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(db::DeepSessionRecord::fromRow(rows.front()).status, QStringLiteral("cancelled"));
        QCOMPARE(platform::Preferences::load(prefs)->getInt(QStringLiteral("daily_goal_minutes")),
                 150);
        shutDown(run);
    }
};

QTEST_MAIN(PeltoAppTest)

#include "PeltoAppTest.moc"
