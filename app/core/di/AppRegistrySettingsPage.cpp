#include "core/di/AppRegistry.h"

#include "core/platform/Clock.h"
#include "features/onboarding/OnboardingController.h"
#include "features/settings/SettingsController.h"
#include "features/settings/SettingsPageController.h"

#include <QJSEngine>

namespace pelto::di {

// The settings page's own controller: one per shown page, so an outcome that arrives after the
// page went has nothing left to show it on.

settings::SettingsPageController *AppRegistry::createSettingsPage(QObject *owner) {
    settings::SettingsController *settings = settingsControllerProvider();
    // "Delete All Data" sends the user back to onboarding once it is done. Not the page's to do:
    // the deletion signs out, so the router has taken the page away before it ends.
    connect(settings, &settings::SettingsController::dataDeleted, onboardingControllerProvider(),
            &onboarding::OnboardingController::resetOnboarding, Qt::UniqueConnection);
    auto *page =
        new settings::SettingsPageController(settings, m_clock.data(), owner ? owner : this);
    // The page deletes it; the script engine must not collect it under the page.
    QJSEngine::setObjectOwnership(page, QJSEngine::CppOwnership);
    return page;
}

} // namespace pelto::di
