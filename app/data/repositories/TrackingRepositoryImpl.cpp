#include "data/repositories/TrackingRepositoryImpl.h"

#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/AgentEventStream.h"

#include <QDebug>

namespace pelto::data {

namespace {

struct CategoryKeywords {
    const char *keyword;
    domain::AppCategory category;
};

constexpr CategoryKeywords kKeywords[] = {
    {"slack", domain::AppCategory::work},
    {"teams", domain::AppCategory::work},
    {"notion", domain::AppCategory::work},
    {"figma", domain::AppCategory::work},
    {"xcode", domain::AppCategory::work},
    {"vscode", domain::AppCategory::work},
    {"intellij", domain::AppCategory::work},
    {"terminal", domain::AppCategory::work},
    {"mail", domain::AppCategory::work},
    {"twitter", domain::AppCategory::social},
    {"instagram", domain::AppCategory::social},
    {"facebook", domain::AppCategory::social},
    {"telegram", domain::AppCategory::social},
    {"whatsapp", domain::AppCategory::social},
    {"discord", domain::AppCategory::social},
    {"spotify", domain::AppCategory::entertainment},
    {"netflix", domain::AppCategory::entertainment},
    {"youtube", domain::AppCategory::entertainment},
    {"music", domain::AppCategory::entertainment},
    {"tv", domain::AppCategory::entertainment},
};

} // namespace

TrackingRepositoryImpl::TrackingRepositoryImpl(AgentBridgeService *bridge, QObject *parent)
    : domain::TrackingRepository(parent)
    , m_bridge(bridge) {}

TrackingRepositoryImpl::~TrackingRepositoryImpl() = default;

domain::AppCategory TrackingRepositoryImpl::categorize(const QString &bundleId) {
    const QString lower = bundleId.toLower();
    for (const CategoryKeywords &entry : kKeywords) {
        if (lower.contains(QLatin1String(entry.keyword))) {
            return entry.category;
        }
    }
    return domain::AppCategory::unknown;
}

QCoro::Task<void> TrackingRepositoryImpl::startTracking() {
    if (m_started || m_disposed) {
        co_return;
    }
    m_started = true;
    const quint64 generation = ++m_generation;
    QPointer<TrackingRepositoryImpl> self(this);
    co_await m_bridge->ensureRunning();
    if (!self || m_generation != generation || m_disposed) {
        co_return;
    }
    m_subscription = m_bridge->eventStream();
    connect(m_subscription.get(), &AgentEventStream::eventReceived, this,
            &TrackingRepositoryImpl::forward);
    m_subscription->listen();
    qInfo().noquote() << "TrackingRepo: Listening to agent event stream";
}

QCoro::Task<void> TrackingRepositoryImpl::stopTracking() {
    m_started = false;
    ++m_generation;
    if (m_subscription) {
        m_subscription->cancel();
        m_subscription.reset();
    }
    co_return;
}

void TrackingRepositoryImpl::dispose() {
    ++m_generation;
    if (m_subscription) {
        m_subscription->cancel();
        m_subscription.reset();
    }
    m_disposed = true;
}

void TrackingRepositoryImpl::forward(const domain::ActivityEvent &event) {
    if (m_disposed) {
        return;
    }
    domain::ActivityEvent categorised = event;
    categorised.category = categorize(event.appBundleId);
    emit activityStream(categorised);
}

} // namespace pelto::data
