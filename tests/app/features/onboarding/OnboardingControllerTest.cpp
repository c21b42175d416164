#include "features/onboarding/OnboardingController.h"
#include "LogCapture.h"
#include "core/platform/FakeClock.h"
#include "core/platform/Preferences.h"
#include "core/platform/process/ServiceManager.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using pelto::onboarding::OnboardingController;
using pelto::onboarding::OnboardingState;
using pelto::onboarding::OnboardingStep;
using pelto::platform::FakeClock;
using pelto::platform::Preferences;

namespace {

// Stands in for the user's service manager: "loading" the agent does what the real agent's
// start does once the display answers, it writes the trust flag.
class TrustingServiceManager : public pelto::platform::ServiceManager {
public:
    explicit TrustingServiceManager(QString folder)
        : m_folder(std::move(folder)) {}

    QCoro::Task<QString> definitionPath() override {
        co_return m_folder + QStringLiteral("/units/org.quillfen.pelto.agent.service");
    }
    QCoro::Task<pelto::platform::CommandResult> unload() override {
        pelto::platform::CommandResult result;
        result.started = true;
        result.exitCode = 0;
        co_return result;
    }
    QCoro::Task<pelto::platform::CommandResult>
    load(pelto::platform::ServiceDefinition definition) override {
        loads += 1;
        QFile flag(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                   QStringLiteral("/pelto/.ax_trusted"));
        flag.open(QIODevice::WriteOnly);
        pelto::platform::CommandResult result;
        result.started = true;
        result.exitCode = 0;
        Q_UNUSED(definition);
        co_return result;
    }
    QCoro::Task<bool> isLoaded(pelto::platform::ServiceDefinition) override { co_return loads > 0; }

    int loads = 0;

private:
    QString m_folder;
};

} // namespace

class OnboardingControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<Preferences> m_prefs;

    QString dataHome() const { return m_dir->filePath(QStringLiteral("data")); }
    QString flagPath() const { return dataHome() + QStringLiteral("/pelto/.ax_trusted"); }
    void writeFlag() const {
        QDir().mkpath(dataHome() + QStringLiteral("/pelto"));
        QFile flag(flagPath());
        QVERIFY(flag.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<OnboardingController> controller(pelto::data::AgentBridgeService *bridge = {}) {
        OnboardingController::Dependencies deps;
        deps.clock = m_clock.get();
        deps.preferences = m_prefs.get();
        deps.agentBridge = bridge;
        return std::make_unique<OnboardingController>(deps);
    }

    // Walks from the welcome screen onto the permission step with the answers given.
    static void walkToPermission(OnboardingController &c) {
        c.nextStep();
        c.setDisplayName(QStringLiteral("Ada"));
        c.answerFocusProfile(3, 2);
        QCOMPARE(c.state().currentStep, OnboardingStep::Calculating);
        c.nextStep();
        QCOMPARE(c.state().currentStep, OnboardingStep::Permission);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("HOME", m_dir->path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
        qputenv("XDG_STATE_HOME", m_dir->filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2025, 3, 4), QTime(9, 0)));
        m_prefs = Preferences::load(m_dir->filePath(QStringLiteral("prefs.json")));
    }
    void cleanup() {
        m_prefs.reset();
        m_clock.reset();
        m_dir.reset();
    }

    void walksForwardAndRecordsCompletion() {
        auto c = controller();
        QSignalSpy completed(c.get(), &OnboardingController::onboardingCompleted);
        QCOMPARE(c->state(), OnboardingState());

        walkToPermission(*c);
        QCOMPARE(c->state().displayName, std::optional<QString>(QStringLiteral("Ada")));
        QCOMPARE(c->state().distraction, std::optional<int>(3));
        QCOMPARE(c->state().goalIndex, std::optional<int>(2));
        QVERIFY(c->isPolling());
        c->nextStep();
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
        QVERIFY(c->isPolling());

        c->completeOnboarding();
        QCOMPARE(c->state().currentStep, OnboardingStep::Complete);
        QVERIFY(c->state().hasCompletedOnboarding);
        QVERIFY(!c->isPolling());
        QCOMPARE(m_prefs->getBool(QStringLiteral("onboarding_completed")), std::optional(true));
        QCOMPARE(m_prefs->getString(QStringLiteral("onboarding_display_name")),
                 std::optional<QString>(QStringLiteral("Ada")));
        QCOMPARE(m_prefs->getInt(QStringLiteral("onboarding_distraction")),
                 std::optional<qint64>(3));
        QCOMPARE(m_prefs->getInt(QStringLiteral("onboarding_goal_index")),
                 std::optional<qint64>(2));

        // The flow leaves once, however often the button is pressed; past the end nothing moves.
        c->completeOnboarding();
        c->nextStep();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(c->state().currentStep, OnboardingStep::Complete);

        // The next run starts complete.
        auto next = controller();
        QCOMPARE(next->state().currentStep, OnboardingStep::Complete);
        QVERIFY(next->state().hasCompletedOnboarding);
    }

    // A screen's action names the step it was shown for: a second press, a screen still fading
    // out or a rebuilt calculating screen finds the flow elsewhere and moves nothing.
    void staleScreensCannotAdvance() {
        auto c = controller();
        c->nextStepFrom(OnboardingStep::Welcome);
        c->nextStepFrom(OnboardingStep::Welcome);
        QCOMPARE(c->state().currentStep, OnboardingStep::EnterName);
        c->setDisplayName(QStringLiteral("Ada"));
        c->answerFocusProfile(0, 1);
        c->nextStepFrom(OnboardingStep::Calculating);
        c->nextStepFrom(OnboardingStep::Calculating);
        QCOMPARE(c->state().currentStep, OnboardingStep::Permission);
        c->nextStepFrom(OnboardingStep::Welcome);
        QCOMPARE(c->state().currentStep, OnboardingStep::Permission);
    }

    // Answers never given are not written; nothing else of the store is touched.
    void completionWritesOnlyGivenAnswers() {
        m_prefs->setInt(QStringLiteral("daily_goal_minutes"), 45);
        auto c = controller();
        c->nextStep();
        c->completeOnboarding();
        QCOMPARE(m_prefs->getBool(QStringLiteral("onboarding_completed")), std::optional(true));
        QVERIFY(!m_prefs->containsKey(QStringLiteral("onboarding_display_name")));
        QVERIFY(!m_prefs->containsKey(QStringLiteral("onboarding_distraction")));
        QVERIFY(!m_prefs->containsKey(QStringLiteral("onboarding_goal_index")));
        QCOMPARE(m_prefs->getInt(QStringLiteral("daily_goal_minutes")), std::optional<qint64>(45));
    }

    void completedInstallationNeverPolls() {
        m_prefs->setBool(QStringLiteral("onboarding_completed"), true);
        writeFlag();
        auto c = controller();
        QCOMPARE(c->state().currentStep, OnboardingStep::Complete);
        QVERIFY(!c->state().hasPermission);
        m_clock->advance(10s);
        QVERIFY(!c->isPolling());
        QVERIFY(!c->state().hasPermission);
    }

    // A stored value of another type is no completion.
    void completionOfTheWrongTypeIsIgnored() {
        m_prefs->setString(QStringLiteral("onboarding_completed"), QStringLiteral("true"));
        auto c = controller();
        QCOMPARE(c->state().currentStep, OnboardingStep::Welcome);
    }

    void flagAlreadyThereAdvancesAfterTheDelay() {
        writeFlag();
        auto c = controller();
        walkToPermission(*c);
        QVERIFY(c->state().hasPermission);
        m_clock->advance(1199ms);
        QCOMPARE(c->state().currentStep, OnboardingStep::Permission);
        m_clock->advance(1ms);
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
        // Later polls change nothing, also once the flag is gone again.
        QFile::remove(flagPath());
        m_clock->advance(10s);
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
        QVERIFY(c->state().hasPermission);
    }

    void flagSeenByALaterPoll() {
        auto c = controller();
        walkToPermission(*c);
        QVERIFY(!c->state().hasPermission);
        m_clock->advance(3s);
        writeFlag();
        m_clock->advance(999ms); // the poll at 4 s is due 1 s after the flag appeared
        QVERIFY(!c->state().hasPermission);
        m_clock->advance(1ms);
        QVERIFY(c->state().hasPermission);
        QCOMPARE(c->state().currentStep, OnboardingStep::Permission);
        m_clock->advance(1200ms);
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
    }

    // "Continue" during the delay advances once; the delayed advance then finds another step.
    void continueDuringTheDelayAdvancesOnce() {
        writeFlag();
        auto c = controller();
        walkToPermission(*c);
        m_clock->advance(600ms);
        c->nextStep();
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
        m_clock->advance(5s);
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
    }

    // The delayed advance belongs to the controller: gone with it, nothing fires.
    void timersDieWithTheController() {
        writeFlag();
        auto c = controller();
        walkToPermission(*c);
        QSignalSpy changes(c.get(), &OnboardingController::stateChanged);
        c.reset();
        m_clock->advance(5s);
        QCOMPARE(changes.size(), 0);
    }

    void completingDuringTheDelayStopsTheAdvance() {
        writeFlag();
        auto c = controller();
        walkToPermission(*c);
        c->completeOnboarding();
        m_clock->advance(5s);
        QCOMPARE(c->state().currentStep, OnboardingStep::Complete);
    }

    void resetEmptiesTheWholeStore() {
        m_prefs->setString(QStringLiteral("supabase.auth.token"), QStringLiteral("{}"));
        m_prefs->setString(QStringLiteral("selected_wallpaper"), QStringLiteral("aurora"));
        auto c = controller();
        walkToPermission(*c);
        c->nextStep();
        c->completeOnboarding();
        c->resetOnboarding();
        QCOMPARE(c->state(), OnboardingState());
        QVERIFY(m_prefs->keys().isEmpty());
        QVERIFY(!c->isPolling());

        // Onboarding starts over, and the flag is noticed again on the permission step.
        writeFlag();
        walkToPermission(*c);
        QVERIFY(c->state().hasPermission);
        m_clock->advance(1200ms);
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
    }

    // Without a preferences store, completion still moves the state (and so the router).
    void completionWithoutAStore() {
        OnboardingController::Dependencies deps;
        deps.clock = m_clock.get();
        OnboardingController c(deps);
        c.completeOnboarding();
        QVERIFY(c.state().hasCompletedOnboarding);
        c.resetOnboarding();
        QCOMPARE(c.state(), OnboardingState());
    }

    // What the onboarding screens will read and call from QML.
    void reachableFromQml() {
        auto c = controller();
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("onboarding"), c.get());
        const auto eval = [&engine](const char *code) {
            QQmlExpression expression(engine.rootContext(), nullptr, QString::fromUtf8(code));
            const QVariant value = expression.evaluate();
            if (expression.hasError())
                qWarning() << expression.error();
            return value;
        };
        eval("onboarding.nextStep()");
        eval("onboarding.setDisplayName('Ada')");
        QCOMPARE(eval("onboarding.state.displayName").toString(), QStringLiteral("Ada"));
        QCOMPARE(eval("onboarding.state.goalIndex").toInt(), -1);
        eval("onboarding.answerFocusProfile(1, 4)");
        QCOMPARE(eval("onboarding.state.stepIndex").toInt(), int(OnboardingStep::Calculating));
        QCOMPARE(eval("onboarding.state.currentStep").toInt(), int(OnboardingStep::Calculating));
        QCOMPARE(eval("onboarding.state.goalIndex").toInt(), 4);
        QCOMPARE(eval("onboarding.state.hasPermission").toBool(), false);
    }

    void dailyGoalMinutes_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("minutes"); // -1: none
        QTest::addRow("0") << 0 << 30;
        QTest::addRow("1") << 1 << 60;
        QTest::addRow("2") << 2 << 120;
        QTest::addRow("3") << 3 << 180;
        QTest::addRow("4") << 4 << 240;
        QTest::addRow("5") << 5 << -1;
        QTest::addRow("-1") << -1 << -1;
        QTest::addRow("large") << 1000 << -1;
    }
    void dailyGoalMinutes() {
        QFETCH(int, index);
        QFETCH(int, minutes);
        const auto result = OnboardingController::dailyGoalMinutes(index);
        QCOMPARE(result.value_or(-1), minutes);
        QVERIFY(!OnboardingController::dailyGoalMinutes(std::nullopt));
    }

    // Consent enables the agent; its start writes the flag, which the poll then shows.
    void consentStartsTheAgentAndThePollSeesIt() {
        const QString agentDir = m_dir->filePath(QStringLiteral("bin"));
        QDir().mkpath(agentDir);
        QFile agent(agentDir + QStringLiteral("/PeltoAgent"));
        QVERIFY(agent.open(QIODevice::WriteOnly));
        agent.write("#!/bin/sh\n");
        agent.close();
        agent.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        TrustingServiceManager services(m_dir->filePath(QStringLiteral("config")));
        pelto::data::AgentBridgeService::Dependencies bridgeDeps;
        bridgeDeps.clock = m_clock.get();
        bridgeDeps.services = &services;
        bridgeDeps.agentSearchDirs = {agentDir};
        bridgeDeps.developmentSearch = false;
        pelto::data::AgentBridgeService bridge(bridgeDeps);

        auto c = controller(&bridge);
        walkToPermission(*c);
        QVERIFY(!c->state().hasPermission);
        QCoro::waitFor(c->requestPermissionsAsync());
        QCOMPARE(services.loads, 1);
        QVERIFY(QFile::exists(dataHome() + QStringLiteral("/pelto/.agent_enabled")));

        m_clock->advance(2s);
        QVERIFY(c->state().hasPermission);
        m_clock->advance(1200ms);
        QCOMPARE(c->state().currentStep, OnboardingStep::PlanReady);
    }

    // The agent folder cannot be made (a file stands where it must be): logged, the step stays
    // and the button may be pressed again.
    void consentFailureIsLoggedAndLeavesTheStep() {
        QDir().mkpath(dataHome());
        QFile blocker(dataHome() + QStringLiteral("/pelto"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        TrustingServiceManager services(m_dir->filePath(QStringLiteral("config")));
        pelto::data::AgentBridgeService::Dependencies bridgeDeps;
        bridgeDeps.clock = m_clock.get();
        bridgeDeps.services = &services;
        bridgeDeps.agentSearchDirs = {m_dir->filePath(QStringLiteral("bin"))};
        bridgeDeps.developmentSearch = false;
        pelto::data::AgentBridgeService bridge(bridgeDeps);

        auto c = controller(&bridge);
        walkToPermission(*c);
        pelto::testing::LogCapture log;
        QCoro::waitFor(c->requestPermissionsAsync());
        QCOMPARE(services.loads, 0);
        QCOMPARE(log.lines().filter(QStringLiteral("Ostrel: requestPermissions error: ")).size(),
                 1);
        QCOMPARE(c->state().currentStep, OnboardingStep::Permission);

        // Without a bridge at all it is the same.
        auto bare = controller();
        log.clear();
        QCoro::waitFor(bare->requestPermissionsAsync());
        QCOMPARE(log.lines().filter(QStringLiteral("Ostrel: requestPermissions error: ")).size(),
                 1);
    }
};

QTEST_GUILESS_MAIN(OnboardingControllerTest)
#include "OnboardingControllerTest.moc"
