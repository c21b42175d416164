#pragma once

#include "domain/repositories/TrackingRepository.h"

#include <QPointer>

#include <memory>

namespace pelto::data {

class AgentBridgeService;
class AgentEventStream;

// Turns the agent's raw events into categorised ones for live tracking: while started it holds
// one subscription to the agent bridge's event stream and re-emits each event with its category
// on activityStream. Owns that subscription; the bridge outlives it. UI thread.
class TrackingRepositoryImpl final : public domain::TrackingRepository {
    Q_OBJECT
public:
    explicit TrackingRepositoryImpl(AgentBridgeService *bridge, QObject *parent = nullptr);
    ~TrackingRepositoryImpl() override;

    QCoro::Task<void> startTracking() override;
    QCoro::Task<void> stopTracking() override;
    void dispose() override;

    // The category of an application id, by keyword.
    static domain::AppCategory categorize(const QString &bundleId);

private:
    void forward(const domain::ActivityEvent &event);

    AgentBridgeService *m_bridge;
    std::unique_ptr<AgentEventStream> m_subscription;
    bool m_started = false;
    bool m_disposed = false;
    // Bumped by every start and stop, so a start that was waiting while tracking was stopped
    // (or restarted) does not subscribe afterwards.
    quint64 m_generation = 0;
};

} // namespace pelto::data
