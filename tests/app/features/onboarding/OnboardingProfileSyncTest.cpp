#include "GatewayTestEnv.h"
#include "LogCapture.h"
#include "features/onboarding/OnboardingController.h"

#include <QTest>

#include <memory>

using namespace pelto;
using onboarding::OnboardingController;
using ojson = nlohmann::ordered_json;

namespace {

const QString kSynced = QStringLiteral("Ostrel: Onboarding profile synced to Supabase");
const QString kFailed = QStringLiteral("Ostrel: Failed to sync onboarding profile to Supabase: ");

} // namespace

class OnboardingProfileSyncTest : public QObject {
    Q_OBJECT

    GatewayTestEnv m_env;

private slots:
    void initTestCase() { QVERIFY(m_env.start()); }
    void cleanup() { m_env.proxy->passAll(); }

    // What completion sends, answer by answer. -1 means: not answered.
    void sentProfile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("distraction");
        QTest::addColumn<int>("goalIndex");
        QTest::addColumn<QString>("expected"); // the PATCH body without "updated_at"
        QTest::addRow("all answers")
            << "Ada" << 3 << 2
            << R"({"display_name":"Ada","daily_goal_minutes":120,"quiz_answers":{"distraction":3,"goal_index":2}})";
        QTest::addRow("goal out of range")
            << "Ada" << 0 << 7
            << R"({"display_name":"Ada","quiz_answers":{"distraction":0,"goal_index":7}})";
        QTest::addRow("no answers")
            << "" << -1 << -1 << R"({"quiz_answers":{"distraction":null,"goal_index":null}})";
    }
    void sentProfile() {
        QFETCH(QString, name);
        QFETCH(int, distraction);
        QFETCH(int, goalIndex);
        QFETCH(QString, expected);

        auto harness = m_env.signedInClient();
        auto gateway = m_env.service(harness.get());
        int refreshed = 0;
        OnboardingController::Dependencies deps;
        deps.clock = harness->clock.get();
        deps.supabase = gateway.get();
        deps.profileChanged = [&refreshed] { refreshed += 1; };
        OnboardingController c(deps);
        c.nextStep();
        if (!name.isEmpty())
            c.setDisplayName(name);
        if (distraction >= 0)
            c.answerFocusProfile(distraction, goalIndex);

        testing::LogCapture log;
        m_env.proxy->clear();
        c.completeOnboarding();
        // In flight until the backend answered.
        QCOMPARE(c.pendingProfileSyncs(), 1);
        QTRY_VERIFY(log.lines().contains(kSynced));
        QCOMPARE(c.pendingProfileSyncs(), 0);
        QCOMPARE(refreshed, 1);

        const auto sent = m_env.proxy->requestsTo("PATCH", QStringLiteral("/rest/v1/profiles"));
        QCOMPARE(sent.size(), 1);
        ojson body = sent.first().json();
        QVERIFY(body.contains("updated_at"));
        body.erase("updated_at");
        QCOMPARE(QString::fromStdString(body.dump()), expected);

        // The profile as the backend now holds it.
        const auto profile = waitTask(gateway->getProfile());
        QVERIFY(profile.has_value());
        QCOMPARE(QString::fromStdString((*profile)["quiz_answers"].dump()),
                 QString::fromStdString(body["quiz_answers"].dump()));
        // The name also reaches the user's metadata.
        if (!name.isEmpty())
            QCOMPARE(gateway->currentUser()->userMetadata.value("display_name", std::string()),
                     name.toStdString());
    }

    void nothingSentWithoutASession() {
        auto harness = m_env.client();
        auto gateway = m_env.service(harness.get());
        int refreshed = 0;
        OnboardingController::Dependencies deps;
        deps.clock = harness->clock.get();
        deps.supabase = gateway.get();
        deps.profileChanged = [&refreshed] { refreshed += 1; };
        OnboardingController c(deps);
        m_env.proxy->clear();
        waitTask(c.syncProfileToBackend());
        QVERIFY(m_env.proxy->requests().isEmpty());
        QCOMPARE(refreshed, 0);
    }

    // A refused write is logged once and not retried; the local completion stands.
    void failureIsLoggedOnly() {
        auto harness = m_env.signedInClient();
        auto gateway = m_env.service(harness.get());
        int refreshed = 0;
        OnboardingController::Dependencies deps;
        deps.clock = harness->clock.get();
        deps.supabase = gateway.get();
        deps.profileChanged = [&refreshed] { refreshed += 1; };
        OnboardingController c(deps);
        m_env.proxy->refuse("PATCH", QStringLiteral("/rest/v1/profiles"));
        testing::LogCapture log;
        c.completeOnboarding();
        QTRY_COMPARE(log.lines().filter(kFailed).size(), 1);
        QCOMPARE(c.pendingProfileSyncs(), 0);
        QVERIFY(c.state().hasCompletedOnboarding);
        QCOMPARE(refreshed, 0);
        harness->clock->advance(std::chrono::minutes(5));
        QTest::qWait(0);
        QCOMPARE(m_env.proxy->requestsTo("PATCH", QStringLiteral("/rest/v1/profiles")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(OnboardingProfileSyncTest)
#include "OnboardingProfileSyncTest.moc"
