#include "core/di/AppRegistry.h"

#include "core/async/DetachedTask.h"
#include "core/goal/DailyGoalMinutes.h"
#include "core/platform/Clock.h"
#include "core/services/AppIndexService.h"
#include "core/services/greeting/GreetingService.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/home/GoalPickerController.h"
#include "features/home/HomeController.h"
#include "features/home/PhoneBannerController.h"
#include "features/presets/PresetsStripController.h"
#include "features/session_setup/SessionSetupModel.h"
#include "features/updater/UpdateController.h"

#include <QDesktopServices>
#include <QJSEngine>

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

home::PhoneBannerController *AppRegistry::createPhoneBanner(QObject *owner) {
    auto *banner = new home::PhoneBannerController(m_preferences, m_clock, owner);
    // The owning view deletes it; the script engine must not collect it under the view.
    QJSEngine::setObjectOwnership(banner, QJSEngine::CppOwnership);
    return banner;
}

home::GoalPickerController *AppRegistry::createGoalPicker(QObject *owner) {
    auto *picker =
        new home::GoalPickerController(dailyGoalMinutesProvider()->value(), m_preferences, owner);
    QJSEngine::setObjectOwnership(picker, QJSEngine::CppOwnership);
    return picker;
}

void AppRegistry::openPhoneAppPage() {
    const QUrl url = home::PhoneBannerController::downloadUrl();
    if (m_options.openUrl)
        m_options.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

presets::PresetsStripController *AppRegistry::createPresetsStrip(QObject *owner) {
    auto *strip = new presets::PresetsStripController(
        m_preferences, deepSessionControllerProvider(), appIndexServiceProvider(), owner);
    QJSEngine::setObjectOwnership(strip, QJSEngine::CppOwnership);
    async::startDetached(strip->loadAppSupportPath(),
                         QStringLiteral("Ostrel: loading the presets' icon folder"));
    return strip;
}

session_setup::SessionSetupModel *AppRegistry::createSessionSetup(bool presetMode, QObject *owner) {
    auto *model = new session_setup::SessionSetupModel(m_preferences, presetMode, owner);
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    model->startLoadingApps(appIndexServiceProvider());
    return model;
}

} // namespace pelto::di
