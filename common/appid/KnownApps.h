#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// Exact application ids that the system compares against. Every such list lives here, so a
// Linux id for an application is written down once.
namespace pelto::appid {

// The desktop-file id under which the host installs and announces itself.
inline constexpr std::string_view kPeltoAppId = "org.quillfen.pelto";

// The six web browsers recognised by id.
inline constexpr std::array<std::string_view, 6> kBrowserIds = {
    "firefox", "firefox-esr", "chromium", "google-chrome", "microsoft-edge", "brave-browser",
};

// The desktop's own web browser.
inline constexpr std::string_view kSystemBrowserId = "org.gnome.Epiphany";

inline constexpr bool isKnownBrowser(std::string_view appId) {
    return std::find(kBrowserIds.begin(), kBrowserIds.end(), appId) != kBrowserIds.end() ||
           appId == kSystemBrowserId;
}

// Processes of the desktop itself (login window, file manager and desktop, dock and panels,
// lock screen and screensaver, notification daemons, greeter). Day analyses leave them out.
// Windows without a desktop file are known by their WM_CLASS class, so those appear in both
// spellings.
inline constexpr std::array<std::string_view, 41> kSystemProcessIds = {
    // macOS
    "com.apple.loginwindow",
    "com.apple.finder",
    "com.apple.dock",
    "com.apple.SystemUIServer",
    "com.apple.screensaver.engine",
    "com.apple.ScreenSaver.Engine",
    "com.apple.SecurityAgent",
    "com.apple.UserNotificationCenter",
    "com.apple.controlcenter",
    "com.apple.notificationcenterui",
    "com.apple.Spotlight",
    // desktop shells and desktops
    "org.gnome.Shell",
    "gnome-shell",
    "Gnome-shell",
    "plasmashell",
    "org.kde.plasmashell",
    "xfdesktop",
    "Xfdesktop",
    // panels and docks
    "gnome-panel",
    "Gnome-panel",
    "xfce4-panel",
    "Xfce4-panel",
    "mate-panel",
    "Mate-panel",
    "lxpanel",
    "Lxpanel",
    "plank",
    "Plank",
    // lock screens and screensavers
    "light-locker",
    "Light-locker",
    "xscreensaver",
    "XScreenSaver",
    "gnome-screensaver",
    // notification daemons
    "dunst",
    "Dunst",
    "xfce4-notifyd",
    "Xfce4-notifyd",
    "notify-osd",
    "Notify-osd",
    // login greeters
    "lightdm-gtk-greeter",
    "Lightdm-gtk-greeter",
};

inline constexpr bool isSystemProcessId(std::string_view appId) {
    return std::find(kSystemProcessIds.begin(), kSystemProcessIds.end(), appId) !=
           kSystemProcessIds.end();
}

} // namespace pelto::appid
