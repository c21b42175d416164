#include "core/di/AppRegistry.h"

#include "core/di/UserProfile.h"
#include "core/platform/Clock.h"
#include "core/services/greeting/GreetingService.h"
#include "core/services/notifications/NotificationService.h"
#include "core/services/sync/SyncService.h"
#include "features/deep_session/DeepSessionController.h"
#include "features/settings/SettingsController.h"

namespace pelto::di {

// The settings controller and the settings sync. Both are children of the registry: they are
// built late (the first read of the page, the tracking engine or the sign-in hook) and reach
// the other shared objects through the registry at the moment of use.

settings::SettingsController *AppRegistry::settingsControllerProvider() {
    if (!m_settingsController) {
        QPointer<AppRegistry> self(this);
        settings::SettingsController::Dependencies dependencies;
        dependencies.preferences = m_preferences;
        dependencies.clock = m_clock.data();
        dependencies.host = m_host;
        dependencies.notifications = m_options.notifications
                                         ? m_options.notifications
                                         : &services::NotificationService::instance();
        dependencies.supabase = supabaseServiceProvider();
        dependencies.syncService = [self]() -> sync::SyncService * {
            return self ? self->syncServiceProvider() : nullptr;
        };
        dependencies.activityDao = activityDaoProvider();
        dependencies.sessionDao = sessionDaoProvider();
        dependencies.focusScoreDao = focusScoreDaoProvider();
        dependencies.database = databaseProvider();
        dependencies.selectedWallpaper = selectedWallpaperProvider();
        dependencies.profileChanged = [self] {
            if (self)
                self->userProfileProvider()->rebuild();
        };
        m_settingsController = new settings::SettingsController(std::move(dependencies), this);
    }
    return m_settingsController;
}

sync::SyncService *AppRegistry::syncServiceProvider() {
    if (!m_syncService) {
        QPointer<AppRegistry> self(this);
        sync::SyncService::Dependencies dependencies;
        dependencies.supabase = supabaseServiceProvider();
        dependencies.clock = m_clock.data();
        // The sync hands pulled settings and phone unlocks to the controllers through the
        // sinks they implement.
        dependencies.settings = [self]() -> sync::PulledSettingsSink * {
            return self ? self->settingsControllerProvider() : nullptr;
        };
        dependencies.overlay = [self]() -> data::OverlayPlatform * {
            return self ? self->overlayPlatformProvider() : nullptr;
        };
        dependencies.deepSession = [self]() -> sync::PhoneUnlockSink * {
            return self ? self->deepSessionControllerProvider() : nullptr;
        };
        dependencies.selectedWallpaper = selectedWallpaperProvider();
        dependencies.preferences = m_preferences;
        m_syncService = new sync::SyncService(std::move(dependencies), this);
    }
    return m_syncService;
}

QString AppRegistry::settingsGreeting() {
    return greetingServiceProvider()->settingsGreeting();
}

} // namespace pelto::di
