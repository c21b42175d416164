// End to end under Xvfb and openbox: the bridge installs the real agent through the fallback
// manager, two windows take turns in front, and the poll stream delivers the agent's
// application switches and marks their rows taken.
#include "AgentDbFixture.h"
#include "BridgeTestSupport.h"

#include "core/platform/Clock.h"
#include "core/platform/process/FallbackServiceManager.h"
#include "core/platform/process/ProcessCommandRunner.h"
#include "data/datasources/agent/AgentBridgeService.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <signal.h>

using namespace pelto;
using domain::ActivityEvent;
using platform::FallbackServiceManager;

namespace {

const QString kAlpha = QStringLiteral("PeltoTestAlpha");
const QString kBeta = QStringLiteral("PeltoTestBeta");
const QString kAlphaTitle = QStringLiteral("Entwurf — Grüße.txt");
const QString kBetaTitle = QStringLiteral("ノート — beta");

bool activate(const QString &window) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                         QStringLiteral("--sync"), window}) == 0;
}

} // namespace

class AgentEndToEndTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::LogCapture> m_log;
    std::unique_ptr<FallbackServiceManager> m_fallback;
    std::unique_ptr<data::AgentBridgeService> m_bridge;
    QList<QProcess *> m_windows;
    QList<ActivityEvent> m_received;

    QString openWindow(const QString &wmClass, const QString &title) {
        auto *process = new QProcess(this);
        process->start(QStringLiteral(PELTO_TEST_WINDOW), {wmClass, title});
        m_windows.append(process);
        if (!process->waitForReadyRead(10000)) {
            return {};
        }
        return QString::fromLatin1(process->readLine()).trimmed();
    }

    bool received(const QString &bundleId, const QString &title) const {
        for (const ActivityEvent &event : m_received) {
            if (event.type == domain::EventType::appSwitch && event.appBundleId == bundleId &&
                event.windowTitle == title) {
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "runs under tests/support/with-x11");
        m_log = std::make_unique<testing::LogCapture>();
        m_fallback = std::make_unique<FallbackServiceManager>(
            *platform::ProcessCommandRunner::shared(), *platform::Clock::system());
        data::AgentBridgeService::Dependencies deps;
        deps.services = m_fallback.get();
        deps.agentSearchDirs = {QFileInfo(QStringLiteral(PELTO_AGENT_EXECUTABLE)).absolutePath()};
        deps.developmentSearch = false;
        m_bridge = std::make_unique<data::AgentBridgeService>(deps);
    }

    void cleanupTestCase() {
        if (const auto agent = FallbackServiceManager::runningAgent()) {
            QCoro::waitFor(m_fallback->unload());
            ::kill(static_cast<pid_t>(agent->pid), SIGKILL);
        }
        for (QProcess *window : std::as_const(m_windows)) {
            window->kill();
            window->waitForFinished(5000);
        }
    }

    void applicationSwitchesReachTheStream() {
        const QString alpha = openWindow(kAlpha, kAlphaTitle);
        const QString beta = openWindow(kBeta, kBetaTitle);
        QVERIFY(!alpha.isEmpty() && !beta.isEmpty());
        // A known window in front before the agent starts: the window manager focuses the one
        // mapped last, and the two race.
        QVERIFY(activate(alpha));

        QVERIFY(QCoro::waitFor(m_bridge->enableAgent()));
        QVERIFY(QCoro::waitFor(m_bridge->isAgentRunning()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_bridge->agentDbPath()), 10000);

        auto stream = m_bridge->eventStream();
        connect(stream.get(), &data::AgentEventStream::eventReceived, this,
                [this](const ActivityEvent &event) { m_received.append(event); });
        QVERIFY(stream->listen());

        QVERIFY(activate(beta));
        QTRY_VERIFY_WITH_TIMEOUT(received(kBeta, kBetaTitle), 15000);
        QVERIFY(activate(alpha));
        QTRY_VERIFY_WITH_TIMEOUT(received(kAlpha, kAlphaTitle), 15000);

        // Every row delivered is marked taken in the agent's database.
        testing::AgentDbFixture db(m_bridge->agentDbPath());
        QTRY_COMPARE_WITH_TIMEOUT(db.count(QStringLiteral("synced = 0 AND type = 'appSwitch'")), 0,
                                  10000);
        QVERIFY(db.count(QStringLiteral("synced = 1 AND type = 'appSwitch' AND bundle_id = '") +
                         kBeta + QStringLiteral("'")) >= 1);
        stream->cancel();
    }
};

QTEST_GUILESS_MAIN(AgentEndToEndTest)
#include "AgentEndToEndTest.moc"
