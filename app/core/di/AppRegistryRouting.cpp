#include "core/di/AppRegistry.h"

#include "core/async/DetachedTask.h"
#include "core/di/CurrentUser.h"
#include "core/di/UserProfile.h"
#include "core/platform/Clock.h"
#include "core/routing/AppRouter.h"
#include "core/services/backend/BackendClient.h"
#include "core/services/sync/SyncService.h"
#include "features/auth/AuthController.h"
#include "features/onboarding/OnboardingController.h"
#include "features/settings/SettingsController.h"

#include <QPointer>

namespace pelto::di {

// Navigation, sign-in and onboarding: the router follows who is signed in and the onboarding
// state, and starts over whenever either moves. An edit of the signed-in user's record (a new
// display name in the metadata) is no move: rebuilding for it would throw the person off the
// page they edited it on.

routing::AppRouter *AppRegistry::appRouterProvider() {
    if (!m_router) {
        m_router = std::make_unique<routing::AppRouter>();
        connect(currentUserProvider(), &CurrentUser::changed, this,
                &AppRegistry::rebuildRouterForUser);
        connect(onboardingControllerProvider(), &onboarding::OnboardingController::stateChanged,
                this, &AppRegistry::rebuildRouter);
        rebuildRouter();
        m_dashboardListener =
            m_host->channel(QString::fromLatin1(channels::kMenubarEvents))
                ->addEventListener([this](const Value &event) {
                    if (m_router && event.is_string() &&
                        event.get<std::string>() == "openDashboard")
                        m_router->go(QString::fromLatin1(routing::paths::kDashboard));
                });
    }
    return m_router.get();
}

void AppRegistry::rebuildRouterForUser() {
    if (currentUserProvider()->id() == m_routerUserId)
        return;
    rebuildRouter();
}

void AppRegistry::rebuildRouter() {
    if (!m_router)
        return;
    m_routerUserId = currentUserProvider()->id();
    m_router->rebuild({
        .signedIn = currentUserProvider()->isSignedIn(),
        .onboarded = onboardingControllerProvider()->state().hasCompletedOnboarding,
    });
}

auth::AuthController *AppRegistry::authControllerProvider() {
    if (!m_authController) {
        m_authController =
            std::make_unique<auth::AuthController>(auth::AuthController::Dependencies{
                .supabase = supabaseServiceProvider(),
                .clock = m_clock.data(),
                .authClient = m_backendClient->auth(),
                .deviceService = deviceServiceProvider(),
                // The listening itself follows the signed-in user (see the sync service).
                .afterSignIn =
                    [this] {
                        async::startDetached(syncServiceProvider()->pullSettingsFromCloud(),
                                             QStringLiteral("Ostrel: Settings pull"));
                    },
            });
    }
    return m_authController.get();
}

onboarding::OnboardingController *AppRegistry::onboardingControllerProvider() {
    if (!m_onboardingController) {
        QPointer<AppRegistry> self(this);
        m_onboardingController = std::make_unique<onboarding::OnboardingController>(
            onboarding::OnboardingController::Dependencies{
                .clock = m_clock.data(),
                .preferences = m_preferences,
                .agentBridge = agentBridgeServiceProvider(),
                .trackingPlatform = trackingPlatformProvider(),
                .supabase = supabaseServiceProvider(),
                .profileChanged =
                    [self] {
                        if (self)
                            self->userProfileProvider()->rebuild();
                    },
            });
        // The "Launch at login" switch starts on; the entry it stands for is written once the
        // user is through onboarding (or removed, when they turned the switch off before).
        connect(m_onboardingController.get(),
                &onboarding::OnboardingController::onboardingCompleted, this,
                [this] { settingsControllerProvider()->registerLoginItem(); });
    }
    return m_onboardingController.get();
}

} // namespace pelto::di
