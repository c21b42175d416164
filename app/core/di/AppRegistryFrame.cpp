#include "core/di/AppRegistry.h"

#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "core/wallpaper/WallpaperPlayerFactory.h"
#include "data/repositories/TrackingRepositoryImpl.h"
#include "domain/entities/ActivityEvent.h"

#include <QPointer>

namespace pelto::di {

// The frame: the sidebar and its host channel, the wallpaper, the video background and the
// version.

namespace {

constexpr auto kSelectedWallpaperKey = "selected_wallpaper";
constexpr auto kDefaultWallpaper = "abstract";
constexpr double kDefaultVideoOverlay = 0.4;

} // namespace

state::SettableBool *AppRegistry::sidebarCollapsedProvider() {
    if (!m_sidebarCollapsed)
        m_sidebarCollapsed = std::make_unique<state::SettableBool>(false);
    return m_sidebarCollapsed.get();
}

void AppRegistry::nativeSidebarChannelProvider() {
    if (m_sidebarChannelInstalled)
        return;
    m_sidebarChannelInstalled = true;
    HostChannel *channel = m_host->channel(QString::fromLatin1(channels::kSidebar));
    if (!channel)
        return;
    QPointer<AppRegistry> self(this);
    channel->setIncomingHandler([self](QString method, Value arguments) {
        if (!self) {
            return [](QString, Value) -> QCoro::Task<HostReply> {
                co_return HostReply::ok(nullptr);
            }(std::move(method), std::move(arguments));
        }
        return self->onSidebarCall(std::move(method), std::move(arguments));
    });
}

QCoro::Task<HostReply> AppRegistry::onSidebarCall(QString method, Value arguments) {
    Q_UNUSED(arguments);
    if (method == QLatin1String("toggle")) {
        state::SettableBool *collapsed = sidebarCollapsedProvider();
        collapsed->setValue(!collapsed->value());
    }
    co_return HostReply::ok(nullptr);
}

QString AppRegistry::appVersionProvider() const {
    return QStringLiteral("v") + QStringLiteral(PELTO_VERSION);
}

state::SettableText *AppRegistry::selectedWallpaperProvider() {
    if (!m_selectedWallpaper) {
        m_selectedWallpaper = std::make_unique<state::SettableText>(
            m_preferences->getString(QString::fromLatin1(kSelectedWallpaperKey))
                .value_or(QString::fromLatin1(kDefaultWallpaper)));
    }
    return m_selectedWallpaper.get();
}

state::SettableBool *AppRegistry::videoBgEnabledProvider() {
    if (!m_videoBgEnabled)
        m_videoBgEnabled = std::make_unique<state::SettableBool>(true);
    return m_videoBgEnabled.get();
}

state::SettableDouble *AppRegistry::videoBgOverlayDarkProvider() {
    if (!m_videoBgOverlayDark)
        m_videoBgOverlayDark = std::make_unique<state::SettableDouble>(kDefaultVideoOverlay);
    return m_videoBgOverlayDark.get();
}

state::SettableDouble *AppRegistry::videoBgOverlayLightProvider() {
    if (!m_videoBgOverlayLight)
        m_videoBgOverlayLight = std::make_unique<state::SettableDouble>(kDefaultVideoOverlay);
    return m_videoBgOverlayLight.get();
}

wallpaper::WallpaperPlayerFactory *AppRegistry::wallpaperPlayerFactoryProvider() {
    if (!m_wallpaperPlayerFactory) {
        m_wallpaperPlayerFactory = std::make_unique<wallpaper::WallpaperPlayerFactory>(
            m_options.wallpaperPlayer
                ? m_options.wallpaperPlayer
                : wallpaper::WallpaperPlayerFactory::fromEnvironment(m_clock.data()));
    }
    return m_wallpaperPlayerFactory.get();
}

state::SettableBool *AppRegistry::userAwayProvider() {
    if (!m_userAway) {
        m_userAway = std::make_unique<state::SettableBool>(false);
        // The agent reports the user away and back; any other event means someone is there.
        if (data::TrackingRepositoryImpl *tracking = trackingRepositoryProvider()) {
            connect(tracking, &data::TrackingRepositoryImpl::activityStream, m_userAway.get(),
                    [away = m_userAway.get()](const domain::ActivityEvent &event) {
                        away->setValue(event.type == domain::EventType::idleStart);
                    });
        }
    }
    return m_userAway.get();
}

} // namespace pelto::di
