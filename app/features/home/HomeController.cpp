#include "features/home/HomeController.h"

#include "core/services/tracking/TrackingService.h"

namespace pelto::home {

HomeController::HomeController(tracking::TrackingService *tracking, QObject *parent)
    : QObject(parent)
    , m_tracking(tracking) {
    if (!m_tracking)
        return;
    // Only changes from here on: the engine's current values are not copied at creation.
    connect(m_tracking, &tracking::TrackingService::stateChanged, this,
            &HomeController::onTrackingChanged);
    m_tracking->startTracking();
}

void HomeController::onTrackingChanged() {
    if (!m_tracking)
        return;
    const tracking::TrackingServiceState &engine = m_tracking->state();
    publish(
        m_state.copyWith({.isTracking = engine.isTracking, .focusMinutes = engine.focusMinutes}));
}

void HomeController::publish(HomeState next) {
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

} // namespace pelto::home
