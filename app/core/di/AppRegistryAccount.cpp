#include "core/di/AppRegistry.h"

#include "core/async/DetachedTask.h"
#include "core/di/CurrentUser.h"
#include "core/di/LinkedDevices.h"
#include "core/di/StartupJob.h"
#include "core/di/UserDisplayName.h"
#include "core/di/UserProfile.h"
#include "core/platform/Clock.h"
#include "core/platform/network/ConnectivityMonitor.h"
#include "core/services/device/DeviceService.h"
#include "core/services/offline/OfflineQueue.h"
#include "core/services/supabase/SupabaseService.h"

#include <QDebug>
#include <QDesktopServices>
#include <QPointer>

namespace pelto::di {

// The account, the backend gateway and the offline queue.

supabase::SupabaseService *AppRegistry::supabaseServiceProvider() {
    if (!m_supabase) {
        supabase::SupabaseService::UrlOpener openUrl;
        if (m_options.openUrl)
            openUrl = [open = m_options.openUrl](const QUrl &url) {
                open(url);
                return true;
            };
        else
            openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
        m_supabase = std::make_unique<supabase::SupabaseService>(m_backendClient, m_clock,
                                                                 std::move(openUrl));
    }
    return m_supabase.get();
}

AuthStateValue *AppRegistry::authStateProvider() {
    if (!m_authState)
        m_authState = std::make_unique<AuthStateValue>(supabaseServiceProvider());
    return m_authState.get();
}

CurrentUser *AppRegistry::currentUserProvider() {
    if (!m_currentUser)
        m_currentUser = std::make_unique<CurrentUser>(authStateProvider());
    return m_currentUser.get();
}

UserProfile *AppRegistry::userProfileProvider() {
    if (!m_userProfile)
        m_userProfile =
            std::make_unique<UserProfile>(currentUserProvider(), supabaseServiceProvider());
    return m_userProfile.get();
}

UserDisplayName *AppRegistry::userDisplayNameProvider() {
    if (!m_userDisplayName) {
        m_userDisplayName = std::make_unique<UserDisplayName>(m_preferences, userProfileProvider(),
                                                              currentUserProvider());
    }
    return m_userDisplayName.get();
}

LinkedDevices *AppRegistry::linkedDevicesProvider() {
    if (!m_linkedDevices)
        m_linkedDevices =
            std::make_unique<LinkedDevices>(currentUserProvider(), supabaseServiceProvider());
    return m_linkedDevices.get();
}

CrossInstallBanner *AppRegistry::shouldShowCrossInstallBannerProvider() {
    if (!m_crossInstallBanner)
        m_crossInstallBanner = std::make_unique<CrossInstallBanner>(linkedDevicesProvider());
    return m_crossInstallBanner.get();
}

StartupJob *AppRegistry::deviceInitProvider() {
    if (!m_deviceInit) {
        // Both are read once, before the first run.
        supabaseServiceProvider();
        deviceServiceProvider();
        m_deviceInit = std::make_unique<StartupJob>(currentUserProvider(),
                                                    [this] { return registerDevice(); });
    }
    return m_deviceInit.get();
}

QCoro::Task<void> AppRegistry::registerDevice() {
    if (!m_currentUser || !m_currentUser->isSignedIn())
        co_return;
    QPointer<AppRegistry> self(this);
    try {
        const QString id = co_await m_deviceService->getDeviceId();
        if (!self)
            co_return;
        const QString name = co_await m_deviceService->getDeviceName();
        if (!self)
            co_return;
        co_await m_supabase->registerDevice(id, name);
    } catch (...) {
        // Registration is retried at the next start or change of user; nothing waits for it.
        qInfo().noquote() << QStringLiteral("Ostrel: Device registration failed: ") +
                                 async::errorText(std::current_exception());
    }
}

offline::OfflineQueue *AppRegistry::offlineQueueProvider() {
    if (!m_offlineQueue) {
        m_connectivityMonitor = m_options.connectivityMonitor
                                    ? m_options.connectivityMonitor()
                                    : platform::ConnectivityMonitor::createSystem();
        m_offlineQueue = std::make_unique<offline::OfflineQueue>(
            databaseProvider(), supabaseServiceProvider(), m_connectivityMonitor.get(), m_clock);
        m_offlineQueue->startMonitoring();
    }
    return m_offlineQueue.get();
}

} // namespace pelto::di
