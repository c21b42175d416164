#include "core/di/AppRegistry.h"

#include "core/services/greeting/GreetingService.h"
#include "features/home/HomeController.h"
#include "features/updater/UpdateController.h"

namespace pelto::di {

// Updates and the home page. Both controllers are children of the registry: they go after the
// values they watch, which they hold only weakly (the engine) or not at all (the host outlives
// the registry).

updater::UpdateController *AppRegistry::updateControllerProvider() {
    if (!m_updateController)
        m_updateController = new updater::UpdateController(m_host, this);
    return m_updateController;
}

home::HomeController *AppRegistry::homeControllerProvider() {
    if (!m_homeController)
        m_homeController = new home::HomeController(trackingServiceProvider(), this);
    return m_homeController;
}

QString AppRegistry::homeGreeting() {
    return greetingServiceProvider()->homeGreeting();
}

} // namespace pelto::di
