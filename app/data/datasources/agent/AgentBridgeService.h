#pragma once

#include "core/platform/process/ServiceDefinition.h"
#include "data/datasources/agent/AgentEventStream.h"
#include "data/datasources/agent/DayAnalyses.h"
#include "data/datasources/agent/DistractionBreakdownEntry.h"
#include "data/datasources/agent/HourlyFocusRow.h"
#include "data/datasources/agent/LeakDiagnosis.h"
#include "data/datasources/agent/OffSessionFocusBlocks.h"
#include "domain/entities/ActivityEvent.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace pelto::platform {
class Clock;
class ServiceManager;
class Timer;
} // namespace pelto::platform

namespace pelto::data {

class AgentBacklog;

// One batch of the rows waiting at start-up, read and not yet taken.
struct AgentBacklogBatch {
    // The events of the rows whose type the App knows, in row order.
    QList<domain::ActivityEvent> events;
    // Every row read, in order, also those that give no event.
    QList<qint64> rowIds;
};

// The App's one object at the agent boundary: records the user's consent, installs and checks
// the agent through a ServiceManager (and, where that manager does not, starts an agent that
// failed again), rewrites old window titles and reads the agent's event database for the day
// analyses. Lives on the UI thread for the whole run. The live poll (at most 500 rows a pass)
// runs on the UI thread; the start-up copy, the title rewrite and the day analyses (thousands of
// rows) run on worker threads with connections of their own. Holds the cached database path,
// the service manager it made when none was injected, and the state of its watch on the agent.
class AgentBridgeService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // Default: Clock::system().
        platform::Clock *clock = nullptr;
        // Default: systemd when a user manager answers, else the fallback.
        platform::ServiceManager *services = nullptr;
        // Folders where the agent may lie beside the App, most important first. Default: the
        // host executable's folder, then the folder of this library.
        QStringList agentSearchDirs;
        // Whether to look upwards for a development build. Default: the build's setting.
        std::optional<bool> developmentSearch;
        // The agent's event database. Default: the one in this session's data folder.
        QString databasePath;
    };

    static constexpr auto kJobLabel = "org.quillfen.pelto.agent";
    static constexpr auto kAgentFileName = "PeltoAgent";

    // Where the service manager does not restart an agent that failed (the fallback), the App
    // does, once the agent ran with the user's consent in this run: it looks every
    // kAgentCheckInterval, and starts an agent found gone, other than by a stop on purpose,
    // again kFirstRestartDelay later, twice as long after each start that did not last
    // kSteadyRun, up to kMaxRestartDelay.
    static constexpr std::chrono::seconds kAgentCheckInterval{5};
    static constexpr std::chrono::seconds kFirstRestartDelay{10};
    static constexpr std::chrono::seconds kMaxRestartDelay{320};
    static constexpr std::chrono::seconds kSteadyRun{60};

    explicit AgentBridgeService(QObject *parent = nullptr);
    explicit AgentBridgeService(Dependencies dependencies, QObject *parent = nullptr);
    ~AgentBridgeService() override;

    // --- Installation and health -------------------------------------------------------------

    // Records consent, then installs; the result is installAgent's. A consent file that cannot
    // be created throws std::runtime_error to the caller.
    QCoro::Task<bool> enableAgent();
    // With consent: installs when the agent is not loaded, then rewrites old titles.
    QCoro::Task<void> ensureRunning();
    QCoro::Task<bool> isAgentRunning();
    // Writes the service definition and (re)loads it; true when loaded.
    QCoro::Task<bool> installAgent();

    // The agent executable, or none. Beside the App first; then, in development builds, the
    // nearest build tree above the App's folder.
    std::optional<QString> resolveAgentBinaryPath() const;
    static std::optional<QString> findAgentExecutable(const QStringList &besideDirs,
                                                      bool developmentSearch);
    // What the service manager runs: the agent with this session's folders and display.
    static platform::ServiceDefinition sessionDefinition(const QString &executable);
    // The unit text for `definition`, or none when a path or value cannot be written in one.
    static std::optional<QString>
    generateServiceUnit(const platform::ServiceDefinition &definition);

    // --- Event database --------------------------------------------------------------------

    QString agentDbPath();
    // A new, not yet listened, stream of the agent's new events; each subscription needs its own.
    std::unique_ptr<AgentEventStream> eventStream();
    // Announces the start-up copy: the rows in the agent database now are left to it, and the
    // live stream takes only rows written after them. Reads the highest row id (UI thread, one
    // index lookup).
    void reserveBacklog();
    // Up to 5,000 of the rows waiting at start-up with an id above `afterRowId`, read on a worker
    // thread with a connection of its own and not taken: the copy marks them once the App holds
    // them (markBacklogTaken). An empty batch when none are left. A database that cannot be
    // opened throws AgentDbError.
    QCoro::Task<AgentBacklogBatch> readBacklog(qint64 afterRowId);
    // Marks rows of the start-up copy taken, on a worker thread. False (logged) when they could
    // not be marked: they stay waiting, and the next copy finds them already held.
    QCoro::Task<bool> markBacklogTaken(QList<qint64> rowIds);
    // Rewrites the titles of rows older than 24 hours to "productive" or "distraction", on a
    // worker thread.
    QCoro::Task<void> cleanupSensitiveTitles();
    // Restricts the database and its -wal and -shm files to their owner.
    static void lockDownDbPermissions(const QString &dbPath);

    // --- Day analyses (the calendar day of `day`; empty results on any failure) --------------
    // Each reads the day on a worker thread with its own read-only connection; the result comes
    // back on the calling thread.

    QCoro::Task<LeakDiagnosis> diagnoseConcentrationLeaks(QDateTime day);
    QCoro::Task<QList<DistractionBreakdownEntry>> getDistractionBreakdown(QDateTime day);
    QCoro::Task<OffSessionFocusBlocks> getOffSessionFocusBlocks(QDateTime day);
    QCoro::Task<QList<HourlyFocusRow>> getHourlyFocusBreakdown(QDateTime day);
    // All four from one read of the day, as the daily report needs them: the same results as
    // the four calls above, for about the cost of one.
    QCoro::Task<DayAnalyses> analyseDay(QDateTime day);
    // When the agent's oldest row was recorded (UTC), on a worker thread; none without a
    // database, without rows or on any failure.
    QCoro::Task<std::optional<QDateTime>> firstRecordTime();

    // --- Rules shared by the intake and the analyses ------------------------------------------

    // The two labels the title rewrite puts in place of a title older than a day.
    static constexpr auto kProductiveLabel = "productive";
    static constexpr auto kDistractionLabel = "distraction";

    // A title that is exactly one of the two labels gives the verdict it records.
    static bool isProductive(const QString &bundleId, const QString &windowTitle);
    // Substring keyword rules on the lower-cased id (browser) or the id as it is (this App):
    // guesses that also match ids they were not written for. The tracking service's exact-id
    // lists are a different rule.
    static bool looksLikeBrowser(const QString &bundleId);
    static QString browserSiteKey(const QString &bundleId, const QString &windowTitle);
    static QString friendlyAppName(const QString &key);
    static QString distractionCategory(const QString &key);
    static bool isSystemProcess(const QString &bundleId);
    static bool looksLikeOwnApp(const QString &bundleId);

