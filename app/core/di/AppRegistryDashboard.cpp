#include "core/di/AppRegistry.h"

#include "core/platform/Clock.h"
#include "features/dashboard/DashboardController.h"

namespace pelto::di {

// The "Focus Report" dashboard. One controller for the run, a child of the registry, so leaving
// the page and coming back shows the figures of the last visit at once.

dashboard::DashboardController *AppRegistry::dashboardControllerProvider() {
    if (!m_dashboardController) {
        m_dashboardController = new dashboard::DashboardController(
            supabaseServiceProvider(), m_clock, appIndexServiceProvider(), this);
    }
    return m_dashboardController;
}

} // namespace pelto::di