private:
    platform::Clock &clock() const { return *m_clock; }

    // From now on, where the service manager does not, starts the agent again whenever it is
    // found gone. Once per run.
    QCoro::Task<void> superviseAgent();
    QCoro::Task<void> checkAgent();
    QCoro::Task<void> restartAgent();

    platform::Clock *m_clock = nullptr;
    platform::ServiceManager *m_services = nullptr;
    std::unique_ptr<platform::ServiceManager> m_ownServices;
    QStringList m_agentSearchDirs;
    bool m_developmentSearch = false;
    std::optional<QString> m_cachedDbPath;
    std::shared_ptr<AgentBacklog> m_backlog;

    // Supervision (see kAgentCheckInterval).
    bool m_supervising = false;
    std::unique_ptr<platform::Timer> m_checkTimer;
    std::unique_ptr<platform::Timer> m_restartTimer;
    bool m_checking = false;
    // The agent was found stopped on purpose, and the log says so already.
    bool m_reportedStop = false;
    // Installations under way: an agent missing meanwhile is being replaced, not gone.
    int m_installing = 0;
    std::chrono::milliseconds m_restartDelay = kFirstRestartDelay;
    // When the agent was last started or found running by the supervision (monotonic).
    std::chrono::milliseconds m_startedAt{0};
};

} // namespace pelto::data
